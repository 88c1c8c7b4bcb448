// LDAP hands the server the password itself, encrypted for a key the server
// sends: a physical connection logs on with it only where the channel
// authenticated the server, over TLS whose handshake verified the server's
// chain and host name (on both providers). Everywhere else the password
// reaches no server: LDAP is not offered, a server that takes SCRAM too is
// logged on to with SCRAM, one that takes LDAP alone refuses the logon, and
// one that answers with LDAP although it was not offered is refused before
// the CONNECT. The test server's received file shows what it was offered
// and with which method a CONNECT reached it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "crypto/shared/provider/testing/real_providers.h"
#include "crypto/shared/tls/testing/certificate_files.h"
#include "interfaces/orvex/impl/physicalconnection/testing/real_logon_test_server.h"
#include "interfaces/orvex/impl/tls/testing/tls_providers.h"

namespace ORVEX {
namespace {

using Crypto::testing::CertificateFiles;
using testing::RealLogonExtras;
using testing::RealLogonResult;
using testing::RealLogonServer;
using testing::RealLogonUser;
using testing::RealLogonUserDatabase;

// A user whose only verifier is of SCRAMSHA256: the server checks an LDAP
// password against it.
const RealLogonUser kLdapUser{"ldapuser", "ld\xC3\xA4p S3cr\xE2\x82\xAC", "SCRAMSHA256", 15000};
const char* const kLdapEveryPasswordMethod = "LDAP,SCRAMPBKDF2SHA256,SCRAMSHA256";
const char* const kLdapScramMethods = "SCRAMPBKDF2SHA256,SCRAMSHA256";
const char* const kLdapNotOffered =
    "The server chose the authentication method LDAP, which was not offered";
// Room for a loaded machine: an LDAP logon under the sanitizers has taken
// more than 3 s at a load of 12 a core.
constexpr std::int64_t kLdapLogonBudgetMs = 30000;

// The user database and the LDAP key every server of the program shares (a
// 2048-bit key takes the server up to a second to make).
struct LdapServers {
  LdapServers() {
    Crypto::Provider::testing::loadedVaultcoreLib();  // LDAP's RSA
    std::string out;
    added = users.add(kLdapUser, &out);
    addOutput = out;
  }
  // The test server on the users with the shared key and `options`.
  std::unique_ptr<RealLogonServer> start(std::vector<std::string> options) const {
    options.insert(options.end(), {"--ldap-key", keys.file("ldap.pem")});
    return std::make_unique<RealLogonServer>(users, options);
  }
  static const LdapServers& get() {
    static const LdapServers servers;
    return servers;
  }

  RealLogonUserDatabase users;
  testing::TemporaryDirectory keys;
  bool added = false;
  std::string addOutput;
};

struct LdapCase {
  const char* name;
  std::vector<std::string> server;                              // test server options
  std::vector<std::pair<std::string, std::string>> properties;  // beside the provider's
  const char* offered;    // the methods the server was offered
  const char* connected;  // the method a CONNECT reached the server with, or null
  const char* text;       // a piece of the error text when nothing connected, or null
};

// The server's received file: the methods it was offered, and the method of
// each CONNECT that reached it.
struct Received {
  explicit Received(const std::string& lines) {
    for (std::size_t at = 0; at < lines.size();) {
      std::size_t end = lines.find('\n', at);
      if (end == std::string::npos) end = lines.size();
      const std::string line = lines.substr(at, end - at);
      at = end + 1;
      if (line.find("\"record\": \"authenticate\"") != std::string::npos)
        offered.push_back(field(line, "offered"));
      if (line.find("\"record\": \"connect\"") != std::string::npos)
        connectedWith.push_back(field(line, "method"));
    }
  }
  // The text of `name` in a flat JSON line ("" when it is not a text).
  static std::string field(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\": \"";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return "";
    const std::size_t start = at + key.size();
    return line.substr(start, line.find('"', start) - start);
  }

  std::vector<std::string> offered;
  std::vector<std::string> connectedWith;
};

void runLdapCase(const LdapCase& c, const std::vector<std::pair<std::string, std::string>>& channel) {
  SCOPED_TRACE(c.name);
  const LdapServers& servers = LdapServers::get();
  ASSERT_TRUE(servers.added) << servers.addOutput;
  const std::unique_ptr<RealLogonServer> started = servers.start(c.server);
  const RealLogonServer& server = *started;
  ASSERT_NE(server.port(), 0) << server.output();
  RealLogonExtras extras;
  extras.properties = channel;
  extras.properties.insert(extras.properties.end(), c.properties.begin(), c.properties.end());
  const RealLogonResult r =
      testing::logOnForReal(server.port(), kLdapUser.name, kLdapUser.password, kLdapLogonBudgetMs, extras);
  ASSERT_EQ(r.openRc, 0) << r.errorCode << " " << r.errorText;
  const Received received(server.received());
  EXPECT_EQ(received.offered, std::vector<std::string>{c.offered}) << server.received();
  if (c.connected != nullptr) {
    EXPECT_EQ(r.logonRc, 0) << r.errorCode << " " << r.errorText;
    EXPECT_EQ(received.connectedWith, std::vector<std::string>{c.connected}) << server.received();
  } else {
    EXPECT_EQ(r.logonRc, 1);
    EXPECT_NE(r.errorText.find(c.text), std::string::npos) << r.errorCode << " " << r.errorText;
    EXPECT_TRUE(received.connectedWith.empty()) << server.received();
  }
  EXPECT_EQ(r.errorText.find(kLdapUser.password), std::string::npos) << r.errorText;
}

TEST(LdapLogonOverTcp, NoServerGetsThePasswordOverAChannelThatDoesNotKnowIt) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("users.py"));
  const LdapCase cases[] = {
      {"the server takes LDAP alone",
       {"--methods", "LDAP"},
       {},
       kLdapScramMethods,
       nullptr,
       "authentication failed"},
      {"the server prefers LDAP and takes SCRAM too",
       {"--methods", "LDAP,SCRAMSHA256"},
       {},
       kLdapScramMethods,
       "SCRAMSHA256",
       nullptr},
      {"the server answers with LDAP unasked",
       {"--choose-method", "LDAP"},
       {},
       kLdapScramMethods,
       nullptr,
       kLdapNotOffered},
  };
  for (const LdapCase& c : cases) runLdapCase(c, {});
}

class LdapLogonOverTls : public ::testing::TestWithParam<testing::TlsProvider> {
 protected:
  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing("users.py"));
    if (!CertificateFiles::get().ok()) GTEST_SKIP() << "openssl could not make the certificates";
    ORVEX_SKIP_UNLESS(testing::tlsProviderMissing(GetParam()));
  }
};

TEST_P(LdapLogonOverTls, OnlyAServerWhoseChainAndHostNameWereVerifiedIsOfferedLdap) {
  const CertificateFiles& f = CertificateFiles::get();
  const std::vector<std::string> tls = {"--tls-cert", f.chain("good"), "--tls-key", f.key("good")};
  const auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), tls.begin(), tls.end());
    return more;
  };
  const std::pair<std::string, std::string> named{"sslHostNameInCertificate", "db.calder.test"};
  const LdapCase cases[] = {
      {"chain and host name verified",
       with({"--methods", "LDAP"}),
       {named},
       kLdapEveryPasswordMethod,
       "LDAP",
       nullptr},
      // The server's own order puts SCRAM (the user's verifier) first.
      {"verified, the server prefers SCRAM",
       with({}),
       {named},
       kLdapEveryPasswordMethod,
       "SCRAMSHA256",
       nullptr},
      {"certificate validation off",
       with({"--methods", "LDAP"}),
       {{"sslValidateCertificate", "0"}},
       kLdapScramMethods,
       nullptr,
       "authentication failed"},
      {"host-name check off",
       with({"--methods", "LDAP"}),
       {{"sslHostNameInCertificate", "*"}},
       kLdapScramMethods,
       nullptr,
       "authentication failed"},
      {"validation off, the server falls back to SCRAM",
       with({"--methods", "LDAP,SCRAMSHA256"}),
       {{"sslValidateCertificate", "0"}},
       kLdapScramMethods,
       "SCRAMSHA256",
       nullptr},
      {"validation off, the server answers with LDAP unasked",
       with({"--choose-method", "LDAP"}),
       {{"sslValidateCertificate", "0"}},
       kLdapScramMethods,
       nullptr,
       kLdapNotOffered},
  };
  for (const LdapCase& c : cases) runLdapCase(c, testing::tlsProperties(GetParam()));
}

ORVEX_TLS_ON_BOTH_PROVIDERS(LdapLogonOverTls);

}  // namespace
}  // namespace ORVEX
