// What an execution leaves in the statement, on the recording connection:
// several results walked with getMoreResults under each iteration mode,
// a result of cached-view values alone, the rows affected of the reply
// layouts (deferred counts, several counts, none) and after a reconnect,
// and the server figures of execute and FETCH replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/statement/testing/statement_fixture.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using P::testing::appendLE;
using P::testing::bigIntOption;
using P::testing::columnOf;
using P::testing::concat;
using P::testing::ReplyBuilder;
using P::testing::textField;
using testing::Bytes;
using testing::StatementFixture;

// The attributes of first rows that more rows follow.
constexpr std::uint8_t FIRST_OF_MORE_ROWS =
    P::PartAttributes::FIRST_PACKET | P::PartAttributes::NEXT_PACKET;

ORVEX_Retcode executeWithReply(StatementFixture& f, const Bytes& reply,
                               const char* sql = "CALL P") {
  f.c.replies.push_back(reply);
  return f.s->execute(sql, -3, ORVEX_StringEncodingType::Ascii, true, false);
}

// A procedure reply with `count` results, result i with id i + 1 and its
// first row; more rows follow, so the cursors stay open on the server.
Bytes resultsReply(int count) {
  ReplyBuilder b(9);
  for (int i = 0; i < count; ++i) {
    b.metadata({columnOf(ORVEX_SQLTYPE_NVARCHAR, 10, "C")})
        .resultSetId(static_cast<std::uint64_t>(i + 1))
        .rows(textField("r" + std::to_string(i + 1)), 1, FIRST_OF_MORE_ROWS);
  }
  return b.bytes();
}

// Which results are closed, one digit each ("010").
std::string closed(const Statement& s) {
  std::string out;
  for (const ResultSet* r : s.results()) out += r->isClosed() ? '1' : '0';
  return out;
}

// Adds a STATEMENT CONTEXT part of `figures` to `reply`, a sequence info
// first, as servers send it.
ReplyBuilder& addContext(ReplyBuilder& reply, const std::vector<Bytes>& figures) {
  Bytes data{1, 33, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  for (const Bytes& f : figures) data = concat({data, f});
  return reply.part(P::PartKind::STATEMENT_CONTEXT, data,
                    static_cast<std::int32_t>(figures.size() + 1));
}

TEST(MultipleResults, EachModeClosesWhatItSays) {
  struct Step {
    std::int32_t mode;
    ORVEX_Retcode result;
    const char* closedAfter;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"mode 1 closes the result that was current",
       {{1, ORVEX_OK, "100"},
        {1, ORVEX_OK, "110"},
        {1, ORVEX_NO_DATA_FOUND, "111"},
        {1, ORVEX_NO_DATA_FOUND, "111"}}},
      {"mode 2 closes nothing",
       {{2, ORVEX_OK, "000"},
        {2, ORVEX_OK, "000"},
        {2, ORVEX_NO_DATA_FOUND, "000"},
        {2, ORVEX_NO_DATA_FOUND, "000"}}},
      {"mode 3 closes every earlier result",
       {{2, ORVEX_OK, "000"}, {3, ORVEX_OK, "110"}, {3, ORVEX_NO_DATA_FOUND, "111"}}},
      {"mode 1 after mode 2 closes only the one that was current",
       {{2, ORVEX_OK, "000"}, {1, ORVEX_OK, "010"}, {0, ORVEX_NO_DATA_FOUND, "010"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatementFixture f;
    ASSERT_EQ(executeWithReply(f, resultsReply(3)), ORVEX_OK) << f.errorText();
    const std::vector<ResultSet*> results(f.s->results().begin(), f.s->results().end());
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(f.s->getResultSet(), results[0]);
    EXPECT_TRUE(f.s->hasNextResult());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      f.s->error().setRuntimeError(*f.s, RuntimeError::EMPTY_SQL_COMMAND);  // cleared by the call
      EXPECT_EQ(f.s->getMoreResults(step.mode, false), step.result);
      EXPECT_EQ(f.s->error().getErrorCount(), 0u) << f.errorText();
      EXPECT_EQ(closed(*f.s), step.closedAfter);
      EXPECT_EQ(f.s->getResultSet(), i + 1 < results.size() ? results[i + 1] : nullptr);
      EXPECT_EQ(f.s->hasNextResult(), i + 2 < results.size());
      for (ResultSet* r : results) EXPECT_EQ(r->error().getErrorCount(), 0u);
    }
    // A closed result's cursor was released on the server, once.
    EXPECT_EQ(std::count(f.c.calls.begin(), f.c.calls.end(), "closeCursor 1 on 1"),
              closed(*f.s)[0] == '1' ? 1 : 0);
  }
}

TEST(MultipleResults, AWalkLeavesAResultTheApplicationClosedAndNeedsResults) {
  StatementFixture f;
  EXPECT_EQ(f.s->getMoreResults(1, false), ORVEX_NO_DATA_FOUND);
  EXPECT_FALSE(f.s->hasNextResult());
  EXPECT_EQ(f.s->error().getErrorCount(), 0u);

  ASSERT_EQ(executeWithReply(f, resultsReply(2)), ORVEX_OK);
  ResultSet& first = *f.s->results()[0];
  first.close();
  ASSERT_EQ(f.s->getMoreResults(1, false), ORVEX_OK);
  EXPECT_EQ(first.error().getErrorCount(), 0u) << "closed twice";
  // A new execution starts the walk again.
  ASSERT_EQ(executeWithReply(f, resultsReply(2)), ORVEX_OK);
  EXPECT_EQ(f.s->getResultSet(), f.s->results()[0]);
  EXPECT_TRUE(f.s->hasNextResult());
  // Keeping the results keeps the position; rows affected start again.
  ASSERT_EQ(f.s->getMoreResults(2, false), ORVEX_OK);
  EXPECT_EQ(f.s->resetResults(false), ORVEX_OK);
  EXPECT_EQ(f.s->getResultSet(), f.s->results()[1]);
  EXPECT_EQ(f.s->getRowsAffected(), 0);
}

TEST(MultipleResults, TheNextResultTakesTheBindingsOverOrNothingCloses) {
  StatementFixture f;
  ASSERT_EQ(executeWithReply(f, resultsReply(2)), ORVEX_OK);
  ResultSet& first = *f.s->results()[0];
  ResultSet& second = *f.s->results()[1];
  first.setRowSetSize(5);
  const ORVEX_Retcode rc = f.s->getMoreResults(1, true);
  if (rc == ORVEX_OK) {
    EXPECT_EQ(second.getCurrentRowSetSize(), 5u);
    EXPECT_TRUE(first.isClosed());
  } else {
    // The copy's failure is the call's, in the statement's list, and
    // nothing is closed.
    EXPECT_TRUE(f.s->error().hasError());
    EXPECT_EQ(closed(*f.s), "00");
  }
  // The position moves either way.
  EXPECT_EQ(f.s->getResultSet(), &second);
}

TEST(MultipleResults, AResultOfCachedViewValuesAlone) {
  StatementFixture f;
  ASSERT_EQ(executeWithReply(f, resultsReply(1)), ORVEX_OK);
  ResultSet::CachedView view;
  view.maxAgeSet = true;
  view.maxAge = 30;
  view.lastRefreshSet = true;
  view.lastRefresh = 1700000000000;
  ASSERT_EQ(f.s->addMetaResultSet(view), ORVEX_OK);
  ASSERT_EQ(f.s->results().size(), 2u);
  EXPECT_TRUE(f.s->hasNextResult());
  ASSERT_EQ(f.s->getMoreResults(1, false), ORVEX_OK);
  ResultSet& meta = *f.s->getResultSet();
  EXPECT_EQ(meta.getCachedView().maxAge, 30);
  EXPECT_EQ(meta.getCachedView().lastRefresh, 1700000000000u);
  EXPECT_EQ(meta.getResultSetID().partValue(), 0);
  EXPECT_EQ(meta.getResultSetMetaData(), nullptr);
  EXPECT_EQ(meta.getResultCount(), 0);
  // Nothing to fetch and no cursor to release.
  const std::size_t requests = f.c.requests.size();
  EXPECT_EQ(meta.next(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(f.s->getMoreResults(1, false), ORVEX_NO_DATA_FOUND);
  EXPECT_TRUE(meta.isClosed());
  EXPECT_EQ(f.c.requests.size(), requests);
  EXPECT_EQ(
      std::count_if(f.c.calls.begin(), f.c.calls.end(),
                    [](const std::string& call) { return call.rfind("closeCursor", 0) == 0; }),
      1);
}

TEST(MultipleResults, NoMemoryForAResultOfCachedViewValuesLeavesNothing) {
  for (std::size_t allowed = 0; allowed < 4; ++allowed) {
    SCOPED_TRACE(allowed);
    StatementFixture f;
    const std::ptrdiff_t before = f.allocator.live_blocks();
    f.allocator.fail_after(allowed);
    const ORVEX_Retcode rc = f.s->addMetaResultSet(ResultSet::CachedView{});
    f.allocator.stop_failing();
    if (rc == ORVEX_OK) {
      EXPECT_EQ(f.s->results().size(), 1u);
      continue;
    }
    EXPECT_EQ(f.s->error().getErrorCode(), -10760);
    EXPECT_TRUE(f.s->results().empty());
    EXPECT_EQ(f.allocator.live_blocks(), before);
  }
}

TEST(RowsAffected, TheFirstCountOfTheReply) {
  // One statement throughout: the deferred flag follows the last count.
  struct Case {
    const char* what;
    std::int16_t functionCode;
    std::vector<std::int32_t> counts;  // empty: a part without values
    bool simulateNoDataFound;
    ORVEX_Retcode result;
    std::int64_t rowsAffected;
    bool deferred;
  };
  const Case cases[] = {
      {"an INSERT of a deferred count counts one row", 2, {-1}, true, ORVEX_OK, 1, true},
      {"an UPDATE", 3, {4}, true, ORVEX_OK, 4, false},
      {"a DELETE of a deferred count", 4, {-1}, true, ORVEX_OK, -1, true},
      {"a part without values", 3, {}, false, ORVEX_OK, 0, false},
      {"only the first of several counts", 2, {2, 7, 9}, true, ORVEX_OK, 2, false},
      {"no row, SIMULATE_NODATAFOUND on", 4, {0}, true, ORVEX_NO_DATA_FOUND, 0, false},
      {"no row, SIMULATE_NODATAFOUND off", 4, {0}, false, ORVEX_OK, 0, false},
  };
  StatementFixture f;
  EXPECT_EQ(f.s->getRowsAffected(), -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.c.settings.simulateNoDataFound = c.simulateNoDataFound;
    Bytes data;
    for (const std::int32_t n : c.counts) appendLE(data, static_cast<std::uint32_t>(n), 4);
    const Bytes reply =
        ReplyBuilder(c.functionCode)
            .part(P::PartKind::ROWSAFFECTED, data, static_cast<std::int32_t>(c.counts.size()))
            .bytes();
    EXPECT_EQ(executeWithReply(f, reply, "UPDATE T SET A = 1"), c.result) << f.errorText();
    EXPECT_EQ(f.s->getRowsAffected(), c.rowsAffected);
    EXPECT_EQ(f.s->isDeferredRowsAffected(), c.deferred);
  }
}

TEST(RowsAffected, AfterAReconnectOnlyAnAutoCommittedCount) {
  for (const bool autoCommit : {false, true}) {
    SCOPED_TRACE(autoCommit);
    StatementFixture f;
    f.c.settings.autoCommit = autoCommit;
    ASSERT_EQ(executeWithReply(f, ReplyBuilder(3).rowsAffected(6).bytes(), "UPDATE T SET A = 1"),
              ORVEX_OK);
    f.s->setReconnected();
    EXPECT_EQ(f.s->getRowsAffected(), autoCommit ? 6 : 0);
    EXPECT_EQ(f.s->error().getErrorCode(), autoCommit ? 0 : -10108) << f.errorText();
  }
}

TEST(ServerFigures, SummedTimesAndTheLargestMemoryOfAnExecution) {
  struct Case {
    const char* what;
    std::vector<std::vector<Bytes>> parts;  // the figures of each part
    std::int64_t processing, cpu, memory;
  };
  Bytes cut = bigIntOption(8, 100);
  cut.pop_back();  // the value runs past the part
  const Case cases[] = {
      {"two parts",
       {{bigIntOption(2, 5), bigIntOption(7, 3), bigIntOption(8, 100)},
        {bigIntOption(8, 80), bigIntOption(7, 4), bigIntOption(2, 7)}},
       12,
       7,
       100},
      {"a part without memory usage keeps the largest",
       {{bigIntOption(8, 100)}, {bigIntOption(2, 1)}},
       1,
       0,
       100},
      {"an option cut short reads 0, the others are read",
       {{bigIntOption(2, 9), bigIntOption(7, 2), cut}},
       9,
       2,
       0},
      {"an option the reader cannot step over hides those after it",
       {{Bytes{9, 99, 1}, bigIntOption(2, 9)}},
       0,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatementFixture f;
    ReplyBuilder b(3);
    b.rowsAffected(1);
    for (const std::vector<Bytes>& figures : c.parts) addContext(b, figures);
    ASSERT_EQ(executeWithReply(f, b.bytes(), "UPDATE T SET A = 1"), ORVEX_OK) << f.errorText();
    EXPECT_EQ(f.s->getServerProcessingTime(), c.processing);
    EXPECT_EQ(f.s->getServerCPUTime(), c.cpu);
    EXPECT_EQ(f.s->getServerMemoryUsage(), c.memory);
  }
}

TEST(ServerFigures, OfTheLastExecutionAlsoWhenItFailed) {
  StatementFixture f;
  EXPECT_EQ(f.s->getServerProcessingTime(), 0);
  EXPECT_EQ(f.s->getServerMemoryUsage(), 0);
  ReplyBuilder failed(3);
  addContext(failed, {bigIntOption(2, 40), bigIntOption(8, 9)});
  f.c.outcomes.push_back({ORVEX_NOT_OK, 301});
  EXPECT_EQ(executeWithReply(f, failed.bytes(), "UPDATE T SET A = 1"), ORVEX_NOT_OK);
  EXPECT_EQ(f.s->getServerProcessingTime(), 40);
  EXPECT_EQ(f.s->getServerMemoryUsage(), 9);
  // The next execution starts from 0.
  ASSERT_EQ(executeWithReply(f, ReplyBuilder(3).rowsAffected(1).bytes(), "UPDATE T SET A = 1"),
            ORVEX_OK);
  EXPECT_EQ(f.s->getServerProcessingTime(), 0);
  EXPECT_EQ(f.s->getServerMemoryUsage(), 0);
}

TEST(ServerFigures, AResultSetCountsItsFetchRepliesOnly) {
  const auto fetchReply = [](const Bytes& rows, std::int32_t count, std::uint8_t attributes,
                             std::int64_t processing, std::int64_t memory) {
    ReplyBuilder reply(0);
    reply.rows(rows, count, attributes);
    return addContext(reply,
                      {bigIntOption(2, processing), bigIntOption(7, 1), bigIntOption(8, memory)})
        .bytes();
  };
  const std::vector<P::testing::ColumnSpec> columns = {columnOf(ORVEX_SQLTYPE_NVARCHAR, 10, "C")};
  struct Case {
    const char* what;
    bool firstRowsInTheReply;
  };
  for (const Case& c :
       {Case{"rows after the first ones", true}, Case{"the first rows fetched", false}}) {
    SCOPED_TRACE(c.what);
    StatementFixture f;
    ReplyBuilder query(5);
    query.metadata(columns).resultSetId(7);
    if (c.firstRowsInTheReply) query.rows(textField("a"), 1, FIRST_OF_MORE_ROWS);
    addContext(query, {bigIntOption(2, 1000), bigIntOption(8, 500)});
    ASSERT_EQ(executeWithReply(f, query.bytes(), "SELECT C FROM T"), ORVEX_OK) << f.errorText();
    ResultSet& r = *f.s->getResultSet();
    EXPECT_EQ(r.getServerProcessingTime(), 0);
    EXPECT_EQ(r.getServerMemoryUsage(), 0);
    f.c.replies.push_back(fetchReply(textField("b"), 1, P::PartAttributes::NEXT_PACKET, 5, 50));
    f.c.replies.push_back(fetchReply(textField("c"), 1, P::PartAttributes::LAST_PACKET, 7, 40));
    const int rows = c.firstRowsInTheReply ? 3 : 2;
    for (int i = 0; i < rows; ++i) ASSERT_EQ(r.next(), ORVEX_OK) << i << r.error().getErrorText();
    EXPECT_EQ(r.getServerProcessingTime(), 12);
    EXPECT_EQ(r.getServerCPUTime(), 2);
    EXPECT_EQ(r.getServerMemoryUsage(), 50);
    // The statement keeps the figures of its execution.
    EXPECT_EQ(f.s->getServerProcessingTime(), 1000);
    EXPECT_EQ(f.s->getServerMemoryUsage(), 500);
    // A closed result set has none to give.
    r.close();
    EXPECT_EQ(r.getServerCPUTime(), 0);
    EXPECT_EQ(r.error().getErrorCode(), -10500);
  }
}

}  // namespace
}  // namespace ORVEX
