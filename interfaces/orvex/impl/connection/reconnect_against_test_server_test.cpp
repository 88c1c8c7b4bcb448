// Communication errors and the reconnect against the test server, whose
// sessions drop between two requests when armed: the request that met the
// dropped session is never sent again; the error tells whether the
// connection reconnected (-10108), lost its transaction (-10806 with
// connDownRollbackError) or is down (-10807); the drop of a statement id
// never reconnects; a reconnected connection serves the next request on
// its new session; with the servers gone the reconnect keeps trying for
// its wait time, and a cancel ends its waiting at once; the
// distribution trace of a reconnect shows what the connection had.
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/orvex/impl/connection/request_flags.h"
#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "interfaces/orvex/impl/connection/testing/recording_connection_statement.h"
#include "testing_support/temporary_directory.h"

namespace ORVEX {
namespace {

// The flags of a commit and of the drop of a statement id.
constexpr std::uint32_t kCommitFlags = 0x842;
constexpr std::uint32_t kDropStatementFlags = 0xC2;

TEST(ReconnectAgainstTestServer, ADroppedSessionEndsInTheErrorOfItsRequest) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  struct Case {
    const char* name;
    bool writeTransaction;  // a write transaction open on the session that drops
    std::uint32_t flags;    // of the request that meets the dropped session
    std::int32_t code;
    const char* text;              // a piece of the error text
    std::ptrdiff_t sessionsAfter;  // open sessions once the error is reported
  };
  const Case cases[] = {
      {"commit outside a transaction", false, kCommitFlags, -10108, "reconnected", 1},
      {"a write transaction is lost", true, 0, -10806, "transaction rolled back", 1},
      {"the drop of a statement id never reconnects", false, kDropStatementFlags, -10807,
       "Connection down", 0},
  };
  testing::ConnectedSystemConnection t(
      {{"COMMUNICATIONTIMEOUT", "3000"}, {"connDownRollbackError", "1"}});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(t.connectAnew(), ORVEX_OK) << t.c.error().getErrorText();
    if (k.writeTransaction) {
      ASSERT_EQ(t.execute("SET TRANSACTION AUTOCOMMIT DDL OFF"), ORVEX_OK);
      ASSERT_EQ(t.execute("ARM FLAGS WRITE-STARTED"), ORVEX_OK);
      ASSERT_EQ(t.execute("STATE"), ORVEX_OK);
      ASSERT_EQ(t.c.transaction().getState(), TransactionState::WRITE);
    }
    ASSERT_EQ(t.execute("ARM DROP"), ORVEX_OK);
    ASSERT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
    ASSERT_TRUE(t.system().waitForOpenSessions("a", 0));
    const std::ptrdiff_t commands = t.system().countEvents("command", "a");

    EXPECT_EQ(t.execute("PING", k.flags), ORVEX_NOT_OK);
    EXPECT_EQ(t.error.getErrorCode(), k.code) << t.error.getErrorText();
    EXPECT_NE(std::string(t.error.getErrorText()).find(k.text), std::string::npos)
        << t.error.getErrorText();
    EXPECT_EQ(t.c.transaction().getState(), TransactionState::NONE);
    EXPECT_TRUE(t.system().waitForOpenSessions("a", k.sessionsAfter));
    // The failed request reached no session: it was not sent again.
    EXPECT_EQ(t.system().countEvents("command", "a"), commands) << t.system().events();
    EXPECT_FALSE(t.c.sendReceiveSteps().isReconnectInProgress());
    if (k.sessionsAfter == 1) {
      ASSERT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
      EXPECT_EQ(t.c.getTransactionIsolation(), 1);
      EXPECT_TRUE(t.c.isDDLAutocommit() != k.writeTransaction);  // the settings came back
    }
  }
}

// The number of SQL events of member "a" whose text is `sql`.
std::ptrdiff_t sqlEvents(const testing::ConnectedSystemConnection& t, const std::string& sql) {
  const std::string log = t.system().events();
  const std::regex line("\"event\": \"sql\"[^\\n]*\"member\": \"a\"[^\\n]*\"text\": \"" + sql +
                        "\"");
  return std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator());
}

// A new session starts with DDL auto-commit on: a reconnect switches it off
// again on the new session when the application had it off, and leaves it
// alone otherwise.
TEST(ReconnectAgainstTestServer, TheNewSessionGetsDdlAutocommitOffAgain) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  const std::string off = "SET TRANSACTION AUTOCOMMIT DDL OFF";
  struct Case {
    const char* name;
    bool ddlOff;          // the application switched DDL auto-commit off
    std::ptrdiff_t sent;  // SET ... OFF statements the server saw in the end
  };
  const Case cases[] = {{"off before the drop", true, 2}, {"on before the drop", false, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testing::ConnectedSystemConnection t({{"COMMUNICATIONTIMEOUT", "3000"}});
    ASSERT_TRUE(t.system().started()) << t.system().output();
    ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
    const bool autoCommit = t.c.getAutoCommit();
    std::vector<std::string> hooks;
    Session::testing::RecordingConnectionStatement held("held", hooks);
    t.c.registerExportedStatement(held);
    if (k.ddlOff) {
      ASSERT_EQ(t.c.setDDLAutocommit(false), ORVEX_OK) << t.c.error().getErrorText();
    }
    ASSERT_EQ(t.execute("ARM DROP"), ORVEX_OK);
    ASSERT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
    ASSERT_TRUE(t.system().waitForOpenSessions("a", 0));

    EXPECT_EQ(t.execute("PING", kCommitFlags), ORVEX_NOT_OK);
    EXPECT_EQ(t.error.getErrorCode(), -10108) << t.error.getErrorText();
    EXPECT_TRUE(t.system().waitForOpenSessions("a", 1));
    EXPECT_EQ(sqlEvents(t, off), k.sent) << t.system().events();
    EXPECT_EQ(t.c.isDDLAutocommit(), !k.ddlOff);
    EXPECT_EQ(t.c.getAutoCommit(), autoCommit) << "AUTOCOMMIT as it was";
    EXPECT_TRUE(held.reconnected) << "a statement of the old session is marked reconnected";
    t.c.unregisterExportedStatement(held);
  }
}

TEST(ReconnectAgainstTestServer, WithoutReconnectNothingReconnectsAndAnUnknownIdHasNoSession) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t({{"RECONNECT", "0"}});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  const std::int32_t anchor = t.c.getAnchorConnectionId();
  // Without RECONNECT, reconnect does nothing.
  std::int32_t id = 0;
  EXPECT_EQ(t.c.reconnect(id), ORVEX_NOT_OK);
  EXPECT_EQ(t.execute("PING", 0, anchor), ORVEX_OK) << t.error.getErrorText();
  EXPECT_EQ(t.execute("PING", 0, anchor + 100), ORVEX_NOT_OK);
  EXPECT_EQ(t.error.getErrorCode(), -10821);
  EXPECT_EQ(t.system().countEvents("command", "a"), 1);
}

// The test server names no version: the old-server rule reconnects after
// every failure, here with the servers gone for good.
TEST(ReconnectAgainstTestServer, RetriesForItsWaitTimeUnlessCancelled) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  using SteadyClock = std::chrono::steady_clock;
  struct Case {
    const char* name;
    const char* waitTimeout;  // CLIENTRECONNECTWAITTIMEOUT, seconds
    bool cancel;              // another thread cancels once the reconnect runs
    std::chrono::milliseconds atLeast;
    std::chrono::milliseconds below;
  };
  const Case cases[] = {
      // Attempts at 0 and 1 s: the wait before the second is min(1 - 0, 5).
      // The bound lies below the 5 s a wrong wait would take and leaves a
      // loaded machine room (under 2 s on an idle one; 3.1 s was seen
      // under the thread sanitizer beside builds).
      {"a wait time of 1 s", "1", false, std::chrono::milliseconds(950),
       std::chrono::milliseconds(4500)},
      // A 10 s wait time ended at once by the cancel.
      {"cancelled", "10", true, std::chrono::milliseconds(0), std::chrono::milliseconds(900)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testing::ConnectedSystemConnection t(
        {{"COMMUNICATIONTIMEOUT", "3000"}, {"CLIENTRECONNECTWAITTIMEOUT", k.waitTimeout}});
    ASSERT_TRUE(t.system().started()) << t.system().output();
    ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
    t.stopSystem();
    ORVEX_Retcode cancelled = ORVEX_NO_DATA_FOUND;
    std::thread canceller([&t, &k, &cancelled] {
      if (!k.cancel) return;
      // Until the reconnect waits: nothing to cancel (100), or a request
      // whose cancel cannot reach the server (1); then 0.
      const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
      while ((cancelled = t.c.cancel(false)) != ORVEX_OK && SteadyClock::now() < deadline) {
        std::this_thread::yield();
      }
    });
    const auto start = SteadyClock::now();
    EXPECT_EQ(t.execute("PING"), ORVEX_NOT_OK);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    canceller.join();
    if (k.cancel) {
      EXPECT_EQ(cancelled, ORVEX_OK);
    }
    EXPECT_EQ(t.error.getErrorCode(), -10807) << t.error.getErrorText();
    EXPECT_GE(took, k.atLeast);
    EXPECT_LT(took, k.below);
    EXPECT_FALSE(t.c.sendReceiveSteps().isReconnectInProgress());
    EXPECT_FALSE(t.c.isConnected());
  }
}

TEST(ReconnectAgainstTestServer, TracesTheSessionsItHadAndTheTopology) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t({{"COMMUNICATIONTIMEOUT", "3000"}});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  testing_support::TemporaryDirectory directory;
  const std::string file = directory.file("trace.prt");
  ConnectProperties options(zqtc::allocator::get_default());
  options.setProperty("DISTRIBUTION", "1");
  options.setProperty("FILENAME", file.c_str());
  t.runtime().setTraceOptions(options);
  // The settings are the process's: off again whatever happens below.
  const struct TraceOff {
    ClientRuntime& runtime;
    ~TraceOff() { runtime.switchTraceOff(); }
  } traceOff{t.runtime()};
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  ASSERT_EQ(t.execute("ARM DROP"), ORVEX_OK);
  ASSERT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
  ASSERT_TRUE(t.system().waitForOpenSessions("a", 0));
  EXPECT_EQ(t.execute("PING", kCommitFlags), ORVEX_NOT_OK);
  EXPECT_EQ(t.error.getErrorCode(), -10108) << t.error.getErrorText();
  t.runtime().flushTrace();
  const std::string trace = testing_support::readWholeFile(file);
  // In this order, each after the one before.
  std::size_t at = 0;
  for (const char* line : {"::RECONNECT ", " PHYSICAL CONNECTION SET TRACE",
                           "::RECONNECT ReconnectWaitTimeout - ", "::RECONNECT END "}) {
    at = trace.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << trace;
  }
}

}  // namespace
}  // namespace ORVEX
