#include "capi/descriptions.h"

#include <cstring>

#include "capi/connection.h"
#include "capi/cursor.h"
#include "capi/error_record.h"
#include "capi/owned_memory.h"
#include "capi/value_types.h"
#include "interfaces/orvex/orvex_parameter_metadata.h"
#include "interfaces/orvex/orvex_result_set.h"
#include "interfaces/orvex/orvex_result_set_metadata.h"
#include "interfaces/orvex/orvex_statement.h"

namespace capi {

namespace {

using Encoding = ORVEX_StringEncodingType::Encoding;

std::int16_t narrow(std::int32_t value) noexcept {
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<std::int16_t>(value);
}

// The bytes before the first zero unit of `unit` bytes within `room`.
std::int64_t textLength(const char* text, std::int64_t room, std::int64_t unit) noexcept {
  std::int64_t length = 0;
  while (length + unit <= room &&
         (text[length] != '\0' || (unit == 2 && text[length + 1] != '\0'))) {
    length += unit;
  }
  return length;
}

// A copy of the `length` bytes of a name with two zero bytes behind them,
// a terminator in every encoding; null without memory.
char* copyName(zqtc::allocator& allocator, const char* name, std::int64_t length) noexcept {
  char* copy = copyTextOn(allocator, name, static_cast<std::size_t>(length) + 1);
  if (copy != nullptr) copy[length] = '\0';
  return copy;
}

bool describeParameter(CApiCursor& cursor, ORVEX_ParameterMetaData& metadata, std::int32_t index,
                       std::int32_t& nextOutput) {
  CApiConnection& connection = *cursor.connection;
  ParameterEntry* entry = makeOn<ParameterEntry>(*cursor.allocator);
  if (entry == nullptr) {
    setInternalError(connection, InternalError::Memory);
    return false;
  }
  cursor.parameters[index] = entry;
  const std::int32_t number = index + 1;
  entry->allocator = cursor.allocator;
  entry->number = number;
  entry->reportedSqlType = metadata.getParameterType(number);
  entry->length = metadata.getParameterLength(number);
  entry->precision = hasPrecision(entry->reportedSqlType) ? narrow(metadata.getPrecision(number)) : 0;
  entry->scale = narrow(metadata.getScale(number));
  entry->mode = parameterModeOf(metadata.getParameterMode(number));
  if (entry->mode == CLIENTLIB_PARAMETER_OUTPUT || entry->mode == CLIENTLIB_PARAMETER_INPUT_OUTPUT) {
    entry->outputOrdinal = nextOutput++;
  }
  // The name, cut to the buffer when longer, terminated in its encoding.
  char name[256] = {};
  std::int64_t length = 0;
  const std::int64_t room = static_cast<std::int64_t>(sizeof name - 2);
  const ORVEX_Retcode rc = metadata.getParameterName(
      number, name, static_cast<Encoding>(cursor.statementEncoding), room, &length);
  const std::int64_t nameLength = textLength(name, room, unitSize(cursor.encodingOption));
  if ((rc == ORVEX_OK || rc == ORVEX_DATA_TRUNC) && nameLength > 0) {
    entry->name = copyName(*cursor.allocator, name, nameLength);
    if (entry->name == nullptr) {
      setInternalError(connection, InternalError::Memory);
      return false;
    }
  }
  TypeDescription described;
  if (!describeSqlType(entry->reportedSqlType, entry->length, described)) {
    setInterfaceError(connection, "Parameter %d has the type code %d, which is not supported.",
                      static_cast<int>(index), static_cast<int>(entry->reportedSqlType));
    return false;
  }
  entry->type = described.type;
  entry->describedSqlType = described.sqlType;
  entry->length = described.length;
  return true;
}

bool describeColumn(CApiCursor& cursor, ORVEX_ResultSetMetaData& metadata, ColumnEntry& entry,
                    std::int32_t index) {
  const std::int32_t number = index + 1;
  const Encoding encoding = static_cast<Encoding>(cursor.statementEncoding);
  entry.reportedSqlType = metadata.getColumnType(number);
  TypeDescription described;
  if (!describeSqlType(entry.reportedSqlType, metadata.getColumnLength(number), described)) {
    setInterfaceError(*cursor.connection,
                      "Column %d has the type code %d, which is not supported.",
                      static_cast<int>(index), static_cast<int>(entry.reportedSqlType));
    return false;
  }
  entry.type = described.type;
  entry.describedSqlType = described.sqlType;
  entry.length = described.length;
  entry.number = number;
  entry.allocator = cursor.allocator;
  entry.precision = hasPrecision(entry.reportedSqlType) ? narrow(metadata.getPrecision(number)) : 0;
  entry.scale = narrow(metadata.getScale(number));
  entry.nullable = metadata.isNullable(number);
  // Each name is cut to its 512 bytes, terminated in its encoding; a name
  // the metadata does not give stays empty.
  std::int64_t length = 0;
  const std::int64_t room = static_cast<std::int64_t>(kNameSize - 2);
  metadata.getSchemaName(number, entry.schemaName, encoding, room, &length);
  metadata.getTableName(number, entry.tableName, encoding, room, &length);
  metadata.getColumnLabel(number, entry.label, encoding, room, &length);
  metadata.getColumnName(number, entry.name, encoding, room, &length);
  return true;
}

void copyBinding(clientlib_binding& out, const clientlib_parameter_binding* binding) noexcept {
  if (binding != nullptr) {
    out = binding->binding;
  } else {
    std::memset(&out, 0, sizeof out);
  }
}

}  // namespace

bool checkParameterNumber(CApiCursor& cursor, std::int32_t parameter) {
  if (parameter >= 0 && parameter < cursor.parameterCount && cursor.parameters[parameter] != nullptr) {
    return true;
  }
  setInterfaceError(*cursor.connection, "The parameter number %d is not between 0 and %d.",
                    static_cast<int>(parameter), static_cast<int>(cursor.parameterCount - 1));
  return false;
}

bool checkColumnNumber(CApiCursor& cursor, std::int32_t column) {
  if (column >= 0 && column < cursor.columnCount) return true;
  setInterfaceError(*cursor.connection, "The column number %d is not between 0 and %d.",
                    static_cast<int>(column), static_cast<int>(cursor.columnCount - 1));
  return false;
}

bool describeParameters(CApiCursor& cursor) {
  CApiConnection& connection = *cursor.connection;
  freeParameterEntries(cursor);
  if (cursor.preparedStatement == nullptr) {
    setInterfaceError(connection, "The cursor is not prepared.");
    return false;
  }
  ORVEX_ParameterMetaData* metadata = cursor.preparedStatement->getParameterMetaData();
  if (metadata == nullptr) {
    setErrorFromHandle(connection, ORVEX_NOT_OK, cursor.preparedStatement->error());
    return false;
  }
  const std::int32_t count = metadata->getParameterCount();
  if (count <= 0) return true;
  cursor.parameters = zeroedArrayOn<ParameterEntry*>(*cursor.allocator,
                                                     static_cast<std::size_t>(count));
  if (cursor.parameters == nullptr) {
    setInternalError(connection, InternalError::Memory);
    return false;
  }
  cursor.parameterCount = count;
  std::int32_t nextOutput = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!describeParameter(cursor, *metadata, i, nextOutput)) return false;
  }
  return true;
}

ORVEX_ResultSetMetaData* resultMetaData(CApiCursor& cursor) {
  ORVEX_ResultSet* resultSet = cursor.resultSet;
  if (resultSet == nullptr && cursor.statement != nullptr) resultSet = cursor.statement->getResultSet();
  if (resultSet != nullptr) return resultSet->getResultSetMetaData();
  return cursor.preparedStatement != nullptr ? cursor.preparedStatement->getResultSetMetaData()
                                             : nullptr;
}

bool describeColumns(CApiCursor& cursor) {
  ORVEX_ResultSetMetaData* metadata = nullptr;
  ORVEX_ResultSet* resultSet = cursor.statement != nullptr ? cursor.statement->getResultSet() : nullptr;
  if (resultSet != nullptr) {
    metadata = resultSet->getResultSetMetaData();
  } else if (cursor.preparedStatement != nullptr) {
    metadata = cursor.preparedStatement->getResultSetMetaData();
  }
  if (metadata == nullptr) return true;
  freeColumnEntries(cursor);
  const std::int32_t count = metadata->getColumnCount();
  if (count <= 0) return true;
  cursor.columns = zeroedArrayOn<ColumnEntry>(*cursor.allocator, static_cast<std::size_t>(count));
  if (cursor.columns == nullptr) {
    setInternalError(*cursor.connection, InternalError::Memory);
    return false;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (!describeColumn(cursor, *metadata, cursor.columns[i], i)) return false;
    cursor.columnCount = i + 1;
  }
  return true;
}

int describeColumn(CApiCursor& cursor, std::int32_t column, clientlib_column_description* out) {
  if (out == nullptr) {
    setInterfaceError(*cursor.connection, "The description has no place to go.");
    return 0;
  }
  if (!checkColumnNumber(cursor, column)) return 0;
  const ColumnEntry& entry = cursor.columns[column];
  std::memset(out, 0, sizeof *out);
  out->label = entry.label;
  out->name = entry.name;
  out->type = entry.type;
  out->sql_type = entry.describedSqlType;
  out->precision = entry.precision;
  out->scale = entry.scale;
  out->length = entry.length;
  out->nullable = entry.nullable;
  out->table_name = entry.tableName;
  out->schema_name = entry.schemaName;
  out->bound = entry.boundByApplication;
  if (entry.boundByApplication != 0 && entry.binding != nullptr) out->binding = *entry.binding;
  return 1;
}

int describeParameter(CApiCursor& cursor, std::int32_t parameter,
                      clientlib_parameter_description* out) {
  if (out == nullptr) {
    setInterfaceError(*cursor.connection, "The description has no place to go.");
    return 0;
  }
  if (!checkParameterNumber(cursor, parameter)) return 0;
  const ParameterEntry& entry = *cursor.parameters[parameter];
  std::memset(out, 0, sizeof *out);
  out->name = entry.name;
  out->mode = entry.mode;
  copyBinding(out->input_binding, entry.inputBinding);
  copyBinding(out->output_binding, entry.outputBinding);
  out->sql_type = entry.describedSqlType;
  out->precision = entry.precision;
  out->scale = entry.scale;
  out->length = entry.length;
  return 1;
}

int getParameterTemplate(CApiCursor& cursor, std::int32_t parameter,
                         clientlib_parameter_binding* out) {
  if (out == nullptr) {
    setInterfaceError(*cursor.connection, "The binding has no place to go.");
    return 0;
  }
  if (!checkParameterNumber(cursor, parameter)) return 0;
  const ParameterEntry& entry = *cursor.parameters[parameter];
  std::memset(out, 0, sizeof *out);
  out->flags = entry.mode;
  out->binding.buffer_length = entry.length;
  out->binding.type = entry.type;
  out->name = entry.name;
  return 1;
}

int clearColumnDescriptions(CApiCursor& cursor) {
  // The current result set still holds the addresses of the column
  // buffers about to be freed: its bindings go first.
  if (cursor.resultSet != nullptr) cursor.resultSet->clearColumns();
  freeColumnEntries(cursor);
  return 1;
}

}  // namespace capi
