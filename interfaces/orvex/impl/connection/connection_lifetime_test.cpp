// The logical connection and its environment without a server: the values
// of a new connection, the clone, destruction with the API mutex held, the
// reconnected flag, the counters (of released and of live connections),
// the installed environment maker and the operations this library does
// not provide.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_environment.h"

namespace ORVEX {
namespace {

using Session::Connection;
using testing::SessionRuntime;

TEST(ConnectionLifetime, ANewConnectionHasTheDefaultsAndCountsItself) {
  SessionRuntime s;
  ASSERT_NE(s.environment, nullptr);
  Connection& c = s.connection();
  EXPECT_EQ(c.fields().nodeConnectTimeout, 60000u);
  EXPECT_EQ(c.fields().connectTimeout, 0u);
  EXPECT_EQ(c.fields().proxyPort, 1080u);
  EXPECT_EQ(c.fields().webSocketPingTimeout, 30000u);
  EXPECT_EQ(c.getTransactionIsolation(), 1);
  EXPECT_TRUE(c.settings().connectPending);
  EXPECT_EQ(c.settings().stateResetCount, 1u);
  EXPECT_EQ(c.timeStamps().initialConnect.valid, 0);
  EXPECT_EQ(c.timeStamps().lastConnect.valid, 0);
  EXPECT_EQ(c.timeStamps().lastDisconnect.valid, 0);
  EXPECT_FALSE(c.isConnected());
  EXPECT_TRUE(c.currentSessionVariableMap());
  EXPECT_TRUE(c.topology().systemInfo().locations().empty());
  EXPECT_EQ(c.getCounter(2), 1u);
  s.release(c);
  // The released connection's counters went into the environment's.
  EXPECT_EQ(s.environment->getCounter(2), 1u);
}

TEST(ConnectionLifetime, TheCloneCopiesItsSettingsAndNothingElse) {
  SessionRuntime s;
  Connection& source = s.connection();
  source.fields().ignoreTopology = true;
  source.fields().autoCommit = false;
  source.fields().distributionMode = DISTRIBUTION_ALL;
  source.connectProperties().setProperty("KEY", "K1");
  {
    Connection clone(source);
    EXPECT_TRUE(clone.fields().ignoreTopology);
    EXPECT_FALSE(clone.getAutoCommit());
    EXPECT_EQ(clone.fields().distributionMode, DISTRIBUTION_ALL);
    EXPECT_TRUE(clone.connectProperties().empty());
    EXPECT_TRUE(clone.credentials().user.isEmpty());
    EXPECT_TRUE(clone.credentials().password.isEmpty());
    EXPECT_EQ(clone.getCounter(2), 0u);
  }
  EXPECT_EQ(source.getCounter(2), 1u);
  s.release(source);
}

TEST(ConnectionLifetime, DestructionReleasesTheApiMutexTheDestroyingThreadHolds) {
  SessionRuntime s;
  Connection& c = s.connection();
  c.lock();
  s.release(c);  // neither deadlocks nor leaves the mutex held (LSan checks the members)
}

TEST(ConnectionLifetime, AReconnectedItemReportsError7EachTime) {
  SessionRuntime s;
  Connection& c = s.connection();
  EXPECT_EQ(c.assertNotReconnected(), ORVEX_OK);
  c.setReconnected();
  EXPECT_EQ(c.assertNotReconnected(), ORVEX_NOT_OK);
  EXPECT_EQ(c.assertNotReconnected(), ORVEX_NOT_OK);
  EXPECT_EQ(c.error().getErrorCount(), 2u);
  EXPECT_EQ(c.error().getErrorCode(0), -10108);
  EXPECT_TRUE(c.isReconnected());
  c.clearError();
  EXPECT_EQ(c.error().getErrorCount(), 0u);
  s.release(c);
}

TEST(ConnectionLifetime, TheSecondCollectionAddsNothing) {
  SessionRuntime s;
  s.release(s.connection());
  Session::Environment::Counters target{};
  s.environment->collectCounters(target);
  EXPECT_EQ(target[2], 1u);
  s.environment->collectCounters(target);
  EXPECT_EQ(target[2], 1u);
}

// Collecting the connections' counters takes each live connection's counts
// into the environment once; the runtime's profile collection gathers them
// through the environment.
TEST(ConnectionLifetime, CollectionTakesTheLiveConnectionsCountsOnce) {
  SessionRuntime s;
  Connection& first = s.connection();
  Connection& second = s.connection();
  s.environment->collectConnectionCounters();
  EXPECT_EQ(s.environment->getCounter(2), 2u);
  EXPECT_EQ(first.getCounter(2), 0u);
  EXPECT_EQ(second.getCounter(2), 0u);
  s.environment->collectConnectionCounters();
  s.release(first);
  EXPECT_EQ(s.environment->getCounter(2), 2u);

  Connection& third = s.connection();
  s.runtime.getProfile().collectCounters();
  EXPECT_EQ(s.runtime.getProfile().getCounter(2), 3u);
  EXPECT_EQ(third.getCounter(2), 0u);
  EXPECT_EQ(s.environment->getCounter(2), 0u);
  s.release(second);
  s.release(third);
}

TEST(ConnectionLifetime, OperationsNotProvidedFailWithRuntimeError4) {
  SessionRuntime s;
  Connection& c = s.connection();
  struct Case {
    const char* name;
    ORVEX_Retcode (*call)(Connection&);
  };
  const Case cases[] = {
      {"connect by URL",
       [](Connection& x) {
         ConnectProperties none(x.getAllocator());
         return x.connectByURL("", 0, "", 0, ORVEX_StringEncodingType::Ascii, none);
       }},
      {"statement",
       [](Connection& x) { return x.createStatement() == nullptr ? ORVEX_NOT_OK : ORVEX_OK; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c.clearError();
    EXPECT_EQ(k.call(c), ORVEX_NOT_OK);
    EXPECT_EQ(c.error().getErrorCode(), -10808);
    EXPECT_NE(std::string(c.error().getErrorText()).find(k.name), std::string::npos);
  }
  s.release(c);
}

// A program that links the library gets the session environment behind
// ORVEX_Environment without installing anything.
TEST(ConnectionLifetime, TheExportedEnvironmentMakesSessionConnections) {
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  ORVEX_Environment environment(&runtime);
  ASSERT_FALSE(environment.isEmpty());
  ORVEX_Connection* connection = environment.createConnection();
  ASSERT_NE(connection, nullptr);
  EXPECT_FALSE(connection->isConnected());
  environment.releaseConnection(connection);
}

}  // namespace
}  // namespace ORVEX
