// Session variables across the physical connections of one logical
// connection, against the test server system: a variable a reply sets or
// unsets goes with the next request of every other session and never back
// to the session that reported it; a session opened later starts with the
// connection's variables when it is on the secondary site and shares the
// anchor's otherwise; a schema a reply names becomes the others'
// "_SYS_DEFAULT_SCHEMA"; a reconnected session gets every variable since
// the connect; a client info change goes with the next request of every
// session. What a session received is the server's `client-info` log.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/client_info_events.h"
#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "interfaces/orvex/impl/connection/testing/two_session_connection.h"

namespace ORVEX {
namespace {

using testing::clientInfoPairs;
using testing::TwoSessionConnection;

using ClientInfoParts = std::vector<std::string>;

const std::vector<std::string> kPrimaryAndSecondary = {"a,master,volume=1",
                                                       "b,site=2,volume=1,site_type=2"};
const std::vector<std::string> kSecondaryReachable = {"--reply-option",
                                                      "ClientDistributionMode:INT:2"};

// The connection's own SQL (through the client's request segment, which
// carries the session parts) on physical connection `id`.
::testing::AssertionResult runOwnSql(Session::Connection& c, const char* command, std::int32_t id) {
  c.clearError();
  if (c.executeSqlInternal(command, id, false, false) == ORVEX_OK) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << command << ": " << c.error().getErrorText();
}

TEST(SessionVariablesAgainstSystem, ANewSessionStartsWithWhatItsSiteHasNotSeen) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  struct Case {
    const char* name;
    std::vector<std::string> members;
    SiteTypeVolumeId target;
    ClientInfoParts received;  // by the new session with its first request
  };
  const Case cases[] = {
      {"TheSecondarySiteGetsACopy", kPrimaryAndSecondary, {1, SITE_TYPE_SECONDARY}, {"X=1;Y-;"}},
      {"AnotherVolumeSharesTheAnchorsMap",
       {"a,master,volume=1", "b,volume=2"},
       {2, SITE_TYPE_PRIMARY},
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TwoSessionConnection t(k.members, kSecondaryReachable);
    ASSERT_EQ(t.failure, "");
    ASSERT_TRUE(runOwnSql(t.c, "VARIABLE X=1 Y", t.anchor));
    ASSERT_TRUE(t.openSecond(k.target)) << t.failure;
    for (const std::int32_t id : {t.second, t.second, t.anchor})
      ASSERT_TRUE(runOwnSql(t.c, "PING", id));
    EXPECT_EQ(clientInfoPairs(t.system, "b", {"X", "Y"}), k.received) << t.system.events();
    EXPECT_EQ(clientInfoPairs(t.system, "a", {"X", "Y"}), ClientInfoParts())
        << "the reporter is not told";
  }
}

TEST(SessionVariablesAgainstSystem, AReportedChangeGoesOnceToEveryOtherSession) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TwoSessionConnection t(kPrimaryAndSecondary, kSecondaryReachable);
  ASSERT_EQ(t.failure, "");
  ASSERT_TRUE(t.openSecond({1, SITE_TYPE_SECONDARY})) << t.failure;
  struct Step {
    const char* command;
    bool onA;
  };
  const Step steps[] = {
      {"VARIABLE X=1 E=", true},  // b learns both, E as the empty text
      {"PING", false},
      {"PING", false},
      {"PING", true},
      {"VARIABLE X", false},  // unset on b: a learns it
      {"PING", true},
      {"PING", false},
      {"VARIABLE X=2", true},  // the last change wins
      {"VARIABLE X=3", true},
      {"PING", false},
      {"STATE", true},  // a names its schema
      {"PING", false},
      {"PING", true},
  };
  for (const Step& step : steps)
    ASSERT_TRUE(runOwnSql(t.c, step.command, step.onA ? t.anchor : t.second));
  const std::set<std::string> names = {"E", "X", "_SYS_DEFAULT_SCHEMA"};
  EXPECT_EQ(clientInfoPairs(t.system, "b", names),
            (ClientInfoParts{"E=;X=1;", "X=3;", "_SYS_DEFAULT_SCHEMA=CALDER;"}))
      << t.system.events();
  EXPECT_EQ(clientInfoPairs(t.system, "a", names), ClientInfoParts{"X-;"}) << t.system.events();
}

// The server reports its session defaults (one set, one unset) in the first
// reply of each session: the other session is sent them once with its next
// request, the reporting one never.
TEST(SessionVariablesAgainstSystem, ServerDefaultsReportedBySessionsReachTheOtherOnce) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  std::vector<std::string> options = kSecondaryReachable;
  options.insert(options.end(), {"--session-variable", "V=1", "--session-variable", "W"});
  TwoSessionConnection t(kPrimaryAndSecondary, options);
  ASSERT_EQ(t.failure, "");
  // A session command's reply carries them (a PING's does not).
  ASSERT_TRUE(runOwnSql(t.c, "STATE", t.anchor));
  ASSERT_TRUE(t.openSecond({1, SITE_TYPE_SECONDARY})) << t.failure;
  ASSERT_TRUE(runOwnSql(t.c, "STATE", t.second));
  for (const std::int32_t id : {t.anchor, t.second, t.anchor})
    ASSERT_TRUE(runOwnSql(t.c, "PING", id));
  for (const char* member : {"a", "b"}) {
    EXPECT_EQ(clientInfoPairs(t.system, member, {"V", "W"}), ClientInfoParts{"V=1;W-;"})
        << member << "\n"
        << t.system.events();
  }
}

TEST(SessionVariablesAgainstSystem, AReconnectedSessionGetsEveryVariableSinceTheConnect) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t({{"COMMUNICATIONTIMEOUT", "3000"}});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  ASSERT_TRUE(runOwnSql(t.c, "VARIABLE X=1 Y=2", t.c.getAnchorConnectionId()));
  ASSERT_TRUE(runOwnSql(t.c, "VARIABLE Y", t.c.getAnchorConnectionId()));
  ASSERT_EQ(t.execute("ARM DROP"), ORVEX_OK);
  ASSERT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
  ASSERT_TRUE(t.system().waitForOpenSessions("a", 0));
  EXPECT_EQ(clientInfoPairs(t.system(), "a", {"X", "Y"}), ClientInfoParts());

  EXPECT_EQ(t.execute("PING"), ORVEX_NOT_OK);
  EXPECT_EQ(t.error.getErrorCode(), -10108) << t.error.getErrorText();
  ASSERT_TRUE(runOwnSql(t.c, "PING", t.c.getAnchorConnectionId()));
  ASSERT_TRUE(runOwnSql(t.c, "PING", t.c.getAnchorConnectionId()));
  EXPECT_EQ(clientInfoPairs(t.system(), "a", {"X", "Y"}), ClientInfoParts{"X=1;Y-;"})
      << t.system().events();
}

TEST(SessionVariablesAgainstSystem, AClientInfoChangeGoesWithTheNextRequestOfEverySession) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TwoSessionConnection t(kPrimaryAndSecondary, kSecondaryReachable);
  ASSERT_EQ(t.failure, "");
  ASSERT_TRUE(t.openSecond({1, SITE_TYPE_SECONDARY})) << t.failure;
  // Both sessions have sent the client info of the connect.
  for (const std::int32_t id : {t.anchor, t.second}) ASSERT_TRUE(runOwnSql(t.c, "PING", id));
  t.c.getClientInfo()->setProperty("CHANGED", "app", ORVEX_StringEncodingType::Ascii);
  for (const std::int32_t id : {t.anchor, t.second, t.anchor, t.second}) {
    ASSERT_TRUE(runOwnSql(t.c, "PING", id));
  }
  for (const char* member : {"a", "b"}) {
    EXPECT_EQ(clientInfoPairs(t.system, member, {"CHANGED"}), ClientInfoParts{"CHANGED=app;"})
        << member << "\n"
        << t.system.events();
  }
}

// The connection's current schema (ASCII).
std::string currentSchemaOf(const Session::Connection& c) {
  char buffer[256] = {};
  std::int64_t length = 0;
  c.getCurrentSchema(buffer, ORVEX_StringEncodingType::Ascii, sizeof buffer, &length);
  return buffer;
}

// A schema a reply names is the connection's current schema, also when an
// earlier connect of the connection was told the same name.
TEST(SessionVariablesAgainstSystem, TheSchemaAReplyNamesIsCurrentAfterEveryConnect) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t;
  ASSERT_TRUE(t.system().started()) << t.system().output();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
    EXPECT_EQ(currentSchemaOf(t.c), "");  // none configured
    ASSERT_TRUE(runOwnSql(t.c, "STATE", t.c.getAnchorConnectionId()));
    EXPECT_EQ(currentSchemaOf(t.c), "CALDER");
    ASSERT_EQ(t.c.close(ORVEX::Connection::CloseMode::DISCONNECT), ORVEX_OK);
  }
}

}  // namespace
}  // namespace ORVEX
