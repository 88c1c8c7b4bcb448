// The row data cursor over a copied chunk of rows: rows found by stepping
// over the fields before them, forward and back, the fields of a row; and
// the rows that are not there or not whole, which are refused without a
// read past the copy (the copy is exactly the part's bytes, so the
// sanitizer build sees any such read).
#include "interfaces/orvex/impl/resultset/row_data_cursor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using P::testing::Bytes;
using P::testing::concat;
using P::testing::intField;
using P::testing::nullField;
using P::testing::textField;

// Columns: INT, VARCHAR1, BLOB (a LOB descriptor).
const std::int32_t kTypes[] = {3, 9, 27};

Bytes lobNull() { return Bytes{1, 1}; }
Bytes row(std::int32_t n, const std::string& text) {
  return concat({intField(n), textField(text), lobNull()});
}

struct Rows {
  Rows(const Bytes& data, std::int32_t count, const std::int32_t* types = kTypes,
       std::int32_t columns = 3)
      : buffer(data.size(), data, count) {
    buffer.bytes[0] = P::partKindCode(P::PartKind::RESULTSET);
    EXPECT_TRUE(heap.assign(1, buffer.part(), 8, allocator, types, types + columns));
  }
  std::string text(std::int32_t column) {
    bool error = false;
    std::uint64_t length = 0;
    const std::uint8_t* field = cursor.getColumnData(column, error, &length);
    if (field == nullptr) return error ? "<error>" : "<none>";
    return std::string(reinterpret_cast<const char*>(field) + 1, length - 1);
  }
  zqtc::testing::counting_allocator allocator;
  P::testing::PartBuffer buffer;
  HeapResultSetPart heap;
  RowDataCursor cursor{heap};
};

TEST(RowDataCursor, FindsRowsForwardAndBackAndTheirFields) {
  const std::string longText(300, 'x');  // a 16-bit header
  Rows r(concat({row(1, "one"), row(2, longText), concat({Bytes{0}, nullField(), lobNull()})}), 3);
  bool error = true;
  EXPECT_EQ(r.cursor.currentRow(), -1);
  ASSERT_TRUE(r.cursor.setRow(1, error));
  EXPECT_FALSE(error);
  EXPECT_EQ(r.cursor.currentRow(), 1);
  std::uint64_t length = 0;
  EXPECT_EQ(r.cursor.getColumnData(2, error, &length)[0], 246);
  EXPECT_EQ(length, 303u);
  ASSERT_TRUE(r.cursor.setRow(0, error));  // back: from the start
  EXPECT_EQ(r.text(2), "one");
  ASSERT_TRUE(r.cursor.setRow(2, error));
  EXPECT_EQ(r.cursor.getColumnData(1, error, &length)[0], 0);  // INT NULL
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(r.cursor.getColumnData(3, error, &length)[1], 1);  // LOB NULL
  EXPECT_EQ(length, 2u);
  // Columns outside the row, rows outside the chunk: none, no error.
  EXPECT_EQ(r.text(0), "<none>");
  EXPECT_EQ(r.text(4), "<none>");
  EXPECT_FALSE(r.cursor.setRow(3, error));
  EXPECT_FALSE(error);
  EXPECT_FALSE(r.cursor.setRow(-1, error));
  EXPECT_FALSE(error);
  EXPECT_EQ(r.cursor.currentRow(), 2);
}

// The first row placed before any other: its fields, and the rows after
// it found from its length.
TEST(RowDataCursor, PlacesTheFirstRowFirstAndGoesOnFromIt) {
  const std::string longText(300, 'y');  // a 16-bit header
  Rows r(concat({row(7, longText), row(8, "two"), row(9, "3")}), 3);
  bool error = true;
  ASSERT_TRUE(r.cursor.setRow(0, error));
  EXPECT_FALSE(error);
  // Each field: its length and its byte at `at`; 0 and 0 for none.
  const auto field = [&](std::int32_t column, std::size_t at) {
    std::uint64_t length = 0;
    const std::uint8_t* data = r.cursor.getColumnData(column, error, &length);
    if (data == nullptr || at >= length) return std::pair<std::uint64_t, int>(0, 0);
    return std::pair<std::uint64_t, int>(length, data[at]);
  };
  EXPECT_EQ(field(1, 1), std::make_pair(std::uint64_t{5}, 7));
  EXPECT_EQ(field(2, 0), std::make_pair(std::uint64_t{303}, 246));
  EXPECT_EQ(field(3, 1), std::make_pair(std::uint64_t{2}, 1));  // LOB NULL
  EXPECT_EQ(r.text(4), "<none>");
  ASSERT_TRUE(r.cursor.setRow(1, error));
  EXPECT_EQ(r.text(2), "two");
  ASSERT_TRUE(r.cursor.setRow(2, error));
  EXPECT_EQ(r.text(2), "3");
  EXPECT_FALSE(error);
}

TEST(RowDataCursor, AnEmptyCopyHasNoRows) {
  HeapResultSetPart empty;
  RowDataCursor cursor(empty);
  bool error = true;
  EXPECT_FALSE(cursor.setRow(0, error));
  EXPECT_FALSE(error);
  EXPECT_EQ(cursor.getColumnData(1, error), nullptr);
  EXPECT_FALSE(error);
}

// Each mutation of two sound rows makes row 1 (the second) unreadable:
// setRow(1) fails with the protocol error flag while row 0 stays readable.
TEST(RowDataCursor, ARowThatIsNotWholeIsAProtocolError) {
  struct Case {
    const char* what;
    std::int32_t count;
    std::function<Bytes()> data;
    bool firstRowReadable;
  };
  const Bytes first = row(1, "one");
  const Case cases[] = {
      {"more rows announced than the data holds", 2, [&] { return first; }, true},
      {"the last field cut short", 2,
       [&] {
         Bytes d = concat({first, row(2, "two")});
         d.pop_back();
         return d;
       },
       true},
      {"a text longer than the part", 2,
       [&] {
         return concat({first, intField(2), Bytes{200, 'a'}, lobNull()});
       },
       true},
      {"a 16-bit length header cut short", 2,
       [&] {
         return concat({first, intField(2), Bytes{246, 1}});
       },
       true},
      {"a 32-bit length beyond the part", 2,
       [&] {
         return concat({first, intField(2), Bytes{247, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, lobNull()});
       },
       true},
      {"an invalid length header", 2,
       [&] {
         return concat({first, intField(2), Bytes{250, 'a'}, lobNull()});
       },
       true},
      {"an integer cut short", 2,
       [&] {
         return concat({first, Bytes{1, 2, 0}});
       },
       true},
      {"a LOB descriptor with a negative count", 2,
       [&] {
         Bytes lob(32, 0);
         lob[1] = 2;
         lob[28] = lob[29] = lob[30] = lob[31] = 0xFF;
         return concat({first, intField(2), textField("two"), lob});
       },
       true},
      {"a LOB descriptor cut short", 2,
       [&] {
         return concat({first, intField(2), textField("two"), Bytes{1, 0, 0}});
       },
       true},
      {"the first row broken", 2,
       [&] {
         return Bytes{1, 2};
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rows r(c.data(), c.count);
    bool error = false;
    EXPECT_EQ(r.cursor.setRow(0, error), c.firstRowReadable);
    EXPECT_EQ(error, !c.firstRowReadable);
    if (c.firstRowReadable) {
      EXPECT_EQ(r.text(2), "one");
    }
    error = false;
    EXPECT_FALSE(r.cursor.setRow(1, error));
    EXPECT_TRUE(error);
    // The position is as before the failed step.
    EXPECT_EQ(r.cursor.currentRow(), c.firstRowReadable ? 0 : -1);
  }
}

TEST(RowDataCursor, RowsThatEndBeforeThePartDoesAreNoneOfThemReadable) {
  // Whatever the count or the columns say, the rows' bytes do not add up:
  // no row of the part can be trusted, the first one included.
  struct Case {
    const char* what;
    std::int32_t count;
    Bytes data;
  };
  const Case cases[] = {
      {"one row fewer announced than sent", 1, concat({row(1, "one"), row(2, "two")})},
      {"a byte after the last row", 2, concat({row(1, "one"), row(2, "two"), Bytes{0}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rows r(c.data, c.count);
    for (std::int64_t i = 0; i < c.count; ++i) {
      bool error = false;
      EXPECT_FALSE(r.cursor.setRow(i, error)) << i;
      EXPECT_TRUE(error) << i;
    }
    EXPECT_EQ(r.cursor.currentRow(), -1);
  }
  // The same rows, announced as they are, read.
  Rows whole(concat({row(1, "one"), row(2, "two")}), 2);
  bool error = true;
  ASSERT_TRUE(whole.cursor.setRow(1, error));
  EXPECT_EQ(whole.text(2), "two");
}

// A failed step into a row whose first fields are shorter than the
// current row's leaves the current row's fields as they were.
TEST(RowDataCursor, AFailedStepKeepsTheFieldsOfTheCurrentRow) {
  Rows r(concat({row(1, "a longer text"), intField(2), textField("ab"), Bytes{1, 0, 0}}), 2);
  bool error = false;
  ASSERT_TRUE(r.cursor.setRow(0, error));
  EXPECT_EQ(r.text(2), "a longer text");
  EXPECT_FALSE(r.cursor.setRow(1, error));
  EXPECT_TRUE(error);
  EXPECT_EQ(r.text(2), "a longer text");
  std::uint64_t length = 0;
  EXPECT_EQ(r.cursor.getColumnData(3, error, &length)[1], 1);  // LOB NULL
  EXPECT_EQ(length, 2u);
}

// A copy of the cursor positions the same rows: the cursor reads the row
// the copy placed, and its own again once the copy places it back.
TEST(RowDataCursor, ACopyPlacesTheRowsOfTheCursor) {
  Rows r(concat({row(1, "one"), row(2, "second"), row(3, "3")}), 3);
  bool error = false;
  ASSERT_TRUE(r.cursor.setRow(0, error));
  EXPECT_EQ(r.text(2), "one");
  RowDataCursor copy(r.cursor);
  ASSERT_TRUE(copy.setRow(2, error));
  EXPECT_EQ(r.text(2), "3");
  ASSERT_TRUE(copy.setRow(1, error));
  EXPECT_EQ(r.text(2), "second");
  ASSERT_TRUE(copy.setRow(0, error));
  EXPECT_EQ(r.text(2), "one");
  ASSERT_TRUE(r.cursor.setRow(1, error));
  EXPECT_EQ(copy.getColumnData(2, error)[0], 6);
}

// Fields past the ones whose ends a placed row records are found by
// stepping on from the last recorded one.
TEST(RowDataCursor, FindsTheFieldsOfAWideRow) {
  constexpr std::int32_t columns = RowDataCursor::RECORDED_FIELDS + 6;
  std::vector<std::int32_t> types(columns, 9);  // VARCHAR1
  Bytes first;
  Bytes second;
  for (std::int32_t c = 1; c <= columns; ++c) {
    const Bytes a =
        textField(std::string(static_cast<std::size_t>(c % 7), 'a') + std::to_string(c));
    const Bytes b = textField("b" + std::to_string(c));
    first.insert(first.end(), a.begin(), a.end());
    second.insert(second.end(), b.begin(), b.end());
  }
  Rows r(concat({first, second}), 2, types.data(), columns);
  bool error = false;
  ASSERT_TRUE(r.cursor.setRow(0, error));
  for (const std::int32_t c : {1, 2, columns - 6, columns - 5, columns}) {
    EXPECT_EQ(r.text(c), std::string(static_cast<std::size_t>(c % 7), 'a') + std::to_string(c));
  }
  ASSERT_TRUE(r.cursor.setRow(1, error));
  for (const std::int32_t c : {1, columns - 6, columns - 5, columns}) {
    EXPECT_EQ(r.text(c), "b" + std::to_string(c));
  }
  EXPECT_EQ(r.text(columns + 1), "<none>");
}

// A row of the most columns a result can have, read column by column and
// then at its last column: every field is found from the record of the
// placed row, so the whole read costs time linear in the columns (stepping
// from the last recorded field, it took over a minute in the sanitizer
// build). A copy of the cursor, which records less, still finds the last
// field; and a narrower row placed after it is read from the cursor's own
// record.
TEST(RowDataCursor, ReadsEveryFieldOfTheWidestRowInLinearTime) {
  constexpr std::int32_t columns = 65535;
  std::vector<std::int32_t> types(columns, 3);  // INT
  Bytes wide;
  wide.reserve(static_cast<std::size_t>(columns) * 5);
  for (std::int32_t c = 1; c <= columns; ++c) {
    const Bytes field = intField(c);
    wide.insert(wide.end(), field.begin(), field.end());
  }
  Rows r(concat({wide, wide}), 2, types.data(), columns);
  bool error = false;
  const auto value = [&](const RowDataCursor& cursor, std::int32_t column) {
    std::uint64_t length = 0;
    const std::uint8_t* field = cursor.getColumnData(column, error, &length);
    if (field == nullptr || length != 5 || field[0] != 1) return -1;
    return static_cast<std::int32_t>(field[1] | field[2] << 8 | field[3] << 16 | field[4] << 24);
  };
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(r.cursor.setRow(1, error));
  std::int32_t wrong = 0;
  for (std::int32_t c = 1; c <= columns; ++c) {
    if (value(r.cursor, c) != c) ++wrong;
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(value(r.cursor, columns), columns);
  EXPECT_FALSE(error);
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  const RowDataCursor copy(r.cursor);
  EXPECT_EQ(value(copy, columns), columns);
  EXPECT_EQ(value(copy, RowDataCursor::RECORDED_FIELDS), RowDataCursor::RECORDED_FIELDS);
  EXPECT_EQ(r.text(columns + 1), "<none>");
}

}  // namespace
}  // namespace ORVEX
