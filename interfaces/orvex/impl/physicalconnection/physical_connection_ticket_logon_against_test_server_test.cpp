// A physical connection logs on to the test server with a ticket (JWT,
// SAML: no user name, the ticket as the password) through the logon
// driver; the server reports the database user the ticket stands for and
// grants a session cookie, with which a second physical connection logs on
// as that user. A wrong ticket and a cookie never granted (or granted to
// another user) are refused, and no ticket shows in an error text or a
// line of the SQL, packet or debug trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/physicalconnection/testing/real_logon_test_server.h"

namespace ORVEX {
namespace {

using testing::RealLogonExtras;
using testing::RealLogonResult;
using testing::RealLogonServer;
using testing::RealLogonUserDatabase;

struct TicketCase {
  const char* method;
  const char* user;    // the database user the ticket stands for
  std::string ticket;  // begins with the prefix the driver offers the method for
};

const std::vector<TicketCase>& ticketCases() {
  static const std::vector<TicketCase> cases = {
      {"JWT", "jwtuser",
       "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJqd3R1c2VyIiwibm9uY2UiOiJ0MTYifQ.c2lnbmVkLWJ5LWlzc3Vlcg"},
      {"SAML", "samluser",
       "<saml:Assertion ID=\"a16\"><saml:Subject>samluser</saml:Subject>"
       "<ds:Signature>c2lnbmVk</ds:Signature></saml:Assertion>"},
  };
  return cases;
}

// The users' database with each case's ticket, and the server on it.
class PhysicalConnectionTicketLogonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing("users.py"));
    for (const TicketCase& c : ticketCases()) {
      std::string out;
      ASSERT_TRUE(users_.addTicket(c.method, c.user, c.ticket, &out)) << out;
    }
    server_.emplace(users_, std::vector<std::string>{});
    ASSERT_NE(server_->port(), 0) << server_->output();
  }
  std::uint16_t port() const { return server_->port(); }

  // The result's error text and trace hold no piece of 12 characters of
  // any case's ticket (a hex dump's text column shows such pieces).
  static void expectNoTicketIn(const RealLogonResult& r) {
    for (const TicketCase& c : ticketCases()) {
      for (std::size_t at = 0; at + 12 <= c.ticket.size(); ++at) {
        const std::string piece = c.ticket.substr(at, 12);
        ASSERT_EQ(r.errorText.find(piece), std::string::npos) << piece << "\n" << r.errorText;
        ASSERT_EQ(r.trace.find(piece), std::string::npos) << piece << "\n" << r.trace;
      }
    }
  }

  RealLogonUserDatabase users_;
  std::optional<RealLogonServer> server_;
};

// Every logon here must succeed or be refused by the server: a budget that
// leaves room for a loaded machine.
constexpr std::int64_t kBudgetMs = 30000;

TEST_F(PhysicalConnectionTicketLogonTest, ATicketLogsOnAndItsCookieLogsOnASecondConnection) {
  for (const TicketCase& c : ticketCases()) {
    SCOPED_TRACE(c.method);
    RealLogonExtras traced;
    traced.traced = true;
    const RealLogonResult first = testing::logOnForReal(port(), "", c.ticket, kBudgetMs, traced);
    ASSERT_EQ(first.openRc, 0) << first.errorText;
    ASSERT_EQ(first.logonRc, 0) << first.errorCode << " " << first.errorText << "\n"
                                << server_->received();
    EXPECT_NE(first.sessionId, 0);
    EXPECT_EQ(first.logonName, c.user);
    // The trace holds the driver's lines and the packets' AUTHENTICATION
    // parts, none of them the ticket or the cookie.
    EXPECT_NE(first.trace.find(std::string("evaluate() was successful for method: ") + c.method),
              std::string::npos)
        << first.trace;
    EXPECT_NE(first.trace.find("PART 1 AUTHENTICATION"), std::string::npos) << first.trace;
    expectNoTicketIn(first);
    ASSERT_EQ(first.grantedCookie.size(), 32u);
    EXPECT_TRUE(std::all_of(first.grantedCookie.begin(), first.grantedCookie.end(), [](char ch) {
      return std::isalnum(static_cast<unsigned char>(ch));
    })) << first.grantedCookie;
    EXPECT_EQ(first.trace.find(first.grantedCookie), std::string::npos) << first.trace;

    RealLogonExtras withCookie;
    withCookie.sessionCookie = first.grantedCookie;
    withCookie.traced = true;
    const RealLogonResult second =
        testing::logOnForReal(port(), first.logonName, "", kBudgetMs, withCookie);
    EXPECT_EQ(second.logonRc, 0) << second.errorCode << " " << second.errorText << "\n"
                                 << server_->received();
    EXPECT_NE(second.sessionId, 0);
    EXPECT_EQ(second.logonName, c.user);
    EXPECT_EQ(second.trace.find(first.grantedCookie), std::string::npos) << second.trace;
  }
}

TEST_F(PhysicalConnectionTicketLogonTest, AWrongTicketOrACookieNeverGrantedIsRefused) {
  // A cookie granted to the first case's user, for the cases that need one.
  const RealLogonResult granted =
      testing::logOnForReal(port(), "", ticketCases()[0].ticket, kBudgetMs);
  ASSERT_EQ(granted.logonRc, 0) << granted.errorCode << " " << granted.errorText;
  ASSERT_EQ(granted.grantedCookie.size(), 32u);
  std::string altered = granted.grantedCookie;
  altered[31] = altered[31] == 'A' ? 'B' : 'A';

  struct Refusal {
    const char* name;
    std::string user;
    std::string ticket;  // the password
    std::string cookie;  // 32 characters: a cookie logon
  };
  const Refusal refusals[] = {
      {"JWT ticket one character longer", "", ticketCases()[0].ticket + "x", ""},
      {"JWT ticket the server does not hold", "", "eyJzdWIiOiJub2JvZHkifQ", ""},
      {"SAML ticket cut short", "", ticketCases()[1].ticket.substr(0, 40), ""},
      {"SAML ticket the server does not hold", "", "<" + ticketCases()[0].ticket, ""},
      {"cookie never granted", ticketCases()[0].user, "", std::string(32, 'Q')},
      {"granted cookie with its last letter changed", ticketCases()[0].user, "", altered},
      {"cookie granted to another user", ticketCases()[1].user, "", granted.grantedCookie},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    RealLogonExtras extras;
    extras.sessionCookie = r.cookie;
    extras.traced = true;
    const RealLogonResult refused =
        testing::logOnForReal(port(), r.user, r.ticket, kBudgetMs, extras);
    ASSERT_EQ(refused.openRc, 0) << refused.errorText;
    EXPECT_EQ(refused.logonRc, 1) << server_->received();
    EXPECT_EQ(refused.errorCode, 10) << refused.errorText;
    expectNoTicketIn(refused);
    EXPECT_EQ(refused.errorText.find(r.ticket.empty() ? r.cookie : r.ticket), std::string::npos)
        << refused.errorText;
    EXPECT_EQ(refused.trace.find(r.ticket.empty() ? r.cookie : r.ticket), std::string::npos)
        << refused.trace;
  }
}

}  // namespace
}  // namespace ORVEX
