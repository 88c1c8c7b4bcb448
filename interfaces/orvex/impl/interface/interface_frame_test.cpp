// The exported interface frame: every method of the connection handle on a
// live handle (forwarded under the API mutex, the error cleared first), on
// a handle without implementation and on a released handle (the failure
// value and the out-of-memory error, nothing touched); the error handle's
// contents; the environment's registry and the property and trace calls.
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
#include "interfaces/orvex/impl/interface/orvex_connect_properties.h"
#include "interfaces/orvex/impl/interface/orvex_connection.h"
#include "interfaces/orvex/impl/interface/orvex_environment.h"
#include "interfaces/orvex/impl/interface/testing/implementation_doubles.h"
#include "interfaces/orvex/impl/trace/trace_environment.h"
#include "platform/testing/temporary_directory_and_umask.h"

namespace ORVEX {
namespace {

using testing::FakeConnection;
using testing::FakeEnvironment;

constexpr platform::calendar_time kFrameTime = {2024, 1, 2, 2, 3, 4, 5, 0};
const TraceEnvironment kFrameEnvironment(nullptr, nullptr, 42, kFrameTime);

ClientRuntimeSetup frameRuntimeSetup() {
  ClientRuntimeSetup s;
  s.environment = &kFrameEnvironment;
  s.sharedMemoryFile = "/nonexistent/ORVEX.shm";
  return s;
}

// A runtime, an environment double behind an ORVEX_Environment, and one
// connection handle.
class InterfaceFrameTest : public ::testing::Test {
 protected:
  InterfaceFrameTest() : runtime(frameRuntimeSetup()), fake(runtime) {
    installEnvironmentMaker({FakeEnvironment::make, FakeEnvironment::destroy});
    FakeEnvironment::next = &fake;
    environment.emplace(&runtime);
    connection = environment->createConnection();
  }
  ~InterfaceFrameTest() override {
    environment.reset();
    FakeEnvironment::next = nullptr;
  }
  FakeConnection& implementation() { return *fake.made.at(0); }

  ClientRuntime runtime;
  FakeEnvironment fake;
  std::optional<ORVEX_Environment> environment;
  ORVEX_Connection* connection = nullptr;
};

// One call of the connection handle and what it returns, as an integer.
struct MethodCase {
  const char* name;
  std::function<int(ORVEX_Connection&)> call;
  int failure;              // on a handle without implementation
  const char* forwardedAs;  // the implementation's call; null: none
};

std::vector<MethodCase> connectionMethods(ORVEX_ConnectProperties& properties) {
  using E = ORVEX_StringEncodingType;
  return {
      {"connect 9",
       [](ORVEX_Connection& c) { return int(c.connect("h", 1, "d", 1, "u", 1, "p", 1, E::Ascii)); },
       1, "connect h u"},
      {"connect 10",
       [&](ORVEX_Connection& c) {
         return int(c.connect("h", 1, "d", 1, "u", 1, "p", 1, E::Ascii, properties));
       },
       1, "connect h u"},
      {"connect 5", [](ORVEX_Connection& c) { return int(c.connect("h", "d", "u", "p", E::UTF8)); },
       1, "connect h u"},
      {"connect 4", [](ORVEX_Connection& c) { return int(c.connect("h", "d", "u", "p")); }, 1,
       "connect h u"},
      {"connect 4+map",
       [&](ORVEX_Connection& c) { return int(c.connect("h", "d", "u", "p", properties)); }, 1,
       "connect h u"},
      {"connect map", [&](ORVEX_Connection& c) { return int(c.connect(properties)); }, 1,
       "connect  "},
      {"connect URL",
       [&](ORVEX_Connection& c) { return int(c.connect("url", 3, "", 0, E::Ascii, properties)); },
       1, "connectByURL url"},
      {"connect ()", [](ORVEX_Connection& c) { return int(c.connect()); }, 1,
       "connectByURL (none)"},
      {"close", [](ORVEX_Connection& c) { return int(c.close()); }, 1, "close 0"},
      {"commitWorkRelease", [](ORVEX_Connection& c) { return int(c.commitWorkRelease()); }, 1,
       "close 1"},
      {"disconnect", [](ORVEX_Connection& c) { return int(c.disconnect()); }, 1, "close 2"},
      {"commit", [](ORVEX_Connection& c) { return int(c.commit()); }, 1, "commit"},
      {"rollback", [](ORVEX_Connection& c) { return int(c.rollback()); }, 1, "rollback"},
      {"isConnected", [](ORVEX_Connection& c) { return int(c.isConnected()); }, 0, nullptr},
      {"isUnicodeDatabase", [](ORVEX_Connection& c) { return int(c.isUnicodeDatabase()); }, 0,
       nullptr},
      {"checkConnection", [](ORVEX_Connection& c) { return int(c.checkConnection()); }, 0, nullptr},
  };
}

// The out-of-memory error, as the application reads it.
void expectOutOfMemoryError(ORVEX_ErrorHndl& error, const char* name) {
  EXPECT_EQ(error.getErrorCode(), -10760) << name;
  EXPECT_STREQ(error.getSQLState(), "HY001") << name;
  EXPECT_STREQ(error.getErrorText(), "Memory allocation failed.") << name;
  EXPECT_TRUE(static_cast<bool>(error)) << name;
}

TEST_F(InterfaceFrameTest, LiveHandlesForwardUnderTheMutexWithTheErrorCleared) {
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(implementation().handle, connection);
  ORVEX_ConnectProperties properties;
  for (const MethodCase& m : connectionMethods(properties)) {
    FakeConnection& c = implementation();
    c.calls.clear();
    c.recordError(10, "28000", "stale");
    const int clears = c.clears;
    const int result = m.call(*connection);
    if (m.forwardedAs == nullptr) {
      EXPECT_EQ(result, 1) << m.name;
      continue;
    }
    EXPECT_EQ(result, ORVEX_OK) << m.name;
    ASSERT_EQ(c.calls.size(), 1u) << m.name;
    EXPECT_EQ(c.calls[0], std::string(m.forwardedAs) + " (locked)") << m.name;
    EXPECT_EQ(c.clears, clears + 1) << m.name;
    EXPECT_EQ(connection->error().getErrorCode(), 0) << m.name;
    EXPECT_EQ(c.depth, 0) << m.name;
  }
  // The implementation's code passes through.
  implementation().answer = ORVEX_NO_DATA_FOUND;
  EXPECT_EQ(connection->commit(), ORVEX_NO_DATA_FOUND);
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
  platform::TemporaryDirectory dir;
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
