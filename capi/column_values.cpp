// The values of the current row: whole into a buffer of the cursor
// (getColumnValue), piece by piece into the application's buffer
// (getColumnPiece), or only their type, null flag and length
// (getColumnInfo). They take no lock of the flat interface.
#include <algorithm>
#include <new>

#include "capi/connection.h"
#include "capi/cursor.h"
#include "capi/descriptions.h"
#include "capi/error_record.h"
#include "capi/fetching.h"
#include "capi/owned_memory.h"
#include "capi/value_types.h"
#include "interfaces/orvex/orvex_lob.h"
#include "interfaces/orvex/orvex_result_set.h"

namespace capi {

namespace {

// A column the cursor bound to LOB objects of its own.
bool holdsLobObjects(const ColumnEntry& entry) noexcept {
  return entry.lobBuffer != nullptr && entry.boundByApplication == 0;
}

// The checks every value operation makes of the cursor and the column.
bool checkCurrentRow(CApiCursor& cursor, std::int32_t column, const char* operation) {
  CApiConnection& connection = *cursor.connection;
  if (!checkColumnNumber(cursor, column)) return false;
  if (cursor.state != kFetched || cursor.columns[column].indicators == nullptr) {
    setInterfaceError(connection, "%s needs a fetched row.", operation);
    return false;
  }
  if (cursor.rowSetSize >= 2) {
    setInterfaceError(connection, "%s needs a row-set size of 1.", operation);
    return false;
  }
  return true;
}

// The bytes to hold the value of `entry` whose first indicator is
// `indicator` (NULL: negative).
std::int64_t valueSize(CApiCursor& cursor, ColumnEntry& entry, std::int64_t indicator) {
  std::int64_t size = indicator < 0 ? 0 : indicator;
  if (holdsLobObjects(entry) && indicator >= 0) {
    const std::int64_t length = firstLobObject(entry.lobBuffer)->getLength();
    size = length > 1 ? length : 1;
  } else if (entry.type != CLIENTLIB_TYPE_CHAR && entry.type != CLIENTLIB_TYPE_BINARY &&
             !isLobOrSpatial(entry.describedSqlType) && size < entry.length + 1) {
    size = entry.length + 1;
  }
  if (isCharacterSqlType(entry.describedSqlType)) {
    if (cursor.encodingOption == kEncodingUtf8) size *= 4;
    if (cursor.encodingOption == kEncodingUcs2) size *= 2;
  }
  if (entry.type == CLIENTLIB_TYPE_CHAR) size += terminatorSize(cursor.encodingOption);
  return size > 0 ? size : 1;
}

}  // namespace

int getColumnValue(CApiCursor& cursor, std::int32_t column, clientlib_binding* value) {
  CApiConnection& connection = *cursor.connection;
  if (value == nullptr) {
    setInterfaceError(connection, "The value has no place to go.");
    return 0;
  }
  if (!checkCurrentRow(cursor, column, "Reading a value")) return 0;
  ColumnEntry& entry = cursor.columns[column];
  const std::int64_t indicator = entry.indicators[0];
  entry.isNull = indicator < 0 && indicator != -4 ? 1 : 0;
  entry.currentLength = 0;
  *value = clientlib_binding{};
  value->lengths = &entry.currentLength;
  value->null_flags = &entry.isNull;
  if (entry.boundByApplication != 0 && entry.binding != nullptr) {
    const clientlib_binding& binding = *entry.binding;
    if (entry.isNull == 0) entry.currentLength = boundLength(indicator, binding);
    value->data = binding.data;
    value->buffer_length = binding.buffer_length;
    value->type = binding.type;
    return 1;
  }
  const std::int64_t size = valueSize(cursor, entry, indicator);
  if (entry.valueBuffer == nullptr || entry.valueBufferSize < size) {
    releaseOn(*cursor.allocator, entry.valueBuffer);
    entry.valueBufferSize = 0;
    entry.valueBuffer = zeroedArrayOn<unsigned char>(*cursor.allocator, static_cast<std::size_t>(size));
    if (entry.valueBuffer == nullptr) {
      setInternalError(connection, InternalError::Memory);
      return 0;
    }
    entry.valueBufferSize = size;
  }
  value->data = entry.valueBuffer;
  value->buffer_length = entry.valueBufferSize;
  value->type = entry.type;
  std::fill_n(entry.valueBuffer, entry.valueBufferSize, 0);
  if (entry.isNull != 0) return 1;
  ORVEX_RowSet* rowSet = cursor.resultSet != nullptr ? cursor.resultSet->getRowSet() : nullptr;
  if (rowSet == nullptr) {
    setInterfaceError(connection, "The cursor has no row.");
    return 0;
  }
  const bool character = entry.type == CLIENTLIB_TYPE_CHAR;
  std::int64_t length = 0;
  // Read from the value's start, however often the column is read.
  const ORVEX_Retcode rc =
      holdsLobObjects(entry)
          ? firstLobObject(entry.lobBuffer)
                ->getData(entry.valueBuffer, &length, entry.valueBufferSize, 1, character)
          : rowSet->getObject(entry.number, static_cast<ORVEX_HostType>(entry.hostType),
                              entry.valueBuffer, &length, entry.valueBufferSize, 1, character);
  if (mapResult(connection, &cursor, rc, rowSet->error(), true) == 0) return 0;
  if (rc == ORVEX_DATA_TRUNC) {
    length = character ? terminatedValueLength(entry.valueBuffer, entry.valueBufferSize,
                                               unitSize(cursor.encodingOption))
                       : entry.valueBufferSize;
  }
  entry.currentLength = length < 0 ? 0 : length;
  return 1;
}

int getColumnInfo(CApiCursor& cursor, std::int32_t column, clientlib_column_info* info) {
  if (info == nullptr) {
    setInterfaceError(*cursor.connection, "The information has no place to go.");
    return 0;
  }
  if (!checkColumnNumber(cursor, column)) return 0;
  ColumnEntry& entry = cursor.columns[column];
  if (entry.indicators == nullptr || cursor.state != kFetched) {
    setInterfaceError(*cursor.connection, "Column information needs a fetched row.");
    return 0;
  }
  std::int64_t length = entry.indicators[0];
  if (holdsLobObjects(entry) && length != -1) length = firstLobObject(entry.lobBuffer)->getLength();
  entry.isNull = length < 0 ? 1 : 0;
  entry.currentLength = length < 0 ? 0 : length;
  info->type = entry.type;
  info->is_null = entry.isNull;
  info->length = entry.currentLength;
  return 1;
}

std::int64_t getColumnPiece(CApiCursor& cursor, std::int32_t column, std::int64_t offset,
                            void* buffer, std::int64_t size) {
  CApiConnection& connection = *cursor.connection;
  if (buffer == nullptr || size <= 0 || offset < 0) {
    setInterfaceError(connection, "The piece of column %d has no buffer or a negative offset.",
                      static_cast<int>(column));
    return -1;
  }
  if (!checkCurrentRow(cursor, column, "Reading a piece")) return -1;
  ColumnEntry& entry = cursor.columns[column];
  if (entry.type != CLIENTLIB_TYPE_CHAR && entry.type != CLIENTLIB_TYPE_BINARY) {
    setInterfaceError(connection, "Column %d is not of a character or binary type.",
                      static_cast<int>(column));
    return -1;
  }
  ORVEX_RowSet* rowSet = cursor.resultSet != nullptr ? cursor.resultSet->getRowSet() : nullptr;
  if (rowSet == nullptr) return -1;
  const bool lob = holdsLobObjects(entry);
  if (entry.indicators[0] == -1) {
    setInterfaceError(connection, lob ? "The LOB of column %d is NULL." : "Column %d is NULL.",
                      static_cast<int>(column));
    return -1;
  }
  const bool character = entry.type == CLIENTLIB_TYPE_CHAR;
  std::int64_t length = 0;
  ORVEX_Retcode rc;
  int mapped;
  if (lob) {
    rc = firstLobObject(entry.lobBuffer)->getData(buffer, &length, size, offset + 1, character);
    mapped = mapResult(connection, &cursor, rc, rowSet->error(), false);
  } else {
    // The offset is the read's start position, so that a piece is the
    // same piece however often it is asked for.
    rc = rowSet->getObject(entry.number, static_cast<ORVEX_HostType>(entry.hostType), buffer,
                           &length, size, offset + 1, character);
    mapped = mapResult(connection, &cursor, rc, rowSet->error(), true);
  }
  if (mapped == 0) return -1;
  if (rc == ORVEX_DATA_TRUNC) return size;
  // Character data are terminated by the read: what stands before the
  // terminator was delivered (the indicator may hold "length not known").
  if (character) return terminatedValueLength(buffer, size, unitSize(cursor.encodingOption));
  return length < 0 ? 0 : length;
}

}  // namespace capi
