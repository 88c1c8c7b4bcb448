#include "interfaces/orvex/impl/connection/sql_on_all_sessions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/logon_settings/session_setting_sql.h"
#include "interfaces/orvex/impl/connection/testing/recording_session_sql_services.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

using testing::RecordingSessionSqlServices;
using Lines = std::vector<std::string>;

// Anchor 1 is the primary; 2 and 4 are further sessions, 3 hint-routed and
// 5 force-routed.
RecordingSessionSqlServices fiveSessions() {
  RecordingSessionSqlServices c;
  c.ids = {1, 2, 3, 4, 5};
  c.primary = 1;
  c.routed = {3, 5};
  return c;
}

ORVEX_Retcode runOnAll(RecordingSessionSqlServices& c, const char* sql, bool skipPrimary,
                       bool skipRouted, bool reconnect = false) {
  return executeSqlOnAllOpenSessions(c, sql, skipPrimary, skipRouted, reconnect,
                                     zqtc::allocator::get_default());
}

// The text each setting sends, and where it goes: primary first, the
// others in ascending id, routed sessions left out.
TEST(SqlOnAllSessionsTest, EachSettingReachesEveryOpenSessionPrimaryFirst) {
  struct Case {
    int level;  // -1: the DDL flag below instead
    bool ddl;
    const char* sql;
  };
  static constexpr Case CASES[] = {
      {0, false, "SET TRANSACTION ISOLATION LEVEL READ COMMITTED"},
      {1, false, "SET TRANSACTION ISOLATION LEVEL READ COMMITTED"},
      {2, false, "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"},
      {3, false, "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"},
      {-1, true, "SET TRANSACTION AUTOCOMMIT DDL ON"},
      {-1, false, "SET TRANSACTION AUTOCOMMIT DDL OFF"},
  };
  for (const Case& c : CASES) {
    zqtc::string text(zqtc::allocator::get_default());
    if (c.level >= 0) {
      ASSERT_TRUE(buildIsolationLevelSql(c.level, text));
    } else {
      text.assign(ddlAutocommitSql(c.ddl));
    }
    RecordingSessionSqlServices sessions = fiveSessions();
    sessions.primary = 2;  // the primary is not always the lowest id
    EXPECT_EQ(runOnAll(sessions, text.c_str(), false, true), ORVEX_OK);
    const std::string sql = c.sql;
    EXPECT_EQ(sessions.calls, (Lines{"exec 2 " + sql, "join 1 write", "exec 1 " + sql,
                                     "join 4 write", "exec 4 " + sql}))
        << sql;
  }
}

TEST(SqlOnAllSessionsTest, SkipsAndFailuresStopWhereTheyShould) {
  struct Case {
    const char* name;
    bool skipPrimary;
    bool skipRouted;
    std::set<std::int32_t> failingJoins;
    std::set<std::int32_t> failingExecutions;
    ORVEX_Retcode result;
    Lines calls;
  };
  const Case cases[] = {
      {"skip primary",
       true,
       true,
       {},
       {},
       ORVEX_OK,
       {"join 2 write", "exec 2 S", "join 4 write", "exec 4 S"}},
      {"routed included",
       false,
       false,
       {},
       {},
       ORVEX_OK,
       {"exec 1 S", "join 2 write", "exec 2 S", "join 3 write", "exec 3 S", "join 4 write",
        "exec 4 S", "join 5 write", "exec 5 S"}},
      {"primary fails", false, true, {}, {1}, ORVEX_NOT_OK, {"exec 1 S"}},
      {"second session fails, the third untouched",
       false,
       true,
       {},
       {2},
       ORVEX_NOT_OK,
       {"exec 1 S", "join 2 write", "exec 2 S"}},
      {"join fails, nothing sent there",
       false,
       true,
       {2},
       {},
       ORVEX_NOT_OK,
       {"exec 1 S", "join 2 write"}},
  };
  for (const Case& c : cases) {
    RecordingSessionSqlServices sessions = fiveSessions();
    sessions.failingJoins = c.failingJoins;
    sessions.failingExecutions = c.failingExecutions;
    EXPECT_EQ(runOnAll(sessions, "S", c.skipPrimary, c.skipRouted), c.result) << c.name;
    EXPECT_EQ(sessions.calls, c.calls) << c.name;
  }
}

TEST(SqlOnAllSessionsTest, TheReconnectIndicatorReachesEveryExecution) {
  for (const bool reconnect : {false, true}) {
    RecordingSessionSqlServices sessions = fiveSessions();
    EXPECT_EQ(runOnAll(sessions, "S", false, true, reconnect), ORVEX_OK);
    EXPECT_EQ(sessions.lastAllowedWhileReconnecting, reconnect);
    EXPECT_TRUE(sessions.lastFallbackAllowed);
  }
}

TEST(SqlOnAllSessionsTest, IsolationChangeClassification) {
  struct Case {
    int current;
    int requested;
    bool reconnectInProgress;
    bool isReconnect;
    IsolationChange expected;
  };
  static constexpr Case CASES[] = {
      {1, 1, false, false, IsolationChange::UNCHANGED},
      {1, 1, true, false, IsolationChange::UNCHANGED},
      {1, 2, true, false, IsolationChange::NOT_CONNECTED},
      {1, 2, true, true, IsolationChange::SEND},
      {1, 4, true, false, IsolationChange::NOT_CONNECTED},
      {1, 4, false, false, IsolationChange::INVALID_LEVEL},
      {1, -1, false, false, IsolationChange::INVALID_LEVEL},
      {1, 0, false, false, IsolationChange::SEND},
      {0, 3, false, false, IsolationChange::SEND},
  };
  for (const Case& c : CASES) {
    EXPECT_EQ(classifyIsolationChange(c.current, c.requested, c.reconnectInProgress, c.isReconnect),
              c.expected)
        << c.current << " -> " << c.requested;
  }
}

}  // namespace
}  // namespace ORVEX
