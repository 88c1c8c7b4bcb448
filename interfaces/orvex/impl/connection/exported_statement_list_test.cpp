// The statements the application holds on a connection: their rollback
// hooks, the folding of their counters, and the connection's answers built
// on them (the rollback hooks, the statement count of the trace dump,
// whether direct executions are routed).
#include "interfaces/orvex/impl/connection/exported_statement_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/direct_execute_routing.h"
#include "interfaces/orvex/impl/connection/testing/recording_connection_statement.h"
#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "zqt/base/sstream.h"

namespace ORVEX::Session {
namespace {

using testing::RecordingConnectionStatement;

TEST(ExportedStatements, RollbackHooksAndReconnectMarksReachListedStatementsOnly) {
  std::vector<std::string> log;
  RecordingConnectionStatement a("a", log), b("b", log), c("c", log);
  ExportedStatementList list(zqtc::allocator::get_malloc_allocator());
  list.add(a);
  list.add(b);
  list.add(c);
  list.remove(b);
  list.remove(b);  // not listed any more: nothing
  EXPECT_EQ(list.size(), 2u);
  list.rollbackAll();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
  list.markAllReconnected();
  EXPECT_TRUE(a.reconnected);
  EXPECT_FALSE(b.reconnected);
  EXPECT_TRUE(c.reconnected);
}

TEST(ExportedStatements, CountersFoldIntoTheConnectionWithoutTheStatementsOwn) {
  std::vector<std::string> log;
  RecordingConnectionStatement a("a", log), b("b", log);
  for (std::size_t i = 0; i < STATEMENT_COUNTER_COUNT; ++i) {
    a.counters[i] = i + 1;
    b.counters[i] = 100;
  }
  ExportedStatementList list(zqtc::allocator::get_malloc_allocator());
  list.add(a);
  list.add(b);
  StatementCounters connection{};
  connection[0] = 7;
  list.foldCounters(connection);
  for (std::size_t i = 0; i < STATEMENT_COUNTER_COUNT; ++i) {
    const std::uint64_t expected = i == 28 || i == 29 ? 0 : (i == 0 ? 7 : 0) + (i + 1) + 100;
    EXPECT_EQ(connection[i], expected) << i;
    EXPECT_EQ(a.counters[i], 0u) << i;
    EXPECT_EQ(b.counters[i], 0u) << i;
  }
}

TEST(ExportedStatements, AnEndedStatementsCountersAddIntoTheConnectionWithoutItsOwn) {
  StatementCounters statement{};
  StatementCounters connection{};
  for (std::size_t i = 0; i < STATEMENT_COUNTER_COUNT; ++i) {
    statement[i] = i + 1;
    connection[i] = 1000 * i;
  }
  addEndedStatementCounters(statement, connection);
  addEndedStatementCounters(statement, connection);  // a second statement like it
  for (std::size_t i = 0; i < STATEMENT_COUNTER_COUNT; ++i) {
    const std::uint64_t added = i == 28 || i == 29 ? 0 : 2 * (i + 1);
    EXPECT_EQ(connection[i], 1000 * i + added) << i;
    EXPECT_EQ(statement[i], i + 1) << i;
  }
}

TEST(ExportedStatements, AConnectionRunsTheHooksOnRollbackOnlyWhileTheApplicationHoldsIt) {
  ORVEX::testing::SessionRuntime s;
  Connection& c = s.connection();
  std::vector<std::string> log;
  RecordingConnectionStatement a("a", log), b("b", log);
  c.registerExportedStatement(a);
  c.registerExportedStatement(b);
  c.onRollback();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(c.getCounter(4), 1u);

  // The connection only asks whether a handle is set; it never uses it.
  char handleToken = 0;
  c.setHandle(reinterpret_cast<ORVEX_Connection*>(&handleToken));
  c.onRollback();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(c.getCounter(4), 2u);
  c.onCommit();
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(c.exportedStatementCount(), 2u);
  c.unregisterExportedStatement(a);
  c.unregisterExportedStatement(b);
  c.setHandle(nullptr);
  s.release(c);
}

TEST(DirectExecuteRouting, OnlyWithThePropertySeveralIndexServersAndStatementDistribution) {
  const struct {
    bool property;
    std::int32_t indexServers;
    std::int32_t mode;
    bool routed;
  } cases[] = {
      {false, 3, DISTRIBUTION_STATEMENT, false}, {false, 3, DISTRIBUTION_ALL, false},
      {true, 0, DISTRIBUTION_STATEMENT, false},  {true, 1, DISTRIBUTION_ALL, false},
      {true, 2, DISTRIBUTION_OFF, false},        {true, 2, DISTRIBUTION_CONNECTION, false},
      {true, 2, DISTRIBUTION_STATEMENT, true},   {true, 5, DISTRIBUTION_ALL, true},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(routesDirectExecute(k.property, k.indexServers, k.mode), k.routed)
        << k.property << " " << k.indexServers << " " << k.mode;
  }
  // A connection that never had a topology routes nothing, whatever its
  // settings.
  ORVEX::testing::SessionRuntime s;
  Connection& c = s.connection();
  c.fields().routeDirectExecute = true;
  c.fields().distributionMode = DISTRIBUTION_ALL;
  EXPECT_FALSE(c.isRouteDirectExecute());
  s.release(c);
}

}  // namespace
}  // namespace ORVEX::Session
