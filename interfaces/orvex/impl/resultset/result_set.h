// ORVEX::ResultSet: the cursor over one result of a statement's
// execution, from its creation by the statement until the statement drops
// it. It holds the position, the current chunk of rows and the fetch
// information of its server cursor, the fetch and row set sizes, the
// column bindings and row status of row set fetches, what is known of the
// number of rows, the statistics of its fetches, its prefetch and its row
// set.
//
// The operations of the class live in files of their own:
//   result_set.cpp             construction, destruction, close, drop, the
//                              checks, the properties and small internals
//   result_set_fetch.cpp       chunks becoming current, the moves of one
//                              row (next, first, absolute, relative,
//                              previous) and the FETCH behind them
//   result_set_navigation.cpp  the public moves with row sets
//   dynamic_fetch_size.cpp     the fetch size from the row sizes seen
//   column_binding.cpp         column binding and the row set fetch
//   column_binding_lobs.cpp    the bound LOB columns of the row set fetch
//   column_value_conversion.cpp  the conversion of one column value
//
// Rules this class keeps:
// * Every operation runs under the connection's API mutex, taken by the
//   exported call; the result set has no lock of its own.
// * drop is the only place where the server cursor is released
//   (Connection::closeCursor); destruction sends nothing, and the
//   statement always drops a result set before it destroys it.
// * Position state: 1 before the first row, 2 on a row, 3 after the last.
//   Navigation results: 0 on a row, 100 no row there (an empty error list
//   unless the operation says otherwise), 1 an error in the list.
// * Everything it owns lives on its connection's allocator.
//
// The library orvex_resultset (interfaces/orvex/impl/resultset/) holds the result sets of a
// statement: the column translator array with its ownership flag and row size estimate, the row
// data cursor that steps over rows field by field (every field checked against the copied part),
// the server cursor and its FETCH requests with the column description (FetchInfo,
// ResultSetMetaData), the chunks of rows (FetchChunk), the result set object with its checks,
// properties, the moves of one row and the public moves with row sets, the dynamic fetch size,
// column value conversion (a column encrypted on the client decrypted first,
// encrypted_value_conversion.h) with the cached-view pseudo columns and prefetch
// (ResultSetPrefetch, registered with the connection while its reply is outstanding), column
// binding (ColumnBinding: column-wise, row-wise and by address) and the row set fetch that fills
// the bound columns of consecutive rows across chunks with each row's status (column_binding.cpp;
// the bound LOB columns, their data read after the row pass, column_binding_lobs.cpp), the row set
// (RowSet: fetch, setPos, getObject whole or piece by piece, and the host of the LOBs of its rows:
// their ReadLOBs, handles, searches, lengths, keep-alive and close, row_set_lobs.cpp),
// retcodeFromError; what a result set needs of its statement (result_set_owner.h, implemented by
// the statement). The workload replay context of statements and result sets (WorkloadReplayContext:
// the figures of the WORKLOAD REPLAY CONTEXT parts, the result hash texts).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/connection_item_state.h"
#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/conversion/conversion_records.h"
#include "interfaces/orvex/impl/resultset/column_binding.h"
#include "interfaces/orvex/impl/resultset/fetch_info.h"
#include "interfaces/orvex/impl/resultset/result_set_prefetch.h"
#include "interfaces/orvex/impl/resultset/workload_replay_context.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/exception.h"
#include "zqt/base/short_vector.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace Communication::Protocol {
class Part;
}

namespace ORVEX::ClientEncryption {
class EncryptedColumn;
}

namespace ORVEX {

class EncodedString;
class FetchChunk;
class FetchInfo;
class ReplyPacket;
class ReplySegment;
class ResultSetMetaData;
class ResultSetOwner;
class RowDataCursor;
class RowSet;
class UpdatableRowSet;

namespace Conversion {
class Translator;
}

class ResultSet final : public ConnectionItem,
                        public ConnectionItemState,
                        private Conversion::ConversionSettings {
 public:
  // Position states.
  static constexpr std::int32_t BEFORE_FIRST = 1;
  static constexpr std::int32_t ON_ROW = 2;
  static constexpr std::int32_t AFTER_LAST = 3;
  // Chunk states.
  static constexpr std::int32_t CHUNK_PRESENT = 2;
  static constexpr std::int32_t NO_CHUNK_YET = 4;
  // The fetch size without FETCHSIZE and before the dynamic fetch size.
  static constexpr std::int64_t DEFAULT_FETCH_SIZE = 32767;

  // The cached-view result options of the execution.
  struct CachedView {
    bool maxAgeSet = false;
    std::int32_t maxAge = 0;
    bool lastRefreshSet = false;
    std::uint64_t lastRefresh = 0;
  };

  // ---- Construction and lifetime (result_set.cpp) ----

  // A result set, its fetch information and its row set share one block of
  // the home's allocator, the result set at its start: newBlock gives such a
  // block (the one the connection kept from the last result set that
  // ended, else a new one; null without memory), fetchInfoRoom where in it
  // the fetch information is built, before the result set, whose first
  // chunk reads it; freeBlock gives it back, once the objects in it have
  // ended. A result set is built only at the start of such a block.
  static void* newBlock(Session::ItemHome& home) noexcept;
  static void* fetchInfoRoom(void* block) noexcept;
  static void freeBlock(Session::ItemHome& home, void* block) noexcept;

  // A result of `statement`'s execution with its server cursor `fetchInfo`
  // (built in the block's room and ended by the result set; null for a
  // result made of metadata alone) and its first rows
  // `firstChunk` (owned; null when `rowNotFound`), the statement's result
  // set type, concurrency, maximum rows, holdability and transaction
  // number; `cursorClosed` when the server closed the cursor with the
  // execute reply; the cached-view values and the workload replay hash
  // (`replayHashLength` bytes at `replayHash`). Positioned before the
  // first row; the first chunk's rows serve the first moves. Raises
  // zqtc::bad_alloc (the chunk and the fetch info are then destroyed).
  ResultSet(ResultSetOwner& statement, FetchInfo* fetchInfo, FetchChunk* firstChunk,
            std::int32_t resultSetType, std::int32_t concurrency, std::uint32_t maxRows,
            bool rowNotFound, bool cursorClosed, std::int32_t holdability,
            std::uint64_t transactionNumber, const CachedView& cachedView, bool hasReplayHash,
            const char* replayHash, std::size_t replayHashLength);
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;
  // Destroys the row set, the current chunk and the fetch info; sends
  // nothing.
  ~ResultSet() override;

  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override;
  Error& error() noexcept { return itemErrors(); }

  // Closes the result set: discards a prefetch, releases the server cursor
  // when it is still open in the current transaction, empties the
  // bindings, the chunk and the fetch info. Nothing when closed already.
  void drop() noexcept;
  // Clears the error list; runtime error 93 when closed already, else drop.
  void close() noexcept;

  // ---- Checks: 0, or 1 with the error in the list ----

  // 93 when closed; 94 when the cursor of holdability 21 outlived its
  // transaction.
  ORVEX_Retcode assertNotClosed() noexcept;
  // 95 after a failed FETCH, then as assertNotClosed.
  ORVEX_Retcode assertValid() noexcept;
  // 95 after a failed FETCH.
  ORVEX_Retcode assertFetchNotFailed() noexcept;
  // 91 for a forward-only result set.
  ORVEX_Retcode assertNotForwardOnly() noexcept;
  // 61 when the statement is marked by a reconnect.
  ORVEX_Retcode assertNotReconnected() noexcept override;

  // ---- Properties ----

  // Clears the error list; null when closed (93, 94) or without fetch info.
  ResultSetMetaData* getResultSetMetaData() noexcept;
  // Clears the error list; null when not valid; the row set of the
  // concurrency.
  RowSet* getRowSet() noexcept;
  // Clears the error list; the first entry of the row status array.
  std::int32_t* getRowStatus() noexcept;
  std::int64_t getFetchSize() noexcept { return currentFetchSize(); }
  // Negative: 1, nothing changes. Else the size (32767 at most unless the
  // server takes 32-bit sizes); 0 turns the dynamic fetch size on again
  // (or takes FETCHSIZE).
  ORVEX_Retcode setFetchSize(std::int64_t fetchSize) noexcept;
  // The public form: the error list cleared, errors there.
  void setRowSetSize(std::uint32_t rowSetSize) noexcept;
  // 0: runtime error 57 into `error`, 1. A smaller size cuts the row status
  // array.
  ORVEX_Retcode setRowSetSize(std::uint32_t rowSetSize, Error& error) noexcept;
  // Clears the error list; 0 when not valid.
  std::uint32_t getRowSetSize() noexcept;
  // Clears the error list; 0 when not valid; -1 while unknown.
  std::int64_t getResultCount() noexcept;
  // The rows the last fetch placed in the row set, as the application asks
  // for them: traced ("::GET FETCHED ROWS: " with the cursor, the id and the
  // address, then "ROWS:" and the count in the SQL trace; the count in the
  // call trace).
  std::uint32_t getFetchedRows() const noexcept;
  // The same count untraced, for the library's own reads.
  std::uint32_t fetchedRowCount() const noexcept { return m_rowsFetched; }
  bool isClosed() const noexcept { return m_closed; }
  bool isUpdatable() const noexcept;
  std::int32_t getRecordFormat() const noexcept { return m_recordFormat; }
  std::int32_t getConcurrency() const noexcept { return m_concurrency; }
  std::int32_t getResultSetType() const noexcept { return m_resultSetType; }
  std::int32_t getPositionState() const noexcept { return m_positionState; }
  std::int64_t getRowSetStart() const noexcept { return m_rowSetStart; }
  const CachedView& getCachedView() const noexcept { return m_cachedView; }
  bool hasReplayHash() const noexcept { return m_hasReplayHash; }
  const zqtc::string& getReplayHash() const noexcept { return m_replayHash; }
  // The replay hash emptied and its flag cleared.
  void clearReplayHash() noexcept {
    m_hasReplayHash = false;
    try {
      m_replayHash.clear();
    } catch (const zqtc::exception& e) {
      e.caught();
    }
  }
  // The workload replay figures of the last reply, for the application
  // (traced).
  WorkloadReplayContext& getWorkloadReplayContext() noexcept;

  // ---- Internals for the fetch, the row fill and the row set ----

  // The fetch info's id record, or the all-zero id without one.
  const Session::ResultSetId& getResultSetID() const noexcept;
  const EncodedString& getCursorName() const noexcept;
  std::uint32_t getCurrentRowSetSize() const noexcept { return m_rowSetSize; }
  // Method-traced; always inline, as every column read asks for it.
  [[gnu::always_inline]] Conversion::Translator* getColumnTranslator(
      std::int32_t column) const noexcept {
    MethodTraceScope trace([this] { return m_connection.home.traceRuntime(); },
                           "ResultSet::getColumnTranslator");
    trace.argument("columnindex", column);
    return m_fetchInfo != nullptr ? m_fetchInfo->getColumnTranslator(column) : nullptr;
  }
  // The current chunk's rows positioned on the current row: 0; 1 with
  // runtime error 89 or 90 into `error` before the first or after the last
  // row; 100 without a current chunk.
  ORVEX_Retcode getCurrentData(const RowDataCursor*& rows, Error& error) noexcept;
  // The current chunk's current absolute row; the row-set start without a
  // chunk.
  std::int64_t getDefaultRow() const noexcept;
  // 0 before the first row or without a chunk; else the chunk's current
  // absolute row.
  std::int64_t getInternalRowNumber() const noexcept;
  bool isRowsInResultSetKnown() const noexcept { return m_rowsInResultSet != -1; }
  // The total, capped by maximum rows.
  void setRowsInResultSet(std::int64_t rows) noexcept;
  // What the current chunk tells of the total.
  void updateRowsInResultSet() noexcept;
  void clearCurrentChunk() noexcept;
  // A scrollable result set's next move sends a FETCH.
  void forceFetchCommand() noexcept;
  ORVEX_Retcode beforeFirst() noexcept;
  ORVEX_Retcode afterLast() noexcept;
  // No FETCH LAST exists: 1 without an error entry.
  ORVEX_Retcode executeFetchLast() noexcept { return ORVEX_NOT_OK; }
  ORVEX_Retcode getRowsInResult() noexcept { return ORVEX_NOT_OK; }
  ORVEX_Retcode registerOpenLOBsOfFetchChunk() noexcept { return ORVEX_OK; }
  // The first RESULTSET, COLUMN RESULT or ROWSLOTIMAGE RESULT part of
  // `segment`; none when there is none.
  static Communication::Protocol::Part findResultSetPart(const ReplySegment& segment) noexcept;
  const FetchChunk* getCurrentChunk() const noexcept { return m_currentChunk; }
  const FetchInfo* getFetchInfo() const noexcept { return m_fetchInfo; }
  const ResultSetPrefetch& getPrefetch() const noexcept { return m_prefetch; }
  // The connection settings the output conversion reads (data format
  // version, SQL mode).
  const Conversion::ConversionSettings& conversionSettings() const noexcept { return *this; }
  // The roles of the connection it holds, its statement's.
  const Session::ItemRoles& connection() const noexcept { return m_connection; }

  // ---- Chunks (result_set_fetch.cpp) ----

  // Makes `chunk` (owned; null: its allocation failed, a memory error and
  // 1) current: on a row, the largest chunk size, the total, the
  // chunk-usable flag, the dynamic fetch size.
  ORVEX_Retcode setCurrentFetchChunk(FetchChunk* chunk) noexcept;

  // ---- The moves of one row (result_set_fetch.cpp) ----

  // Whether a move checks that the result set is open (assertNotClosed),
  // or its caller has just done so.
  enum class ClosedCheck { HERE, DONE_BY_CALLER };
  // By the row set size: within the usable chunk, else the next chunk;
  // assertValid first (with DONE_BY_CALLER only its FETCH check).
  ORVEX_Retcode executeFetchNext(ClosedCheck closedCheck = ClosedCheck::HERE) noexcept;
  ORVEX_Retcode executeFetchFirst() noexcept;
  ORVEX_Retcode executeFetchAbsolute(std::int64_t row) noexcept;
  ORVEX_Retcode executeFetchRelative(std::int64_t offset) noexcept;
  ORVEX_Retcode executeFetchPrevious() noexcept;
  // A chunk from the server made current: the first rows, the rows after
  // the current chunk, the rows at an absolute position.
  ORVEX_Retcode fetchFirst() noexcept;
  ORVEX_Retcode fetchNextChunk() noexcept;
  ORVEX_Retcode fetchAbsoluteForward(std::int64_t position) noexcept;
  // Sends the prefetch when it is due.
  ORVEX_Retcode initiatePrefetch() noexcept;

  // ---- Dynamic fetch size (dynamic_fetch_size.cpp) ----

  // Weighs the current chunk's rows into the row size now.
  void updateDynamicFetchSize() noexcept;
  void setFetchSizeFromRowSize(std::uint64_t rowSize) noexcept;

  // ---- Column binding and the row set fetch (column_binding.cpp) ----

  ORVEX_Retcode bindColumn(std::uint32_t column, std::int32_t hostType, void* data,
                           std::int64_t* lengthIndicator, std::int64_t* positionIndicator,
                           std::int64_t bufferLength, bool terminate) noexcept;
  ORVEX_Retcode bindColumn(std::uint32_t column, std::int32_t hostType, void* data,
                           std::int64_t* lengthIndicator, std::int64_t bufferLength,
                           bool terminate) noexcept;
  ORVEX_Retcode setBindingType(std::uint64_t rowSize) noexcept;
  ORVEX_Retcode clearColumns() noexcept;
  ORVEX_Retcode copyBindInformation(ResultSet& source, Error& error) noexcept;
  ORVEX_Retcode fetch() noexcept;
  ORVEX_Retcode fillRowsWithData(std::int64_t firstRow, std::int32_t count,
                                 std::uint32_t& filled) noexcept;
  ORVEX_Retcode fillRowsWithData(const RowDataCursor& rows, std::int64_t firstRow,
                                 std::int32_t count, std::uint32_t& filled) noexcept;
  void markRowsNotFetched(std::int32_t status) noexcept;
  // The LOB path of the row fill (column_binding_lobs.cpp) for the bound
  // LOB column `column` of row `i` (0-based) of the row set, placed in
  // `rows`: its ReadLOB made from the row's descriptor and filed with the
  // row set, the value delivered into the host variable as far as the row
  // brings it (a LOB host type gets a handle hosted by the row set), the
  // rest queued in `deferred`. A NULL value sets the indicator to -1. The
  // column's result, or 1 with the error.
  ORVEX_Retcode fillLOBColumn(const RowDataCursor& rows, std::int32_t column,
                              Conversion::Translator& translator, std::int64_t i,
                              zqtc::vector<DeferredLOBRead>& deferred) noexcept;
  // The queued reads, one after the other, each until its host variable is
  // full or the value ends: 0, 2 when one was truncated (its row's status 0
  // becomes 2), or the failure that ends the fill.
  ORVEX_Retcode readDeferredLOBs(zqtc::vector<DeferredLOBRead>& deferred) noexcept;
  std::uint64_t getBindingType() const noexcept { return m_bindingType; }
  const zqtc::vector<ColumnBinding>& getColumnBindings() const noexcept { return m_bindings; }

  // ---- Column value conversion (column_value_conversion.cpp) ----

  // Converts `column`'s value in the current row of `rows` into `host`:
  // the value located (runtime error 59 into `error` when it runs past the
  // data; zqtc::null_pointer raised for a column outside the row), then
  // the output conversion; a piecewise read (`readOffset` not 0) moves
  // `readOffset` on by what it delivered. The converter's result (0, 2,
  // 3, 100); raises its OutputConversionException.
  // A column encrypted on the client (`encrypted` not null) has its field
  // decrypted first and its plaintext converted as a value of `typeCode`
  // (encrypted_value_conversion.h).
  ORVEX_Retcode convertColumnValue(const RowDataCursor& rows, std::int32_t column,
                                   std::int32_t typeCode, Conversion::DatabaseValue& value,
                                   std::int64_t& readOffset, std::int32_t hostType,
                                   Conversion::HostVariable& host,
                                   Conversion::ConversionOptions& context, Error& error,
                                   const ClientEncryption::EncryptedColumn* encrypted = nullptr);
  // convertColumnValue on the current row: 1 with runtime error 89 or 90
  // into the result set's list when not on a row, runtime error 155 into
  // `error` for a chunk without rows. A `converter` not null is the one
  // the dispatch would choose for `typeCode` and `hostType`
  // (Conversion::ValueMetaData::plannedConverter), decided by the caller
  // once for the column; it converts a value not encrypted on the client.
  ORVEX_Retcode readAndConvertValue(std::int32_t column, std::int32_t typeCode,
                                    Conversion::DatabaseValue& value, std::int64_t& readOffset,
                                    std::int32_t hostType, Conversion::HostVariable& host,
                                    Conversion::ConversionOptions& context, Error& error,
                                    const ClientEncryption::EncryptedColumn* encrypted = nullptr,
                                    Conversion::OutputConverter converter = nullptr);
  // The conversion context of this result set's values, which the row
  // fill and the row set's reads start from: the connection's CHOPBLANKS,
  // BRISCTIMEFORMAT, EMPTYTIMESTAMPISNULL and ISOTIMESTAMPOUTPUT, values
  // with their length header; the caller sets the per-column fields.
  Conversion::ConversionOptions conversionContext() const noexcept;
  // The cached-view pseudo columns -1 (maximum age, UINT4) and -2 (last
  // refresh time, UINT8).
  ORVEX_Retcode getMetaColumnData(std::int32_t column, std::int32_t hostType, void* data,
                                  std::int64_t* indicator, std::int64_t bufferLength) noexcept;

  // ---- Navigation with row sets (result_set_navigation.cpp) ----

  ORVEX_Retcode next() noexcept;
  ORVEX_Retcode previous() noexcept;
  ORVEX_Retcode first() noexcept;
  // No move to the last row exists: 1 with an empty error list.
  ORVEX_Retcode last() noexcept;
  ORVEX_Retcode absolute(std::int64_t row) noexcept;
  ORVEX_Retcode relative(std::int64_t offset) noexcept;
  std::int64_t getRowNumber() noexcept;

  // ---- Statistics of the fetches ----

  std::int64_t getServerProcessingTime() noexcept;
  std::int64_t getServerCPUTime() noexcept;
  std::int64_t getServerMemoryUsage() noexcept;
  // The figures of a FETCH reply's STATEMENT CONTEXT part (options 2, 7
  // and 8) added to the result set's: the times summed, the memory usage
  // its largest value.
  void addFetchStatistics(const ReplySegment& segment) noexcept;
  // The result hashes (option 1) of a FETCH reply's WORKLOAD REPLAY CONTEXT
  // part appended to the replay hash, separated by ",".
  void addReplayHash(const ReplySegment& segment) noexcept;

 private:
  // The fetch size, the last chunk made current weighed in first
  // (dynamic_fetch_size.cpp).
  std::int64_t currentFetchSize() noexcept {
    if (!m_chunkWeighed) weighLastChunk();
    return m_fetchSize;
  }
  void weighLastChunk() noexcept;
  // Weighs a chunk of `rows` rows of `bytes` bytes into the row size and
  // sets the fetch size by it; without rows it only starts the row size at
  // the columns' estimate.
  void weighChunk(std::int64_t rows, std::uint32_t bytes) noexcept;
  // ConversionSettings.
  std::uint8_t dataFormatVersion() const noexcept override;
  std::int32_t sqlMode() const noexcept override;
  // setCurrentFetchChunk of a chunk a FETCH brought, and its cursor on its
  // first row: runtime error 59 when that row is not whole.
  ORVEX_Retcode enterFetchedChunk(FetchChunk* chunk) noexcept;
  // The first segment of a FETCH's `reply` and its rows part: false with
  // the FETCH's errors copied, or runtime error 79 when the reply holds no
  // segment, no rows part or an execution's parts (answersAFetch).
  bool takeFetchReply(const ReplyPacket& reply, ReplySegment& segment,
                      Communication::Protocol::Part& part) noexcept;
  // The rows part of a FETCH FIRST or NEXT reply: ORVEX_OK when it holds
  // rows to enter; 1 with runtime error 59 (the fetch failed) when its row
  // count and attributes disagree (rows_part_check.h); ORVEX_NO_DATA_FOUND
  // when no row is left (no current chunk, the position after the last
  // row).
  ORVEX_Retcode takeFirstOrNextRows(const Communication::Protocol::Part& part) noexcept;
  // Row 1 from the usable chunk when it holds it, else the first rows from
  // the server; runtime error 91 for a forward-only result set that has
  // read rows already.
  ORVEX_Retcode moveToFirstRow() noexcept;
  // A row the chunk holds was not reached: runtime error 59 when its data
  // are malformed (`protocolError`), else 60; 1.
  ORVEX_Retcode rowNotReached(bool protocolError) noexcept;
  // relative for the two result set types (result_set_navigation.cpp).
  ORVEX_Retcode relativeForwardOnly(std::int64_t offset) noexcept;
  ORVEX_Retcode relativeScrollable(std::int64_t offset) noexcept;
  // The start of every navigation: the SQL trace line `opener`, the error
  // list cleared.
  void startMove(const char* opener, std::int64_t argument, bool withArgument) noexcept;

  ResultSetOwner* m_statement;  // not owned
  // The owner's connection as a result set uses it, the same for the
  // owner's whole life (not owned).
  Session::ItemRoles m_connection;
  // The connection's session settings (m_connection.settings), looked up
  // once: the object stays, its values are read at every conversion.
  const StatementSettings& m_sessionSettings;
  std::int32_t m_concurrency;
  std::int32_t m_holdability;
  std::uint64_t m_transactionNumber;
  std::uint64_t m_bindingType = 0;
  zqtc::vector<ColumnBinding> m_bindings;  // entry i binds column i + 1
  bool m_rowNotFound;
  std::int64_t m_fetchSize = DEFAULT_FETCH_SIZE;  // read through currentFetchSize()
  std::int64_t m_largestChunkSize = 1;
  bool m_dynamicFetchSize = true;
  std::uint64_t m_weightedAvgRowSize = 0;
  // The rows and bytes of the last chunk made current, not yet weighed into
  // the row size (m_chunkWeighed false): most results never fetch again,
  // so a chunk is weighed only when the fetch size is next read.
  std::int64_t m_chunkRows = 0;
  std::uint32_t m_chunkBytes = 0;
  bool m_chunkWeighed = true;
  zqtc::short_vector<std::int32_t, 1> m_rowStatus;  // at least one entry
  std::uint32_t m_rowSetSize = 1;
  std::uint32_t m_previousRowSetSize = 1;
  std::int64_t m_rowSetStart = 1;
  RowSet* m_rowSet = nullptr;                    // in the block; concurrency 11
  UpdatableRowSet* m_updatableRowSet = nullptr;  // in the block; other concurrency
  std::int64_t m_rowsInResultSet = -1;
  std::uint32_t m_rowsFetched = 0;
  std::int64_t m_maxRows;
  bool m_closed = false;
  bool m_cursorClosed;
  std::int32_t m_positionState = BEFORE_FIRST;
  std::int32_t m_chunkState = NO_CHUNK_YET;
  std::int32_t m_resultSetType;
  FetchInfo* m_fetchInfo;  // in the block; null for a result of metadata alone, and once dropped
  bool m_chunkUsable = false;
  FetchChunk* m_currentChunk = nullptr;  // owned
  std::int64_t m_serverProcessingTime = 0;
  std::int64_t m_serverCPUTime = 0;
  std::int64_t m_serverMemoryUsage = 0;
  WorkloadReplayContext m_workloadReplayContext;
  bool m_fetchFailed = false;
  std::int32_t m_recordFormat = 1;
  CachedView m_cachedView;
  bool m_hasReplayHash;
  zqtc::string m_replayHash;
  ResultSetPrefetch m_prefetch;
};

}  // namespace ORVEX
