// The moves of result sets against the test server, over 500 rows in
// windows of 50 after the execute reply's 32: sequences of moves with row
// sets of 1, 3 and 10 rows, scrollable (FETCHABSOLUTE and FETCHFIRST
// windows from the start and from the end, the total learnt on the way)
// and forward-only (the moves it refuses, row sets across chunks, the
// prefetch with row sets). Each step checks the result, the row-set start
// and the row landed on, whose values must be the ones SQLite holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/resultset/testing/result_set_moves.h"
#include "interfaces/orvex/impl/statement/testing/query_session.h"

namespace ORVEX {
namespace {

using testing::AFTER_LAST_ROW;
using testing::FAILS;
using testing::FORWARD_ONLY;
using testing::Move;
using testing::NONE;
using testing::OK;
using testing::QuerySession;
using testing::Step;
using testing::TextRow;

constexpr char NAVIGATION_QUERY[] = "SELECT K, V FROM T ORDER BY K LIMIT 500";

// Runs `steps` on the query's result set of `type` with the prefetch as
// `prefetch` says.
void runSteps(std::int32_t type, const char* prefetch, const std::vector<Step>& steps) {
  std::string why;
  const testing::TestServerSystem* system = testing::sharedQueryServer(why);
  ORVEX_SKIP_UNLESS(why);
  QuerySession s(*system,
                 {{"FETCHSIZE", "50"}, {"SCROLLABLERESULT", "TRUE"}, {"PREFETCH", prefetch}});
  ASSERT_EQ(s.failure, "");
  bool ok = false;
  const std::vector<TextRow> reference = s.sqliteRows(NAVIGATION_QUERY, ok);
  ASSERT_TRUE(ok) << s.error.getErrorText();
  Statement* statement = s.statement(type);
  ASSERT_NE(statement, nullptr);
  ASSERT_EQ(QuerySession::execute(*statement, NAVIGATION_QUERY), ORVEX_OK)
      << statement->error().getErrorText();
  ResultSet& r = *statement->getResultSet();
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::stepName(index++, step));
    EXPECT_EQ(testing::applyMove(r, step), step.result) << r.error().getErrorText();
    EXPECT_EQ(r.error().getErrorCode(), step.error) << r.error().getErrorText();
    EXPECT_EQ(r.getRowSetStart(), step.start);
    if (step.row == 0) {
      EXPECT_NE(r.getPositionState(), ResultSet::ON_ROW);
    } else {
      ASSERT_EQ(r.getPositionState(), ResultSet::ON_ROW);
      EXPECT_EQ(testing::currentRow(r, 2), reference.at(static_cast<std::size_t>(step.row - 1)));
    }
  }
}

TEST(ResultSetNavigationAgainstTestServer, SingleRowsOfAScrollableResult) {
  runSteps(RESULT_SET_SCROLL_SENSITIVE, "TRUE",
           {
               {Move::NEXT, 0, OK, 1, 1},
               {Move::ABSOLUTE, 40, OK, 40, 40},
               {Move::RELATIVE, -5, OK, 35, 35},
               {Move::PREVIOUS, 0, OK, 34, 34},
               // Counted from the end while the total is not known.
               {Move::ABSOLUTE, -1, OK, -1, 500},
               {Move::PREVIOUS, 0, OK, -2, 499},
               {Move::ABSOLUTE, -50, OK, -50, 451},
               {Move::NEXT, 0, OK, -49, 452},
               // The last rows from the start tell the total.
               {Move::ABSOLUTE, 480, OK, 480, 480},
               {Move::ABSOLUTE, -3, OK, 498, 498},
               {Move::NEXT, 0, OK, 499, 499},
               {Move::NEXT, 0, OK, 500, 500},
               {Move::NEXT, 0, NONE, 500, 0},
               {Move::PREVIOUS, 0, OK, 500, 500},
               {Move::FIRST, 0, OK, 1, 1},
               {Move::RELATIVE, 100, OK, 101, 101},
               {Move::ABSOLUTE, 501, NONE, 101, 0},
               {Move::RELATIVE, 1, FAILS, 101, 0, AFTER_LAST_ROW},
               {Move::RELATIVE, -10, OK, 491, 491},
               {Move::LAST, 0, FAILS, 491, 491},
           });
}

TEST(ResultSetNavigationAgainstTestServer, RowSetsOfThreeOfAScrollableResult) {
  runSteps(RESULT_SET_SCROLL_SENSITIVE, "TRUE",
           {
               {Move::ROW_SET_SIZE, 3, OK, 1, 0},
               {Move::NEXT, 0, OK, 1, 1},
               {Move::NEXT, 0, OK, 4, 4},
               {Move::ABSOLUTE, 31, OK, 31, 31},
               {Move::NEXT, 0, OK, 34, 34},
               {Move::PREVIOUS, 0, OK, 31, 31},
               {Move::RELATIVE, -29, OK, 2, 2},
               {Move::PREVIOUS, 0, OK, 1, 1},  // the first row set
               {Move::PREVIOUS, 0, NONE, 1, 0},
               {Move::RELATIVE, -2, NONE, 1, 0},
               {Move::RELATIVE, 5, OK, 5, 5},
               {Move::ABSOLUTE, 498, OK, 498, 498},
               {Move::NEXT, 0, NONE, 498, 0},
               {Move::RELATIVE, -3, OK, 498, 498},
               // A window of 50 from 495 would pass the end: it ends there.
               {Move::PREVIOUS, 0, OK, 495, 495},
               {Move::RELATIVE, -45, OK, 450, 450},
               {Move::RELATIVE, -449, OK, 1, 1},
               {Move::FIRST, 0, OK, 1, 1},
               {Move::LAST, 0, FAILS, 1, 1},
           });
}

TEST(ResultSetNavigationAgainstTestServer, RowSetsOfTenOfAForwardOnlyResult) {
  for (const char* prefetch : {"TRUE", "FALSE"}) {
    SCOPED_TRACE(std::string("PREFETCH ") + prefetch);
    runSteps(RESULT_SET_FORWARD_ONLY, prefetch,
             {
                 {Move::ROW_SET_SIZE, 10, OK, 1, 0},
                 {Move::NEXT, 0, OK, 1, 1},
                 {Move::NEXT, 0, OK, 11, 11},
                 {Move::NEXT, 0, OK, 21, 21},
                 {Move::NEXT, 0, OK, 31, 31},
                 // 41 lies beyond the chunk, whose last row is not the
                 // row set's: it cannot be skipped to.
                 {Move::NEXT, 0, FAILS, 31, 31, FORWARD_ONLY},
                 {Move::RELATIVE, -1, FAILS, 31, 31, FORWARD_ONLY},
                 {Move::RELATIVE, 2, OK, 33, 33},
                 {Move::NEXT, 0, OK, 43, 43},
                 {Move::NEXT, 0, OK, 53, 53},
                 {Move::NEXT, 0, OK, 63, 63},
                 {Move::NEXT, 0, OK, 73, 73},
                 {Move::NEXT, 0, OK, 83, 83},  // the row set ended with the chunk
                 {Move::FIRST, 0, FAILS, 83, 83, FORWARD_ONLY},
                 {Move::ABSOLUTE, 90, FAILS, 83, 83, FORWARD_ONLY},
                 {Move::RELATIVE, 300, OK, 383, 383},
                 {Move::RELATIVE, 120, NONE, 383, 0},
                 {Move::NEXT, 0, NONE, 383, 0},
                 {Move::PREVIOUS, 0, FAILS, 383, 0, FORWARD_ONLY},
                 {Move::LAST, 0, FAILS, 383, 0},
             });
  }
}

TEST(ResultSetNavigationAgainstTestServer, SingleRowsOfAForwardOnlyResult) {
  runSteps(RESULT_SET_FORWARD_ONLY, "TRUE",
           {
               {Move::NEXT, 0, OK, 1, 1},
               {Move::RELATIVE, 5, OK, 6, 6},
               {Move::PREVIOUS, 0, FAILS, 6, 6, FORWARD_ONLY},
               {Move::ABSOLUTE, 7, FAILS, 6, 6, FORWARD_ONLY},
               {Move::FIRST, 0, OK, 1, 1},  // still in the execute reply's rows
               {Move::RELATIVE, 40, OK, 41, 41},
               {Move::NEXT, 0, OK, 42, 42},
               {Move::FIRST, 0, FAILS, 42, 42, FORWARD_ONLY},
               {Move::RELATIVE, 458, OK, 500, 500},
               {Move::NEXT, 0, NONE, 500, 0},
           });
}

}  // namespace
}  // namespace ORVEX
