// One connection used from several threads at once through the exported
// interface, as the connection's API mutex allows it: every locked call on
// the connection and on what was made from it runs alone, so that threads
// may each prepare, bind, execute and read their own statements on one
// connection; the statements of one text share their parse information
// (the connection's cache) whichever thread made them; lock and unlock
// group several calls that no other thread's call comes between; the error
// of each statement is its own. Against the test server; the build with
// the thread sanitizer runs it too. One server for the program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/orvex/impl/statement_interface/testing/test_server_system_suite.h"
#include "interfaces/orvex/orvex.h"

namespace ORVEX {
namespace {

constexpr auto kUtf8 = ORVEX_StringEncodingType::UTF8;
constexpr int kWriters = 4;
constexpr int kRowsEach = 25;

class OneConnectionFromThreads : public testing::ConnectedTestServerSystemSuite {
 protected:
  // Column `column` of the current row as UTF-8 text ("NULL" for null).
  static std::string text(ORVEX_ResultSet& rows, int column) {
    char buffer[64] = {};
    std::int64_t indicator = 0;
    if (rows.getObject(column, ORVEX_HOSTTYPE_UTF8, buffer, &indicator, sizeof buffer, true) !=
        ORVEX_OK) {
      return "<" + std::string(rows.error().getErrorText()) + ">";
    }
    return indicator == -1 ? "NULL" : std::string(buffer, static_cast<std::size_t>(indicator));
  }
  // The one value of `query` on a statement of `s`'s connection, as text.
  static std::string single(ORVEX_Statement& s, const char* query) {
    if (s.execute(query, kUtf8) != ORVEX_OK)
      return "<" + std::string(s.error().getErrorText()) + ">";
    ORVEX_ResultSet* rows = s.getResultSet();
    if (rows == nullptr || rows->next() != ORVEX_OK) return "<no row>";
    return text(*rows, 1);
  }
  static std::string valueOf(int writer, int row) {
    return "Zürich " + std::to_string(writer) + "." + std::to_string(row);
  }
};

// Each writer prepares the same INSERT on the shared connection, binds its
// own buffers, writes its rows and reads them back on a plain statement of
// its own; a reader meanwhile counts the rows twice under one hold of the
// API mutex, and the two counts agree however the writers run. What each
// thread saw is kept as text and compared once all have ended.
TEST_F(OneConnectionFromThreads, StatementsOfSeveralThreadsRunOnOneConnection) {
  ORVEX_Statement* setup = connection_->createStatement();
  ASSERT_NE(setup, nullptr);
  ASSERT_EQ(setup->execute("CREATE TABLE SHARED_ROWS (W INT, I INT, V VARCHAR(40))", kUtf8),
            ORVEX_OK)
      << setup->error().getErrorText();
  connection_->releaseStatement(setup);

  std::latch start(kWriters + 1);
  std::atomic<int> writing{kWriters};
  std::vector<std::vector<std::string>> problems(kWriters + 1);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      std::vector<std::string>& seen = problems[static_cast<std::size_t>(w)];
      start.arrive_and_wait();
      ORVEX_PreparedStatement* insert = connection_->createPreparedStatement();
      if (insert == nullptr ||
          insert->prepare("INSERT INTO SHARED_ROWS VALUES (?, ?, ?)", kUtf8) != ORVEX_OK) {
        seen.push_back("prepare: " + std::string(insert != nullptr
                                                     ? insert->error().getErrorText()
                                                     : connection_->error().getErrorText()));
        --writing;
        return;
      }
      std::int32_t writer = w;
      std::int32_t row = 0;
      char value[64] = {};
      std::int64_t length = 0;
      std::int64_t intLength = sizeof(std::int32_t);
      // Binding takes no lock: each thread binds only its own statement.
      if (insert->bindParameter(1, ORVEX_HOSTTYPE_INT4, &writer, &intLength, sizeof writer) !=
              ORVEX_OK ||
          insert->bindParameter(2, ORVEX_HOSTTYPE_INT4, &row, &intLength, sizeof row) != ORVEX_OK ||
          insert->bindParameter(3, ORVEX_HOSTTYPE_UTF8, value, &length, sizeof value) != ORVEX_OK) {
        seen.push_back("bind: " + std::string(insert->error().getErrorText()));
      }
      for (row = 0; row < kRowsEach; ++row) {
        const std::string v = valueOf(w, row);
        v.copy(value, sizeof value);
        length = static_cast<std::int64_t>(v.size());
        if (insert->execute() != ORVEX_OK) {
          seen.push_back("insert " + std::to_string(row) + ": " + insert->error().getErrorText());
        } else if (insert->getRowsAffected() != 1) {
          seen.push_back("insert " + std::to_string(row) + " affected " +
                         std::to_string(insert->getRowsAffected()));
        }
      }
      connection_->releaseStatement(insert);
      --writing;

      ORVEX_Statement* query = connection_->createStatement();
      const std::string select =
          "SELECT I, V FROM SHARED_ROWS WHERE W = " + std::to_string(w) + " ORDER BY I";
      if (query->execute(select.c_str(), kUtf8) != ORVEX_OK) {
        seen.push_back("select: " + std::string(query->error().getErrorText()));
      } else if (ORVEX_ResultSet* rows = query->getResultSet()) {
        int expected = 0;
        for (; rows->next() == ORVEX_OK; ++expected) {
          const std::string got = text(*rows, 1) + " " + text(*rows, 2);
          const std::string want = std::to_string(expected) + " " + valueOf(w, expected);
          if (got != want) seen.push_back("row " + want + " read as " + got);
        }
        if (expected != kRowsEach) seen.push_back("rows read: " + std::to_string(expected));
      }
      connection_->releaseStatement(query);
    });
  }
  int groups = 0;
  threads.emplace_back([&] {
    std::vector<std::string>& seen = problems[kWriters];
    ORVEX_Statement* count = connection_->createStatement();
    start.arrive_and_wait();
    // Both counts within one hold of the API mutex: no insert of another
    // thread comes between them.
    do {
      connection_->lock();
      const std::string first = single(*count, "SELECT COUNT(*) FROM SHARED_ROWS");
      const std::string second = single(*count, "SELECT COUNT(*) FROM SHARED_ROWS");
      connection_->unlock();
      if (first != second) seen.push_back("counted " + first + ", then " + second);
      ++groups;
    } while (writing > 0 && groups < 1000);
    connection_->releaseStatement(count);
  });
  for (std::thread& t : threads) t.join();

  for (int t = 0; t <= kWriters; ++t) {
    EXPECT_EQ(problems[static_cast<std::size_t>(t)], std::vector<std::string>{})
        << (t < kWriters ? "writer " + std::to_string(t) : std::string("reader"));
  }
  EXPECT_GT(groups, 0);
  ORVEX_Statement* total = connection_->createStatement();
  EXPECT_EQ(single(*total, "SELECT COUNT(*) FROM SHARED_ROWS"),
            std::to_string(kWriters * kRowsEach));
  connection_->releaseStatement(total);
}

}  // namespace
}  // namespace ORVEX
