// The exported interface frame: every method of the connection handle on a
// live handle (forwarded in its frame: under the API mutex with the error
// cleared first, under the mutex only, or unlocked), on a handle without
// implementation and on a released handle (the failure value and the
// out-of-memory error, nothing touched); the error handle's contents; the
// environment's registry and the property and trace calls.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/interface/connection_storage.h"
#include "interfaces/orvex/impl/interface/live_handles.h"
#include "interfaces/orvex/impl/interface/testing/connection_handle_fixture.h"
#include "interfaces/orvex/impl/interface/testing/implementation_doubles.h"
#include "interfaces/orvex/orvex_connect_properties.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_environment.h"
#include "interfaces/orvex/orvex_profile.h"
#include "interfaces/orvex/orvex_xid.h"
#include "testing_support/temporary_directory.h"

namespace ORVEX {
namespace {

using testing::FakeConnection;
using testing::FakeEnvironment;

class InterfaceFrameTest : public testing::ConnectionHandleFixture {};

// The frame a method runs in: connection frame (API mutex, error cleared),
// field frame (mutex only), unlocked (neither), or none of them.
enum class Frame { CONNECTION, FIELD, UNLOCKED, NONE };

// One call of the connection handle and what it returns, as an integer.
struct MethodCase {
  const char* name;
  std::function<int(ORVEX_Connection&)> call;
  int failure;              // on a handle without implementation
  Frame frame;              // on a live handle
  const char* forwardedAs;  // the implementation's calls, ", " between them
  int live = 0;             // the result on a live handle with the double
  int liveError = 0;        // the code of the error the call records
};

std::vector<MethodCase> connectionMethods(ORVEX_ConnectProperties& properties) {
  using E = ORVEX_StringEncodingType;
  using C = ORVEX_Connection;
  static ORVEX_Xid xid = [] {
    ORVEX_Xid x;
    x.formatID = 7;
    return x;
  }();
  static char foreign = 0;
  constexpr Frame CF = Frame::CONNECTION;
  constexpr Frame FF = Frame::FIELD;
  constexpr Frame UF = Frame::UNLOCKED;
  constexpr Frame NF = Frame::NONE;
  return {
      {"connect 9", [](C& c) { return int(c.connect("h", 1, "d", 1, "u", 1, "p", 1, E::Ascii)); },
       1, CF, "connect h u"},
      {"connect 10",
       [&](C& c) { return int(c.connect("h", 1, "d", 1, "u", 1, "p", 1, E::Ascii, properties)); },
       1, CF, "connect h u"},
      {"connect 5", [](C& c) { return int(c.connect("h", "d", "u", "p", E::UTF8)); }, 1, CF,
       "connect h u"},
      {"connect 4", [](C& c) { return int(c.connect("h", "d", "u", "p")); }, 1, CF, "connect h u"},
      {"connect 4+map", [&](C& c) { return int(c.connect("h", "d", "u", "p", properties)); }, 1, CF,
       "connect h u"},
      {"connect 5+map",
       [&](C& c) { return int(c.connect("h", "d", "u", "p", E::UTF8, properties)); }, 1, CF,
       "connect h u"},
      {"connect map", [&](C& c) { return int(c.connect(properties)); }, 1, CF, "connect  "},
      {"connect URL", [&](C& c) { return int(c.connect("url", 3, "", 0, E::Ascii, properties)); },
       1, CF, "connectByURL url"},
      {"connect ()", [](C& c) { return int(c.connect()); }, 1, CF, "connectByURL (none)"},
      {"close", [](C& c) { return int(c.close()); }, 1, CF, "close 0"},
      {"commitWorkRelease", [](C& c) { return int(c.commitWorkRelease()); }, 1, CF, "close 1"},
      {"disconnect", [](C& c) { return int(c.disconnect()); }, 1, CF, "close 2"},
      {"abort", [](C& c) { return int(c.abort()); }, 1, UF, "abort"},
      {"cancel", [](C& c) { return int(c.cancel()); }, 1, UF, "cancel 0"},
      {"cancel force", [](C& c) { return int(c.cancel(true)); }, 1, UF, "cancel 1"},
      {"executeSqlInternal", [](C& c) { return int(c.executeSqlInternal("SELECT 1")); }, 1, CF,
       "executeSqlInternal SELECT 1"},
      {"commit", [](C& c) { return int(c.commit()); }, 1, CF, "commit"},
      {"rollback", [](C& c) { return int(c.rollback()); }, 1, CF, "rollback"},
      {"setAutoCommit",
       [](C& c) {
         c.setAutoCommit(false);
         return 0;
       },
       0, CF, "setAutoCommit 0"},
      {"getAutoCommit", [](C& c) { return int(c.getAutoCommit()); }, 0, CF, "getAutoCommit", 1},
      {"setSQLMode",
       [](C& c) {
         c.setSQLMode(ORVEX_SQLMODE_ORACLE);
         return 0;
       },
       0, CF, "setSQLMode 5"},
      {"setTransactionIsolation", [](C& c) { return int(c.setTransactionIsolation(8)); }, 1, CF,
       "setTransactionIsolation 8"},
      {"getTransactionIsolation", [](C& c) { return c.getTransactionIsolation(); }, 0, CF,
       "getTransactionIsolation", 3},
      {"getKernelVersion", [](C& c) { return c.getKernelVersion(); }, 0, CF, "getKernelVersion",
       20050},
      {"isConnected", [](C& c) { return int(c.isConnected()); }, 0, CF, "isConnected", 1},
      {"hasLostTransaction", [](C& c) { return int(c.hasLostTransaction()); }, 0, FF,
       "hasLostTransaction", 1},
      {"isDistributedTransaction", [](C& c) { return int(c.isDistributedTransaction()); }, 0, CF,
       "isDistributedTransaction", 1},
      {"getTransactionStatus", [](C& c) { return int(c.getTransactionStatus()); }, 0, CF,
       "getTransactionStatus", 2},
      {"isUnicodeDatabase", [](C& c) { return int(c.isUnicodeDatabase()); }, 0, CF, "", 1},
      // The indicator times 10, plus 1 when the buffer holds the name.
      {"getCurrentSchema",
       [](C& c) {
         char buffer[8] = {};
         std::int64_t indicator = 0;
         c.getCurrentSchema(buffer, E::UTF8, sizeof buffer, &indicator);
         return int(indicator) * 10 + int(std::strcmp(buffer, "S1") == 0);
       },
       0, CF, "getCurrentSchema 4 8", 21},
      {"getConnectionFeatures",
       [&](C& c) {
         ORVEX_ConnectProperties features;
         const int result = c.getConnectionFeatures(features);
         return result * 10 + int(features.getProperty("SCROLLABLERESULT") != nullptr);
       },
       10, CF, "getConnectionFeatures", 1},
      {"getClientInfo", [](C& c) { return int(c.getClientInfo() != nullptr); }, 0, CF,
       "getClientInfo", 1},
      {"isScrollableCursorSupported", [](C& c) { return int(c.isScrollableCursorSupported()); }, 0,
       FF, "isScrollableResultSupported", 1},
      {"isCommitRedirectedConnection", [](C& c) { return int(c.isCommitRedirectedConnection()); },
       0, FF, "isCommitRedirected", 1},
      {"isVantorServer", [](C& c) { return int(c.isVantorServer()); }, 0, FF, "isVantorServer", 1},
      // 1 for the double's text, 0 for "" (never null).
      {"getDatabaseName", [](C& c) { return int(std::strcmp(c.getDatabaseName(), "DB1") == 0); }, 0,
       FF, "getDatabaseName", 1},
      {"getServerVersion",
       [](C& c) { return int(std::strcmp(c.getServerVersion(), "4.00.000") == 0); }, 0, FF,
       "getServerVersion", 1},
      {"getTableTypes", [](C& c) { return int(c.getTableTypes() != nullptr); }, 0, FF,
       "getTableTypes"},
      {"getCounter 0", [](C& c) { return int(c.getCounter(0)); }, 0, FF, "getCounter 0", 1000},
      {"getCounter 40", [](C& c) { return int(c.getCounter(40)); }, 0, FF, "getCounter 40", 1040},
      {"getCounter 41", [](C& c) { return int(c.getCounter(41)); }, 0, FF, ""},
      {"getCounter -1", [](C& c) { return int(c.getCounter(-1)); }, 0, FF, ""},
      {"xaStart", [](C& c) { return int(c.xaStart(&xid, C::TMJOIN)); }, 1, CF,
       "xopenStart xid 7 2097152"},
      {"xaEnd", [](C& c) { return int(c.xaEnd(&xid, C::TMFAIL)); }, 1, CF,
       "xopenEnd xid 7 536870912"},
      {"xaPrepare", [](C& c) { return int(c.xaPrepare(&xid)); }, 1, CF, "xopenPrepare xid 7"},
      {"xaCommit", [](C& c) { return int(c.xaCommit(&xid, true)); }, 1, CF, "xopenCommit xid 7 1"},
      {"xaRollback", [](C& c) { return int(c.xaRollback(&xid)); }, 1, CF, "xopenRollback xid 7"},
      {"xaForget", [](C& c) { return int(c.xaForget(nullptr)); }, 1, CF, "xopenForget no xid"},
      // The result times 10, plus the count of the list.
      {"xaRecover",
       [](C& c) {
         ORVEX_XidList list;
         const int result = c.xaRecover(C::TMNOFLAGS, &list);
         return result * 10 + list.getCount();
       },
       10, CF, "xopenRecover 0", 1},
      {"createStatement", [](C& c) { return int(c.createStatement() != nullptr); }, 0, CF,
       "isRouteDirectExecute, createStatement", 0, -10760},
      {"createPreparedStatement", [](C& c) { return int(c.createPreparedStatement() != nullptr); },
       0, CF, "createPreparedStatement", 0, -10760},
      {"releaseStatement null",
       [](C& c) {
         c.releaseStatement(static_cast<ORVEX_Statement*>(nullptr));
         return 0;
       },
       0, UF, ""},
      {"releaseStatement foreign",
       [](C& c) {
         c.releaseStatement(reinterpret_cast<ORVEX_Statement*>(&foreign));
         return 0;
       },
       0, UF, ""},
      {"releaseStatement prepared null",
       [](C& c) {
         c.releaseStatement(static_cast<ORVEX_PreparedStatement*>(nullptr));
         return 0;
       },
       0, UF, ""},
      {"releaseStatement prepared foreign",
       [](C& c) {
         c.releaseStatement(reinterpret_cast<ORVEX_PreparedStatement*>(&foreign));
         return 0;
       },
       0, UF, ""},
      {"createBatchPreparedStatement",
       [](C& c) { return int(c.createBatchPreparedStatement() != nullptr); }, 0, FF, "", 0, -10602},
      {"releaseStatement batch",
       [](C& c) {
         c.releaseStatement(reinterpret_cast<ORVEX_BatchPreparedStatement*>(&foreign));
         return 0;
       },
       0, FF, "", 0, -10602},
      {"checkConnection", [](C& c) { return int(c.checkConnection()); }, 0, NF, "", 1},
  };
}

// The calls `m` makes on the implementation, each marked as the double
// marks it.
std::string expectedCalls(const MethodCase& m) {
  const char* mark =
      m.frame == Frame::CONNECTION || m.frame == Frame::FIELD ? " (locked)" : " (unlocked)";
  std::string out;
  std::string forwarded = m.forwardedAs;
  for (std::size_t at = 0; !forwarded.empty();) {
    const std::size_t end = forwarded.find(", ", at);
    out += (out.empty() ? "" : ", ") + forwarded.substr(at, end - at) + mark;
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return out;
}

std::string joinedCalls(const std::vector<std::string>& calls) {
  std::string out;
  for (const std::string& c : calls) out += (out.empty() ? "" : ", ") + c;
  return out;
}

// The out-of-memory error, as the application reads it.
void expectOutOfMemoryError(ORVEX_ErrorHndl& error, const char* name) {
  EXPECT_EQ(error.getErrorCode(), -10760) << name;
  EXPECT_STREQ(error.getSQLState(), "HY001") << name;
  EXPECT_STREQ(error.getErrorText(), "Memory allocation failed.") << name;
  EXPECT_TRUE(static_cast<bool>(error)) << name;
}

TEST_F(InterfaceFrameTest, LiveHandlesForwardInTheirFrame) {
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(implementation().handle, connection);
  ORVEX_ConnectProperties properties;
  for (const MethodCase& m : connectionMethods(properties)) {
    FakeConnection& c = implementation();
    c.calls.clear();
    c.recordError(10, "28000", "stale");
    const int clears = c.clears;
    EXPECT_EQ(m.call(*connection), m.live) << m.name;
    EXPECT_EQ(joinedCalls(c.calls), expectedCalls(m)) << m.name;
    // Only the connection frame clears; the other frames leave the stale
    // entry first, and what the call records follows it.
    const bool cleared = m.frame == Frame::CONNECTION;
    EXPECT_EQ(c.clears, clears + (cleared ? 1 : 0)) << m.name;
    const Error& e = c.applicationCheckError();
    const std::uint64_t count = (cleared ? 0u : 1u) + (m.liveError != 0 ? 1u : 0u);
    ASSERT_EQ(e.getErrorCount(), count) << m.name;
    if (!cleared) {
      EXPECT_EQ(e.getErrorCode(0), 10) << m.name;
    }
    if (m.liveError != 0) {
      EXPECT_EQ(e.getErrorCode(static_cast<std::int64_t>(count - 1)), m.liveError) << m.name;
    }
    EXPECT_EQ(c.depth, 0) << m.name;
    c.clearError();
  }
  EXPECT_EQ(connection->warning(), nullptr);
  // The implementation's code passes through.
  implementation().answer = ORVEX_NO_DATA_FOUND;
  EXPECT_EQ(connection->commit(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(connection->cancel(), ORVEX_NO_DATA_FOUND);
}

TEST_F(InterfaceFrameTest, HandlesWithoutImplementationOrReleasedAnswerWithTheFailureValue) {
  ORVEX_ConnectProperties properties;
  // A handle whose storage could not be allocated.
  alignas(ORVEX_Connection) unsigned char raw[sizeof(ORVEX_Connection)] = {};
  ORVEX_Connection* bare = reinterpret_cast<ORVEX_Connection*>(raw);
  ASSERT_TRUE(registerLiveHandle(bare));  // live, but its storage pointer is null
  ORVEX_Connection* released = connection;
  environment->releaseConnection(connection);
  EXPECT_FALSE(isLiveHandle(released));
  EXPECT_TRUE(fake.live.empty());
  for (ORVEX_Connection* handle : {bare, released}) {
    for (const MethodCase& m : connectionMethods(properties)) {
      EXPECT_EQ(m.call(*handle), m.failure) << m.name;
      expectOutOfMemoryError(handle->error(), m.name);
    }
    EXPECT_EQ(handle->error().nextError(), ORVEX_NO_DATA_FOUND);
    EXPECT_EQ(handle->error().nextError(), ORVEX_NO_DATA_FOUND);
    expectOutOfMemoryError(handle->error(), "after nextError");
    handle->lock();
    handle->unlock();
    handle->clearError();
    EXPECT_EQ(handle->warning(), nullptr);
    handle->clearWarnings();
  }
  // Releasing again, a foreign or a null handle frees nothing.
  const int releases = fake.releases;
  environment->releaseConnection(released);
  environment->releaseConnection(bare);
  environment->releaseConnection(nullptr);
  EXPECT_EQ(fake.releases, releases);
  unregisterLiveHandle(bare);
}

TEST_F(InterfaceFrameTest, EmptyPropertiesRefuseWithoutAnError) {
  ORVEX_ConnectProperties properties;
  ORVEX::ConnectProperties* map = properties.get();
  ASSERT_NE(map, nullptr);
  ORVEX_ConnectProperties empty;
  // An empty handle: what a failed allocation leaves.
  static_assert(sizeof empty == sizeof(ORVEX::ConnectProperties*));
  ORVEX::ConnectProperties* kept = empty.get();
  ORVEX::ConnectProperties* const none = nullptr;
  std::memcpy(static_cast<void*>(&empty), &none, sizeof none);
  implementation().recordError(10, "28000", "stale");
  EXPECT_EQ(connection->connect(empty), ORVEX_NOT_OK);
  EXPECT_EQ(connection->connect("u", 1, "", 0, ORVEX_StringEncodingType::Ascii, empty),
            ORVEX_NOT_OK);
  EXPECT_EQ(connection->connect("h", "d", "u", "p", empty), ORVEX_NOT_OK);
  EXPECT_EQ(connection->error().getErrorCode(), 0);  // cleared, nothing recorded
  EXPECT_TRUE(implementation().calls.empty());
  std::memcpy(static_cast<void*>(&empty), &kept, sizeof kept);
}

TEST_F(InterfaceFrameTest, TheMutexIsLeftWhenTheImplementationRaises) {
  implementation().raiseOnCommit = true;
  EXPECT_ANY_THROW(connection->commit());
  EXPECT_EQ(implementation().depth, 0);
  std::thread([&] { EXPECT_EQ(connection->rollback(), ORVEX_OK); }).join();
}

TEST(InterfaceErrorHandleTest, EntriesReadAndStepAsTabled) {
  ORVEX_ErrorHndl none;
  EXPECT_FALSE(static_cast<bool>(none));
  EXPECT_EQ(none.getErrorCode(), 0);
  EXPECT_STREQ(none.getSQLState(), "");
  EXPECT_STREQ(none.getErrorText(), "");
  EXPECT_EQ(none.nextError(), ORVEX_NO_DATA_FOUND);

  Error error(zqtc::allocator::get_default());
  ORVEX_ErrorHndl empty(&error);
  EXPECT_FALSE(static_cast<bool>(empty));
  EXPECT_STREQ(empty.getSQLState(), "0000");
  EXPECT_EQ(empty.nextError(), ORVEX_NO_DATA_FOUND);

  error.addError(0, 0, 0, "01000", "warning", 7, ORVEX_StringEncodingType::UTF8);
  EXPECT_FALSE(static_cast<bool>(empty));  // a warning with code 0
  error.clear();
  error.addError(-708, 1, 0, "42000", "syntax", 6, ORVEX_StringEncodingType::UTF8);
  error.addError(10, 1, 0, "28000", "auth", 4, ORVEX_StringEncodingType::UTF8);
  ORVEX_ErrorHndl two(&error);
  EXPECT_TRUE(static_cast<bool>(two));
  EXPECT_EQ(two.getErrorCode(), -708);
  EXPECT_STREQ(two.getErrorText(), "syntax");
  EXPECT_EQ(two.nextError(), ORVEX_OK);
  EXPECT_EQ(two.getErrorCode(), 10);
  EXPECT_STREQ(two.getSQLState(), "28000");
  EXPECT_EQ(two.nextError(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(two.nextError(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(two.getErrorCode(), 0);
}

TEST_F(InterfaceFrameTest, EnvironmentRegistryAndItsFailures) {
  EXPECT_STREQ(ORVEX_Environment::getSDKVersion(), "ORVEX.H  2.5.86.1591211272");
  EXPECT_STREQ(ORVEX_Environment::getLibraryVersion(), "libORVEXWYD 2.05.086.1591211272");
  ORVEX_Connection* second = environment->createConnection();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(fake.live.size(), 2u);
  fake.refuse = true;
  EXPECT_EQ(environment->createConnection(), nullptr);
  // A connection of another environment is not released here.
  FakeEnvironment otherFake(runtime);
  FakeEnvironment::next = &otherFake;
  {
    ORVEX_Environment other(&runtime);
    ORVEX_Connection* foreign = other.createConnection();
    environment->releaseConnection(foreign);
    EXPECT_TRUE(isLiveHandle(foreign));
    EXPECT_EQ(otherFake.live.size(), 1u);
  }
  // Destroying the environment released its connection.
  EXPECT_TRUE(otherFake.live.empty());
  // Without runtime or environment: empty, and every call does nothing.
  FakeEnvironment::next = nullptr;
  ORVEX_Environment without(&runtime);
  ORVEX_Environment noRuntime(nullptr);
  for (ORVEX_Environment* e : {&without, &noRuntime}) {
    EXPECT_TRUE(e->isEmpty());
    EXPECT_EQ(e->createConnection(), nullptr);
    e->releaseConnection(second);
    ORVEX_ConnectProperties options;
    e->setTraceOptions(options);
    e->getTraceOptions(options);
  }
  EXPECT_TRUE(isLiveHandle(second));
  environment.reset();  // releases both remaining connections
  EXPECT_TRUE(fake.live.empty());
  EXPECT_FALSE(isLiveHandle(second));
}

TEST_F(InterfaceFrameTest, TraceOptionsAndConnectProperties) {
  testing_support::TemporaryDirectory dir;
  ORVEX_ConnectProperties options;
  options.setProperty("SQL", "1");
  options.setProperty("FILENAME", dir.file("trace.prt").c_str());
  environment->setTraceOptions(options);
  EXPECT_EQ(traceLevelOf(runtime.getTraceFlags(), TRACE_SHIFT_SQL), 15u);
  ORVEX_ConnectProperties reported;
  reported.setProperty("STALE", "x");
  environment->getTraceOptions(reported);
  EXPECT_STREQ(reported.getProperty("SQL", "absent"), "1");
  EXPECT_STREQ(reported.getProperty("DEBUG", "absent"), "0");
  EXPECT_STREQ(reported.getProperty("STALE", "absent"), "absent");
  runtime.switchTraceOff();

  ORVEX_ConnectProperties copy(options);
  copy.setProperty("sql", "0");
  EXPECT_STREQ(options.getProperty("SQL"), "1");
  EXPECT_STREQ(copy.getProperty("SQL"), "0");
  const ORVEX_ConnectProperties& same = copy;
  copy = same;  // assignment to itself keeps the map
  EXPECT_STREQ(copy.getProperty("SQL"), "0");
  copy = options;
  EXPECT_STREQ(copy.getProperty("SQL"), "1");
  copy.eraseProperty("SQL");
  EXPECT_EQ(copy.getProperty("SQL"), nullptr);
}

}  // namespace
}  // namespace ORVEX

namespace ORVEX {
namespace {

TEST_F(InterfaceFrameTest, TheProfileCountsOfTheRuntime) {
  ORVEX_Profile* profile = environment->getProfile();
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(environment->getProfile(), profile);
  profile->collectCounters();
  profile->resetCounters();
  for (int i = ORVEX_PROFILE_FIRST_COUNTER; i <= ORVEX_PROFILE_LAST_COUNTER; ++i) {
    EXPECT_EQ(profile->getCounter(static_cast<ORVEX_ProfileCountValues>(i)), 0u) << i;
  }
  EXPECT_EQ(profile->getCounter(static_cast<ORVEX_ProfileCountValues>(41)), 0u);
}

}  // namespace
}  // namespace ORVEX
