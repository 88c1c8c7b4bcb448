// ORVEX::RowDataCursor: the current row of a chunk of rows that a
// HeapResultSetPart holds (a copied RESULTSET or OUTPUTPARAMETERS part),
// and the fields of its columns. Rows follow one another without gaps;
// the cursor finds a row by stepping over the rows before it field by
// field, each field's length by its column's type code
// (column_field_length.h), the type codes being the int32 list the part was
// given as its column data.
//
// Rules this class keeps:
// * Nothing at or past the part's data length is read: a field that runs
//   past it, or a field length that cannot be told, is a protocol error of
//   its row and of every row after it. Bytes after the last row the
//   argument count announces are never read.
// * The position lives in the part's row state (result_set_row_state.h):
//   currentRow the first byte of the current row (null: none),
//   rowPositions[0] its index, [1] its data offset, [2] its length plus
//   one (0: not positioned). A new copy in the part resets it.
// * setRow checks the whole row it positions on, so that the fields
//   getColumnData hands out lie within the data. A row that was placed is
//   not stepped again to go on to the next one: its checked length leads
//   there.
// * setRow records where the fields of the row it places end, every one of
//   them, so that getColumnData finds a field without stepping over the
//   fields before it and a row costs time linear in its columns. The ends
//   of the first RECORDED_FIELDS fields lie in the cursor itself; those of
//   a wider row in a block of the default allocator that the cursor keeps
//   for its next rows (when it cannot be had, the first RECORDED_FIELDS are
//   recorded). The record serves only while the row state still shows that
//   row: a row placed otherwise (by a copy of the cursor, which takes over
//   the first RECORDED_FIELDS ends alone, or anew after a new copy in the
//   part) is stepped over field by field as before, and so are the fields
//   past the recorded ones.
// * The rows must fill the data: before the first row is placed, the
//   cursor steps over every row the argument count announces. Rows that
//   end before the data does (a count too low, or fewer columns described
//   than the rows hold) make every row of the chunk a protocol error, for
//   none of them can be told apart from the others; a row that runs past
//   the data is one for itself and those after it.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/heap_result_set_part.h"
#include "zqt/base/vector.h"

namespace ORVEX {

class RowDataCursor {
 public:
  // A cursor without rows.
  RowDataCursor() noexcept = default;
  // The cursor over the rows of `rows` (not owned; it outlives the cursor).
  explicit RowDataCursor(HeapResultSetPart& rows) noexcept : rows_(&rows) {}
  // The same rows and position; of the record, the first RECORDED_FIELDS
  // ends (the copy allocates nothing).
  RowDataCursor(const RowDataCursor& other) noexcept;
  RowDataCursor& operator=(const RowDataCursor& other) noexcept;

  // Positions on the 0-based row `row`: from the current row when going
  // forward, from the start when going back. False without the flag when
  // there are no rows or `row` is not below the row count; false with
  // `protocolError` set when a row up to `row` runs past the data (the
  // position is then as before). True when the row lies whole in the data.
  bool setRow(std::int64_t row, bool& protocolError) noexcept;
  // The field of 1-based `column` in the current row, its length in
  // `length`: null without the flag for a column outside the row (or no
  // current row); null with `protocolError` for a field that runs past the
  // row (only a row that setRow did not check can show one).
  const std::uint8_t* getColumnData(std::int32_t column, bool& protocolError,
                                    std::uint64_t* length = nullptr) const noexcept {
    // A recorded field of the row setRow placed, while the row state shows
    // that row.
    if (column >= 1 && column <= recordedFields_) {
      const RowState& s = rows_->getRowState();
      if (s.currentRow != nullptr && s.currentRow == recordedRow_ &&
          s.rowPositions[ROW_LENGTH] == recordedLength_) {
        const std::uint32_t* ends = recordedEnds();
        const std::uint64_t begin = column == 1 ? 0 : ends[column - 2];
        const std::uint64_t end = ends[column - 1];
        if (begin < end && end < static_cast<std::uint64_t>(recordedLength_)) {
          protocolError = false;
          if (length != nullptr) *length = end - begin;
          return s.currentRow + begin;
        }
      }
    }
    return stepToColumnData(column, protocolError, length);
  }

  // The current row's index; -1 when none.
  std::int64_t currentRow() const noexcept;
  // The number of columns of a row.
  std::int32_t columnCount() const noexcept;

  // The fields of a row whose ends the cursor holds in itself.
  static constexpr std::int32_t RECORDED_FIELDS = 64;

 private:
  using RowState = Communication::Protocol::ResultSetRowState;
  // The row state's positions: index, data offset, length plus one.
  static constexpr int ROW_INDEX = 0;
  static constexpr int ROW_OFFSET = 1;
  static constexpr int ROW_LENGTH = 2;

  // The bytes of the row starting at data offset `at`, checked field by
  // field against the data length; false when it runs past the data. With
  // `ends`, the end of each of the first `recorded` fields, counted from the
  // row's start, goes there (also of those checked before a failure).
  bool rowLength(std::uint64_t at, std::uint64_t& length, std::uint32_t* ends,
                 std::int32_t recorded) const noexcept;
  // Room for the ends of a row of `columns` fields: the cursor's own array,
  // or the wide block grown to hold them all; `recorded` is set to the
  // number it holds.
  std::uint32_t* endsFor(std::int32_t columns, std::int32_t& recorded) noexcept {
    if (columns > RECORDED_FIELDS) return wideEndsFor(columns, recorded);
    recorded = columns;
    return fieldEnds_;
  }
  // endsFor for a row wider than the cursor's own array.
  std::uint32_t* wideEndsFor(std::int32_t columns, std::int32_t& recorded) noexcept;
  const std::uint32_t* recordedEnds() const noexcept {
    return recordedFields_ > RECORDED_FIELDS ? wideEnds_.data() : fieldEnds_;
  }
  // Counts the rows that lie whole in the data into the row state; when
  // `row` is the first and whole, places it from what the count checked
  // (its length and field ends), sparing a second walk over it, and
  // returns true. Out of setRow's own steps, which a chunk's other rows
  // take.
  [[gnu::noinline]] bool countRowsPlacingTheFirst(std::int64_t row) noexcept;
  // Makes the checked row `row`, `length` bytes at data offset `at`, the
  // current one, the ends of its first `recorded` fields recorded.
  void place(std::uint64_t at, std::uint64_t length, std::int64_t row,
             std::int32_t recorded) noexcept;
  // The number of rows from the first on that lie whole in the data; 0
  // when all of them do but do not end where the data ends. The first
  // row's length goes to `firstLength` when it is whole, and with
  // `firstEnds` the ends of its first `recorded` fields go there (as
  // rowLength writes them).
  std::int64_t countWholeRows(std::uint64_t& firstLength, std::uint32_t* firstEnds,
                              std::int32_t recorded) const noexcept;
  const std::int32_t* typeCodes() const noexcept;
  // getColumnData for the fields that are not recorded (or not whole).
  const std::uint8_t* stepToColumnData(std::int32_t column, bool& protocolError,
                                       std::uint64_t* length) const noexcept;

  HeapResultSetPart* rows_ = nullptr;  // not owned
  // The row whose field ends fieldEnds_ holds (null: none), as the row
  // state shows it: its first byte and its length plus one.
  const std::uint8_t* recordedRow_ = nullptr;
  std::int64_t recordedLength_ = 0;
  // The ends held: in fieldEnds_ up to RECORDED_FIELDS, else in wideEnds_.
  std::int32_t recordedFields_ = 0;
  // Only the first recordedFields_ are read, each written when its row was
  // placed: the array is left unset until then (a chunk is made for every
  // result, and most rows have few fields).
  std::uint32_t fieldEnds_[RECORDED_FIELDS];
  zqtc::vector<std::uint32_t> wideEnds_;
};

}  // namespace ORVEX
