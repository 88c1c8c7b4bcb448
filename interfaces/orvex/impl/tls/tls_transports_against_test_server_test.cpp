// TLS inside the other transports, on both providers: through the
// WebSocket bridge (the records ride in WebSocket frames, cut where the
// bridge reads them) and through a
// SOCKS5 proxy (microsocks) to the test server's TLS listener; a request
// and replies large enough to span many records pass both ways.
#include <gtest/gtest.h>

#include <string>

#include "crypto/shared/tls/testing/certificate_files.h"
#include "interfaces/orvex/impl/tls/testing/tls_providers.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"

namespace ORVEX {
namespace {

using Crypto::testing::CertificateFiles;
using testing::Channel;
using testing::PeerProcess;

class TlsInside : public ::testing::TestWithParam<testing::TlsProvider> {
 protected:
  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing("peers.py"));
    if (!CertificateFiles::get().ok()) GTEST_SKIP() << "openssl could not make the certificates";
    ORVEX_SKIP_UNLESS(testing::tlsProviderMissing(GetParam()));
    const CertificateFiles& f = CertificateFiles::get();
    server_ = std::make_unique<PeerProcess>(
        "serve", testing::serverArguments({"--tls-cert", f.chain("good"), "--tls-key",
                                           f.key("good")}));
    ASSERT_NE(server_->port(), 0) << server_->output();
  }
  // Opens `uri` and runs requests whose replies span one and many records.
  static void roundTrips(const std::string& uri) {
    Channel channel(uri);
    const testing::RaisedError e = testing::raisedBy([&] { channel->open(10000); });
    ASSERT_EQ(e.code, 0) << e.message;
    for (const auto& [command, length] :
         {std::pair<const char*, std::size_t>{"PING", 56}, {"SIZE 100000", 100000},
          {"SIZE 2000000", 2000000}}) {
      channel.send(testing::commandRequest(command));
      EXPECT_EQ(channel.receive(10000, 1 << 21).size(), length) << command;
    }
    channel.send(testing::commandRequest("PING", 300000));
    EXPECT_EQ(channel.receive().size(), 56u);
  }
  std::unique_ptr<PeerProcess> server_;
};

TEST_P(TlsInside, TheWebSocket) {
  PeerProcess bridge("websocket_bridge",
                     {"--target-port", std::to_string(server_->port()), "--framing", "chunk",
                      "--lifetime", "60"});
  ASSERT_NE(bridge.port(), 0) << bridge.output();
  roundTrips(testing::tlsUri(bridge.port(), GetParam(),
                             "WEBSOCKETURL=/calder&sslHostNameInCertificate=db.calder.test"));
}

TEST_P(TlsInside, ASocksProxy) {
  if (!testing::programInstalled("microsocks")) GTEST_SKIP() << "microsocks is not installed";
  PeerProcess proxy("peers", {"microsocks", "--lifetime", "60"});
  ASSERT_NE(proxy.port(), 0) << proxy.output();
  roundTrips(testing::tlsUri(server_->port(), GetParam(),
                             "PROXY_HOST=127.0.0.1&PROXY_PORT=" + std::to_string(proxy.port()) +
                                 "&sslHostNameInCertificate=db.calder.test"));
}

ORVEX_TLS_ON_BOTH_PROVIDERS(TlsInside);

}  // namespace
}  // namespace ORVEX
