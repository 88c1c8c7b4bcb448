// No secret of a logon reaches the client trace: a logon with each method
// (both SCRAM methods and LDAP with a password, LDAP over TLS that verified
// the server, JWT and SAML with a ticket, a session cookie) with the SQL,
// PACKET and DEBUG trace on leaves a trace
// that shows the AUTHENTICATION parts but holds the secret in no form a
// trace line could show it: as text, as hex digits in either case, or as a
// hex dump's spaced digits, whole or in pieces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "crypto/shared/provider/testing/real_providers.h"
#include "crypto/shared/tls/testing/certificate_files.h"
#include "interfaces/orvex/impl/physicalconnection/testing/real_logon_test_server.h"
#include "interfaces/orvex/impl/tls/testing/tls_providers.h"

namespace ORVEX {
namespace {

using testing::RealLogonExtras;
using testing::RealLogonResult;
using testing::RealLogonServer;
using testing::RealLogonUser;
using testing::RealLogonUserDatabase;

// The bytes of `secret` as hex digits, `separator` between the bytes (none
// for 0).
std::string hexOf(const std::string& secret, const char* digits, char separator) {
  std::string out;
  for (const char c : secret) {
    const auto b = static_cast<std::uint8_t>(c);
    if (separator != 0 && !out.empty()) out += separator;
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Every 10-byte piece of `secret` in each form.
void expectNoSecretIn(const std::string& trace, const std::string& secret) {
  ASSERT_GE(secret.size(), 10u);
  for (std::size_t at = 0; at + 10 <= secret.size(); ++at) {
    const std::string piece = secret.substr(at, 10);
    for (const std::string& form :
         {piece, hexOf(piece, "0123456789ABCDEF", 0), hexOf(piece, "0123456789abcdef", 0),
          hexOf(piece, "0123456789ABCDEF", ' ')}) {
      ASSERT_EQ(trace.find(form), std::string::npos) << form << " of " << secret << "\n" << trace;
    }
  }
}

constexpr std::int64_t kLogonBudgetMs = 30000;

// A traced logon that must succeed; its trace shows the logon's
// AUTHENTICATION parts. Its budget leaves room for a loaded machine: an LDAP
// logon under the sanitizers took more than 3 s at a load of 12 a core.
RealLogonResult tracedLogon(std::uint16_t port, const std::string& user, const std::string& secret,
                            const std::string& cookie = "",
                            std::vector<std::pair<std::string, std::string>> properties = {}) {
  RealLogonExtras extras;
  extras.traced = true;
  extras.sessionCookie = cookie;
  extras.properties = std::move(properties);
  RealLogonResult r = testing::logOnForReal(port, user, secret, kLogonBudgetMs, extras);
  EXPECT_EQ(r.logonRc, 0) << r.errorCode << " " << r.errorText;
  EXPECT_NE(r.trace.find("PART 1 AUTHENTICATION"), std::string::npos) << r.trace;
  EXPECT_NE(r.trace.find("bytes of authentication data not traced>"), std::string::npos) << r.trace;
  return r;
}

TEST(LogonTraceSecrets, NoPasswordTicketOrCookieReachesTheTraceOfALogon) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("users.py"));
  const Crypto::testing::CertificateFiles& f = Crypto::testing::CertificateFiles::get();
  if (!f.ok()) GTEST_SKIP() << "openssl could not make the certificates";
  // LDAP is offered only with the outside library's provider, over TLS
  // that verified the server.
  Crypto::Provider::testing::loadedVaultcoreLib();
  const std::vector<RealLogonUser> passwordUsers = {
      {"scramuser", "Qv7\xC3\xA9zK-pW2 \xE6\x97\xA5r", "SCRAMSHA256", 15000},
      {"pbkdfuser", "Hn4\xC3\x9Fx!Lq8m\xD0\x96tZ", "SCRAMPBKDF2SHA256", 15000},
  };
  const RealLogonUser ldapUser{"ldapuser", "Ld\xC3\xA4pS3cr-9Wx", "SCRAMSHA256", 15000};
  struct Ticket {
    const char* method;
    const char* user;
    std::string ticket;
  };
  const std::vector<Ticket> tickets = {
      {"JWT", "jwtuser", "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJqd3R1c2VyIn0.c2lnbmVkLWJ5LWlzc3Vlcg"},
      {"SAML", "samluser",
       "<saml:Assertion ID=\"t7\"><saml:Subject>S-7f3qx</saml:Subject></saml:Assertion>"},
  };
  RealLogonUserDatabase users;
  RealLogonUserDatabase ldapUsers;
  std::string out;
  for (const RealLogonUser& u : passwordUsers) ASSERT_TRUE(users.add(u, &out)) << out;
  for (const Ticket& t : tickets)
    ASSERT_TRUE(users.addTicket(t.method, t.user, t.ticket, &out)) << out;
  ASSERT_TRUE(ldapUsers.add(ldapUser, &out)) << out;
  RealLogonServer server(users, {});
  RealLogonServer ldapServer(
      ldapUsers, {"--methods", "LDAP", "--tls-cert", f.chain("good"), "--tls-key", f.key("good")});
  ASSERT_NE(server.port(), 0) << server.output();
  ASSERT_NE(ldapServer.port(), 0) << ldapServer.output();

  for (const RealLogonUser& u : passwordUsers) {
    SCOPED_TRACE(u.method);
    expectNoSecretIn(tracedLogon(server.port(), u.name, u.password).trace, u.password);
  }
  {
    SCOPED_TRACE("LDAP");
    std::vector<std::pair<std::string, std::string>> tls =
        testing::tlsProperties(testing::TlsProvider::Vaultcore);
    tls.emplace_back("sslHostNameInCertificate", "db.calder.test");
    const RealLogonResult r =
        tracedLogon(ldapServer.port(), ldapUser.name, ldapUser.password, "", std::move(tls));
    EXPECT_NE(r.trace.find("method: LDAP"), std::string::npos) << r.trace;
    expectNoSecretIn(r.trace, ldapUser.password);
  }
  for (const Ticket& t : tickets) {
    SCOPED_TRACE(t.method);
    const RealLogonResult r = tracedLogon(server.port(), "", t.ticket);
    expectNoSecretIn(r.trace, t.ticket);
    // The cookie the server granted, which the server sends in its reply,
    // and the logon with it.
    ASSERT_EQ(r.grantedCookie.size(), 32u);
    expectNoSecretIn(r.trace, r.grantedCookie);
    SCOPED_TRACE("session cookie");
    expectNoSecretIn(tracedLogon(server.port(), t.user, "", r.grantedCookie).trace,
                     r.grantedCookie);
  }
}

}  // namespace
}  // namespace ORVEX
