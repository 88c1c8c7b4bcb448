// The row set's fetch and setPos, and the cached-view pseudo columns of a
// result, on hand-built rows.
#include "interfaces/orvex/impl/resultset/row_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/resultset/testing/result_set_fixture.h"
#include "interfaces/orvex/sql_type.h"

// Named apart: the test programs compile their sources in unity batches.
namespace ORVEX::row_set_tests {
namespace {

namespace P = Communication::Protocol;
using P::testing::concat;
using P::testing::intField;
using P::testing::textField;
using testing::ResultSetFixture;

const std::vector<P::testing::ColumnSpec> kColumns = {
    P::testing::columnOf(ORVEX_SQLTYPE_INT, 10, "N"),
    P::testing::columnOf(ORVEX_SQLTYPE_VARCHAR1, 20, "TEXT"),
};

struct Rows : ResultSetFixture {
  Rows()
      : r(resultSet(kColumns, concat({intField(1), textField("abcdef")}), 1,
                    P::PartAttributes::LAST_PACKET)) {}
  ~Rows() { destroy(r); }
  // Column 2 in 4-byte pieces.
  ORVEX_Retcode piece(char (&buffer)[4]) {
    return r->getRowSet()->getObject(2, buffer, 4, ORVEX_HOSTTYPE_ASCII, nullptr, true, nullptr, -1,
                                     false);
  }
  ResultSet* r;
};

TEST(RowSet, SetPosPositionsNothingAndStartsTheReadsAgain) {
  Rows t;
  RowSet& rowSet = *t.r->getRowSet();
  EXPECT_EQ(rowSet.setPos(1), ORVEX_NOT_OK);
  EXPECT_STREQ(t.r->error().getErrorText(), "Invalid position in resultset: before first row");
  ASSERT_EQ(t.r->next(), ORVEX_OK);
  t.r->setRowSetSize(2);
  struct Case {
    std::uint32_t position;
    bool inResultSetList;
    const char* text;
  };
  const Case cases[] = {
      {0, true, "Invalid position (0) for rowset"},
      {3, true, "Invalid position (3) for rowset"},
      {1, false, "Feature (RowSet::setPos) not implemented yet in module: row_set.cpp line: "},
      {2, false, "Feature (RowSet::setPos) not implemented yet in module: row_set.cpp line: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    char buffer[4] = {};
    ASSERT_EQ(t.piece(buffer), ORVEX_DATA_TRUNC);
    EXPECT_EQ(rowSet.getReadPosition(), 4);
    t.r->error().clear();
    EXPECT_EQ(rowSet.setPos(c.position), ORVEX_NOT_OK);
    const Error& list = c.inResultSetList ? t.r->error() : rowSet.error();
    EXPECT_EQ(std::string(list.getErrorText()).rfind(c.text, 0), 0u) << list.getErrorText();
    EXPECT_EQ((c.inResultSetList ? rowSet.error() : t.r->error()).getErrorCount(), 0u);
    EXPECT_EQ(rowSet.getReadPosition(), 1);
    EXPECT_EQ(rowSet.getCurrentColumn(), 0);
    ASSERT_EQ(t.piece(buffer), ORVEX_DATA_TRUNC);
    EXPECT_STREQ(buffer, "abc");  // from the start again
    rowSet.resetReadPosition();
  }
}

TEST(RowSet, EveryMoveStartsTheReadsOfTheNewRowAgain) {
  ResultSetFixture f;
  ResultSet* r = f.resultSet(
      kColumns,
      concat({intField(1), textField("abcdef"), intField(2), textField("uvwxyz"), intField(3),
              textField("klmnop")}),
      3, P::PartAttributes::LAST_PACKET);
  // The next 3 characters of column 2: the value's first 3, unless a read
  // of the same row came before.
  const auto piece = [&](ORVEX_Retcode expected = ORVEX_DATA_TRUNC) {
    char buffer[4] = {};
    EXPECT_EQ(r->getRowSet()->getObject(2, buffer, 4, ORVEX_HOSTTYPE_ASCII, nullptr, true, nullptr,
                                        -1, false),
              expected);
    return std::string(buffer);
  };
  ASSERT_EQ(r->next(), ORVEX_OK);
  EXPECT_EQ(piece(), "abc");
  ASSERT_EQ(r->next(), ORVEX_OK);
  EXPECT_EQ(piece(), "uvw");  // not the rest of the row before
  EXPECT_EQ(piece(ORVEX_OK), "xyz");
  ASSERT_EQ(r->relative(1), ORVEX_OK);
  EXPECT_EQ(piece(), "klm");
  f.destroy(r);
}

TEST(RowSet, FetchFillsTheBoundColumnsAndCopiesItsErrors) {
  Rows t;
  RowSet& rowSet = *t.r->getRowSet();
  EXPECT_EQ(rowSet.fetch(), ORVEX_NOT_OK);
  EXPECT_STREQ(rowSet.error().getErrorText(), "Invalid position in resultset: before first row");
  ASSERT_EQ(t.r->next(), ORVEX_OK);
  std::int32_t n = 0;
  ASSERT_EQ(t.r->bindColumn(1, ORVEX_HOSTTYPE_INT4, &n, nullptr, 4, false), ORVEX_OK);
  EXPECT_EQ(rowSet.fetch(), ORVEX_OK);
  EXPECT_EQ(rowSet.error().getErrorCount(), 0u);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(t.r->getFetchedRows(), 1u);
  // The fetched rows bound the rows getObject takes.
  char buffer[8] = {};
  EXPECT_EQ(rowSet.getObject(2, buffer, 8, ORVEX_HOSTTYPE_ASCII, nullptr, true, nullptr, 2, false),
            ORVEX_NOT_OK);
  EXPECT_STREQ(rowSet.error().getErrorText(), "Invalid position (2) for rowset");
  EXPECT_EQ(rowSet.getObject(2, buffer, 8, ORVEX_HOSTTYPE_ASCII, nullptr, true, nullptr, 1, false),
            ORVEX_OK);
  EXPECT_STREQ(buffer, "abcdef");
}

TEST(ResultSetPseudoColumns, TheCachedViewValues) {
  struct Case {
    const char* what;
    bool withCachedView;
    std::int32_t column;
    std::int32_t hostType;
    bool nullIndicator;
    std::int64_t bufferLength;
    ORVEX_Retcode result;
    std::uint64_t value;
    std::int64_t indicator;
    const char* text;
  };
  const Case cases[] = {
      {"maximum age", true, -1, ORVEX_HOSTTYPE_UINT4, false, 4, ORVEX_OK, 600, 4, ""},
      {"no maximum age", false, -1, ORVEX_HOSTTYPE_UINT4, false, 4, ORVEX_OK, 0, -1, ""},
      {"last refresh", true, -2, ORVEX_HOSTTYPE_UINT8, false, 8, ORVEX_OK, 1700000000123ULL, 8, ""},
      {"no last refresh", false, -2, ORVEX_HOSTTYPE_UINT8, false, 8, ORVEX_OK, 0, -1, ""},
      {"maximum age into INT4", true, -1, ORVEX_HOSTTYPE_INT4, false, 4, ORVEX_NOT_OK, 0x5A5A5A5A,
       0x5A,
       "Conversion not supported for parameter/column (-1), source type INT4 and target type "
       "UINT4"},
      {"last refresh into UINT4", true, -2, ORVEX_HOSTTYPE_UINT4, false, 4, ORVEX_NOT_OK,
       0x5A5A5A5A, 0x5A,
       "Conversion not supported for parameter/column (-2), source type UINT4 and target type "
       "UINT8"},
      {"no such pseudo column", true, -3, ORVEX_HOSTTYPE_UINT4, false, 4, ORVEX_INVALID_OBJECT,
       0x5A5A5A5A, 0x5A, "Invalid column index (-3)"},
      {"a negative buffer length", true, -1, ORVEX_HOSTTYPE_UINT4, false, -1, ORVEX_NOT_OK,
       0x5A5A5A5A, 0x5A, "Negative buffer length for parameter (-1) not allowed (found -1)"},
      {"no indicator", true, -1, ORVEX_HOSTTYPE_UINT4, true, 4, ORVEX_NOT_OK, 0x5A5A5A5A, 0x5A,
       "Invalid length or indicator value for parameter (-1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResultSetFixture f;
    if (c.withCachedView) f.cachedView = {true, 600, true, 1700000000123ULL};
    ResultSet* r = f.resultSet(kColumns, intField(1), 1, P::PartAttributes::LAST_PACKET);
    std::uint8_t data[8];
    std::memset(data, 0x5A, sizeof data);
    std::int64_t indicator = 0x5A;
    EXPECT_EQ(r->getMetaColumnData(c.column, c.hostType, data,
                                   c.nullIndicator ? nullptr : &indicator, c.bufferLength),
              c.result);
    EXPECT_STREQ(r->error().getErrorText(), c.text);
    std::uint64_t value = 0;
    std::memcpy(&value, data, c.hostType == ORVEX_HOSTTYPE_UINT8 ? 8 : 4);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(indicator, c.indicator);
    r->close();
    EXPECT_EQ(r->getMetaColumnData(c.column, c.hostType, data, &indicator, 8), ORVEX_NOT_OK);
    EXPECT_STREQ(r->error().getErrorText(), "Result set is closed");
    f.destroy(r);
  }
}

}  // namespace
}  // namespace ORVEX::row_set_tests
