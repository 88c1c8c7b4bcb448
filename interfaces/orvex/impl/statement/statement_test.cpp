// The statement object: what a new statement reports, the row array and
// row status, the cursor name in the caller's buffer, the refused and
// empty answers, and the counters it folds into the connection.
#include "interfaces/orvex/impl/statement/statement.h"

#include <gtest/gtest.h>

#include <cstring>

#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/statement/testing/statement_fixture.h"
#include "interfaces/orvex/impl/trace/testing/method_trace_doubles.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

using testing::StatementFixture;
using testing::rowStatus;


TEST(Statement, ANewStatement) {
  StatementFixture f;
  Statement& s = *f.s;
  EXPECT_EQ(rowStatus(s), std::vector<std::int32_t>{ROW_EXECUTE_FAILED});
  EXPECT_EQ(s.getMaxRows(), 0u);
  EXPECT_EQ(s.getResultSetType(), RESULT_SET_FORWARD_ONLY);
  EXPECT_EQ(s.getResultSetConcurrencyType(), CONCUR_READ_ONLY);
  EXPECT_EQ(s.getResultSetHoldability(), HOLD_CURSORS_OVER_COMMIT);
  EXPECT_FALSE(s.isQuery());
  EXPECT_EQ(s.getResultSet(), nullptr);
  EXPECT_STREQ(s.getCursorNameText().buffer(), "SQLCURS_1");
  EXPECT_EQ(s.getFunctionCode(), 0);
  // The connection's holdability, once CURSORHOLDABILITYTYPE chose one.
  f.c.settings.cursorHoldability = CLOSE_CURSORS_AT_TRANSACTION_END;
  Statement second(f.c.roles());
  EXPECT_EQ(second.getResultSetHoldability(), CLOSE_CURSORS_AT_TRANSACTION_END);
  EXPECT_STREQ(second.getCursorNameText().buffer(), "SQLCURS_2");
}

// A statement's default name is the number it drew when it was made,
// whenever it is first read; a name set before it was read replaces it.
TEST(Statement, TheCursorNameIsTheNumberDrawnAtConstruction) {
  StatementFixture f;  // SQLCURS_1
  Statement second(f.c.roles());
  Statement third(f.c.roles());
  Statement fourth(f.c.roles());
  char name[32] = {};
  std::int64_t length = 0;
  ASSERT_EQ(third.getCursorName(name, ORVEX_StringEncodingType::UTF8, sizeof name, &length),
            ORVEX_OK);
  EXPECT_STREQ(name, "SQLCURS_3");
  EXPECT_EQ(length, 9);
  EXPECT_STREQ(second.getCursorNameText().buffer(), "SQLCURS_2");
  EXPECT_STREQ(f.s->getCursorNameText().buffer(), "SQLCURS_1");
  ASSERT_EQ(fourth.setCursorName("Mine", -3, ORVEX_StringEncodingType::Ascii), ORVEX_OK);
  EXPECT_STREQ(fourth.getCursorNameText().buffer(), "Mine");
  Statement fifth(f.c.roles());
  EXPECT_STREQ(fifth.getCursorNameText().buffer(), "SQLCURS_5");
  char tight[5] = {};
  EXPECT_EQ(fifth.getCursorName(tight, ORVEX_StringEncodingType::Ascii, sizeof tight, &length),
            ORVEX_DATA_TRUNC);
  EXPECT_STREQ(tight, "SQLC");
}

// The application's look at the replay figures is an SQL trace line that
// names the statement.
TEST(Statement, TracesTheLookAtTheWorkloadReplayContext) {
  StatementFixture f;
  testing::StringTraceContext context;
  testing::FakeTraceRuntime runtime(&context);
  runtime.setLevelWord(traceLevelBits(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO));
  f.c.tracing = &runtime;
  f.s->getWorkloadReplayContext();
  f.c.tracing = nullptr;
  testing::CapturedStream address;
  address.out() << static_cast<const void*>(f.s);
  EXPECT_EQ(context.text(), "\n::GET WORKLOAD REPLAY CONTEXT [" + address.text() + "]\n");
}

TEST(Statement, RowArraySizeKeepsTheEntriesItKeeps) {
  StatementFixture f;
  Statement& s = *f.s;
  s.setRowStatus(0, 5);
  ASSERT_EQ(s.setRowArraySize(3), ORVEX_OK);
  EXPECT_EQ(rowStatus(s), (std::vector<std::int32_t>{5, -2, -2}));
  ASSERT_EQ(s.setRowArraySize(1), ORVEX_OK);
  EXPECT_EQ(rowStatus(s), std::vector<std::int32_t>{5});
  for (const std::uint64_t size : {std::uint64_t{0}, std::uint64_t{4294967296}}) {
    EXPECT_EQ(s.setRowArraySize(size), ORVEX_NOT_OK);
    EXPECT_EQ(s.error().getErrorCode(), -10856);
    EXPECT_EQ(rowStatus(s), std::vector<std::int32_t>{5});
  }
}

TEST(Statement, SetRowStatusByTheCountsMeaning) {
  struct Case {
    std::int64_t rowsAffectedBefore;
    std::int64_t count;
    std::int32_t status;
    std::int64_t rowsAffected;
  };
  const Case cases[] = {
      {-1, 7, 7, 7},
      {3, 7, 7, 10},
      {0, -2, ROW_SUCCESS_NO_INFO, 1},
      {4, -3, ROW_EXECUTE_FAILED, 4},
      {4, -4, 99, 4},
      {0, 5000000000, ROW_SUCCESS_NO_INFO, 5000000000},
  };
  struct CountingStatement : Statement {
    using Statement::rowsAffected;
    using Statement::Statement;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Session::testing::RecordingStatementConnection connection;
    CountingStatement s(connection.roles());
    s.rowsAffected() = c.rowsAffectedBefore;
    s.getRowStatus()[0] = 99;
    s.setRowStatus(0, c.count);
    EXPECT_EQ(s.getRowStatus()[0], c.status);
    EXPECT_EQ(s.rowsAffected(), c.rowsAffected);
  }
}

TEST(Statement, CursorNameInTheCallersBuffer) {
  StatementFixture f;
  Statement& s = *f.s;
  ASSERT_EQ(s.setCursorName("MY_CURSOR", -3, ORVEX_StringEncodingType::Ascii), ORVEX_OK);
  char buffer[16] = {};
  std::int64_t length = 0;
  EXPECT_EQ(s.getCursorName(buffer, ORVEX_StringEncodingType::Ascii, 10, &length), ORVEX_OK);
  EXPECT_STREQ(buffer, "MY_CURSOR");
  EXPECT_EQ(s.getCursorName(buffer, ORVEX_StringEncodingType::Ascii, 9, &length), ORVEX_DATA_TRUNC);
  EXPECT_EQ(length, 9);
  char16_t wide[16] = {};
  EXPECT_EQ(s.getCursorName(wide, ORVEX_StringEncodingType::UCS2_LE, 19, &length),
            ORVEX_DATA_TRUNC);
  EXPECT_EQ(length, 18);
}

TEST(Statement, AnswersWithoutResults) {
  StatementFixture f;
  Statement& s = *f.s;
  std::int64_t length = 99;
  char buffer[8];
  EXPECT_EQ(s.getTableName(buffer, ORVEX_StringEncodingType::Ascii, 8, &length), ORVEX_NOT_OK);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(s.error().getErrorCount(), 0u);
  EXPECT_EQ(s.getLastInsertedKey(1, 2, buffer, &length, 8, true), ORVEX_NOT_OK);
  EXPECT_EQ(f.errorText().rfind("Feature (GET LAST INSERTED KEY) not implemented yet", 0), 0u);
  s.setReconnected();
  s.clearItemErrors();
  EXPECT_EQ(s.getTableName(buffer, ORVEX_StringEncodingType::Ascii, 8, &length), ORVEX_NOT_OK);
  EXPECT_EQ(s.error().getErrorCode(), -10108);
  EXPECT_EQ(s.setCommandInfo(nullptr, 3, 1), ORVEX_NOT_OK);
}

// The command info text is the statement's own block, given back with it.
TEST(Statement, GivesBackItsCommandInfoText) {
  StatementFixture f;
  const std::ptrdiff_t before = f.allocator.live_blocks();
  {
    Statement s(f.c.roles());
    const std::ptrdiff_t bare = f.allocator.live_blocks();
    ASSERT_EQ(s.setCommandInfo("REPORT_JOB_OF_THE_NIGHT", -3, 12), ORVEX_OK);
    EXPECT_EQ(f.allocator.live_blocks(), bare + 1);
  }
  EXPECT_EQ(f.allocator.live_blocks(), before);
}

TEST(Statement, ReleasedCountersReachTheConnectionButTwo) {
  StatementFixture f;
  Statement& s = *f.s;
  for (std::size_t i = 0; i < Session::STATEMENT_COUNTER_COUNT; ++i) s.countInOwner(i, i + 1);
  Session::StatementCounters target{};
  s.collectCounters(target);
  for (std::size_t i = 0; i < Session::STATEMENT_COUNTER_COUNT; ++i) {
    EXPECT_EQ(target[i], i == 28 || i == 29 ? 0u : i + 1) << i;
    EXPECT_EQ(s.getCounter(i), 0u) << i;
  }
}

}  // namespace
}  // namespace ORVEX
