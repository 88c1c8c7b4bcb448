// Out of memory at each allocation of the interface's own records and
// buffers while a cursor is made, described, bound, executed and fetched
// from, against the test server: each failure is the out-of-memory error,
// keeps nothing, and the next attempt with memory succeeds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capi/connection.h"
#include "capi/connection_operations.h"
#include "capi/cursor.h"
#include "capi/environment.h"
#include "capi/error_record.h"
#include "capi/execution.h"
#include "capi/fetching.h"
#include "capi/testing/clientlib_test_server.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace capi {
namespace {

class ClientlibOutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_SKIP_UNLESS(ORVEX::testing::testServerMissing("system.py"));
    ASSERT_TRUE(testing::server().started()) << testing::server().output();
    environment_ = createEnvironment(allocator_);
    ASSERT_NE(environment_, nullptr);
    connection_ = createConnection(*environment_);
    ASSERT_NE(connection_, nullptr);
    ASSERT_EQ(connect(*connection_, testing::server().connectText().c_str()), 1) << text();
  }
  void TearDown() override {
    allocator_.stop_failing();
    destroyEnvironment(environment_);
    EXPECT_EQ(allocator_.live_blocks(), 0);
  }
  std::string text() const { return errorMessageOf(*connection_); }

  // Runs `attempt` with the n-th allocation from now failing, n = 0, 1,
  // ..., until it succeeds; each failure must be the out-of-memory error,
  // and one that makes a handle must keep no block. (A failed binding or
  // read keeps what its entries own so far; they free it when they are
  // bound anew or destroyed: the environment's end gives every block back,
  // TearDown checks.)
  template <class Attempt>
  void untilItSucceeds(const char* step, Attempt attempt, bool makesAHandle = false) {
    SCOPED_TRACE(step);
    for (std::size_t n = 0;; ++n) {
      ASSERT_LT(n, 200u);
      const std::ptrdiff_t before = allocator_.live_blocks();
      clearError(*connection_);
      allocator_.fail_after(n);
      const bool succeeded = attempt();
      allocator_.stop_failing();
      if (succeeded) return;
      EXPECT_EQ(connection_->errorCode, -1) << n << ": " << text();
      EXPECT_EQ(text(), kOutOfMemoryText) << n;
      if (makesAHandle) {
        EXPECT_EQ(allocator_.live_blocks(), before) << n;
      }
    }
  }

  zqtc::testing::counting_allocator allocator_;
  CApiEnvironment* environment_ = nullptr;
  CApiConnection* connection_ = nullptr;
};

TEST_F(ClientlibOutOfMemory, AtEachAllocationOfACursorsLife) {
  const std::string t = "T_OUT_OF_MEMORY";
  ASSERT_EQ(executeDirect(*connection_, ("CREATE TABLE " + t + " (N INTEGER, S NVARCHAR(20), C NCLOB)").c_str()), 1) << text();
  ASSERT_EQ(executeDirect(*connection_, ("INSERT INTO " + t + " VALUES (1, 'one', 'lob'), (2, 'two', NULL)").c_str()), 1) << text();

  // A direct execution with its descriptions.
  CApiCursor* query = nullptr;
  untilItSucceeds("execute", [&] {
    query = executeOnConnection(*connection_, ("SELECT N, S, C FROM " + t).c_str());
    return query != nullptr;
  }, true);
  ASSERT_NE(query, nullptr);
  ASSERT_EQ(setRowSetSize(*query, 2), 1);
  // The binding of the columns and the fetch.
  untilItSucceeds("fetchNext", [&] { return fetchNext(*query) == 1; });
  EXPECT_EQ(query->rowsFetched, 2);
  releaseCursor(*environment_, query);

  // A prepare with its parameters, bound and executed.
  CApiCursor* insert = nullptr;
  untilItSucceeds("prepare", [&] {
    insert = prepareOnConnection(*connection_, ("INSERT INTO " + t + " VALUES (?, ?, ?)").c_str());
    return insert != nullptr;
  }, true);
  ASSERT_NE(insert, nullptr);
  std::int32_t number = 3;
  char text3[] = "three";
  std::int64_t length = 5;
  clientlib_parameter_binding n{};
  n.flags = CLIENTLIB_PARAMETER_INPUT;
  n.binding.type = CLIENTLIB_TYPE_INT32;
  n.binding.data = &number;
  n.binding.buffer_length = 4;
  clientlib_parameter_binding s = n;
  s.binding.type = CLIENTLIB_TYPE_CHAR;
  s.binding.data = text3;
  s.binding.buffer_length = sizeof text3;
  s.binding.lengths = &length;
  untilItSucceeds("bindParameter", [&] { return bindParameter(*insert, 0, &n) == 1; });
  untilItSucceeds("bindParameter", [&] { return bindParameter(*insert, 1, &s) == 1; });
  untilItSucceeds("bindParameter", [&] { return bindParameter(*insert, 2, &s) == 1; });
  untilItSucceeds("executePrepared", [&] { return executePrepared(*insert) == 1; });
  EXPECT_EQ(insert->rowsAffected, 1);

  // A value of an unbound column read whole.
  CApiCursor* one = executeOnConnection(*connection_, ("SELECT S FROM " + t + " WHERE N = 3").c_str());
  ASSERT_NE(one, nullptr) << text();
  ASSERT_EQ(fetchNext(*one), 1) << text();
  clientlib_binding value{};
  untilItSucceeds("getColumnValue", [&] { return getColumnValue(*one, 0, &value) == 1; });
  EXPECT_STREQ(static_cast<const char*>(value.data), "three");
}

}  // namespace
}  // namespace capi
