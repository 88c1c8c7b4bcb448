// Close, abort, the connection trace dump, lazy statement drops and the
// statement layer's questions of a logical connection connected to the test
// server.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/recording_connection_statement.h"
#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

using Session::Connection;
using Session::StatementId;
using testing::SessionRuntime;
using testing::TestServerSystem;
using CloseMode = ORVEX::Connection::CloseMode;

std::string traceOf(Connection& c) {
  zqtc::ostringstream out(zqtc::allocator::get_default());
  c.traceConnection(out);
  return std::string(out.str().c_str());
}

// A connection of `s` logged on to the system's member "a", with the
// connect property RECONNECT when `reconnect` is given.
Connection& connectedTo(SessionRuntime& s, const TestServerSystem& system,
                        const char* reconnect = nullptr) {
  Connection& c = s.connection();
  const std::string host = system.hostList({"a"});
  ConnectProperties properties(c.getAllocator());
  if (reconnect != nullptr) properties.setProperty("RECONNECT", reconnect);
  EXPECT_EQ(testing::connectAsSystemUser(c, host, properties), ORVEX_OK)
      << c.error().getErrorText();
  return c;
}

// The isolation level is set on a connected session only.
TEST(ConnectedConnection, AnyPhysicalConnectionServesOnlyReadCommittedWithReplication) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Connection& c = connectedTo(s, system);
  const struct {
    std::uint32_t protocolVersion;
    int isolationLevel;
    bool any;
  } uses[] = {{2, 1, true}, {2, 0, true}, {0, 1, false}, {2, 2, false}, {1, 3, false}};
  for (const auto& u : uses) {
    c.fields().systemReplicationProtocolVersion = u.protocolVersion;
    ASSERT_EQ(c.setTransactionIsolation(u.isolationLevel), ORVEX_OK) << c.error().getErrorText();
    EXPECT_EQ(c.canUseAnyPhysicalConnection(), u.any)
        << u.protocolVersion << " " << u.isolationLevel;
  }
  s.release(c);
}

// Two index servers in the topology of the logon: direct executions are
// routed when the property asks for it and the server negotiated statement
// distribution.
TEST(ConnectedConnection, RoutesDirectExecutionsByThePropertyAndTheDistribution) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  const struct {
    const char* routeDirectExecute;
    const char* negotiated;  // the server's ClientDistributionMode
    bool routed;
  } cases[] = {
      {"1", "ClientDistributionMode:INT:2", true},
      {"1", "ClientDistributionMode:INT:0", false},
      {"0", "ClientDistributionMode:INT:2", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.routeDirectExecute) + " " + k.negotiated);
    TestServerSystem system({"a,master,volume=1", "b,volume=2"}, {"--reply-option", k.negotiated});
    ASSERT_TRUE(system.started()) << system.output();
    SessionRuntime s;
    Connection& c = s.connection();
    ConnectProperties properties(c.getAllocator());
    properties.setProperty("routeDirectExecute", k.routeDirectExecute);
    ASSERT_EQ(testing::connectAsSystemUser(c, system.hostList({"a"}), properties), ORVEX_OK)
        << c.error().getErrorText();
    ASSERT_EQ(c.topology().indexServerCount(), 2);
    EXPECT_EQ(c.isRouteDirectExecute(), k.routed);
    s.release(c);
  }
}

TEST(ConnectedConnection, ClosesByEachModeAndTracesBothStates) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master"});
  ASSERT_TRUE(system.started()) << system.output();
  for (const CloseMode mode : {CloseMode::ROLLBACK, CloseMode::DISCONNECT}) {
    SessionRuntime s;
    Connection& c = connectedTo(s, system);
    ASSERT_TRUE(system.waitForOpenSessions("a", 1)) << system.events();
    const std::string connected = traceOf(c);
    for (const char* line :
         {"  LAST KNOWN STATE    : CONNECTED\n", "  CLIENT CONNECTION ID: 1\n",
          "  PRIMARY CONNECTION ID: 1\n", "  ISOLATION LEVEL     : READ COMMITTED (1)\n",
          "  TRANSACTION STATUS  : NO TRANSACTION\n", " PHYSICAL CONNECTION SET TRACE\n",
          "  # PHYSICAL CONNS    : 1\n", "  ------\n  PHYSICAL CONNECTION - ["}) {
      EXPECT_NE(connected.find(line), std::string::npos) << line << "\n" << connected;
    }
    EXPECT_EQ(connected.find("LAST DISCONNECTED AT"), std::string::npos) << connected;

    // The close traces the size of the parse-information cache.
    std::string traced;
    {
      testing::CapturedTrace trace(s.runtime, {"SQL"});
      EXPECT_EQ(c.close(mode), ORVEX_OK) << c.error().getErrorText();
      traced = trace.text();
    }
    EXPECT_NE(traced.find("PARSEINFO CACHE SIZE: 0/"), std::string::npos) << traced;
    EXPECT_FALSE(c.isConnected());
    EXPECT_TRUE(c.isDisconnected());
    EXPECT_FALSE(c.isClosing());
    EXPECT_TRUE(system.waitForOpenSessions("a", 0)) << system.events();
    const std::string closed = traceOf(c);
    EXPECT_NE(closed.find("  LAST KNOWN STATE    : DISCONNECTED\n  CONNECTED AT        : 2"),
              std::string::npos)
        << closed;
    EXPECT_NE(closed.find("\n  DISCONNECTED AT     : 2"), std::string::npos) << closed;
    EXPECT_EQ(closed.find("PHYSICAL CONNECTION SET TRACE"), std::string::npos) << closed;
    s.release(c);
  }
}

TEST(ConnectedConnection, ACloseWhoseCommitFailsStaysOpenAndTheNextCloseSkipsTheCommit) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Connection& c = connectedTo(s, system);
  // The server refuses the commit of the first close.
  ASSERT_EQ(c.executeSqlInternal("ARM ERROR 9200 TEXT commit refused"), ORVEX_OK)
      << c.error().getErrorText();
  EXPECT_EQ(c.close(CloseMode::COMMIT), ORVEX_NOT_OK);
  EXPECT_EQ(c.error().getErrorCode(), 9200);
  EXPECT_TRUE(c.isConnected());
  EXPECT_TRUE(c.isClosing());
  EXPECT_TRUE(system.waitForOpenSessions("a", 1)) << system.events();
  EXPECT_EQ(c.close(CloseMode::COMMIT), ORVEX_OK) << c.error().getErrorText();
  EXPECT_FALSE(c.isConnected());
  EXPECT_FALSE(c.isClosing());
  EXPECT_TRUE(system.waitForOpenSessions("a", 0)) << system.events();
  s.release(c);
}

TEST(ConnectedConnection, CloseBringsTheSessionSettingsBackToThoseOfANewConnection) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Connection& c = connectedTo(s, system);
  ASSERT_EQ(c.setDDLAutocommit(false), ORVEX_OK) << c.error().getErrorText();
  ASSERT_EQ(c.setTransactionIsolation(3), ORVEX_OK) << c.error().getErrorText();
  c.setAutoCommit(true);
  ASSERT_FALSE(c.isDDLAutocommit());
  EXPECT_EQ(c.close(CloseMode::ROLLBACK), ORVEX_OK) << c.error().getErrorText();
  EXPECT_TRUE(c.isDDLAutocommit());
  EXPECT_EQ(c.getTransactionIsolation(), 1);
  EXPECT_FALSE(c.getAutoCommit());
  s.release(c);
}

// The session goes away under the close: dropped by the server after the
// request before the close, or closed instead of answering the close's
// rollback. The rollback meets the lost session; the close goes on.
TEST(ConnectedConnection, ClosesASessionTheServerDropped) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  const struct {
    const char* name;
    const char* arm;
    bool requestBeforeClose;
    const char* reconnect;
    std::int32_t code;  // left in the error list by the close
  } cases[] = {
      {"dropped between two requests", "ARM DROP", true, "0", -10807},
      {"closed at the close's rollback", "ARM CLOSE", false, "0", -10807},
      // A closing connection never reconnects.
      {"dropped, with reconnect", "ARM DROP", true, "1", -10807},
  };
  TestServerSystem system({"a,master"});
  ASSERT_TRUE(system.started()) << system.output();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(system.waitForOpenSessions("a", 0)) << system.events();
    SessionRuntime s;
    Connection& c = connectedTo(s, system, k.reconnect);
    std::vector<std::string> log;
    Session::testing::RecordingConnectionStatement held("held", log);
    c.registerExportedStatement(held);
    EXPECT_NE(traceOf(c).find("  # OF STATEMENTS     : 1\n"), std::string::npos) << traceOf(c);
    ASSERT_EQ(c.executeSqlInternal(k.arm), ORVEX_OK) << c.error().getErrorText();
    if (k.requestBeforeClose) {
      ASSERT_EQ(c.executeSqlInternal("PING"), ORVEX_OK) << c.error().getErrorText();
      ASSERT_TRUE(system.waitForOpenSessions("a", 0)) << system.events();
    }
    EXPECT_EQ(c.close(CloseMode::ROLLBACK), ORVEX_OK) << c.error().getErrorText();
    EXPECT_EQ(c.error().getErrorCode(), k.code) << c.error().getErrorText();
    EXPECT_FALSE(c.isConnected());
    EXPECT_TRUE(c.isDisconnected());
    EXPECT_FALSE(c.isClosing());
    EXPECT_TRUE(system.waitForOpenSessions("a", 0)) << system.events();
    // A second close finds nothing connected.
    EXPECT_EQ(c.close(CloseMode::ROLLBACK), ORVEX_NOT_OK);
    EXPECT_EQ(c.error().getErrorCode(), -10821);
    c.unregisterExportedStatement(held);
    s.release(c);
  }
}

// The members whose sessions received the SQL text `sql`, in log order.
std::vector<std::string> membersThatRan(const TestServerSystem& system, const std::string& sql) {
  std::vector<std::string> members;
  const std::string log = system.events();
  const std::regex member("\"member\": \"([a-z]+)\"");
  std::size_t at = 0;
  while (at < log.size()) {
    std::size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    std::smatch found;
    if (line.find("\"event\": \"sql\"") != std::string::npos &&
        line.find("\"" + sql + "\"") != std::string::npos &&
        std::regex_search(line, found, member)) {
      members.push_back(found[1]);
    }
    at = end + 1;
  }
  return members;
}

TEST(ConnectedConnection, TestsEverySessionInAscendingOrderUpToTheFirstFailure) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master,volume=1", "b,volume=2", "c,volume=3"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Connection& c = connectedTo(s, system);
  Error target(c.getAllocator());
  // One session: nothing to compare it with, nothing sent.
  EXPECT_EQ(c.testAllPhysicalConnections(target), ORVEX_OK);
  const std::string sql = "SET TRANSACTION ISOLATION LEVEL READ COMMITTED";
  EXPECT_TRUE(membersThatRan(system, sql).empty()) << system.events();
  // Opened in the order c, b: the ids are a 1, c 2, b 3.
  ASSERT_EQ(c.openConnection(SiteTypeVolumeId{3, SITE_TYPE_PRIMARY}, c.error(), false), 2)
      << c.error().getErrorText();
  ASSERT_EQ(c.openConnection(SiteTypeVolumeId{2, SITE_TYPE_PRIMARY}, c.error(), false), 3)
      << c.error().getErrorText();
  EXPECT_EQ(c.testAllPhysicalConnections(target), ORVEX_OK) << target.getErrorText();
  EXPECT_EQ(membersThatRan(system, sql), (std::vector<std::string>{"a", "c", "b"}))
      << system.events();

  // The session with id 2 refuses the text: the one behind it is not tested.
  ASSERT_EQ(c.executeSqlInternal("ARM ERROR 9300 TEXT test refused", 2, false, false), ORVEX_OK)
      << c.error().getErrorText();
  EXPECT_EQ(c.testAllPhysicalConnections(target), ORVEX_NOT_OK);
  EXPECT_EQ(target.getErrorCode(), 9300) << target.getErrorText();
  EXPECT_EQ(membersThatRan(system, sql), (std::vector<std::string>{"a", "c", "b", "a"}))
      << system.events();
  s.release(c);
}

TEST(ConnectedConnection, QueuesLazyDropsUpToTheMaximumOnKnownPhysicalConnectionsOnly) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  // Flag 2 of the connect options: the server takes lazily dropped ids.
  TestServerSystem system({"a,master"}, {"--flag-set", "2"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Connection& c = connectedTo(s, system);
  const std::int32_t anchor = c.getAnchorConnectionId();
  ASSERT_NE(anchor, 0);
  EXPECT_FALSE(c.enqueueLazyDropStatement(StatementId{1, anchor + 1}));
  const auto maximum = static_cast<std::uint32_t>(c.fields().maxLazyDroppedStatements);
  ASSERT_EQ(maximum, 50u);
  for (std::uint32_t i = 1; i <= maximum; ++i) {
    ASSERT_TRUE(c.enqueueLazyDropStatement(StatementId{static_cast<std::int64_t>(i), anchor}));
  }
  EXPECT_FALSE(c.enqueueLazyDropStatement(StatementId{999, anchor}));
  EXPECT_EQ(c.anchor()->getDropStatementCount(), maximum);
  const std::uint64_t before = c.getCounter(13);
  // A statement the queue refuses is dropped with a request of its own and
  // leaves no error.
  c.dropStatement(StatementId{1000, anchor});
  EXPECT_EQ(c.getCounter(13), before + 1);
  EXPECT_FALSE(c.error().hasError());
  s.release(c);
}

}  // namespace
}  // namespace ORVEX
