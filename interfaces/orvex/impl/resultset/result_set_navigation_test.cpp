// The moves of a result set on the recording connection: sequences of
// moves with row sets of one and of several rows, each with the result,
// the row-set start and the row it lands on, over rows that one chunk
// holds (no request) and over chunks that FETCH requests bring (each
// request's type, size and position checked).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/resultset/testing/result_set_fixture.h"
#include "interfaces/orvex/impl/resultset/testing/result_set_moves.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::AFTER_LAST_ROW;
using testing::BEFORE_FIRST_ROW;
using testing::Bytes;
using testing::FAILS;
using testing::fetchReplyOf;
using testing::FetchRequest;
using testing::fetchRequestOf;
using testing::FORWARD_ONLY;
using testing::intTextColumns;
using testing::intTextRows;
using testing::Move;
using testing::NONE;
using testing::OK;
using testing::ResultSetFixture;
using testing::Step;

constexpr std::uint8_t LAST_ROWS = P::PartAttributes::LAST_PACKET;
constexpr std::int32_t FETCHNEXT = 71;
constexpr std::int32_t FETCHABSOLUTE = 72;
constexpr std::int32_t FETCHFIRST = 74;

struct Moves : ResultSetFixture {
  // A result whose first chunk holds rows 1 to `firstRows` (the last rows
  // of the result when `last`).
  Moves(std::int32_t type, std::int32_t firstRows, bool last, std::uint32_t maxRows = 0)
      : r(resultSet(intTextColumns(), intTextRows(1, firstRows), firstRows, last ? LAST_ROWS : 0,
                    type, HOLD_CURSORS_OVER_COMMIT, maxRows)) {}
  ~Moves() { destroy(r); }

  std::int32_t currentRow() {
    return r->getPositionState() == ResultSet::ON_ROW ? testing::firstNumberOf(*r) : 0;
  }
  void run(const std::vector<Step>& steps) {
    int index = 0;
    for (const Step& s : steps) {
      SCOPED_TRACE(testing::stepName(index++, s));
      EXPECT_EQ(testing::applyMove(*r, s), s.result) << r->error().getErrorText();
      EXPECT_EQ(r->error().getErrorCode(), s.error) << r->error().getErrorText();
      EXPECT_EQ(r->getRowSetStart(), s.start);
      EXPECT_EQ(currentRow(), s.row);  // clears the error list
    }
  }
  std::vector<FetchRequest> fetches() {
    std::vector<FetchRequest> out;
    for (const auto& request : owner.connection.requests) out.push_back(fetchRequestOf(request));
    return out;
  }

  ResultSet* r;
};

TEST(ResultSetNavigation, SingleRowMovesOverAResultOneChunkHolds) {
  Moves m(RESULT_SET_SCROLL_SENSITIVE, 10, true);
  m.run({
      {Move::ABSOLUTE, 0, NONE, 1, 0},
      {Move::ABSOLUTE, 3, OK, 3, 3},
      {Move::ABSOLUTE, 0, NONE, 3, 3},
      {Move::ABSOLUTE, -3, OK, 8, 8},
      {Move::RELATIVE, -2, OK, 6, 6},
      {Move::PREVIOUS, 0, OK, 5, 5},
      {Move::ABSOLUTE, -11, NONE, 5, 0},
      {Move::RELATIVE, -1, FAILS, 5, 0, BEFORE_FIRST_ROW},
      {Move::NEXT, 0, OK, 1, 1},
      {Move::PREVIOUS, 0, NONE, 1, 0},
      {Move::RELATIVE, 4, OK, 4, 4},
      {Move::ABSOLUTE, 11, NONE, 4, 0},
      {Move::RELATIVE, 1, FAILS, 4, 0, AFTER_LAST_ROW},
      // From after the last row backwards counts from the end, whatever
      // row the chunk was left on.
      {Move::RELATIVE, 0, NONE, 4, 0},
      {Move::RELATIVE, -1, OK, 10, 10},
      {Move::NEXT, 0, NONE, 10, 0},
      {Move::PREVIOUS, 0, OK, 10, 10},
      {Move::FIRST, 0, OK, 1, 1},
      {Move::LAST, 0, FAILS, 1, 1},
  });
  EXPECT_TRUE(m.owner.connection.requests.empty());
  EXPECT_EQ(m.r->getRowNumber(), 1);
  EXPECT_EQ(m.r->getResultCount(), 10);
}

TEST(ResultSetNavigation, RowSetMovesOverAResultOneChunkHolds) {
  Moves m(RESULT_SET_SCROLL_SENSITIVE, 150, true);
  m.run({
      {Move::ROW_SET_SIZE, 10, OK, 1, 0},   {Move::NEXT, 0, OK, 1, 1},  // the first row set
      {Move::NEXT, 0, OK, 11, 11},          {Move::ABSOLUTE, 100, OK, 100, 100},
      {Move::RELATIVE, -20, OK, 80, 80},    {Move::ABSOLUTE, 100, OK, 100, 100},
      {Move::RELATIVE, -105, NONE, 100, 0}, {Move::RELATIVE, -1, NONE, 100, 0},
      {Move::RELATIVE, 3, OK, 3, 3},        {Move::ABSOLUTE, 5, OK, 5, 5},
      {Move::RELATIVE, -8, OK, 1, 1},  // the first row set
      {Move::ABSOLUTE, 5, OK, 5, 5},        {Move::PREVIOUS, 0, OK, 1, 1},
      {Move::PREVIOUS, 0, NONE, 1, 0},      {Move::ABSOLUTE, 140, OK, 140, 140},
      {Move::PREVIOUS, 0, OK, 130, 130},    {Move::NEXT, 0, OK, 140, 140},
      {Move::NEXT, 0, OK, 150, 150},        {Move::NEXT, 0, NONE, 150, 0},
      {Move::RELATIVE, -5, OK, 146, 146},  // counted from the end
      {Move::FIRST, 0, OK, 1, 1},           {Move::ROW_SET_SIZE, 3, OK, 1, 1},
      {Move::NEXT, 0, OK, 11, 11},  // the row set left had 10 rows
      {Move::NEXT, 0, OK, 14, 14},          {Move::LAST, 0, FAILS, 14, 14},
  });
  EXPECT_TRUE(m.owner.connection.requests.empty());
}

TEST(ResultSetNavigation, AForwardOnlyResultMovesForwardAndToRowsItHolds) {
  Moves m(RESULT_SET_FORWARD_ONLY, 10, false);
  m.owner.connection.replies.push_back(fetchReplyOf(11, 20, 0));
  m.owner.connection.replies.push_back(fetchReplyOf(21, 25, LAST_ROWS));
  m.run({
      {Move::NEXT, 0, OK, 1, 1},
      {Move::RELATIVE, 3, OK, 4, 4},  // in the chunk: no request
      {Move::RELATIVE, -1, FAILS, 4, 4, FORWARD_ONLY},
      {Move::PREVIOUS, 0, FAILS, 4, 4, FORWARD_ONLY},
      {Move::ABSOLUTE, 2, FAILS, 4, 4, FORWARD_ONLY},
      {Move::FIRST, 0, OK, 1, 1},  // row 1 is still held
      {Move::RELATIVE, 12, OK, 13, 13},
      // Row 1 is gone: a FETCHNEXT would bring other rows under its name.
      {Move::FIRST, 0, FAILS, 13, 13, FORWARD_ONLY},
      {Move::ROW_SET_SIZE, 4, OK, 13, 13},
      {Move::NEXT, 0, OK, 14, 14},  // the row set left had 1 row
      {Move::NEXT, 0, OK, 18, 18},
      // 22 lies beyond the chunk, whose last row is not the row set's.
      {Move::NEXT, 0, FAILS, 18, 18, FORWARD_ONLY},
      {Move::RELATIVE, 4, OK, 22, 22},
      {Move::NEXT, 0, NONE, 22, 0},
      {Move::NEXT, 0, NONE, 22, 0},
      {Move::RELATIVE, 1, NONE, 22, 0},
      {Move::LAST, 0, FAILS, 22, 0},
  });
  const std::vector<FetchRequest> asked = m.fetches();
  ASSERT_EQ(asked.size(), 2u);
  for (const FetchRequest& fetch : asked) EXPECT_EQ(fetch.type, FETCHNEXT);
}

TEST(ResultSetNavigation, AForwardRelativeMoveStopsAtAChunkWithoutRows) {
  Moves m(RESULT_SET_FORWARD_ONLY, 10, false);
  // No rows, and no word that none are left.
  m.owner.connection.replies.push_back(P::testing::ReplyBuilder(0).rows({}, 0, 0).bytes());
  m.owner.connection.replies.push_back(fetchReplyOf(11, 20, LAST_ROWS));
  m.run({
      {Move::NEXT, 0, OK, 1, 1},
      {Move::RELATIVE, 15, FAILS, 1, -1, -10514},  // on no row it can read
  });
  EXPECT_EQ(m.fetches().size(), 1u);
}

TEST(ResultSetNavigation, FirstRowsTheExecutionDidNotBringAreFetched) {
  for (const std::int32_t type : {RESULT_SET_FORWARD_ONLY, RESULT_SET_SCROLL_SENSITIVE}) {
    SCOPED_TRACE(type);
    ResultSetFixture f;
    void* block = ResultSet::newBlock(f.owner.connection);
    FetchInfo* info = f.fetchInfoInBlock(block, f.columns(intTextColumns()));
    auto* r = new (block)
        ResultSet(f.owner, info, nullptr, type, CONCUR_READ_ONLY, 0, false, false,
                  HOLD_CURSORS_OVER_COMMIT, 0, ResultSet::CachedView{}, false, nullptr, 0);
    f.owner.connection.replies.push_back(fetchReplyOf(1, 5, LAST_ROWS));
    ASSERT_EQ(r->first(), ORVEX_OK) << r->error().getErrorText();
    EXPECT_EQ(testing::firstNumberOf(*r), 1);
    // A forward-only cursor is never asked for FETCHFIRST.
    ASSERT_EQ(f.owner.connection.requests.size(), 1u);
    EXPECT_EQ(fetchRequestOf(f.owner.connection.requests[0]).type,
              type == RESULT_SET_FORWARD_ONLY ? FETCHNEXT : FETCHFIRST);
    f.destroy(r);
  }
}

TEST(ResultSetNavigation, MovesThatFetchOfAScrollableResult) {
  Moves m(RESULT_SET_SCROLL_SENSITIVE, 1000, false);
  ASSERT_EQ(m.r->setFetchSize(1000), ORVEX_OK);
  for (const Bytes& reply : {fetchReplyOf(4001, 5000, LAST_ROWS), fetchReplyOf(2000, 2999, 0),
                             fetchReplyOf(1, 1000, 0), fetchReplyOf(4001, 5000, LAST_ROWS)}) {
    m.owner.connection.replies.push_back(reply);
  }
  m.run({
      {Move::ABSOLUTE, 4001, OK, 4001, 4001},  // the total comes with the last rows
      {Move::ABSOLUTE, -1, OK, 5000, 5000},
      {Move::ABSOLUTE, 5001, NONE, 5000, 0},
      {Move::ABSOLUTE, 2000, OK, 2000, 2000},
      {Move::FIRST, 0, OK, 1, 1},
      // A window of 1000 from 4800 would pass the end: it ends there.
      {Move::ABSOLUTE, 4800, OK, 4800, 4800},
      {Move::RELATIVE, 200, OK, 5000, 5000},
  });
  EXPECT_EQ(m.fetches(), (std::vector<FetchRequest>{{FETCHABSOLUTE, 1000, 4001},
                                                    {FETCHABSOLUTE, 1000, 2000},
                                                    {FETCHFIRST, 1000, 0},
                                                    {FETCHABSOLUTE, 1000, 4001}}));
  EXPECT_EQ(m.r->getResultCount(), 5000);
}

TEST(ResultSetNavigation, MaximumRowsAndAKnownTotalBoundTheAbsolutePositions) {
  {
    Moves m(RESULT_SET_SCROLL_SENSITIVE, 120, false, 100);
    m.run({{Move::ABSOLUTE, 150, FAILS, 1, 0, AFTER_LAST_ROW},
           {Move::ABSOLUTE, -101, NONE, 1, 0},
           {Move::ABSOLUTE, -1, OK, 100, 100}});
  }
  {
    Moves m(RESULT_SET_SCROLL_SENSITIVE, 120, true);
    m.run({{Move::ABSOLUTE, 150, NONE, 1, 0}, {Move::ABSOLUTE, 120, OK, 120, 120}});
  }
}

TEST(ResultSetNavigation, AnEmptyResultAnswersEveryMoveWithNoRowAndSendsNothing) {
  ResultSetFixture f;
  ResultSet* r = f.resultSet(intTextColumns(), {}, 0, P::PartAttributes::ROW_NOT_FOUND,
                             RESULT_SET_SCROLL_SENSITIVE);
  r->setRowSetSize(5);
  EXPECT_EQ(r->next(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(r->beforeFirst(), ORVEX_OK);
  EXPECT_EQ(r->next(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(r->first(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(r->absolute(-1), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(r->relative(2), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(r->getRowSetStart(), 1);
  EXPECT_EQ(r->error().getErrorCount(), 0u);
  EXPECT_EQ(r->getRowNumber(), 0);
  EXPECT_TRUE(f.owner.connection.calls.empty());
  f.destroy(r);
}

}  // namespace
}  // namespace ORVEX
