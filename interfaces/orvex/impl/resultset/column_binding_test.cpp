// Column binding and the row set fetch on hand-built rows: where each row's
// host variable and indicator lie, the bind refusals, each row's status
// after truncation, overflow, NULL and failures, the errors a failing row
// leaves, the fill across chunks and past the end of the result, and the
// bindings a following result takes over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/resultset/column_binding.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/resultset/testing/result_set_fixture.h"
#include "interfaces/orvex/sql_type.h"

// Named apart: the test programs compile their sources in unity batches.
namespace ORVEX::column_binding_tests {
namespace {

namespace P = Communication::Protocol;
using P::testing::concat;
using P::testing::intField;
using P::testing::textField;
using testing::Bytes;
using testing::ResultSetFixture;

constexpr std::uint8_t LAST = P::PartAttributes::LAST_PACKET;

std::uintptr_t at(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(ColumnBinding, WhereTheVariableAndIndicatorOfEachRowLie) {
  alignas(8) std::uint8_t block[256] = {};
  void* pointers[3] = {block + 100, block + 7, block + 50};
  // Row-wise address binding: each record holds its row's pointer first.
  alignas(8) std::uint8_t records[3 * 24] = {};
  for (int k = 0; k < 3; ++k) std::memcpy(records + 24 * k, &pointers[k], sizeof(void*));
  std::int64_t indicators[3] = {};
  struct Case {
    const char* what;
    std::int32_t hostType;
    std::int64_t bufferLength;
    bool addressBinding;
    std::uint64_t bindingType;
    void* data;
    std::uintptr_t data1, data2;  // rows 1 and 2
    std::uintptr_t indicator1, indicator2;
  };
  const std::uintptr_t A = at(block), I = at(indicators);
  const Case cases[] = {
      {"column-wise INT4", ORVEX_HOSTTYPE_INT4, 0, false, 0, block, A + 4, A + 8, I + 8, I + 16},
      {"column-wise by the buffer length", ORVEX_HOSTTYPE_UTF8, 10, false, 0, block, A + 10, A + 20,
       I + 8, I + 16},
      {"row-wise", ORVEX_HOSTTYPE_INT4, 0, false, 24, block, A + 24, A + 48, I + 24, I + 48},
      {"by address, column-wise", ORVEX_HOSTTYPE_INT4, 0, true, 0, pointers, at(block + 7),
       at(block + 50), I + 8, I + 16},
      {"by address, row-wise", ORVEX_HOSTTYPE_INT4, 0, true, 24, records, at(block + 7),
       at(block + 50), I + 24, I + 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ColumnBinding b;
    b.parameter.hostType = c.hostType;
    b.parameter.bufferLength = c.bufferLength;
    b.parameter.addressBinding = c.addressBinding;
    b.parameter.data = c.data;
    b.parameter.lengthIndicator = indicators;
    EXPECT_EQ(at(b.dataAddress(1, c.bindingType)), c.data1);
    EXPECT_EQ(at(b.dataAddress(2, c.bindingType)), c.data2);
    EXPECT_EQ(at(b.indicatorAddress(1, c.bindingType)), c.indicator1);
    EXPECT_EQ(at(b.indicatorAddress(2, c.bindingType)), c.indicator2);
    b.parameter.lengthIndicator = nullptr;
    EXPECT_EQ(b.indicatorAddress(1, c.bindingType), nullptr);
    b.parameter.data = nullptr;
    EXPECT_EQ(b.dataAddress(1, c.bindingType), nullptr);
  }
  // The byte length is computed once.
  ColumnBinding b;
  b.parameter.hostType = ORVEX_HOSTTYPE_ASCII;
  b.parameter.bufferLength = 12;
  EXPECT_EQ(b.byteLength(), 12);
  b.parameter.bufferLength = 40;
  EXPECT_EQ(b.byteLength(), 12);
  EXPECT_TRUE(b.byteLengthCached);
}

const std::vector<P::testing::ColumnSpec> kColumns = {
    P::testing::columnOf(ORVEX_SQLTYPE_INT, 10, "N"),
    P::testing::columnOf(ORVEX_SQLTYPE_VARCHAR1, 20, "TEXT"),
    P::testing::columnOf(ORVEX_SQLTYPE_INT, 10, "M"),
};

Bytes row(std::int32_t n, const std::string& text, std::int32_t m) {
  return concat({intField(n), textField(text), intField(m)});
}

// Rows n = from..to with TEXT "row n" and M = 10 n.
Bytes rows(std::int32_t from, std::int32_t to) {
  Bytes out;
  for (std::int32_t i = from; i <= to; ++i)
    out = concat({out, row(i, "row " + std::to_string(i), 10 * i)});
  return out;
}

// A forward-only query with its rows in a first chunk, on its first row
// with row set size `size`.
struct Query : ResultSetFixture {
  Query(const Bytes& data, std::int32_t count, std::uint8_t attributes, std::uint32_t size)
      : r(resultSet(kColumns, data, count, attributes)) {
    EXPECT_EQ(r->next(), ORVEX_OK);
    r->setRowSetSize(size);
  }
  ~Query() { destroy(r); }
  std::vector<std::int32_t> statuses() const {
    return std::vector<std::int32_t>(r->getRowStatus(), r->getRowStatus() + r->getRowSetSize());
  }
  ResultSet* r;
};

TEST(ColumnBinding, BindRefusals) {
  Query q(rows(1, 1), 1, LAST, 1);
  std::int32_t n = 0;
  std::int64_t indicator = 0;
  EXPECT_EQ(q.r->bindColumn(0, ORVEX_HOSTTYPE_INT4, &n, &indicator, 4, false), ORVEX_NOT_OK);
  EXPECT_STREQ(q.r->error().getErrorText(), "Invalid parameter index");
  EXPECT_EQ(q.r->bindColumn(2, ORVEX_HOSTTYPE_INT4, nullptr, nullptr, 4, false), ORVEX_NOT_OK);
  EXPECT_STREQ(q.r->error().getErrorText(), "Parameter (2) contains null pointer");
  EXPECT_EQ(q.r->bindColumn(2, ORVEX_HOSTTYPE_ASCII, &n, &indicator, -3, false), ORVEX_NOT_OK);
  EXPECT_STREQ(q.r->error().getErrorText(),
               "Negative buffer length for parameter (2) not allowed (found -3)");
  EXPECT_TRUE(q.r->getColumnBindings().empty());
  // Column 3 bound first: 1 and 2 exist unbound; a second binding replaces.
  ASSERT_EQ(q.r->bindColumn(3, ORVEX_HOSTTYPE_INT4, &n, &indicator, 4, false), ORVEX_OK);
  ASSERT_EQ(q.r->bindColumn(3, ORVEX_HOSTTYPE_INT8, &n, nullptr, 8, false), ORVEX_OK);
  ASSERT_EQ(q.r->getColumnBindings().size(), 3u);
  EXPECT_EQ(q.r->getColumnBindings()[0].parameter.hostType, 0);
  EXPECT_TRUE(q.r->getColumnBindings()[1].parameter.terminate);
  EXPECT_EQ(q.r->getColumnBindings()[2].parameter.hostType, ORVEX_HOSTTYPE_INT8);
  EXPECT_EQ(q.r->getColumnBindings()[2].parameter.numericScale, 32767);
  EXPECT_EQ(q.r->clearColumns(), ORVEX_OK);
  EXPECT_TRUE(q.r->getColumnBindings().empty());
  q.r->close();
  EXPECT_EQ(q.r->clearColumns(), ORVEX_NOT_OK);
  EXPECT_EQ(q.r->bindColumn(1, ORVEX_HOSTTYPE_INT4, &n, &indicator, 4, false), ORVEX_NOT_OK);
  EXPECT_STREQ(q.r->error().getErrorText(), "Result set is closed");
}

// Three rows bound column-wise: N as INT1 (an overflow above 127), TEXT
// into 5 bytes with terminator, M as INT4 with indicators.
struct Bound : Query {
  explicit Bound(const Bytes& data) : Query(data, 3, LAST, 3) {
    EXPECT_EQ(r->bindColumn(1, ORVEX_HOSTTYPE_INT1, n, nullptr, 1, false), ORVEX_OK);
    EXPECT_EQ(r->bindColumn(2, ORVEX_HOSTTYPE_ASCII, text, textIndicators, 5, true), ORVEX_OK);
    EXPECT_EQ(r->bindColumn(3, ORVEX_HOSTTYPE_INT4, m, mIndicators, 4, false), ORVEX_OK);
  }
  std::int8_t n[3] = {-9, -9, -9};
  char text[3][5] = {"....", "....", "...."};
  std::int64_t textIndicators[3] = {-9, -9, -9};
  std::int32_t m[3] = {-9, -9, -9};
  std::int64_t mIndicators[3] = {-9, -9, -9};
};

TEST(ColumnBinding, EachRowsStatusAfterTruncationOverflowNullAndFailure) {
  struct Case {
    const char* what;
    Bytes row2;
    ORVEX_Retcode result;
    std::vector<std::int32_t> statuses;
    std::uint32_t fetched;
    bool nullM;
  };
  const Case cases[] = {
      {"all fit", row(2, "ab", 20), ORVEX_OK, {0, 0, 0}, 3, false},
      {"a text cut in row 2", row(2, "abcdefg", 20), ORVEX_DATA_TRUNC, {0, 2, 0}, 3, false},
      {"an overflow in row 2", row(300, "ab", 20), ORVEX_OVERFLOW, {0, 3, 1}, 2, false},
      {"NULLs in row 2",
       concat({Bytes{0}, textField("ab"), Bytes{0}}),
       ORVEX_OK,
       {0, 0, 0},
       3,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bound b(concat({row(1, "a", 10), c.row2, row(3, "c", 30)}));
    EXPECT_EQ(b.r->fetch(), c.result) << b.r->error().getErrorText();
    if (c.result == ORVEX_OVERFLOW) {
      EXPECT_STREQ(b.r->error().getErrorText(),
                   "Numeric overflow for parameter/column (1) source type INT, target type INT1, "
                   "value '300'");
    }
    EXPECT_EQ(b.statuses(), c.statuses);
    EXPECT_EQ(b.r->getFetchedRows(), c.fetched);
    EXPECT_EQ(b.n[0], 1);
    EXPECT_STREQ(b.text[0], "a");
    EXPECT_EQ(b.m[0], 10);
    EXPECT_EQ(b.mIndicators[0], 4);
    if (c.result == ORVEX_DATA_TRUNC) {
      EXPECT_STREQ(b.text[1], "abcd");
      EXPECT_EQ(b.textIndicators[1], 7);  // the full length
    }
    if (c.result == ORVEX_OVERFLOW) {
      EXPECT_EQ(b.m[2], -9);  // row 3 was not reached
    }
    if (c.statuses[1] == 0) {
      EXPECT_EQ(b.n[2], 3);
      EXPECT_EQ(b.m[2], 30);
    }
    if (c.nullM) {
      // N has no indicator: its NULL reaches nothing of the application.
      EXPECT_EQ(b.n[1], -9);
      EXPECT_EQ(b.mIndicators[1], -1);
      EXPECT_EQ(b.m[1], -9);  // left as it was
    }
  }
}

TEST(ColumnBinding, AGapRowWiseAndColumnWiseLayouts) {
  struct Record {
    std::int32_t n;
    std::int32_t pad;
    std::int64_t nIndicator;
    char text[8];
  };
  Query q(rows(1, 3), 3, LAST, 3);
  Record records[3] = {};
  std::memset(records, 0x2E, sizeof records);
  // Columns 1 and 3 bound row-wise: the record's text keeps its bytes.
  ASSERT_EQ(q.r->setBindingType(sizeof(Record)), ORVEX_OK);
  ASSERT_EQ(
      q.r->bindColumn(1, ORVEX_HOSTTYPE_INT4, &records[0].n, &records[0].nIndicator, 4, false),
      ORVEX_OK);
  ASSERT_EQ(q.r->bindColumn(3, ORVEX_HOSTTYPE_INT4, &records[0].pad, nullptr, 4, false), ORVEX_OK);
  ASSERT_EQ(q.r->fetch(), ORVEX_OK);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(records[k].n, k + 1);
    EXPECT_EQ(records[k].nIndicator, 4);
    EXPECT_EQ(records[k].pad, 10 * (k + 1));
    EXPECT_EQ(records[k].text[0], '.');
  }
  // Back to column-wise: arrays of values and indicators.
  std::int32_t n[3] = {};
  std::int64_t indicators[3] = {};
  ASSERT_EQ(q.r->setBindingType(0), ORVEX_OK);
  ASSERT_EQ(q.r->clearColumns(), ORVEX_OK);
  ASSERT_EQ(q.r->bindColumn(1, ORVEX_HOSTTYPE_INT4, n, indicators, 4, false), ORVEX_OK);
  ASSERT_EQ(q.r->fetch(), ORVEX_OK);
  EXPECT_EQ(std::vector<std::int32_t>(n, n + 3), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(std::vector<std::int64_t>(indicators, indicators + 3),
            (std::vector<std::int64_t>{4, 4, 4}));
}

TEST(ColumnBinding, FetchRefusals) {
  struct Case {
    const char* what;
    std::uint32_t column;
    std::int32_t hostType;
    bool nullData;
    std::int64_t position;  // 0: none
    const char* text;
  };
  const Case cases[] = {
      {"more bindings than columns", 5, ORVEX_HOSTTYPE_INT4, false, 0, "Invalid column index (4)"},
      {"a null address", 1, ORVEX_HOSTTYPE_INT4, true, 0, "Parameter (1) contains null pointer"},
      {"a start position on a character column", 2, ORVEX_HOSTTYPE_ASCII, false, 5,
       "Feature (Binding of data types other than BLOB/CLOB/NCLOB with offset) not implemented "
       "yet in module: column_binding.cpp line: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Query q(rows(1, 3), 3, LAST, 3);
    char buffer[3][16] = {};
    std::int64_t indicators[3] = {};
    std::int64_t position = c.position;
    ASSERT_EQ(q.r->bindColumn(c.column, c.hostType, c.nullData ? nullptr : buffer, indicators,
                              c.position != 0 ? &position : nullptr, 16, false),
              ORVEX_OK);
    EXPECT_EQ(q.r->fetch(), ORVEX_NOT_OK);
    EXPECT_EQ(std::string(q.r->error().getErrorText()).rfind(c.text, 0), 0u)
        << q.r->error().getErrorText();
    EXPECT_EQ(q.statuses(), (std::vector<std::int32_t>{1, 1, 1}));
  }
  // A position of 1 reads the value from its start.
  Query q(rows(1, 1), 1, LAST, 1);
  char buffer[16] = {};
  std::int64_t one = 1;
  ASSERT_EQ(q.r->bindColumn(2, ORVEX_HOSTTYPE_ASCII, buffer, nullptr, &one, 16, true), ORVEX_OK);
  EXPECT_EQ(q.r->fetch(), ORVEX_OK);
  EXPECT_STREQ(buffer, "row 1");
  // Not on a row.
  q.r->close();
  ResultSetFixture f;
  ResultSet* fresh = f.resultSet(kColumns, rows(1, 1), 1, LAST);
  fresh->setRowSetSize(4);
  EXPECT_EQ(fresh->fetch(), ORVEX_NOT_OK);
  EXPECT_EQ(fresh->error().getErrorCode(), -10501);
  // Every row of the row set has its status, though none was reached.
  EXPECT_EQ(std::vector<std::int32_t>(fresh->getRowStatus(), fresh->getRowStatus() + 4),
            (std::vector<std::int32_t>{1, 1, 1, 1}));
  fresh->setRowSetSize(1);
  ASSERT_EQ(fresh->next(), ORVEX_OK);
  EXPECT_EQ(fresh->next(), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(fresh->fetch(), ORVEX_NOT_OK);
  EXPECT_EQ(fresh->error().getErrorCode(), -10502);
  f.destroy(fresh);
}

TEST(ColumnBinding, OnlyTheErrorsOfARowsFirstFailingColumnRemain) {
  // TEXT is no number for INT4; N fits.
  Query q(rows(1, 2), 2, LAST, 2);
  std::int32_t text[2] = {};
  std::int32_t n[2] = {};
  ASSERT_EQ(q.r->bindColumn(2, ORVEX_HOSTTYPE_INT4, text, nullptr, 4, false), ORVEX_OK);
  ASSERT_EQ(q.r->bindColumn(1, ORVEX_HOSTTYPE_INT4, n, nullptr, 4, false), ORVEX_OK);
  std::uint8_t guid[16] = {};
  ASSERT_EQ(q.r->bindColumn(3, ORVEX_HOSTTYPE_GUID, guid, nullptr, 16, false), ORVEX_OK);
  EXPECT_EQ(q.r->fetch(), ORVEX_NOT_OK);
  // Column 3's failure (no INT into GUID) came second: the list is as
  // column 2 left it.
  const std::string errors = q.r->error().getErrorText(0);
  EXPECT_NE(errors.find("(2)"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("GUID"), std::string::npos) << errors;
  EXPECT_EQ(q.r->error().getErrorCount(), 1u);
  EXPECT_EQ(q.statuses(), (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(q.r->getFetchedRows(), 1u);
  EXPECT_EQ(n[0], 1);
}

TEST(ColumnBinding, TheFillGoesOnInTheNextChunksAndStopsAtTheEnd) {
  struct Case {
    const char* what;
    std::uint32_t size;
    bool lastChunkKnown;  // the FETCH reply says it is the last
    std::vector<std::int32_t> statuses;
    std::uint32_t fetched;
  };
  const Case cases[] = {
      {"within the first chunk", 2, true, {0, 0}, 2},
      {"into the fetched chunk", 5, true, {0, 0, 0, 0, 0}, 5},
      {"past the end", 8, true, {0, 0, 0, 0, 0, 0, 100, 100}, 6},
      {"past the end the FETCH finds", 8, false, {0, 0, 0, 0, 0, 0, 100, 100}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row set size changes after the move: the row set being left had
    // one row, the one fetched has `size`.
    Query q(rows(1, 3), 3, 0, c.size);
    q.owner.connection.replies.push_back(
        P::testing::ReplyBuilder(0).rows(rows(4, 6), 3, c.lastChunkKnown ? LAST : 0).bytes());
    q.owner.connection.replies.push_back(
        P::testing::ReplyBuilder(0)
            .rows({}, 0, P::PartAttributes::ROW_NOT_FOUND | P::PartAttributes::RESULTSET_CLOSED)
            .bytes());
    std::int32_t n[8] = {};
    std::int64_t indicators[8] = {};
    ASSERT_EQ(q.r->bindColumn(1, ORVEX_HOSTTYPE_INT4, n, indicators, 4, false), ORVEX_OK);
    EXPECT_EQ(q.r->fetch(), ORVEX_OK) << q.r->error().getErrorText();
    EXPECT_EQ(q.r->error().getErrorCount(), 0u) << q.r->error().getErrorText();
    EXPECT_EQ(q.statuses(), c.statuses);
    EXPECT_EQ(q.r->getFetchedRows(), c.fetched);
    for (std::uint32_t k = 0; k < c.fetched; ++k) EXPECT_EQ(n[k], static_cast<std::int32_t>(k + 1));
    EXPECT_EQ(n[c.fetched == 8 ? 7 : c.fetched], 0);
  }
}

TEST(ColumnBinding, AFillLeavesTheCurrentRowWhereItWas) {
  Query q(rows(1, 3), 3, LAST, 3);
  std::int32_t m[3] = {};
  ASSERT_EQ(q.r->bindColumn(3, ORVEX_HOSTTYPE_INT4, m, nullptr, 4, false), ORVEX_OK);
  ASSERT_EQ(q.r->fetch(), ORVEX_OK);
  std::int32_t n = 0;
  ASSERT_EQ(q.r->getRowSet()->getObject(1, &n, 4, ORVEX_HOSTTYPE_INT4, nullptr, false, nullptr, -1,
                                        false),
            ORVEX_OK);
  EXPECT_EQ(n, 1);
}

TEST(ColumnBinding, AFollowingResultTakesTheBindingsOver) {
  Query first(rows(1, 1), 1, LAST, 5);
  std::int32_t n[5] = {};
  ASSERT_EQ(first.r->setBindingType(0), ORVEX_OK);
  ASSERT_EQ(first.r->bindColumn(1, ORVEX_HOSTTYPE_INT4, n, nullptr, 4, false), ORVEX_OK);
  ASSERT_EQ(first.r->getColumnBindings()[0].parameter.getBytesLength(), 4);
  Query next(rows(11, 15), 5, LAST, 1);
  Error error(next.allocator);
  // No memory for the copy: nothing changes.
  next.allocator.fail_after(0);
  EXPECT_EQ(next.r->copyBindInformation(*first.r, error), ORVEX_NOT_OK);
  next.allocator.stop_failing();
  EXPECT_EQ(error.getErrorCode(), -10760);
  EXPECT_EQ(next.r->getRowSetSize(), 1u);
  EXPECT_TRUE(next.r->getColumnBindings().empty());
  error.clear();
  ASSERT_EQ(next.r->copyBindInformation(*first.r, error), ORVEX_OK);
  EXPECT_EQ(next.r->getRowSetSize(), 5u);
  EXPECT_FALSE(next.r->getColumnBindings()[0].byteLengthCached);
  ASSERT_EQ(next.r->fetch(), ORVEX_OK);
  EXPECT_EQ(std::vector<std::int32_t>(n, n + 5), (std::vector<std::int32_t>{11, 12, 13, 14, 15}));
}

TEST(ColumnBinding, RowsNotFetchedGetTheStatusUpToTheRowSetSize) {
  Query q(rows(1, 2), 2, LAST, 2);
  q.r->setRowSetSize(4);
  q.r->markRowsNotFetched(100);
  EXPECT_EQ(q.statuses(), (std::vector<std::int32_t>{100, 100, 100, 100}));
}

}  // namespace
}  // namespace ORVEX::column_binding_tests
