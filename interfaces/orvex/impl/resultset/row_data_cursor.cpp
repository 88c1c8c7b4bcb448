#include "interfaces/orvex/impl/resultset/row_data_cursor.h"

#include <algorithm>
#include <cstring>

#include "interfaces/orvex/impl/resultset/column_field_length.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX {

RowDataCursor::RowDataCursor(const RowDataCursor& other) noexcept { *this = other; }

RowDataCursor& RowDataCursor::operator=(const RowDataCursor& other) noexcept {
  if (this == &other) return *this;
  rows_ = other.rows_;
  recordedRow_ = other.recordedRow_;
  recordedLength_ = other.recordedLength_;
  recordedFields_ = std::min(other.recordedFields_, RECORDED_FIELDS);
  if (recordedFields_ > 0) {
    std::memcpy(fieldEnds_, other.recordedEnds(),
                static_cast<std::size_t>(recordedFields_) * sizeof fieldEnds_[0]);
  }
  return *this;
}

std::uint32_t* RowDataCursor::wideEndsFor(std::int32_t columns, std::int32_t& recorded) noexcept {
  recorded = RECORDED_FIELDS;
  try {
    if (wideEnds_.size() < static_cast<std::size_t>(columns)) {
      wideEnds_.resize(static_cast<std::size_t>(columns));
    }
  } catch (const zqtc::bad_alloc&) {
    return fieldEnds_;
  }
  recorded = columns;
  return wideEnds_.data();
}

const std::int32_t* RowDataCursor::typeCodes() const noexcept {
  return static_cast<const std::int32_t*>(rows_->getRowState().columnData);
}

std::int32_t RowDataCursor::columnCount() const noexcept {
  if (rows_ == nullptr) return 0;
  const RowState& s = rows_->getRowState();
  if (s.columnData == nullptr || s.columnDataEnd == nullptr) return 0;
  return static_cast<std::int32_t>(static_cast<const std::int32_t*>(s.columnDataEnd) -
                                   static_cast<const std::int32_t*>(s.columnData));
}

std::int64_t RowDataCursor::currentRow() const noexcept {
  if (rows_ == nullptr) return -1;
  const RowState& s = rows_->getRowState();
  return s.currentRow != nullptr && s.rowPositions[ROW_LENGTH] > 0 ? s.rowPositions[ROW_INDEX] : -1;
}

bool RowDataCursor::rowLength(std::uint64_t at, std::uint64_t& length, std::uint32_t* ends,
                              std::int32_t recorded) const noexcept {
  const RowState& s = rows_->getRowState();
  const std::uint64_t end = s.bufferLength > 0 ? static_cast<std::uint64_t>(s.bufferLength) : 0;
  const std::uint64_t available = at < end ? end - at : 0;
  const std::uint8_t* data = rows_->getData();
  return rowFieldsLength(typeCodes(), columnCount(), available > 0 ? data + at : data, available,
                         length, ends, recorded);
}

std::int64_t RowDataCursor::countWholeRows(std::uint64_t& firstLength, std::uint32_t* firstEnds,
                                           std::int32_t recorded) const noexcept {
  const RowState& s = rows_->getRowState();
  // Rows without columns have no bytes.
  if (columnCount() == 0) return s.numberOfRows;
  std::uint64_t at = 0;
  std::int64_t index = 0;
  if (s.numberOfRows > 0) {
    if (!rowLength(0, firstLength, firstEnds, recorded)) return 0;
    at = firstLength;
    index = 1;
  }
  for (; index < s.numberOfRows; ++index) {
    std::uint64_t length = 0;
    if (!rowLength(at, length, nullptr, 0)) return index;
    at += length;
  }
  const std::uint64_t end = s.bufferLength > 0 ? static_cast<std::uint64_t>(s.bufferLength) : 0;
  return at == end ? s.numberOfRows : 0;
}

bool RowDataCursor::countRowsPlacingTheFirst(std::int64_t row) noexcept {
  RowState& s = rows_->getRowState();
  const std::int32_t columns = columnCount();
  std::int32_t recorded = 0;
  std::uint32_t* ends = nullptr;
  if (row == 0 && columns > 0) {
    ends = endsFor(columns, recorded);
    // The count may overwrite the ends of the recorded row.
    recordedRow_ = nullptr;
  }
  std::uint64_t firstLength = 0;
  s.wholeRows = countWholeRows(firstLength, ends, recorded);
  if (ends == nullptr || s.wholeRows <= 0) return false;
  place(0, firstLength, 0, recorded);
  return true;
}

bool RowDataCursor::setRow(std::int64_t row, bool& protocolError) noexcept {
  protocolError = false;
  if (rows_ == nullptr || rows_->getData() == nullptr || row < 0) return false;
  RowState& s = rows_->getRowState();
  if (row >= s.numberOfRows) return false;
  if (s.wholeRows < 0 && countRowsPlacingTheFirst(row)) return true;
  if (row >= s.wholeRows) {
    protocolError = true;
    return false;
  }
  std::int64_t index = 0;
  std::uint64_t at = 0;
  const bool positioned = s.currentRow != nullptr && s.rowPositions[ROW_LENGTH] > 0;
  const bool fromCurrent = positioned && s.rowPositions[ROW_INDEX] <= row;
  if (fromCurrent) {
    index = s.rowPositions[ROW_INDEX];
    at = static_cast<std::uint64_t>(s.rowPositions[ROW_OFFSET]);
  }
  std::uint64_t length = 0;
  const std::int32_t columns = columnCount();
  if (columns == 0) {
    // Rows without columns have no bytes: every one starts at offset 0.
    index = row;
  } else if (fromCurrent && index < row) {
    // The current row was checked whole when it was placed.
    at += static_cast<std::uint64_t>(s.rowPositions[ROW_LENGTH]) - 1;
    ++index;
  }
  std::int32_t recorded = 0;
  for (;;) {
    const bool target = index == row;
    std::uint32_t* ends = target ? endsFor(columns, recorded) : nullptr;
    if (!rowLength(at, length, ends, recorded)) {
      // The ends of the current row may be overwritten: it is stepped again.
      if (target) recordedRow_ = nullptr;
      protocolError = true;
      return false;
    }
    if (target) break;
    at += length;
    ++index;
  }
  place(at, length, row, recorded);
  return true;
}

void RowDataCursor::place(std::uint64_t at, std::uint64_t length, std::int64_t row,
                          std::int32_t recorded) noexcept {
  RowState& s = rows_->getRowState();
  s.currentRow = rows_->getData() + at;
  s.rowPositions[ROW_INDEX] = row;
  s.rowPositions[ROW_OFFSET] = static_cast<std::int64_t>(at);
  s.rowPositions[ROW_LENGTH] = static_cast<std::int64_t>(length) + 1;
  recordedRow_ = s.currentRow;
  recordedLength_ = s.rowPositions[ROW_LENGTH];
  recordedFields_ = recorded;
}

const std::uint8_t* RowDataCursor::stepToColumnData(std::int32_t column, bool& protocolError,
                                                    std::uint64_t* length) const noexcept {
  protocolError = false;
  if (length != nullptr) *length = 0;
  if (rows_ == nullptr || column < 1 || column > columnCount()) return nullptr;
  const RowState& s = rows_->getRowState();
  if (s.currentRow == nullptr || s.rowPositions[ROW_LENGTH] == 0) return nullptr;
  // The row was checked whole: its fields lie within rowLength bytes.
  const std::uint64_t rowEnd = static_cast<std::uint64_t>(s.rowPositions[ROW_LENGTH]) - 1;
  std::uint64_t p = 0;
  std::int32_t c = 1;
  // Past the recorded fields of the row: on from the last of them.
  if (recordedRow_ == s.currentRow && recordedLength_ == s.rowPositions[ROW_LENGTH] &&
      recordedFields_ > 0 && column > recordedFields_) {
    p = recordedEnds()[recordedFields_ - 1];
    c = recordedFields_ + 1;
  }
  const std::int32_t* codes = typeCodes();
  for (;; ++c) {
    std::uint64_t n = 0;
    if (p >= rowEnd || !columnFieldLength(codes[c - 1], s.currentRow + p, rowEnd - p, n)) {
      protocolError = true;
      return nullptr;
    }
    if (c == column) {
      if (length != nullptr) *length = n;
      return s.currentRow + p;
    }
    p += n;
  }
}

}  // namespace ORVEX
