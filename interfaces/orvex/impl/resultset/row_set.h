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
// LOB columns are read through the row set's ReadLOBs (one per value
// read, made from the row's descriptor and kept until the result set
// moves), chunk by chunk in READLOB round trips while a read asks for more;
// for a LOB host type getObject hands out a LOB handle hosted by the row
// set (its ReadLOBHost part serves the handle's reads, searches, length,
// keep-alive and close; row_set_lobs.cpp). A move of the result set drops
// the ReadLOBs and invalidates the handles, except those kept alive, which
// the connection took over.
//
// Every operation runs under the connection's API mutex; errors go to the
// row set's own list or to the result set's, as each operation says.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/connection_item_state.h"
#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/lob/lob_hosts.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {

namespace Conversion {
class Translator;
}
class ResultSet;

class RowSet : public ConnectionItem,
               public ConnectionItemState,
               public ReadLOBHost,
               public LOBOwner {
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
                          std::int64_t* startPosition, std::int64_t row, bool lobHandle) noexcept {
    const ColumnRead read{column,        hostType, data,      bufferLength, lengthIndicator,
                          startPosition, row,      terminate, lobHandle};
    return readColumn(read, OpenCheck::HERE);
  }
  // getObject on the result set's current row, without a LOB handle, for a
  // caller that has found the result set valid (ResultSet::getRowSet) just
  // before under the same hold of the API mutex: the result set is not
  // checked open a second time.
  ORVEX_Retcode getObjectOfValidResultSet(std::int32_t column, void* data,
                                          std::int64_t bufferLength, std::int32_t hostType,
                                          std::int64_t* lengthIndicator, bool terminate,
                                          std::int64_t* startPosition) noexcept {
    const ColumnRead read{column,        hostType, data,      bufferLength, lengthIndicator,
                          startPosition, -1,       terminate, false};
    return readColumn(read, OpenCheck::DONE_BY_CALLER);
  }

  // A move of the result set: the next read of a column starts with its
  // value again (current column 0, read position 1); the LOBs of the rows
  // left are dropped (ReadLOBs destroyed, handles invalidated).
  void resetReadPosition() noexcept {
    m_currentColumn = 0;
    m_readPosition = 1;
    releaseLOBs();
  }
  void releaseLOBs() noexcept {
    clearReadLOBs();
    invalidateLOBs();
  }

  // ---- The LOB host (row_set_lobs.cpp) ----

  ReadLOBHost* getReadLOBHost() noexcept override { return this; }
  ORVEX_Retcode getDataWithPattern(LOB& lob, void* data, std::int64_t* lengthIndicator,
                                   std::int64_t size, std::int64_t* position, const void* pattern,
                                   std::int64_t patternLength, std::int64_t* foundPosition,
                                   bool terminate, bool fromHandle) override;
  // A handle's read: getObject at the handle's row. A failure other than
  // truncation is also copied to the result set's list, which the
  // application reads through the result set and row set handles.
  ORVEX_Retcode getData(LOB& lob, void* data, std::int64_t* lengthIndicator, std::int64_t size,
                        std::int64_t* position, bool terminate, bool fromHandle) override;
  // Characters (bytes for a BLOB) of the handle's value; -1 with runtime
  // error 58 for a row outside the row set, 76 without translator.
  std::int64_t getLength(LOB& lob) override;
  // Keep-alive on: the handle and its ReadLOB copied to the connection,
  // which serves them from then on (both fields replaced). 1 for off.
  ORVEX_Retcode setKeepAlive(bool keepAlive, LOBOwner** ownerField, LOB** handleField,
                             bool internal) override;
  ORVEX_Retcode closeLOB(LOB* lob) override;
  ReadLOBHost* lobReadHost() noexcept override { return this; }
  WriteLOBHost* lobWriteHost() noexcept override { return nullptr; }
  Error& lobErrors() noexcept override { return itemErrors(); }
  const ConnectionItem& lobErrorItem() const noexcept override { return *this; }
  zqtc::allocator& lobAllocator() noexcept override { return itemAllocator(); }
  Session::ItemHome* lobConnection() noexcept override;

  ResultSet& resultSet() const noexcept { return *m_resultSet; }
  std::int32_t getCurrentColumn() const noexcept { return m_currentColumn; }
  std::int64_t getReadPosition() const noexcept { return m_readPosition; }

 private:
  // Whether getObject checks the result set open itself.
  enum class OpenCheck { HERE, DONE_BY_CALLER };
  // The arguments of one getObject call, handed down by reference so that
  // the layers of a read do not pass ten arguments each.
  struct ColumnRead {
    std::int32_t column;
    std::int32_t hostType;
    void* data;
    std::int64_t bufferLength;
    std::int64_t* lengthIndicator;
    std::int64_t* startPosition;
    std::int64_t row;  // -1: the result set's current row
    bool terminate;
    bool lobHandle;
  };
  ORVEX_Retcode readColumn(const ColumnRead& read, OpenCheck openCheck) noexcept;

  // The value path of getObject for a column that is not a LOB column, at
  // absolute row `row`; `translator` is the column's.
  ORVEX_Retcode readValue(const Conversion::Translator& translator, const ColumnRead& read,
                          std::int64_t row) noexcept;

  // The LOB path of getObject for LOB column `column` of `translator`.
  ORVEX_Retcode readLOBValue(Conversion::Translator& translator, std::int32_t column, void* data,
                             std::int64_t bufferLength, std::int32_t hostType,
                             std::int64_t* lengthIndicator, bool terminate,
                             std::int64_t* startPosition, std::int64_t row,
                             bool lobHandle) noexcept;

  // The SQL trace lines of getObject at DEBUG level: the call with its
  // host variable, and the value it delivered with `rc`. Out of line, so
  // that an untraced read builds nothing for them.
  [[gnu::noinline]] void traceGetObjectCall(const ColumnRead& read) noexcept;
  [[gnu::noinline]] void traceGetObjectValue(const ColumnRead& read, ORVEX_Retcode rc,
                                             const Conversion::Translator& translator) noexcept;

  ResultSet* m_resultSet;  // the owner; not owned
  std::int32_t m_currentColumn = 0;
  std::int64_t m_readPosition = 1;
};

class UpdatableRowSet final : public RowSet {
 public:
  explicit UpdatableRowSet(ResultSet& resultSet) noexcept;
  ~UpdatableRowSet() override;
};

}  // namespace ORVEX
