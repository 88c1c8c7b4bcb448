// The socket channel with TLS against real peers on loopback, on both
// providers: the test server behind Python's ssl module (its TLS listener)
// with the certificates of crypto/shared/tls/testing/certificate_files.h.
// Each case ends connected (and a request and its reply pass through the
// records) or with the TLS error it must give, within a bound; nothing is
// ever sent in the clear after a failure. A connected channel counts the
// server as authenticated only when its chain and a host name other than
// "*" were verified.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "crypto/shared/common/crypto_errors.h"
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
using testing::raisedBy;

constexpr std::int32_t kConnected = 0;

struct PeerCase {
  const char* name;
  std::vector<std::string> server;  // test server options besides the certificate
  const char* certificate;          // its file in the set, "" for none
  const char* options;              // further connect options
  std::int32_t expected;            // kConnected or the error code
  const char* text;                 // a piece of the error text
  bool authenticated = false;       // connected, the server's identity verified
};

std::vector<PeerCase> cases() {
  const CertificateFiles& f = CertificateFiles::get();
  const std::string sni = "b.calder.test=" + f.chain("second") + "," + f.key("second");
  const char* mismatch = "does not match names in certificate: 'db.calder.test, ";
  return {
      {"valid chain", {}, "good", "sslHostNameInCertificate=db.calder.test", kConnected, "",
       true},
      {"host name of the address", {}, "good", "", 300015, "host name '127.0.0.1' "},
      {"expired", {}, "expired", "sslHostNameInCertificate=db.calder.test", 300015,
       "certificate has expired"},
      {"wrong host name", {}, "wrongname", "sslHostNameInCertificate=db.calder.test", 300015,
       "host name 'db.calder.test' does not match names in certificate: 'other.calder.test"},
      {"name check off", {}, "wrongname", "sslHostNameInCertificate=*", kConnected, ""},
      {"self-signed", {}, "selfsigned", "sslHostNameInCertificate=db.calder.test", 300015,
       "self-signed certificate"},
      {"unknown CA", {}, "unknownca", "sslHostNameInCertificate=db.calder.test", 300015,
       "unable to get local issuer certificate"},
      {"validation off", {}, "selfsigned", "sslValidateCertificate=0", kConnected, ""},
      {"only TLS 1.0", {"--tls-min-version", "1.0", "--tls-max-version", "1.0"}, "good",
       "sslHostNameInCertificate=db.calder.test", -1, "protocol version"},
      {"SNI chooses the second", {"--tls-sni", sni}, "good",
       "sslSNIHostname=b.calder.test&sslHostNameInCertificate=b.calder.test", kConnected, "",
       true},
      {"SNI from the target name", {"--tls-sni", sni}, "good",
       "sslHostNameInCertificate=b.calder.test", kConnected, "", true},
      {"SNI chooses the first", {"--tls-sni", sni}, "good",
       "sslSNIHostname=db.calder.test&sslHostNameInCertificate=b.calder.test", 300015, mismatch},
      // A name with a zero byte matches nothing, not even the bytes before
      // the zero, and the refusal shows it whole.
      {"zero byte in the common name", {}, "zerocn", "", 300015,
       "host name '127.0.0.1' does not match name in certificate '127.0.0.1\\0.evil.example'"},
      {"zero byte in a DNS name", {}, "zerodns", "sslHostNameInCertificate=db.calder.test", 300015,
       "host name 'db.calder.test' does not match names in certificate: "
       "'db.calder.test\\0.evil.example, "},
  };
}

std::string certificateOf(const CertificateFiles& f, const std::string& name) {
  return name == "selfsigned" || name == "unknownca" ? f.pem(name) : f.chain(name);
}

class TlsConnection : public ::testing::TestWithParam<testing::TlsProvider> {
 protected:
  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing());
    if (!CertificateFiles::get().ok()) GTEST_SKIP() << "openssl could not make the certificates";
    ORVEX_SKIP_UNLESS(testing::tlsProviderMissing(GetParam()));
  }
};

TEST_P(TlsConnection, EveryPeerGivesItsResult) {
  const CertificateFiles& f = CertificateFiles::get();
  for (const PeerCase& c : cases()) {
    std::vector<std::string> server = c.server;
    server.insert(server.end(), {"--tls-cert", certificateOf(f, c.certificate), "--tls-key",
                                 f.key(c.certificate)});
    PeerProcess peer("serve", testing::serverArguments(server));
    ASSERT_NE(peer.port(), 0) << peer.output();
    Channel channel(testing::tlsUri(peer.port(), GetParam(), c.options));
    const auto start = std::chrono::steady_clock::now();
    const testing::RaisedError e = raisedBy([&] { channel->open(10000); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
    if (c.expected == kConnected) {
      ASSERT_EQ(e.code, 0) << c.name << ": " << e.message;
      EXPECT_EQ(channel->isServerAuthenticated(), c.authenticated) << c.name;
      channel.send(testing::commandRequest("PING"));
      EXPECT_EQ(channel.receive().size(), 56u) << c.name;
      channel->close();
      EXPECT_FALSE(channel->isServerAuthenticated()) << "closed: " << c.name;
    } else if (c.expected < 0) {
      // A version the client does not offer: the handshake fails.
      EXPECT_TRUE(e.code == 300012 || e.code == 300013) << c.name << ": " << e.message;
      EXPECT_FALSE(channel->isConnected()) << c.name;
      EXPECT_FALSE(channel->isServerAuthenticated()) << c.name;
    } else {
      EXPECT_EQ(e.code, c.expected) << c.name << ": " << e.message;
      EXPECT_FALSE(channel->isConnected()) << c.name;
      EXPECT_FALSE(channel->isServerAuthenticated()) << c.name;
    }
    EXPECT_NE(e.message.find(c.text), std::string::npos) << c.name << ": " << e.message;
  }
}

ORVEX_TLS_ON_BOTH_PROVIDERS(TlsConnection);

}  // namespace
}  // namespace ORVEX
