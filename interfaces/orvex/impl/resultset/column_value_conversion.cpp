// The conversion of one column value of the current row into a host
// variable: the current row's cursor, the value located in the row
// through it (a value encrypted on the client decrypted first), then the
// output conversion dispatcher; piecewise reads move
// their read offset on by what the conversion delivered. And the
// cached-view pseudo columns of a result.
#include <cstring>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/conversion/data_conversion.h"
#include "interfaces/orvex/impl/conversion/delivered_characters.h"
#include "interfaces/orvex/impl/resultset/encrypted_value_conversion.h"
#include "interfaces/orvex/impl/resultset/fetch_chunk.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/row_data_cursor.h"
#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/zqt_except.h"

namespace ORVEX {

Conversion::ConversionOptions ResultSet::conversionContext() const noexcept {
  const StatementSettings& settings = m_sessionSettings;
  Conversion::ConversionOptions context;
  context.chopBlanks = settings.chopBlanks;
  context.hasLengthHeader = true;
  context.compactTimeFormat = settings.briscTimeFormat;
  context.emptyDateIsNull = settings.emptyTimestampIsNull;
  context.isoTimestamp = settings.isoTimestampOutput;
  context.connectionItem = &conversionSettings();
  return context;
}

ORVEX_Retcode ResultSet::getCurrentData(const RowDataCursor*& rows, Error& error) noexcept {
  MethodTraceScope trace([this] { return connection().home.traceRuntime(); },
                         "ResultSet::getCurrentData");
  trace.argument("m_positionstate", m_positionState);
  rows = nullptr;
  if (m_positionState == BEFORE_FIRST) {
    error.setRuntimeError(*this, RuntimeError::POSITION_BEFORE_FIRST_ROW);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (m_positionState == AFTER_LAST) {
    error.setRuntimeError(*this, RuntimeError::POSITION_AFTER_LAST_ROW);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (m_currentChunk == nullptr) return trace.returns(ORVEX_NO_DATA_FOUND);
  rows = &m_currentChunk->rowCursor();
  return trace.returns(ORVEX_OK);
}

namespace {

// The body of convertColumnValue, inlined into the getObject path as well.
[[gnu::always_inline]] inline ORVEX_Retcode convertFieldOfRow(
    const ConnectionItem& item, const RowDataCursor& rows, std::int32_t column,
    std::int32_t typeCode, Conversion::DatabaseValue& value, std::int64_t& readOffset,
    std::int32_t hostType, Conversion::HostVariable& host, Conversion::ConversionOptions& context,
    Error& error, const ClientEncryption::EncryptedColumn* encrypted, Session::ItemHome& home,
    Conversion::OutputConverter converter) {
  bool protocolError = false;
  std::uint64_t length = 0;
  const std::uint8_t* field = rows.getColumnData(column, protocolError, &length);
  if (field == nullptr) {
    if (protocolError) {
      error.setRuntimeError(item, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
      return ORVEX_NOT_OK;
    }
    zqtc::throw_null_pointer(__FILE__, __LINE__);
  }
  context.startPosition = readOffset;
  ORVEX_Retcode rc = ORVEX_OK;
  if (encrypted != nullptr) {
    // Only a decryption needs the connection's allocator.
    rc = convertEncryptedField(item, error, home.getAllocator(), field, length, *encrypted,
                               typeCode, value, hostType, host, context);
  } else {
    value.value = field;
    value.length = static_cast<std::uint32_t>(length);
    rc = converter != nullptr ? converter(value, host, context)
                              : static_cast<ORVEX_Retcode>(Conversion::convertDatabaseToHostValue(
                                    typeCode, value, hostType, host, context));
  }
  if ((rc == ORVEX_OK || rc == ORVEX_DATA_TRUNC) && readOffset != 0 &&
      Conversion::countsDeliveredCharacters(hostType)) {
    readOffset +=
        Conversion::countDeliveredCharacters(hostType, host, context, rc == ORVEX_DATA_TRUNC);
  }
  return rc;
}

}  // namespace

ORVEX_Retcode ResultSet::convertColumnValue(const RowDataCursor& rows, std::int32_t column,
                                            std::int32_t typeCode, Conversion::DatabaseValue& value,
                                            std::int64_t& readOffset, std::int32_t hostType,
                                            Conversion::HostVariable& host,
                                            Conversion::ConversionOptions& context, Error& error,
                                            const ClientEncryption::EncryptedColumn* encrypted) {
  return convertFieldOfRow(*this, rows, column, typeCode, value, readOffset, hostType, host,
                           context, error, encrypted, connection().home, nullptr);
}

ORVEX_Retcode ResultSet::readAndConvertValue(std::int32_t column, std::int32_t typeCode,
                                             Conversion::DatabaseValue& value,
                                             std::int64_t& readOffset, std::int32_t hostType,
                                             Conversion::HostVariable& host,
                                             Conversion::ConversionOptions& context, Error& error,
                                             const ClientEncryption::EncryptedColumn* encrypted,
                                             Conversion::OutputConverter converter) {
  MethodTraceScope trace([this] { return connection().home.traceRuntime(); },
                         "ResultSet::readAndConvertValue");
  if (m_positionState != ON_ROW) {
    if (m_positionState == BEFORE_FIRST) {
      itemErrors().setRuntimeError(*this, RuntimeError::POSITION_BEFORE_FIRST_ROW);
    } else {
      itemErrors().setRuntimeError(*this, RuntimeError::POSITION_AFTER_LAST_ROW);
    }
    return trace.returns(ORVEX_NOT_OK);
  }
  if (m_currentChunk != nullptr && !m_currentChunk->hasRowData()) {
    error.setRuntimeError(*this, RuntimeError::INTERNAL_ERROR, "Unknown chunk type");
    return trace.returns(ORVEX_NOT_OK);
  }
  m_recordFormat = 1;
  // On a row: the current data is the current chunk's rows when there is
  // a chunk (getCurrentData without its position tests).
  if (m_currentChunk == nullptr) return trace.returns(ORVEX_NO_DATA_FOUND);
  return trace.returns(convertFieldOfRow(*this, m_currentChunk->rowCursor(), column, typeCode,
                                         value, readOffset, hostType, host, context, error,
                                         encrypted, connection().home, converter));
}

ORVEX_Retcode ResultSet::getMetaColumnData(std::int32_t column, std::int32_t hostType, void* data,
                                           std::int64_t* indicator,
                                           std::int64_t bufferLength) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::getMetaColumnData");
  clearItemErrors();
  if (const ORVEX_Retcode rc = assertNotClosed(); rc != ORVEX_OK) return trace.returns(rc);
  if (bufferLength < 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::NEGATIVE_BUFFER_LENGTH, column,
                                 static_cast<std::int32_t>(bufferLength));
    return trace.returns(ORVEX_NOT_OK);
  }
  if (indicator == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_LENGTH_OR_INDICATOR, column);
    return trace.returns(ORVEX_NOT_OK);
  }
  // -1: the maximum age (UINT4), -2: the last refresh time (UINT8).
  bool present = false;
  std::uint64_t value = 0;
  std::int32_t expected = 0;
  std::size_t size = 0;
  if (column == -1) {
    present = m_cachedView.maxAgeSet;
    value = static_cast<std::uint32_t>(m_cachedView.maxAge);
    expected = ORVEX_HOSTTYPE_UINT4;
    size = sizeof(std::uint32_t);
  } else if (column == -2) {
    present = m_cachedView.lastRefreshSet;
    value = m_cachedView.lastRefresh;
    expected = ORVEX_HOSTTYPE_UINT8;
    size = sizeof(std::uint64_t);
  } else {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_COLUMN_INDEX, column);
    return trace.returns(ORVEX_INVALID_OBJECT);
  }
  if (hostType != expected) {
    itemErrors().setRuntimeError(*this, RuntimeError::CONVERSION_NOT_SUPPORTED, column,
                                 printHostTypeName(hostType), printHostTypeName(expected));
    return trace.returns(ORVEX_NOT_OK);
  }
  // A null address has nowhere to take the value, as for a bound column.
  if (data == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::PARAMETER_NULL_POINTER, column);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (!present) value = 0;
  if (size == sizeof(std::uint32_t)) {
    const auto narrow = static_cast<std::uint32_t>(value);
    std::memcpy(data, &narrow, size);
  } else {
    std::memcpy(data, &value, size);
  }
  *indicator = present ? static_cast<std::int64_t>(size) : -1;
  return trace.returns(ORVEX_OK);
}

}  // namespace ORVEX
