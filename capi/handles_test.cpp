// Handles and their lifetimes without a server: the default environment's
// use count, connections made and released, the version, and every function
// given a handle that is not a live one of its kind (null, any other
// pointer, a handle of the other kind, one released, one of an environment
// that has ended): its failure value and nothing touched. Out of memory at
// each allocation of an environment and of a connection.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "capi/connection.h"
#include "capi/environment.h"
#include "capi/include/calder/clientlib.h"
#include "capi/testing/every_function.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace capi {
namespace {

using testing::everyFunctionWithAHandle;
using testing::HandleKind;

// Every test leaves the default environment as it found it: none.
class ClientlibHandles : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(defaultEnvironment(), nullptr); }
};

TEST_F(ClientlibHandles, TheDefaultEnvironmentLivesWhileItIsUsed) {
  EXPECT_EQ(clientlib_create_default_connection(), nullptr);
  EXPECT_EQ(clientlib_get_default_environment("application"), 1);
  clientlib_environment* environment = clientlib_acquire_default_environment(nullptr);
  ASSERT_NE(environment, nullptr);
  EXPECT_EQ(defaultEnvironment(), environment);
  clientlib_release_default_environment();
  EXPECT_EQ(defaultEnvironment(), environment);  // one use left
  clientlib_release_default_environment();
  EXPECT_EQ(defaultEnvironment(), nullptr);
  // Releases beyond the uses change nothing: the next acquisition counts
  // from 0 again, and one release ends it.
  clientlib_release_default_environment();
  clientlib_release_default_environment();
  ASSERT_NE(clientlib_acquire_default_environment(nullptr), nullptr);
  clientlib_release_default_environment();
  EXPECT_EQ(defaultEnvironment(), nullptr);
}

TEST_F(ClientlibHandles, ConnectionsAreMadeAndReleasedOnTheirEnvironment) {
  clientlib_environment* environment = clientlib_acquire_default_environment(nullptr);
  ASSERT_NE(environment, nullptr);
  int other = 0;
  EXPECT_EQ(clientlib_create_connection(nullptr), nullptr);
  EXPECT_EQ(clientlib_create_connection(reinterpret_cast<clientlib_environment*>(&other)), nullptr);
  clientlib_connection* first = clientlib_create_connection(environment);
  clientlib_connection* second = clientlib_create_default_connection();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(findConnection(*environment, first), first);

  // Not released through another environment, or as another kind.
  clientlib_release_connection(reinterpret_cast<clientlib_environment*>(&other), first);
  clientlib_release_connection(nullptr, first);
  clientlib_release_cursor(reinterpret_cast<clientlib_cursor*>(first));
  EXPECT_EQ(findConnection(*environment, first), first);

  clientlib_release_connection(environment, first);
  EXPECT_EQ(findConnection(*environment, first), nullptr);
  clientlib_release_connection(environment, first);  // twice: nothing
  clientlib_release_default_connection(second);
  EXPECT_EQ(findConnection(*environment, second), nullptr);
  clientlib_release_default_connection(nullptr);
  clientlib_release_default_environment();
}

TEST_F(ClientlibHandles, TheLastReleaseOfTheEnvironmentEndsItsConnections) {
  clientlib_environment* environment = clientlib_acquire_default_environment(nullptr);
  ASSERT_NE(environment, nullptr);
  clientlib_connection* connection = clientlib_create_connection(environment);
  ASSERT_NE(connection, nullptr);
  clientlib_release_default_environment();
  // The handle of an environment that has ended is refused even by a new
  // environment.
  ASSERT_NE(clientlib_acquire_default_environment(nullptr), nullptr);
  EXPECT_EQ(clientlib_set_auto_commit(connection, 1), 0);
  EXPECT_EQ(clientlib_get_error_text(connection, nullptr, 0), 0);
  clientlib_release_default_environment();
}

TEST_F(ClientlibHandles, TheVersionIsCutToTheBufferAndTerminated) {
  char buffer[32];
  EXPECT_EQ(clientlib_get_default_version(buffer, sizeof buffer), 0);
  clientlib_environment* environment = clientlib_acquire_default_environment(nullptr);
  ASSERT_NE(environment, nullptr);
  const std::string expected = std::string("clientlib ") + CLIENTLIB_VERSION_TEXT;

  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(clientlib_get_version(environment, buffer, sizeof buffer), 1);
  EXPECT_EQ(std::string(buffer), expected);
  for (std::size_t i = expected.size(); i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '\0') << i;

  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(clientlib_get_default_version(buffer, 5), 1);
  EXPECT_EQ(std::string(buffer, 5), std::string("clie") + '\0');
  EXPECT_EQ(buffer[5], 'x');

  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(clientlib_get_default_version(buffer, 0), 1);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(clientlib_get_default_version(nullptr, 10), 0);
  int other = 0;
  EXPECT_EQ(clientlib_get_version(reinterpret_cast<clientlib_environment*>(&other), buffer, 8), 0);
  EXPECT_EQ(buffer[0], 'x');

  // The number is major * 10000 + minor * 100 + patch of the same version.
  int major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(CLIENTLIB_VERSION_TEXT, "%d.%d.%d", &major, &minor, &patch), 3);
  EXPECT_EQ(clientlib_get_library_value(), major * 10000 + minor * 100 + patch);
  clientlib_release_default_environment();
}

// Every function, on every kind of handle that is not a live one of its
// kind, gives its failure value.
TEST_F(ClientlibHandles, EveryFunctionRefusesAHandleThatIsNotALiveOneOfItsKind) {
  clientlib_environment* environment = clientlib_acquire_default_environment(nullptr);
  ASSERT_NE(environment, nullptr);
  clientlib_connection* live = clientlib_create_connection(environment);
  ASSERT_NE(live, nullptr);
  clientlib_connection* released = clientlib_create_connection(environment);
  clientlib_release_connection(environment, released);
  char foreign[64] = {};

  for (const testing::FunctionCall& call : everyFunctionWithAHandle()) {
    std::vector<std::pair<const char*, void*>> handles = {{"null", nullptr}, {"foreign", foreign}};
    if (call.kind == HandleKind::Connection) handles.push_back({"released", released});
    if (call.kind == HandleKind::Cursor) handles.push_back({"a connection", live});
    if (call.kind != HandleKind::Environment) handles.push_back({"the environment", environment});
    for (const auto& [what, handle] : handles) {
      EXPECT_TRUE(call.failsOn(handle)) << call.name << " on " << what;
    }
  }
  // The live connection is untouched by all of it.
  EXPECT_EQ(findConnection(*environment, live), live);
  EXPECT_EQ(clientlib_get_error_text(live, nullptr, 0), 0);
  clientlib_release_default_environment();
}

// The table above names every function of the header that takes a handle.
TEST_F(ClientlibHandles, TheTableOfFunctionsCoversTheHeader) {
  std::set<std::string> declared;
  for (const std::string& name : testing::declaredFunctions()) declared.insert(name.substr(10));
  std::set<std::string> covered = {"get_default_environment", "acquire_default_environment",
                                   "release_default_environment", "create_default_connection",
                                   "get_default_version", "get_library_value"};
  for (const testing::FunctionCall& call : everyFunctionWithAHandle()) covered.insert(call.name);
  EXPECT_EQ(covered, declared);
  EXPECT_EQ(declared.size(), 73u);
}

// Out of memory at each allocation of an environment, then of a
// connection: null, and nothing kept.
TEST_F(ClientlibHandles, OutOfMemoryGivesNoHandleAndKeepsNothing) {
  zqtc::testing::counting_allocator allocator;
  CApiEnvironment* environment = nullptr;
  for (std::size_t n = 0; environment == nullptr; ++n) {
    ASSERT_LT(n, 50u);
    allocator.fail_after(n);
    environment = createEnvironment(allocator);
    if (environment == nullptr) {
      EXPECT_EQ(allocator.live_blocks(), 0) << n;
    }
  }
  allocator.stop_failing();
  const std::ptrdiff_t kept = allocator.live_blocks();
  CApiConnection* connection = nullptr;
  for (std::size_t n = 0; connection == nullptr; ++n) {
    ASSERT_LT(n, 50u);
    allocator.fail_after(n);
    connection = createConnection(*environment);
    if (connection == nullptr) {
      EXPECT_EQ(allocator.live_blocks(), kept) << n;
      EXPECT_EQ(environment->connections, nullptr);
    }
  }
  allocator.stop_failing();
  EXPECT_EQ(findConnection(*environment, connection), connection);
  destroyEnvironment(environment);
  EXPECT_EQ(allocator.live_blocks(), 0);
}

}  // namespace
}  // namespace capi
