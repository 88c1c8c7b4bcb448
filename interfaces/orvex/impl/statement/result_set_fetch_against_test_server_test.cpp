// Result sets of the test server's queries, read forward through the
// execute reply's rows and the chunks FETCHNEXT brings, with the prefetch
// on and off: every value as SQLite holds it, for results of 0, 1, 32
// (the execute reply's rows), 33 and 100,000 rows; and the FETCHSIZE each
// FETCH asks for, following the sizes of the rows that arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/statement/testing/query_session.h"

namespace ORVEX {
namespace {

using testing::QuerySession;
using testing::TextRow;

// Reads `r` forward to its end: its rows, or none when a move failed.
std::vector<TextRow> readAll(ResultSet& r, std::int32_t columns, std::string& failure) {
  std::vector<TextRow> rows;
  for (;;) {
    const ORVEX_Retcode rc = r.next();
    if (rc == ORVEX_NO_DATA_FOUND) return rows;
    if (rc != ORVEX_OK) {
      failure = "next after " + std::to_string(rows.size()) + " rows: " + r.error().getErrorText();
      return {};
    }
    rows.push_back(testing::currentRow(r, columns));
  }
}

// The rows SQLite holds for `query` (which takes " LIMIT n OFFSET m"),
// read in pages.
std::vector<TextRow> referenceRows(QuerySession& s, const std::string& query, std::int32_t count) {
  std::vector<TextRow> rows;
  constexpr std::int32_t PAGE = 25000;
  for (std::int32_t offset = 0; offset < count; offset += PAGE) {
    bool ok = false;
    std::vector<TextRow> page =
        s.sqliteRows(query + " LIMIT " + std::to_string(std::min(PAGE, count - offset)) +
                         " OFFSET " + std::to_string(offset),
                     ok);
    EXPECT_TRUE(ok) << s.error.getErrorText();
    rows.insert(rows.end(), page.begin(), page.end());
  }
  return rows;
}

TEST(ResultSetFetchAgainstTestServer, EveryRowAsSQLiteHoldsItWithAndWithoutPrefetch) {
  std::string why;
  const testing::TestServerSystem* system = testing::sharedQueryServer(why);
  ORVEX_SKIP_UNLESS(why);
  constexpr char QUERY[] = "SELECT K, V FROM T ORDER BY K";
  std::vector<TextRow> all;
  {
    QuerySession s(*system);
    ASSERT_EQ(s.failure, "");
    all = referenceRows(s, QUERY, testing::kTableRows);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(testing::kTableRows));
  }
  for (const char* prefetch : {"TRUE", "FALSE"}) {
    SCOPED_TRACE(std::string("PREFETCH ") + prefetch);
    QuerySession s(*system, {{"PREFETCH", prefetch}});
    ASSERT_EQ(s.failure, "");
    for (const std::int32_t count : {0, 1, 32, 33, testing::kTableRows}) {
      SCOPED_TRACE(std::to_string(count) + " rows");
      Statement* statement = s.statement();
      ASSERT_NE(statement, nullptr);
      ASSERT_EQ(
          QuerySession::execute(*statement, std::string(QUERY) + " LIMIT " + std::to_string(count)),
          ORVEX_OK)
          << statement->error().getErrorText();
      ResultSet* r = statement->getResultSet();
      ASSERT_NE(r, nullptr);
      std::string failure;
      const std::vector<TextRow> rows = readAll(*r, 2, failure);
      ASSERT_EQ(failure, "");
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));
      EXPECT_TRUE(std::equal(rows.begin(), rows.end(), all.begin()));
      EXPECT_EQ(r->next(), ORVEX_NO_DATA_FOUND);
      EXPECT_EQ(r->getResultCount(), count);
      // The execute reply brings 32 rows; only a larger result fetches.
      const std::vector<std::string> fetches =
          testing::fetchEvents(*system, testing::cursorIdText(*r));
      EXPECT_EQ(fetches.empty(), count <= 32);
      EXPECT_EQ(r->getPrefetch().getPrefetchCount() > 0,
                std::string(prefetch) == "TRUE" && count == testing::kTableRows);
    }
  }
}

// The bytes a row of T takes in a RESULTSET part: each column's length
// byte and text, one byte for a NULL.
std::uint64_t rowBytes(const TextRow& row) {
  std::uint64_t n = 0;
  for (const auto& value : row) n += value ? 1 + value->size() : 1;
  return n;
}

TEST(ResultSetFetchAgainstTestServer, TheFetchSizeFollowsTheSizeOfTheRowsThatArrived) {
  std::string why;
  const testing::TestServerSystem* system = testing::sharedQueryServer(why);
  ORVEX_SKIP_UNLESS(why);
  QuerySession s(*system, {{"PREFETCH", "FALSE"}});
  ASSERT_EQ(s.failure, "");
  // A VARCHAR(12) column and an expression, an NVARCHAR(5000): estimated
  // at 13 + 5003 bytes a row, they hold 60 or so.
  constexpr char QUERY[] = "SELECT K, V || V AS W FROM T ORDER BY K LIMIT 20000";
  Statement* statement = s.statement();
  ASSERT_EQ(QuerySession::execute(*statement, QUERY), ORVEX_OK)
      << statement->error().getErrorText();
  ResultSet& r = *statement->getResultSet();
  std::string failure;
  const std::vector<TextRow> rows = readAll(r, 2, failure);
  ASSERT_EQ(failure, "");
  ASSERT_EQ(rows.size(), 20000u);
  const std::vector<std::string> fetches = testing::fetchEvents(*system, testing::cursorIdText(r));
  ASSERT_GE(fetches.size(), 8u);
  // Each FETCH asks for the rows of one packet by the weighted row size:
  // the estimate 1 part in 20, the last chunk's average 9, the history 10.
  const std::uint64_t estimate = 13 + 5003;
  const std::uint64_t packet = s.c.packetSize();
  const bool wide = s.c.sessionSettings().supports32BitFetchSize;
  std::uint64_t weighted = estimate;
  std::int64_t first = 1;
  std::int64_t chunkRows = 32;  // the execute reply's
  std::vector<std::int64_t> asked;
  std::vector<std::int64_t> expected;
  for (const std::string& fetch : fetches) {
    std::uint64_t bytes = 0;
    for (std::int64_t i = first; i < first + chunkRows; ++i) {
      bytes += rowBytes(rows.at(static_cast<std::size_t>(i - 1)));
    }
    weighted =
        (estimate + 9 * (bytes / static_cast<std::uint64_t>(chunkRows)) + 10 * weighted) / 20;
    const std::int64_t size = static_cast<std::int64_t>(packet / weighted);
    expected.push_back(wide ? size : std::min<std::int64_t>(size, 32767));
    asked.push_back(testing::eventNumber(fetch, "size"));
    first = testing::eventNumber(fetch, "first");
    chunkRows = testing::eventNumber(fetch, "rows");
    if (first < 0 || chunkRows <= 0) break;
  }
  EXPECT_EQ(asked, expected);
  // The shorter rows ask for more of them.
  EXPECT_GT(asked.back(), asked.front());
}

}  // namespace
}  // namespace ORVEX
