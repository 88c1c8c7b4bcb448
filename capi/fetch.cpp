// Column bindings and fetching into them; closing a result.
#include <cstring>
#include <mutex>

#include "capi/connection.h"
#include "capi/cursor.h"
#include "capi/descriptions.h"
#include "capi/error_record.h"
#include "capi/execution.h"
#include "capi/fetching.h"
#include "capi/owned_memory.h"
#include "capi/value_types.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_result_set.h"
#include "interfaces/orvex/orvex_result_set_metadata.h"
#include "interfaces/orvex/orvex_statement.h"

namespace capi {

namespace {

using Hold = std::lock_guard<Synchronization::SystemMutex>;

// Whether the cursor fetches some column into its own small buffer: such a
// value is cut there by design and read whole afterwards, so truncation
// does not fail the fetch.
bool fetchesIntoOwnBuffers(const CApiCursor& cursor) noexcept {
  for (std::int32_t i = 0; i < cursor.columnCount; ++i) {
    if (cursor.columns[i].fetchBuffer != nullptr) return true;
  }
  return false;
}

bool bindOneColumn(CApiCursor& cursor, ORVEX_ResultSet& resultSet,
                   ORVEX_ResultSetMetaData& metadata, ColumnEntry& entry) {
  CApiConnection& connection = *cursor.connection;
  zqtc::allocator& allocator = *cursor.allocator;
  const clientlib_binding* binding = entry.boundByApplication != 0 ? entry.binding : nullptr;
  std::int32_t hostType =
      binding != nullptr
          ? hostTypeForBinding(binding->type, entry.describedSqlType, cursor.encodingOption)
          : defaultHostType(metadata.getColumnType(entry.number), cursor.encodingOption);
  if (hostType == 0) {
    setInterfaceError(connection, "Column %d of type code %d cannot be bound as type %d.",
                      static_cast<int>(entry.number - 1), static_cast<int>(entry.reportedSqlType),
                      static_cast<int>(binding != nullptr ? binding->type : entry.type));
    return false;
  }
  releaseColumnBuffers(allocator, entry);
  const std::size_t rows = static_cast<std::size_t>(cursor.rowSetSize);
  entry.indicators = zeroedArrayOn<std::int64_t>(allocator, rows);
  if (entry.indicators == nullptr) {
    setInternalError(connection, InternalError::Memory);
    return false;
  }
  entry.indicatorRows = cursor.rowSetSize;
  void* data;
  bool terminate = false;
  if (binding != nullptr) {
    hostType = pieceHostType(hostType);
    data = binding->data;
    entry.elementSize = binding->buffer_length;
    // Character values handed to the application stay terminated inside
    // their element, also when they are cut.
    terminate = binding->type == CLIENTLIB_TYPE_CHAR;
  } else if (isLobOrSpatial(entry.describedSqlType)) {
    // One LOB object a row, each in a place of its own.
    entry.lobBuffer =
        zeroedArrayOn<unsigned char>(allocator, rows * static_cast<std::size_t>(kLobObjectSize));
    data = entry.lobBuffer;
    entry.elementSize = kLobObjectSize;
  } else {
    entry.fetchBuffer = zeroedArrayOn<unsigned char>(
        allocator, rows * static_cast<std::size_t>(kOwnFetchElementSize));
    data = entry.fetchBuffer;
    entry.elementSize = kOwnFetchElementSize;
  }
  if (binding == nullptr && data == nullptr) {
    setInternalError(connection, InternalError::Memory);
    return false;
  }
  entry.hostType = hostType;
  const ORVEX_Retcode rc =
      resultSet.bindColumn(static_cast<std::uint32_t>(entry.number),
                           static_cast<ORVEX_HostType>(hostType), data, entry.indicators,
                           entry.elementSize, terminate);
  return mapResult(connection, &cursor, rc, resultSet.error(), false) != 0;
}

// Binds every column to the current result set (bindColumns).
bool bindColumns(CApiCursor& cursor) {
  if (cursor.columnCount == 0) return true;
  CApiConnection& connection = *cursor.connection;
  ORVEX_ResultSetMetaData* metadata = resultMetaData(cursor);
  ORVEX_ResultSet* resultSet = cursor.resultSet;
  if (resultSet == nullptr && cursor.statement != nullptr) resultSet = cursor.statement->getResultSet();
  if (metadata == nullptr || resultSet == nullptr) {
    setInterfaceError(connection, "The cursor has no result.");
    return false;
  }
  // The class result set lets go of every earlier binding first: their
  // buffers are replaced below.
  resultSet->clearColumns();
  resultSet->setRowSetSize(static_cast<std::uint32_t>(cursor.rowSetSize));
  resultSet->setBindingType(cursor.columnBindingType);
  for (std::int32_t i = 0; i < cursor.columnCount; ++i) {
    if (!bindOneColumn(cursor, *resultSet, *metadata, cursor.columns[i])) return false;
  }
  cursor.columnsBound = 1;
  return true;
}

// Hands the rows of the last fetch to the columns the application bound.
void returnFetchedRows(CApiCursor& cursor) {
  for (std::int32_t i = 0; i < cursor.columnCount; ++i) {
    const ColumnEntry& entry = cursor.columns[i];
    if (entry.boundByApplication == 0 || entry.binding == nullptr || entry.indicators == nullptr) {
      continue;
    }
    const clientlib_binding& binding = *entry.binding;
    const std::int32_t rows =
        cursor.rowsFetched < entry.indicatorRows ? cursor.rowsFetched : entry.indicatorRows;
    for (std::int32_t row = 0; row < rows; ++row) {
      const std::int64_t indicator = entry.indicators[row];
      if (binding.null_flags != nullptr) binding.null_flags[row] = indicator == -1 ? 1 : 0;
      if (binding.lengths != nullptr) binding.lengths[row] = boundLength(indicator, binding);
    }
  }
}

// A fetch: the state check, the binding, the move (`absolute` with `row`,
// else next), the row set's fetch and the rows handed out.
int fetch(CApiCursor& cursor, bool absolute, std::int32_t row) {
  CApiConnection& connection = *cursor.connection;
  cursor.rowsFetched = 0;
  cursor.resultCount = 0;
  if (cursor.state != kExecuted && cursor.state != kFetched) {
    Hold hold(connection.apiLock);
    setInterfaceError(connection, "The cursor has no result to fetch from.");
    return 0;
  }
  if (absolute && !connection.classConnection->isScrollableCursorSupported()) {
    setInterfaceError(connection,
                      "The connection has no scrollable results (connect with SCROLLABLERESULT=1).");
    return 0;
  }
  Hold hold(connection.apiLock);
  if (cursor.columnsBound == 0 && !bindColumns(cursor)) return 0;
  if (cursor.resultSet == nullptr && cursor.statement != nullptr) {
    cursor.resultSet = cursor.statement->getResultSet();
  }
  if (cursor.resultSet == nullptr) {
    setInterfaceError(connection, "The cursor has no result.");
    return 0;
  }
  ORVEX_ResultSet& resultSet = *cursor.resultSet;
  const ORVEX_Retcode moved = absolute ? resultSet.absolute(row) : resultSet.next();
  if (moved == ORVEX_NO_DATA_FOUND && !absolute) {
    cursor.resultCount = narrowCount(resultSet.getResultCount());
  }
  if (mapResult(connection, &cursor, moved, resultSet.error(), false) == 0) return 0;
  ORVEX_RowSet* rowSet = resultSet.getRowSet();
  if (rowSet == nullptr) {
    setErrorFromHandle(connection, ORVEX_NOT_OK, resultSet.error());
    return 0;
  }
  const ORVEX_Retcode fetched = rowSet->fetch();
  if (mapResult(connection, &cursor, fetched, rowSet->error(), !fetchesIntoOwnBuffers(cursor)) == 0) {
    return 0;
  }
  cursor.rowsFetched = fetched == ORVEX_NO_DATA_FOUND ? 0 : rowSet->getRowsAffected();
  cursor.resultCount = narrowCount(resultSet.getResultCount());
  cursor.state = kFetched;
  returnFetchedRows(cursor);
  return 1;
}

}  // namespace

std::int64_t boundLength(std::int64_t indicator, const clientlib_binding& binding) noexcept {
  if (indicator == -1) return 0;
  if (indicator == -4 || indicator > binding.buffer_length) return binding.buffer_length;
  return indicator;
}

std::int64_t terminatedValueLength(const void* element, std::int64_t room,
                                   std::int64_t unit) noexcept {
  const unsigned char* bytes = static_cast<const unsigned char*>(element);
  std::int64_t length = 0;
  while (length + unit <= room && (bytes[length] != 0 || (unit == 2 && bytes[length + 1] != 0))) {
    length += unit;
  }
  return length + unit <= room ? length : room;
}

int bindColumn(CApiCursor& cursor, std::int32_t column, const clientlib_binding* binding) {
  if (!checkColumnNumber(cursor, column)) return 0;
  ColumnEntry& entry = cursor.columns[column];
  if (binding != nullptr) {
    if (entry.binding == nullptr) entry.binding = makeOn<clientlib_binding>(*cursor.allocator);
    if (entry.binding == nullptr) {
      setInternalError(*cursor.connection, InternalError::Memory);
      return 0;
    }
    *entry.binding = *binding;
    entry.boundByApplication = 1;
  } else {
    destroyOn(*cursor.allocator, entry.binding);
    entry.boundByApplication = 0;
  }
  entry.bindingKept = cursor.state == kPrepared ? 1 : 0;
  cursor.columnsBound = 0;
  return 1;
}

int setRowSetSize(CApiCursor& cursor, std::int32_t rows) {
  if (rows < 1) {
    setInterfaceError(*cursor.connection, "The row-set size %d is below 1.", static_cast<int>(rows));
    return 0;
  }
  cursor.rowSetSize = rows;
  cursor.columnsBound = 0;
  return 1;
}

int fetchNext(CApiCursor& cursor) { return fetch(cursor, false, 0); }

int fetchAbsolute(CApiCursor& cursor, std::int32_t row) { return fetch(cursor, true, row); }

void closeResultSet(CApiCursor& cursor) {
  if (cursor.resultSet != nullptr && !cursor.resultSet->isClosed()) {
    cursor.resultSet->clearColumns();
    cursor.resultSet->close();
  }
  cursor.state = kPrepared;
  cursor.resultSet = nullptr;
  cursor.rowsAffected = 0;
  cursor.rowsFetched = 0;
  for (std::int32_t i = 0; i < cursor.columnCount; ++i) {
    ColumnEntry& entry = cursor.columns[i];
    releaseColumnBuffers(*cursor.allocator, entry);
    if (entry.bindingKept == 0) {
      destroyOn(*cursor.allocator, entry.binding);
      entry.boundByApplication = 0;
    }
  }
  cursor.columnsBound = 0;
}

}  // namespace capi
