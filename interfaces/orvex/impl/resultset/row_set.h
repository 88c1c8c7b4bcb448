// ORVEX::RowSet: row by row and column by column access to the current
// row set of a result set, which owns exactly one (UpdatableRowSet for a
// concurrency other than read only, which behaves alike).
//
// * fetch fills the bound columns of the rows of the row set
//   (ResultSet::fetch).
// * getObject reads one column of one row into a host variable, piecewise
//   for character and binary values: consecutive calls for the same column
//   go on where the previous one stopped. The read position is kept per
//   row set, not per column: reading another column, or setPos, starts
//   again at 1.
// * setPos exists but positions nothing.
//
// LOB columns are read through read LOBs, which are not built: a result
// with a LOB column is refused when it is described, so no LOB column
// reaches the row set.
//
// Every operation runs under the connection's API mutex; errors go to the
// row set's own list or to the result set's, as each operation says.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/connection_item_state.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {

namespace Conversion {
class Translator;
}
class ResultSet;

class RowSet : public ConnectionItem, public ConnectionItemState {
 public:
  // Current column 0, read position 1.
  explicit RowSet(ResultSet& resultSet) noexcept;
  RowSet(const RowSet&) = delete;
  RowSet& operator=(const RowSet&) = delete;
  ~RowSet() override;

  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override;
  Error& error() noexcept { return itemErrors(); }

  // Clears the list; ResultSet::fetch; its errors copied here on a result
  // other than 0.
  ORVEX_Retcode fetch() noexcept;
  // Resets the current column and read position; always 1: before the
  // first or after the last row runtime error 89 or 90, position 0 or
  // beyond the row set runtime error 58 (both in the result set's list),
  // any other position runtime error 4 (in the row set's list).
  ORVEX_Retcode setPos(std::uint32_t position) noexcept;
  // Reads column `column` (1-based) of absolute row `row` (-1: the result
  // set's current row) into the host variable `data` of `bufferLength`
  // bytes and `hostType`, its length into `lengthIndicator` (may be null),
  // zero-terminated with `terminate`; `startPosition` (may be null; 0
  // counts as 1) overrides the kept read position. 0, 2 truncated (a
  // piecewise read goes on), 100, or 1 with the error: runtime error 58 for
  // a row outside the fetched rows, 87 for a negative buffer length, 76
  // without the column, 131 when the column has no value in the row, the
  // converter's error, the result set's close errors (its list).
  ORVEX_Retcode getObject(std::int32_t column, void* data, std::int64_t bufferLength,
                          std::int32_t hostType, std::int64_t* lengthIndicator, bool terminate,
                          std::int64_t* startPosition, std::int64_t row, bool lobHandle) noexcept;

  // A move of the result set: the next read of a column starts with its
  // value again (current column 0, read position 1).
  void resetReadPosition() noexcept {
    m_currentColumn = 0;
    m_readPosition = 1;
  }

  ResultSet& resultSet() const noexcept { return *m_resultSet; }
  std::int32_t getCurrentColumn() const noexcept { return m_currentColumn; }
  std::int64_t getReadPosition() const noexcept { return m_readPosition; }

 private:
  // The value path of getObject for a column that is not a LOB column;
  // `translator` is the column's.
  ORVEX_Retcode readValue(const Conversion::Translator& translator, std::int32_t column, void* data,
                          std::int64_t bufferLength, std::int32_t hostType,
                          std::int64_t* lengthIndicator, bool terminate,
                          std::int64_t* startPosition, std::int64_t row) noexcept;

  ResultSet* m_resultSet;  // the owner; not owned
  std::int32_t m_currentColumn = 0;
  std::int64_t m_readPosition = 1;
};

class UpdatableRowSet final : public RowSet {
 public:
  explicit UpdatableRowSet(ResultSet& resultSet) noexcept : RowSet(resultSet) {}
  ~UpdatableRowSet() override;
};

}  // namespace ORVEX
