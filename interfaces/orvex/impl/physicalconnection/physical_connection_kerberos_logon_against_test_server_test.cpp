// A physical connection logs on to the test server with Kerberos (no user
// name, no password) through the logon driver, against a realm of its own
// on an MIT KDC: a valid ticket of the user logs on as the database user the
// server maps the principal to, with a session cookie; no ticket, an
// expired ticket and a service principal the realm does not know each end
// the logon with the Kerberos error text, within a bound. No context token
// shows in an error text or the trace.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/physicalconnection/testing/kerberos_realm.h"
#include "interfaces/orvex/impl/physicalconnection/testing/real_logon_test_server.h"

namespace ORVEX {
namespace {

using testing::KerberosEnvironment;
using testing::KerberosRealm;
using testing::RealLogonExtras;
using testing::RealLogonResult;
using testing::RealLogonServer;
using testing::RealLogonUserDatabase;

constexpr const char* kKerberosDatabaseUser = "KUSER";
constexpr std::int64_t kKerberosBudgetMs = 5000;
constexpr auto kKerberosBound = std::chrono::seconds(10);

class PhysicalConnectionKerberosLogonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing("gss_logon.py"));
    if (!testing::programInstalled("krb5kdc") || !testing::pythonHas("gssapi"))
      GTEST_SKIP() << "no MIT KDC or python3-gssapi";
    realm_.emplace();
    ASSERT_TRUE(realm_->ready()) << realm_->output();
  }

  // The test server naming `servicePrincipal` to its Kerberos clients.
  std::unique_ptr<RealLogonServer> server(const std::string& servicePrincipal) {
    return std::make_unique<RealLogonServer>(
        users_,
        std::vector<std::string>{"--methods", "GSS", "--gss-service-principal", servicePrincipal,
                                 "--gss-keytab", realm_->fact("service_keytab"), "--gss-user",
                                 realm_->fact("user_principal") + "=" + kKerberosDatabaseUser});
  }

  // A logon without user and password with `cache` as the credential cache.
  RealLogonResult logOn(const RealLogonServer& s, const std::string& cache) {
    const KerberosEnvironment environment(*realm_, realm_->fact(cache));
    RealLogonExtras traced;
    traced.traced = true;
    const auto start = std::chrono::steady_clock::now();
    RealLogonResult r = testing::logOnForReal(s.port(), "", "", kKerberosBudgetMs, traced);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kKerberosBound);
    return r;
  }

  RealLogonUserDatabase users_;
  std::optional<KerberosRealm> realm_;
};

TEST_F(PhysicalConnectionKerberosLogonTest, AValidTicketLogsOnAsTheMappedDatabaseUser) {
  const KerberosEnvironment environment(*realm_, realm_->fact("valid_ccache"));
  std::unique_ptr<RealLogonServer> s = server(realm_->fact("service_principal"));
  ASSERT_NE(s->port(), 0) << s->output();
  const RealLogonResult r = logOn(*s, "valid_ccache");
  ASSERT_EQ(r.openRc, 0) << r.errorText;
  ASSERT_EQ(r.logonRc, 0) << r.errorCode << " " << r.errorText << "\n" << s->received();
  EXPECT_NE(r.sessionId, 0);
  EXPECT_EQ(r.logonName, kKerberosDatabaseUser);
  ASSERT_EQ(r.grantedCookie.size(), 32u);
  EXPECT_EQ(r.trace.find(r.grantedCookie), std::string::npos) << r.trace;
  EXPECT_NE(r.trace.find("evaluate was successful for method: GSS"), std::string::npos) << r.trace;
  // The context tokens (the service ticket in them) stay out of the trace.
  EXPECT_NE(r.trace.find("bytes of authentication data not traced"), std::string::npos) << r.trace;
}

TEST_F(PhysicalConnectionKerberosLogonTest, WithoutAUsableTicketTheLogonEndsWithTheKerberosError) {
  struct Case {
    const char* name;
    const char* cache;
    bool wrongServicePrincipal;
    const char* text;  // a piece of the error text
  };
  const Case cases[] = {
      {"no ticket", "empty_ccache", false, "No credentials are available"},
      {"expired ticket", "expired_ccache", false, "have expired"},
      {"service principal unknown to the realm", "valid_ccache", true,
       "target is unknown or unreachable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KerberosEnvironment environment(*realm_, realm_->fact(c.cache));
    std::unique_ptr<RealLogonServer> s =
        server(c.wrongServicePrincipal ? "nobody/localhost@" + realm_->fact("realm")
                                       : realm_->fact("service_principal"));
    ASSERT_NE(s->port(), 0) << s->output();
    const RealLogonResult r = logOn(*s, c.cache);
    ASSERT_EQ(r.openRc, 0) << r.errorText;
    EXPECT_NE(r.logonRc, 0) << s->received();
    EXPECT_NE(r.errorText.find("Major: \"Miscellaneous failure [851968]\""), std::string::npos)
        << r.errorText;
    EXPECT_NE(r.errorText.find(c.text), std::string::npos) << r.errorText;
  }
}

}  // namespace
}  // namespace ORVEX
