// The result set on the recording connection: reading a query's rows
// forward through the first chunk and the chunks FETCHNEXT brings, single
// columns read into host variables, the release of the server cursor, the
// checks, and the properties with their limits.
#include "interfaces/orvex/impl/resultset/result_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/resultset/testing/result_set_fixture.h"
#include "interfaces/orvex/impl/trace/testing/method_trace_doubles.h"
#include "interfaces/orvex/impl/trace/text_printers.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "interfaces/orvex/sql_type.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using P::testing::concat;
using P::testing::intField;
using P::testing::textField;
using testing::Bytes;
using testing::ResultSetFixture;

constexpr std::uint8_t LAST = P::PartAttributes::LAST_PACKET;

const std::vector<P::testing::ColumnSpec> kColumns = {
    P::testing::columnOf(ORVEX_SQLTYPE_INT, 10, "N"),
    P::testing::columnOf(ORVEX_SQLTYPE_VARCHAR1, 20, "TEXT"),
};

Bytes rows(std::int32_t from, std::int32_t to) {
  Bytes out;
  for (std::int32_t i = from; i <= to; ++i) {
    out = concat({out, intField(i), textField("row " + std::to_string(i))});
  }
  return out;
}

// A FETCH reply with rows `from` to `to`.
Bytes fetchReply(std::int32_t from, std::int32_t to, std::uint8_t attributes) {
  return P::testing::ReplyBuilder(0).rows(rows(from, to), to - from + 1, attributes).bytes();
}

struct Query : ResultSetFixture {
  explicit Query(const Bytes& data, std::int32_t count, std::uint8_t attributes,
                 std::int32_t type = RESULT_SET_FORWARD_ONLY,
                 std::int32_t holdability = HOLD_CURSORS_OVER_COMMIT, std::uint32_t maxRows = 0)
      : r(resultSet(kColumns, data, count, attributes, type, holdability, maxRows)) {}
  ~Query() { destroy(r); }

  // Column `column` of the current row as ASCII text; "<rc>" on failure.
  std::string text(std::int32_t column, std::int64_t bufferLength = 64) {
    char buffer[64] = {};
    std::int64_t indicator = 0;
    RowSet* rowSet = r->getRowSet();
    if (rowSet == nullptr) return "<no row set>";
    const ORVEX_Retcode rc = rowSet->getObject(column, buffer, bufferLength, ORVEX_HOSTTYPE_ASCII,
                                               &indicator, true, nullptr, -1, false);
    if (rc != ORVEX_OK && rc != ORVEX_DATA_TRUNC) return "<" + std::to_string(rc) + ">";
    return buffer;
  }
  std::int32_t number() {
    std::int32_t value = 0;
    std::int64_t indicator = 0;
    EXPECT_EQ(r->getRowSet()->getObject(1, &value, 4, ORVEX_HOSTTYPE_INT4, &indicator, false,
                                        nullptr, -1, false),
              ORVEX_OK);
    return value;
  }
  std::vector<std::string>& calls() { return owner.connection.calls; }
  bool closedCursor() {
    for (const std::string& c : calls()) {
      if (c.rfind("closeCursor", 0) == 0) return true;
    }
    return false;
  }

  ResultSet* r;
};

TEST(ResultSet, ReadsTheFirstChunkThenTheChunksFetchNextBrings) {
  Query q(rows(1, 2), 2, 0);
  q.owner.connection.replies.push_back(fetchReply(3, 3, LAST));
  EXPECT_EQ(q.text(1), "<1>");  // before the first row
  EXPECT_EQ(q.r->error().getErrorCode(), -10501);
  for (std::int32_t i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(q.r->next(), ORVEX_OK) << q.r->error().getErrorText();
    EXPECT_EQ(q.number(), i);
    EXPECT_EQ(q.text(2), "row " + std::to_string(i));
  }
  EXPECT_EQ(q.calls(), (std::vector<std::string>{"getRequestPacket 0", "join 1 read",
                                                 "sqlaexecute 1 type 71 flags 0x42"}));
  EXPECT_EQ(q.r->next(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(q.r->error().getErrorCount(), 0u);
  EXPECT_EQ(q.r->getResultCount(), 3);
  EXPECT_EQ(q.r->next(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(q.calls().size(), 3u);  // nothing more was asked
  EXPECT_EQ(q.owner.counters[ResultSetOwner::FETCH_REQUESTS_COUNTER], 1u);
  EXPECT_EQ(q.owner.counters[ResultSetOwner::FETCHED_ROWS_COUNTER], 3u);
  q.r->close();
  EXPECT_FALSE(q.closedCursor());  // the last packet closed it on the server
}

// An address as the trace prints it.
std::string address(const void* p) {
  testing::CapturedStream s;
  s.out() << p;
  return s.text();
}

// The application's look at the replay figures is an SQL trace line that
// names the cursor, the result set and the object; the method trace shows
// the context's address.
TEST(ResultSet, TracesTheLookAtTheWorkloadReplayContext) {
  Query q(rows(1, 2), 2, 0);
  testing::StringTraceContext context;
  testing::FakeTraceRuntime runtime(&context);
  runtime.setLevelWord(traceLevelBits(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO) |
                       traceLevelBits(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO));
  q.owner.connection.tracing = &runtime;
  WorkloadReplayContext& replay = q.r->getWorkloadReplayContext();
  q.owner.connection.tracing = nullptr;
  const std::string text = context.text();
  const std::string line = "\n::GET WORKLOAD REPLAY CONTEXT ";
  EXPECT_NE(text.find(">ResultSet::getWorkloadReplayContext\n"), std::string::npos) << text;
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_NE(text.find("RESULT[0700000000000000:1] [" + address(q.r) + "]\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("<=" + address(&replay) + "\n"), std::string::npos) << text;
}

// The count behind the row set's rows affected is traced: in the SQL trace
// with the cursor, the result set and the object, in the call trace as the
// result.
TEST(ResultSet, TracesTheFetchedRowCount) {
  Query q(rows(1, 2), 2, 0);
  ASSERT_EQ(q.r->next(), ORVEX_OK);
  std::int32_t n = 0;
  ASSERT_EQ(q.r->bindColumn(1, ORVEX_HOSTTYPE_INT4, &n, nullptr, 4, false), ORVEX_OK);
  ASSERT_EQ(q.r->getRowSet()->fetch(), ORVEX_OK);
  testing::StringTraceContext context;
  testing::FakeTraceRuntime runtime(&context);
  runtime.setLevelWord(traceLevelBits(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO) |
                       traceLevelBits(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO));
  q.owner.connection.tracing = &runtime;
  EXPECT_EQ(q.r->getFetchedRows(), 1u);
  q.owner.connection.tracing = nullptr;
  const std::string text = context.text();
  EXPECT_NE(text.find(">ResultSet::getFetchedRows\n"), std::string::npos) << text;
  testing::CapturedStream cursor;
  cursor.out() << q.r->getCursorName();
  EXPECT_NE(text.find("\n::GET FETCHED ROWS: " + cursor.text() + " RESULT[0700000000000000:1] [" +
                      address(q.r) + "]\nROWS:1\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<=1\n"), std::string::npos) << text;
}

TEST(ResultSet, AFetchThatFindsNoFurtherRowEndsTheResult) {
  Query q(rows(1, 1), 1, 0);
  q.owner.connection.replies.push_back(
      P::testing::ReplyBuilder(0)
          .rows({}, 0, P::PartAttributes::ROW_NOT_FOUND | P::PartAttributes::RESULTSET_CLOSED)
          .bytes());
  ASSERT_EQ(q.r->next(), ORVEX_OK);
  EXPECT_EQ(q.r->next(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(q.r->error().getErrorCount(), 0u);
  EXPECT_EQ(q.r->next(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(q.calls().size(), 3u);
}

TEST(ResultSet, DropReleasesAServerCursorThatIsStillOpen) {
  struct Case {
    const char* what;
    std::uint8_t attributes;
    std::int32_t holdability;
    bool commit;  // the transaction ends before the drop
    bool closes;
  };
  const Case cases[] = {
      {"rows still on the server", 0, HOLD_CURSORS_OVER_COMMIT, false, true},
      {"the last packet", LAST, HOLD_CURSORS_OVER_COMMIT, false, false},
      {"closed by the first reply", P::PartAttributes::RESULTSET_CLOSED, HOLD_CURSORS_OVER_COMMIT,
       false, false},
      {"no rows", P::PartAttributes::ROW_NOT_FOUND, HOLD_CURSORS_OVER_COMMIT, false, false},
      {"held over commit, after a commit", 0, HOLD_CURSORS_OVER_COMMIT, true, true},
      {"closed at transaction end, after a commit", 0, CLOSE_CURSORS_AT_TRANSACTION_END, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Query q(rows(1, 2), 2, c.attributes, RESULT_SET_FORWARD_ONLY, c.holdability);
    if (c.commit) ++q.owner.connection.transactionNumber;
    q.r->drop();
    EXPECT_EQ(q.closedCursor(), c.closes);
    if (c.closes) {
      EXPECT_EQ(q.calls().back(), "closeCursor 7 on 1");
    }
    EXPECT_TRUE(q.r->isClosed());
  }
}

TEST(ResultSet, ANoRowsResultWithALOBColumnStillClosesItsCursor) {
  ResultSetFixture f;
  ResultSet* r = f.resultSet({P::testing::columnOf(ORVEX_SQLTYPE_BLOB, 0)}, {}, 0,
                             P::PartAttributes::ROW_NOT_FOUND);
  EXPECT_EQ(r->getResultCount(), 0);
  EXPECT_EQ(r->next(), ORVEX_NO_DATA_FOUND);
  r->drop();
  EXPECT_EQ(f.owner.connection.calls, std::vector<std::string>{"closeCursor 7 on 1"});
  f.destroy(r);
  EXPECT_EQ(f.allocator.live_blocks(), 0);
}

TEST(ResultSet, AClosedResultSetRefusesAndCloseTwiceIsAnError) {
  Query q(rows(1, 2), 2, LAST);
  q.r->close();
  EXPECT_EQ(q.r->error().getErrorCount(), 0u);
  q.r->close();
  EXPECT_EQ(q.r->error().getErrorCode(), -10500);
  EXPECT_STREQ(q.r->error().getErrorText(), "Result set is closed");
  EXPECT_EQ(q.r->getResultSetMetaData(), nullptr);
  EXPECT_EQ(q.r->error().getErrorCode(), -10500);
  EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
  EXPECT_TRUE(q.r->getResultSetID().isEmpty());
  EXPECT_EQ(q.r->getRowStatus()[0], 1);
}

TEST(ResultSet, TheChecksOfTheTransactionTheReconnectAndAFailedFetch) {
  {
    Query q(rows(1, 2), 2, 0, RESULT_SET_FORWARD_ONLY, CLOSE_CURSORS_AT_TRANSACTION_END);
    ++q.owner.connection.transactionNumber;
    EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
    EXPECT_STREQ(q.r->error().getErrorText(), "Result set is closed (transaction end)");
  }
  {
    // A reconnect invalidates the statement's results: the next FETCH is
    // refused (61), and every move after it reports the failed fetch (95).
    Query q(rows(1, 1), 1, 0);
    ASSERT_EQ(q.r->next(), ORVEX_OK);
    q.owner.reconnected = true;
    EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
    EXPECT_EQ(q.r->error().getErrorCode(), -10516);
    q.owner.reconnected = false;
    EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
    EXPECT_STREQ(q.r->error().getErrorText(),
                 "Result set is closed (error in previous fetch command)");
    EXPECT_EQ(q.calls().size(), 0u);
  }
  {
    // A FETCH that fails leaves its error on the result set.
    Query q(rows(1, 1), 1, 0);
    q.owner.connection.outcomes.push_back({ORVEX_NOT_OK, -10709});
    ASSERT_EQ(q.r->next(), ORVEX_OK);
    EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
    EXPECT_EQ(q.r->error().getErrorCode(), -10709);
    EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
    EXPECT_EQ(q.r->error().getErrorCode(), -10500);
  }
  {
    Query q(rows(1, 1), 1, 0);
    EXPECT_EQ(q.r->assertNotForwardOnly(), ORVEX_NOT_OK);
    EXPECT_EQ(q.r->error().getErrorCode(), -10503);
    EXPECT_EQ(q.r->beforeFirst(), ORVEX_NOT_OK);
  }
}

TEST(ResultSet, AMalformedRowIsAProtocolErrorWhenItIsReached) {
  Bytes data = rows(1, 2);
  data.erase(data.end() - 2, data.end());  // the second row's text cut short
  Query q(data, 2, LAST);
  ASSERT_EQ(q.r->next(), ORVEX_OK);
  EXPECT_EQ(q.number(), 1);
  EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
  EXPECT_STREQ(q.r->error().getErrorText(),
               "Internal error: protocol error reading result set data");

  // So is a fetched chunk whose first row is not whole.
  Query fetched(rows(1, 1), 1, 0);
  Bytes broken = rows(2, 2);
  broken.pop_back();
  fetched.owner.connection.replies.push_back(
      P::testing::ReplyBuilder(0).rows(broken, 1, LAST).bytes());
  ASSERT_EQ(fetched.r->next(), ORVEX_OK);
  EXPECT_EQ(fetched.r->next(), ORVEX_NOT_OK);
  EXPECT_EQ(fetched.r->error().getErrorCode(), -10514);
}

TEST(ResultSet, AFetchReplyThatContradictsItselfOrAnswersNoFetchIsAnError) {
  struct Case {
    const char* what;
    Bytes reply;
    std::int32_t code;
  };
  const Case cases[] = {
      {"no rows part", P::testing::ReplyBuilder(0).bytes(), -10905},
      {"an execution's reply",
       P::testing::ReplyBuilder(5)
           .metadata(kColumns)
           .resultSetId(7)
           .rows(rows(2, 3), 2, LAST)
           .bytes(),
       -10905},
      {"a result set id beside the rows",
       P::testing::ReplyBuilder(0).resultSetId(7).rows(rows(2, 3), 2, LAST).bytes(), -10905},
      {"no row, and more follow", P::testing::ReplyBuilder(0).rows({}, 0, 2).bytes(), -10514},
      {"no row and no word", P::testing::ReplyBuilder(0).rows({}, 0, 0).bytes(), -10514},
      {"a negative row count", P::testing::ReplyBuilder(0).rows(rows(2, 3), -2, LAST).bytes(),
       -10514},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Query q(rows(1, 1), 1, 0);
    q.owner.connection.replies.push_back(c.reply);
    ASSERT_EQ(q.r->next(), ORVEX_OK);
    EXPECT_EQ(q.r->next(), ORVEX_NOT_OK);
    EXPECT_EQ(q.r->error().getErrorCode(), c.code) << q.r->error().getErrorText();
  }
}

TEST(ResultSet, GetObjectRefusalsAndPiecewiseReads) {
  Query q(concat({intField(1), textField("abcdef")}), 1, LAST);
  ASSERT_EQ(q.r->next(), ORVEX_OK);
  RowSet& rowSet = *q.r->getRowSet();
  char buffer[8] = {};
  std::int64_t indicator = 0;
  EXPECT_EQ(
      rowSet.getObject(3, buffer, 8, ORVEX_HOSTTYPE_ASCII, &indicator, true, nullptr, -1, false),
      ORVEX_NOT_OK);
  EXPECT_STREQ(rowSet.error().getErrorText(), "Invalid column index (3)");
  EXPECT_EQ(
      rowSet.getObject(2, buffer, -1, ORVEX_HOSTTYPE_ASCII, &indicator, true, nullptr, -1, false),
      ORVEX_NOT_OK);
  EXPECT_STREQ(rowSet.error().getErrorText(),
               "Negative buffer length for parameter (2) not allowed (found -1)");
  // Two pieces: "abc" (truncated) then "def".
  EXPECT_EQ(q.text(2, 4), "abc");
  EXPECT_EQ(rowSet.getReadPosition(), 4);
  EXPECT_EQ(q.text(2, 4), "def");
  // Another column in between starts the value again.
  EXPECT_EQ(q.text(2, 4), "<100>");
  EXPECT_EQ(q.number(), 1);
  EXPECT_EQ(q.text(2, 4), "abc");
  std::int64_t start = 0;  // 0 counts as 1
  EXPECT_EQ(
      rowSet.getObject(2, buffer, 8, ORVEX_HOSTTYPE_ASCII, &indicator, true, &start, -1, false),
      ORVEX_OK);
  EXPECT_STREQ(buffer, "abcdef");
}

TEST(ResultSet, RowSetsOfAForwardOnlyResultStepByWholeRowSets) {
  Query q(rows(1, 6), 6, 0);
  q.owner.connection.replies.push_back(fetchReply(7, 8, LAST));
  q.r->setRowSetSize(2);
  ASSERT_EQ(q.r->next(), ORVEX_OK);  // still the old size: row 1
  EXPECT_EQ(q.r->getRowSetStart(), 1);
  ASSERT_EQ(q.r->next(), ORVEX_OK);
  EXPECT_EQ(q.r->getRowSetStart(), 3);
  ASSERT_EQ(q.r->next(), ORVEX_OK);
  EXPECT_EQ(q.r->getRowSetStart(), 5);
  ASSERT_EQ(q.r->next(), ORVEX_OK);  // the row set ended with the chunk: FETCHNEXT
  EXPECT_EQ(q.r->getRowSetStart(), 7);
  EXPECT_EQ(q.number(), 7);
  EXPECT_EQ(q.r->next(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(q.r->getRowSetStart(), 7);
}

TEST(ResultSet, SizesAndCounts) {
  Query q(rows(1, 20), 20, 0, RESULT_SET_FORWARD_ONLY, HOLD_CURSORS_OVER_COMMIT, 10);
  EXPECT_EQ(q.r->getResultCount(), 10);  // max rows end the result
  q.r->setRowSetSize(0);
  EXPECT_STREQ(q.r->error().getErrorText(), "Rowset size must be >= 1");
  EXPECT_EQ(q.r->getRowSetSize(), 1u);
  q.r->setRowSetSize(5);
  q.r->setRowSetSize(2);
  EXPECT_EQ(q.r->getRowSetSize(), 2u);
  EXPECT_EQ(q.r->getFetchSize(), ResultSet::DEFAULT_FETCH_SIZE);
  EXPECT_EQ(q.r->setFetchSize(-5), ORVEX_NOT_OK);
  EXPECT_EQ(q.r->error().getErrorCount(), 0u);
  EXPECT_EQ(q.r->setFetchSize(100000), ORVEX_OK);
  EXPECT_EQ(q.r->getFetchSize(), 32767);
  q.owner.connection.settings.supports32BitFetchSize = true;
  EXPECT_EQ(q.r->setFetchSize(100000), ORVEX_OK);
  EXPECT_EQ(q.r->getFetchSize(), 100000);
  q.owner.connection.settings.fetchSize = 500;
  EXPECT_EQ(q.r->setFetchSize(0), ORVEX_OK);
  EXPECT_EQ(q.r->getFetchSize(), 500);
}

TEST(ResultSet, TheFetchSizePropertyAndMaxRowsShapeTheFetch) {
  ResultSetFixture f;
  f.owner.connection.settings.fetchSize = 7;
  ResultSet* r =
      f.resultSet(kColumns, rows(1, 1), 1, 0, RESULT_SET_FORWARD_ONLY, HOLD_CURSORS_OVER_COMMIT, 3);
  EXPECT_EQ(r->getFetchSize(), 7);
  f.owner.connection.replies.push_back(fetchReply(2, 5, LAST));
  ASSERT_EQ(r->next(), ORVEX_OK);
  ASSERT_EQ(r->next(), ORVEX_OK);
  // min(fetch size 7, max rows 3 - end of the chunk 1 + 1) = 3 rows asked.
  const std::vector<std::uint8_t>& request = f.owner.connection.requests.at(0);
  const Bytes size(request.end() - 8, request.end() - 4);
  EXPECT_EQ(size, (Bytes{3, 0, 0, 0}));
  ASSERT_EQ(r->next(), ORVEX_OK);
  EXPECT_EQ(r->next(), ORVEX_NO_DATA_FOUND);  // row 4 lies beyond max rows
  EXPECT_EQ(r->getResultCount(), 3);
  f.destroy(r);
}

}  // namespace
}  // namespace ORVEX
