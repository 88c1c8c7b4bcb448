// The TLS filter under the socket channel against peers other than the test
// server, on both providers: openssl s_server (a valid chain, a server that
// offers only TLS 1.0), a peer that answers the client hello with text that
// is no TLS record, a peer that closes during the handshake; and the record
// header rule as a table.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "crypto/shared/tls/testing/certificate_files.h"
#include "interfaces/orvex/impl/tls/testing/openssl_server.h"
#include "interfaces/orvex/impl/tls/testing/tls_providers.h"
#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/tls/tls_filter.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"

namespace ORVEX {
namespace {

using Crypto::testing::CertificateFiles;
using testing::Channel;
using testing::raisedBy;

TEST(TlsRecordHeader, OnlyTlsRecordHeadersAreTaken) {
  struct HeaderCase {
    std::uint8_t header[5];
    bool valid;
  };
  const HeaderCase cases[] = {
      {{22, 3, 3, 0, 1}, true},    {{20, 3, 1, 0x40, 0}, true}, {{23, 3, 3, 0xFF, 0xFF}, true},
      {{21, 2, 0, 0, 2}, true},    {{24, 3, 3, 0, 1}, false},   {{19, 3, 3, 0, 1}, false},
      {{22, 4, 0, 0, 1}, false},   {{22, 2, 1, 0, 1}, false},   {{22, 3, 3, 0, 0}, false},
      {{'H', 'T', 'T', 'P', '/'}, false},
  };
  for (const HeaderCase& c : cases) {
    std::size_t length = 0;
    EXPECT_EQ(Crypto::SSL::isValidRecordHeader(c.header, length), c.valid)
        << int(c.header[0]) << " " << int(c.header[1]) << "." << int(c.header[2]);
  }
}

class TlsPeers : public ::testing::TestWithParam<testing::TlsProvider> {
 protected:
  void SetUp() override {
    if (!CertificateFiles::get().ok()) GTEST_SKIP() << "openssl could not make the certificates";
    ORVEX_SKIP_UNLESS(testing::tlsProviderMissing(GetParam()));
  }
  static const CertificateFiles& files() { return CertificateFiles::get(); }
};

// The 8 bytes of an initialization reply, which s_server sends as soon as
// the handshake is done.
const std::string kInitializationReply("\x04\x14\x00\x04\x01\x00\x00\x00", 8);

TEST_P(TlsPeers, OpensslServerWithAChain) {
  testing::OpensslServer server(files().pem("good"), files().key("good"), kInitializationReply,
                                {"-cert_chain", files().pem("intermediate")});
  ASSERT_NE(server.port(), 0) << server.output();
  Channel channel(testing::tlsUri(server.port(), GetParam(),
                                  "sslHostNameInCertificate=db.calder.test"));
  const testing::RaisedError e = raisedBy([&] { channel->open(10000); });
  ASSERT_EQ(e.code, 0) << e.message << "\n" << server.output();
  EXPECT_EQ(channel.initializationReply(), (std::vector<std::uint32_t>{4, 20, 4, 1}));
  // The server closes (its close notification) once it has sent the
  // reply: a receive ends with the end of the stream, never with nothing.
  const testing::RaisedError closed = raisedBy([&] { (void)channel.receive(10000); });
  EXPECT_EQ(closed.code, ERR_NETWORK_SOCKET_SHUTDOWN().code()) << closed.message;
}

TEST_P(TlsPeers, OpensslServerThatOffersOnlyTls10) {
  testing::OpensslServer server(files().pem("good"), files().key("good"), kInitializationReply,
                                {"-tls1", "-cipher", "DEFAULT:@SECLEVEL=0"});
  ASSERT_NE(server.port(), 0) << server.output();
  Channel channel(testing::tlsUri(server.port(), GetParam(), "sslValidateCertificate=0"));
  const auto start = std::chrono::steady_clock::now();
  const testing::RaisedError e = raisedBy([&] { channel->open(10000); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(e.code == 300012 || e.code == 300013) << e.code << " " << e.message;
  EXPECT_FALSE(channel->isConnected());
}

TEST_P(TlsPeers, APeerThatAnswersWithoutTlsIsRefused) {
  testing::LoopbackPeer peer([](testing::PeerConnection& c) {
    (void)c.read(5, std::chrono::seconds(5));
    c.write(std::string("HTTP/1.1 400 Bad Request\r\n\r\n"));
    c.waitForClose();
  });
  Channel channel(testing::tlsUri(peer.port(), GetParam(), ""));
  const testing::RaisedError e = raisedBy([&] { channel->open(10000); });
  EXPECT_EQ(e.code, 300012) << e.message;
  EXPECT_NE(e.message.find("Received invalid SSL Record Header"), std::string::npos) << e.message;
  EXPECT_FALSE(channel->isConnected());
}

TEST_P(TlsPeers, APeerThatClosesDuringTheHandshake) {
  testing::LoopbackPeer peer([](testing::PeerConnection& c) {
    // The whole client hello is read, so that the close is a clean one.
    const auto header = c.read(5, std::chrono::seconds(5));
    if (header.size() == 5) (void)c.read((std::size_t(header[3]) << 8) | header[4]);
  });
  Channel channel(testing::tlsUri(peer.port(), GetParam(), ""));
  const testing::RaisedError e = raisedBy([&] { channel->open(10000); });
  EXPECT_EQ(e.code, 300013) << e.message;
  EXPECT_NE(e.message.find("Channel closed during handshake."), std::string::npos) << e.message;
}

ORVEX_TLS_ON_BOTH_PROVIDERS(TlsPeers);

}  // namespace
}  // namespace ORVEX
