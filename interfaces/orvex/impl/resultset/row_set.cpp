// The row set: its construction and end, the fill of the bound columns of
// its rows, setPos, and getObject, the read of one column value of one row
// into a host variable, piece by piece for character and binary values.
#include "interfaces/orvex/impl/resultset/row_set.h"

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/resultset/encrypted_value_conversion.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/resultset/traced_column_binding.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "zqt/base/zqt_except.h"

namespace ORVEX {

RowSet::RowSet(ResultSet& resultSet) noexcept
    : LOBHost(resultSet.connection().home.getAllocator()),
      ConnectionItemState(static_cast<const ConnectionItem&>(*this), &resultSet.connection().home,
                          resultSet.connection().home.getAllocator()),
      ReadLOBHost(resultSet.connection().home.getAllocator()),
      m_resultSet(&resultSet) {
  MethodTraceScope trace(resultSet.connection().home.traceRuntime(), "RowSet::RowSet");
}

RowSet::~RowSet() {
  MethodTraceScope trace([this] { return m_resultSet->connection().home.traceRuntime(); },
                         "RowSet::~RowSet");
}

UpdatableRowSet::UpdatableRowSet(ResultSet& resultSet) noexcept
    : LOBHost(resultSet.connection().home.getAllocator()), RowSet(resultSet) {}

UpdatableRowSet::~UpdatableRowSet() = default;

ErrorTraceRuntime* RowSet::getErrorTraceRuntime() const noexcept {
  return m_resultSet->connection().home.errorItem().getErrorTraceRuntime();
}

ORVEX_Retcode RowSet::fetch() noexcept {
  ResultSet& r = *m_resultSet;
  MethodTraceScope trace(r.connection().home.traceRuntime(), "RowSet::fetch");
  sqlTrace(r.connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::FETCH " << r.getCursorName() << ' ';
    printResultSetId(out, r.getResultSetID()) << " [" << static_cast<const void*>(&r) << "] ";
    printCurrentTime(out) << "\nROWSET SIZE: " << r.getCurrentRowSetSize() << '\n';
  });
  clearItemErrors();
  releaseLOBs();
  const ORVEX_Retcode rc = r.fetch();
  if (rc != ORVEX_OK) itemErrors().assign(r.error());
  return trace.returns(rc);
}

ORVEX_Retcode RowSet::setPos(std::uint32_t position) noexcept {
  ResultSet& r = *m_resultSet;
  MethodTraceScope trace(r.connection().home.traceRuntime(), "ZTR_RowSet::setPos");
  sqlTrace(r.connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::SETPOS ";
    printCurrentTime(out) << " [" << static_cast<const void*>(this) << "]\nPOSITION: " << position
                          << '\n';
  });
  clearItemErrors();
  if (const ORVEX_Retcode rc = r.assertNotClosed(); rc != ORVEX_OK) return trace.returns(rc);
  if (r.getPositionState() == ResultSet::BEFORE_FIRST) {
    r.error().setRuntimeError(r, RuntimeError::POSITION_BEFORE_FIRST_ROW);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (r.getPositionState() == ResultSet::AFTER_LAST) {
    r.error().setRuntimeError(r, RuntimeError::POSITION_AFTER_LAST_ROW);
    return trace.returns(ORVEX_NOT_OK);
  }
  resetReadPosition();
  if (position == 0 || position > r.getCurrentRowSetSize()) {
    r.error().setRuntimeError(r, RuntimeError::INVALID_ROWSET_POSITION,
                              static_cast<std::int32_t>(position));
    return trace.returns(ORVEX_NOT_OK);
  }
  itemErrors().setRuntimeError(*this, RuntimeError::FEATURE_NOT_IMPLEMENTED, "RowSet::setPos",
                               "row_set.cpp", static_cast<std::int32_t>(__LINE__));
  return trace.returns(ORVEX_NOT_OK);
}

void RowSet::traceGetObjectCall(const ColumnRead& read) noexcept {
  ResultSet& r = *m_resultSet;
  sqlTrace(r.connection().home, TRACE_LEVEL_DEBUG, [&](zqtc::ostream& out) {
    out << "\n::GETOBJECT " << r.getCursorName() << ' ';
    printResultSetId(out, r.getResultSetID()) << "\nCOLUMN\n" << BINDING_TRACE_HEADING << '\n';
    ColumnBinding call = columnBindingOf(read.hostType, read.data, read.lengthIndicator,
                                         read.bufferLength, read.terminate, read.startPosition);
    TracedColumnBinding traced(call);
    printParameterBinding(out, read.column, traced) << '\n';
  });
}

void RowSet::traceGetObjectValue(const ColumnRead& read, ORVEX_Retcode rc,
                                 const Conversion::Translator& translator) noexcept {
  ResultSet& r = *m_resultSet;
  sqlTrace(r.connection().home, TRACE_LEVEL_DEBUG, [&](zqtc::ostream& out) {
    out << "DATA\n" << VALUE_TRACE_HEADING << '\n';
    ColumnBinding call = columnBindingOf(read.hostType, read.data, read.lengthIndicator,
                                         read.bufferLength, read.terminate, read.startPosition);
    TracedColumnBinding traced(call);
    const ParameterTraceRecord record{r.connection().home.traceRuntime(),
                                      read.column,
                                      &traced,
                                      rc,
                                      false,
                                      read.lengthIndicator,
                                      read.data,
                                      0,
                                      0,
                                      translator.isEncrypted()};
    traceParameterBindingOutput(out, record);
  });
}

ORVEX_Retcode RowSet::readColumn(const ColumnRead& read, OpenCheck openCheck) noexcept {
  MethodTraceScope trace([this] { return m_resultSet->connection().home.traceRuntime(); },
                         "RowSet::getObject");
  ResultSet& r = *m_resultSet;
  // Tested once: a read is traced before and after or not at all.
  const bool sqlTraced = TraceSwitches::isOn(TraceSwitches::SQL_ANY);
  if (sqlTraced) traceGetObjectCall(read);
  std::int64_t row = read.row;
  if (row == -1) {
    row = r.getDefaultRow();
  } else if (r.fetchedRowCount() > 0 &&
             (row < r.getRowSetStart() || row >= r.getRowSetStart() + r.fetchedRowCount())) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_ROWSET_POSITION,
                                 static_cast<std::int32_t>(row));
    return trace.returns(ORVEX_NOT_OK);
  }
  clearItemErrors();
  if (openCheck == OpenCheck::HERE) {
    if (const ORVEX_Retcode rc = r.assertNotClosed(); rc != ORVEX_OK) return trace.returns(rc);
  }
  if (read.bufferLength < 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::NEGATIVE_BUFFER_LENGTH, read.column,
                                 static_cast<std::int32_t>(read.bufferLength));
    return trace.returns(ORVEX_NOT_OK);
  }
  Conversion::Translator* translator = r.getColumnTranslator(read.column);
  if (translator == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_COLUMN_INDEX, read.column);
    return trace.returns(ORVEX_NOT_OK);
  }
  const ORVEX_Retcode rc =
      translator->isLOBColumn()
          ? readLOBValue(*translator, read.column, read.data, read.bufferLength, read.hostType,
                         read.lengthIndicator, read.terminate, read.startPosition, row,
                         read.lobHandle)
          : readValue(*translator, read, row);
  if (sqlTraced) traceGetObjectValue(read, rc, *translator);
  return trace.returns(rc);
}

ORVEX_Retcode RowSet::readValue(const Conversion::Translator& translator, const ColumnRead& read,
                                std::int64_t row) noexcept {
  ResultSet& r = *m_resultSet;
  const std::int32_t column = read.column;
  if (column != m_currentColumn) {
    m_currentColumn = column;
    m_readPosition = 1;
  }
  if (read.startPosition != nullptr) {
    m_readPosition = *read.startPosition == 0 ? 1 : *read.startPosition;
  }
  if (m_readPosition != 1) {
    sqlTrace(r.connection().home, TRACE_LEVEL_DEBUG,
             [&](zqtc::ostream& out) { out << "POSITION: " << m_readPosition << '\n'; });
  }
  std::int64_t localIndicator = 0;
  Conversion::HostVariable host;
  host.data = read.data;
  host.bufferLength = read.bufferLength;
  host.lengthIndicator = read.lengthIndicator != nullptr ? read.lengthIndicator : &localIndicator;
  Conversion::ConversionOptions context = r.conversionContext();
  context.terminate = read.terminate;
  context.rowIndex = row > 0 ? static_cast<std::uint64_t>(row - 1) : 0;
  context.valueMetaData = &translator;
  context.columnIndex = static_cast<std::uint32_t>(column);
  context.typeCode = translator.getTypeCode();
  context.hostType = read.hostType;
  Conversion::DatabaseValue value;
  try {
    return r.readAndConvertValue(
        column, translator.getTypeCode(), value, m_readPosition, read.hostType, host, context,
        itemErrors(), encryptedColumnOf(translator), translator.plannedConverter(read.hostType));
  } catch (const zqtc::null_pointer&) {
    itemErrors().setRuntimeError(*this, RuntimeError::NO_DATA_AT_COLUMN, column);
    return ORVEX_NOT_OK;
  } catch (const Conversion::OutputConversionException& e) {
    itemErrors().assign(e.error());
    itemErrors().traceErrorAndEvaluateTraceStopping(getErrorTraceRuntime());
    return e.returnCode();
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
    return ORVEX_NOT_OK;
  }
}

}  // namespace ORVEX
