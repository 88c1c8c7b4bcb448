// The row set's fetch and setPos, and the cached-view pseudo columns of a
// result, on hand-built rows.
#include "interfaces/orvex/impl/resultset/row_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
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

// What one getObject call delivered: its result, the buffer's bytes (the
// bytes it left untouched read 0x5A) and the indicator.
struct Delivered {
  ORVEX_Retcode rc;
  std::string bytes;
  std::int64_t indicator;
  bool operator==(const Delivered&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Delivered& d) {
  return out << "{rc " << d.rc << " bytes \"" << d.bytes << "\" indicator " << d.indicator << '}';
}

struct Read {
  const char* what;
  std::int32_t column;
  std::int32_t hostType;
  std::int64_t bufferLength;
  bool terminate;
  std::int64_t start;  // -1: none given (go on where the last read stopped)
  std::int64_t row;    // -1: the current row
  // Where the read begins, for the same call on a fresh result set.
  std::int64_t from;
  Delivered expected;
};

// `read` through getObject, or, on the current row with `validPath`, through
// the exported handles' entry for a result set found valid.
Delivered deliver(RowSet& rowSet, const Read& read, std::int64_t* start, bool validPath = false) {
  char buffer[8];
  std::memset(buffer, 0x5A, sizeof buffer);
  std::int64_t indicator = 0x5A;
  const ORVEX_Retcode rc =
      validPath && read.row == -1
          ? rowSet.getObjectOfValidResultSet(read.column, buffer, read.bufferLength, read.hostType,
                                             &indicator, read.terminate, start)
          : rowSet.getObject(read.column, buffer, read.bufferLength, read.hostType, &indicator,
                             read.terminate, start, read.row, false);
  return {rc, std::string(buffer, sizeof buffer), indicator};
}

TEST(RowSet, ReadsThatChangeColumnHostTypeTerminatorAndStartDeliverWhatFreshReadsDo) {
  // One read after the other on the first row (1, "abcdef"): each one left
  // by a read of another column, host type, terminator or start, and each
  // delivering what the same call does as the first read of a fresh
  // result set from the position it begins at (on the current row through
  // the entry of the exported handles).
  const std::string z(8, '\x5A');
  const auto bytes = [&](const std::string& head) { return head + z.substr(head.size()); };
  using namespace std::string_literals;
  // clang-format off
  const Read reads[] = {
      {"a terminated piece", 2, ORVEX_HOSTTYPE_ASCII, 4, true, -1, -1, 1,
       {ORVEX_DATA_TRUNC, bytes("abc\0"s), 6}},
      {"the rest without terminator", 2, ORVEX_HOSTTYPE_ASCII, 4, false, -1, -1, 4,
       {ORVEX_OK, bytes("def"), 3}},
      {"nothing left", 2, ORVEX_HOSTTYPE_ASCII, 4, true, -1, -1, 7, {ORVEX_NO_DATA_FOUND, z, 0x5A}},
      {"bytes from a start given", 2, ORVEX_HOSTTYPE_BINARY, 2, false, 2, -1, 2,
       {ORVEX_DATA_TRUNC, bytes("bc"), 5}},
      {"the next bytes as UTF-8", 2, ORVEX_HOSTTYPE_UTF8, 3, true, -1, -1, 4,
       {ORVEX_DATA_TRUNC, bytes("de\0"s), 3}},
      {"another column", 1, ORVEX_HOSTTYPE_INT4, 4, false, -1, -1, 1,
       {ORVEX_OK, bytes("\x01\0\0\0"s), 4}},
      {"the text again from its start", 2, ORVEX_HOSTTYPE_UTF8, 8, true, -1, -1, 1,
       {ORVEX_OK, bytes("abcdef\0"s), 6}},
      {"start 0 counts as 1", 2, ORVEX_HOSTTYPE_ASCII, 8, false, 0, -1, 1,
       {ORVEX_OK, bytes("abcdef"), 6}},
      {"the row named", 2, ORVEX_HOSTTYPE_ASCII, 3, true, 5, 1, 5, {ORVEX_OK, bytes("ef\0"s), 2}},
  };
  // clang-format on
  ResultSetFixture f;
  ResultSet* r = f.resultSet(kColumns, concat({intField(1), textField("abcdef")}), 1,
                             P::PartAttributes::LAST_PACKET);
  ASSERT_EQ(r->next(), ORVEX_OK);
  for (const Read& read : reads) {
    SCOPED_TRACE(read.what);
    std::int64_t start = read.start;
    const Delivered inTurn = deliver(*r->getRowSet(), read, read.start < 0 ? nullptr : &start);
    EXPECT_EQ(inTurn, read.expected);
    ResultSetFixture freshFixture;
    ResultSet* fresh = freshFixture.resultSet(kColumns, concat({intField(1), textField("abcdef")}),
                                              1, P::PartAttributes::LAST_PACKET);
    ASSERT_EQ(fresh->next(), ORVEX_OK);
    std::int64_t from = read.from;
    EXPECT_EQ(deliver(*fresh->getRowSet(), read, &from, true), inTurn);
    freshFixture.destroy(fresh);
  }
  f.destroy(r);
}

TEST(RowSet, EachReadTakesTheConnectionsSettingsAsTheyAreThen) {
  // The trailing blanks of a value go or stay as CHOPBLANKS says at the
  // time of the read, also when it changes while the result set is open.
  ResultSetFixture f;
  ResultSet* r = f.resultSet(kColumns, concat({intField(1), textField("ab  ")}), 1,
                             P::PartAttributes::LAST_PACKET);
  ASSERT_EQ(r->next(), ORVEX_OK);
  for (const bool chop : {false, true, false}) {
    SCOPED_TRACE(chop);
    f.owner.connection.settings.chopBlanks = chop;
    char buffer[8] = {};
    std::int64_t start = 1;
    EXPECT_EQ(r->getRowSet()->getObject(2, buffer, 8, ORVEX_HOSTTYPE_ASCII, nullptr, true, &start,
                                        -1, false),
              ORVEX_OK);
    EXPECT_STREQ(buffer, chop ? "ab" : "ab  ");
  }
  f.destroy(r);
}

TEST(RowSet, GetObjectRefusesWithTheMessageOfEachCheck) {
  struct Case {
    const char* what;
    std::int32_t column;
    std::int64_t bufferLength;
    std::int64_t row;
    bool closed;
    bool inResultSetList;
    const char* text;
  };
  const Case cases[] = {
      {"a negative buffer length", 2, -1, -1, false, false,
       "Negative buffer length for parameter (2) not allowed (found -1)"},
      {"column 0", 0, 8, -1, false, false, "Invalid column index (0)"},
      {"a column past the last", 3, 8, -1, false, false, "Invalid column index (3)"},
      {"a row outside the fetched rows", 2, 8, 2, false, false, "Invalid position (2) for rowset"},
      {"a closed result set", 2, 8, -1, true, true, "Result set is closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rows t;
    ASSERT_EQ(t.r->next(), ORVEX_OK);
    std::int32_t n = 0;
    ASSERT_EQ(t.r->bindColumn(1, ORVEX_HOSTTYPE_INT4, &n, nullptr, 4, false), ORVEX_OK);
    RowSet& rowSet = *t.r->getRowSet();
    ASSERT_EQ(rowSet.fetch(), ORVEX_OK);
    if (c.closed) t.r->close();
    char buffer[8] = {};
    std::int64_t indicator = 0x5A;
    EXPECT_EQ(rowSet.getObject(c.column, buffer, c.bufferLength, ORVEX_HOSTTYPE_ASCII, &indicator,
                               true, nullptr, c.row, false),
              ORVEX_NOT_OK);
    const Error& list = c.inResultSetList ? t.r->error() : rowSet.error();
    EXPECT_STREQ(list.getErrorText(), c.text);
    EXPECT_EQ(indicator, 0x5A);
    // A good read after the refusal clears the row set's list.
    if (!c.closed) {
      EXPECT_EQ(rowSet.getObject(2, buffer, 8, ORVEX_HOSTTYPE_ASCII, &indicator, true, nullptr, -1,
                                 false),
                ORVEX_OK);
      EXPECT_STREQ(buffer, "abcdef");
      EXPECT_EQ(rowSet.error().getErrorCount(), 0u);
    }
  }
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
