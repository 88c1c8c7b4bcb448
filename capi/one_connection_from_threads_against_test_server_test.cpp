// One connection of the C interface used from several threads at once, as
// the interface allows: calls come from any thread, and the connection's
// API lock makes each execute and each fetch run alone, so that every
// thread may write and read its own rows through cursors of its own on the
// one connection. The error record is shared by the connection and all its
// cursors (a thread reads whichever error came last), so the threads judge
// by return codes alone. The build with the thread sanitizer runs it too.
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "capi/include/calder/clientlib.h"
#include "capi/testing/clientlib_test_server.h"

namespace capi {
namespace {

using testing::ConnectedTest;

constexpr int kThreads = 4;
constexpr int kRowsEach = 20;

class ClientlibOneConnectionFromThreads : public ConnectedTest {};

TEST_F(ClientlibOneConnectionFromThreads, EachThreadWritesAndReadsItsOwnRows) {
  // The callback of the frame records into a vector of the test, which
  // calls of several threads must not share.
  ASSERT_EQ(clientlib_set_diagnostic_callback(connection_, nullptr, nullptr), 1);
  const std::string table = tableName();
  ASSERT_EQ(
      clientlib_execute_direct(connection_, ("CREATE TABLE " + table + " (W INT, I INT)").c_str()),
      1)
      << error();

  std::latch start(kThreads);
  std::vector<std::vector<std::string>> problems(kThreads);
  std::vector<std::thread> threads;
  for (int w = 0; w < kThreads; ++w) {
    threads.emplace_back([&, w] {
      std::vector<std::string>& seen = problems[static_cast<std::size_t>(w)];
      start.arrive_and_wait();
      for (int i = 0; i < kRowsEach; ++i) {
        const std::string insert = "INSERT INTO " + table + " VALUES (" + std::to_string(w) + ", " +
                                   std::to_string(i) + ")";
        if (clientlib_execute_direct(connection_, insert.c_str()) != 1) {
          seen.push_back("insert " + std::to_string(i) + " failed");
        }
      }
      const std::string select =
          "SELECT I FROM " + table + " WHERE W = " + std::to_string(w) + " ORDER BY I";
      clientlib_cursor* cursor = clientlib_execute(connection_, select.c_str());
      if (cursor == nullptr) {
        seen.push_back("select failed");
        return;
      }
      int expected = 0;
      for (; clientlib_fetch_next(cursor) == 1; ++expected) {
        clientlib_binding value{};
        if (clientlib_get_column_value(cursor, 0, &value) != 1 ||
            value.type != CLIENTLIB_TYPE_INT32) {
          seen.push_back("row " + std::to_string(expected) + " unread");
        } else if (const std::int32_t got = *static_cast<const std::int32_t*>(value.data);
                   got != expected) {
          seen.push_back("row " + std::to_string(expected) + " read as " + std::to_string(got));
        }
      }
      if (expected != kRowsEach) seen.push_back("rows read: " + std::to_string(expected));
      clientlib_release_cursor(cursor);
    });
  }
  for (std::thread& t : threads) t.join();

  for (int w = 0; w < kThreads; ++w) {
    EXPECT_EQ(problems[static_cast<std::size_t>(w)], std::vector<std::string>{}) << "thread " << w;
  }
  clientlib_cursor* count =
      clientlib_execute(connection_, ("SELECT COUNT(*) FROM " + table).c_str());
  ASSERT_NE(count, nullptr) << error();
  ASSERT_EQ(clientlib_fetch_next(count), 1) << error();
  clientlib_binding total{};
  ASSERT_EQ(clientlib_get_column_value(count, 0, &total), 1) << error();
  EXPECT_EQ(*static_cast<const std::int64_t*>(total.data), kThreads * kRowsEach);
  clientlib_release_cursor(count);
}

}  // namespace
}  // namespace capi
