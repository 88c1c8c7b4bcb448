// Column binding and the row set fetch: the host variables the application
// binds to result columns, where the variable and indicator of each row of
// a row set lie, and the fill of the bound columns of consecutive rows from
// the current chunk (and the chunks after it) with each row's status.
#include <algorithm>
#include <cstring>
#include <optional>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/resultset/column_binding.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/encrypted_value_conversion.h"
#include "interfaces/orvex/impl/resultset/fetch_chunk.h"
#include "interfaces/orvex/impl/resultset/fetch_info.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/resultset/row_data_cursor.h"
#include "interfaces/orvex/impl/resultset/traced_column_binding.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/sql_type.h"
#include "zqt/base/zqt_except.h"

namespace ORVEX {

namespace {

// The merge of results, for a row's status, the fill's result and the
// fetch's: 1 stays 1; a new 1 gives 1; a new 2 counts over 0, a new 3 over
// 0 and 2; any other new value (0, 4, 99, 100) changes nothing.
ORVEX_Retcode merged(ORVEX_Retcode current, ORVEX_Retcode added) noexcept {
  if (current == ORVEX_NOT_OK || added == ORVEX_NOT_OK) return ORVEX_NOT_OK;
  if (added == ORVEX_DATA_TRUNC && current == ORVEX_OK) return added;
  if (added == ORVEX_OVERFLOW && (current == ORVEX_OK || current == ORVEX_DATA_TRUNC)) return added;
  return current;
}

// 0, 2 and 4: the fetch goes on.
bool goesOn(ORVEX_Retcode rc) noexcept {
  return rc == ORVEX_OK || rc == ORVEX_DATA_TRUNC || rc == ORVEX_SUCCESS_WITH_INFO;
}

// Addresses are computed in unsigned integers: an application's row size
// or buffer length never makes the arithmetic itself undefined.
std::uintptr_t addressOf(const void* p) noexcept { return reinterpret_cast<std::uintptr_t>(p); }

// The pointer stored at `address` (an application's array of addresses).
void* storedPointer(std::uintptr_t address) noexcept {
  void* p = nullptr;
  std::memcpy(&p, reinterpret_cast<const void*>(address), sizeof p);
  return p;
}

}  // namespace

// ---- Where a row's host variable lies ----

std::int64_t ColumnBinding::byteLength() noexcept {
  if (!byteLengthCached) {
    cachedByteLength = parameter.getBytesLength();
    byteLengthCached = true;
  }
  return cachedByteLength;
}

void* ColumnBinding::dataAddress(std::int64_t row, std::uint64_t bindingType) noexcept {
  if (parameter.data == nullptr) return nullptr;
  const std::uintptr_t base = addressOf(parameter.data);
  const auto i = static_cast<std::uintptr_t>(row);
  if (parameter.addressBinding) {
    return storedPointer(bindingType == 0 ? base + i * sizeof(void*)
                                          : base + i * static_cast<std::uintptr_t>(bindingType));
  }
  const std::uintptr_t step = bindingType == 0 ? static_cast<std::uintptr_t>(byteLength())
                                               : static_cast<std::uintptr_t>(bindingType);
  return reinterpret_cast<void*>(base + i * step);
}

std::int64_t* ColumnBinding::indicatorAddress(std::int64_t row,
                                              std::uint64_t bindingType) const noexcept {
  if (parameter.lengthIndicator == nullptr) return nullptr;
  const auto i = static_cast<std::uintptr_t>(row);
  const std::uintptr_t step =
      bindingType == 0 ? sizeof(std::int64_t) : static_cast<std::uintptr_t>(bindingType);
  return reinterpret_cast<std::int64_t*>(addressOf(parameter.lengthIndicator) + i * step);
}

// ---- Binding ----

ORVEX_Retcode ResultSet::bindColumn(std::uint32_t column, std::int32_t hostType, void* data,
                                    std::int64_t* lengthIndicator, std::int64_t* positionIndicator,
                                    std::int64_t bufferLength, bool terminate) noexcept {
  const Session::ItemRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "ResultSet::bindColumn");
  trace.argument("paramIndex", column);
  trace.argument("paramType", hostType);
  trace.argument("paramAddr", static_cast<const void*>(data));
  trace.argument("paramLengthIndicator", static_cast<const void*>(lengthIndicator));
  trace.argument("paramPosIndicator", static_cast<const void*>(positionIndicator));
  trace.argument("paramLen", bufferLength);
  trace.argument("terminate", terminate);
  ColumnBinding binding =
      columnBindingOf(hostType, data, lengthIndicator, bufferLength, terminate, positionIndicator);
  sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::BIND COLUMN ";
    printCurrentTime(out) << " [" << static_cast<const void*>(this) << "]\n"
                          << BINDING_TRACE_HEADING << '\n';
    TracedColumnBinding traced(binding);
    printParameterBinding(out, static_cast<std::int32_t>(column), traced) << '\n';
  });
  clearItemErrors();
  if (const ORVEX_Retcode rc = assertValid(); rc != ORVEX_OK) return trace.returns(rc);
  if (column == 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_PARAMETER_INDEX);
    return trace.returns(ORVEX_NOT_OK);
  }
  const auto index = static_cast<std::int32_t>(column);
  if (data == nullptr && lengthIndicator == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::PARAMETER_NULL_POINTER, index);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (bufferLength < 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::NEGATIVE_BUFFER_LENGTH, index,
                                 static_cast<std::int32_t>(bufferLength));
    return trace.returns(ORVEX_NOT_OK);
  }
  try {
    // Columns skipped in between stay unbound.
    ColumnBinding unbound;
    unbound.parameter.terminate = true;
    if (m_bindings.size() < column) m_bindings.resize(column, unbound);
  } catch (const zqtc::exception&) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  m_bindings[column - 1] = binding;
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode ResultSet::bindColumn(std::uint32_t column, std::int32_t hostType, void* data,
                                    std::int64_t* lengthIndicator, std::int64_t bufferLength,
                                    bool terminate) noexcept {
  return bindColumn(column, hostType, data, lengthIndicator, nullptr, bufferLength, terminate);
}

ORVEX_Retcode ResultSet::setBindingType(std::uint64_t rowSize) noexcept {
  const Session::ItemRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "ResultSet::setBindingType");
  trace.argument("size", rowSize);
  if (const ORVEX_Retcode rc = assertValid(); rc != ORVEX_OK) return trace.returns(rc);
  sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::SET BINDING TYPE " << getCursorName() << ' ';
    printResultSetId(out, getResultSetID())
        << " [" << static_cast<const void*>(this) << "]\nBINDING TYPE:" << rowSize << '\n';
  });
  m_bindingType = rowSize;
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode ResultSet::clearColumns() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::clearColumns");
  clearItemErrors();
  if (const ORVEX_Retcode rc = assertNotClosed(); rc != ORVEX_OK) return trace.returns(rc);
  m_bindings.clear();
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode ResultSet::copyBindInformation(ResultSet& source, Error& error) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::copyBindInformation");
  try {
    zqtc::vector<ColumnBinding> copy(source.m_bindings, connection().home.getAllocator());
    // The copy computes each byte length again.
    for (ColumnBinding& b : copy) {
      b.cachedByteLength = 0;
      b.byteLengthCached = false;
    }
    m_bindings.swap(copy);
  } catch (const zqtc::exception&) {
    error.addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  m_bindingType = source.m_bindingType;
  return trace.returns(setRowSetSize(source.m_rowSetSize, error));
}

// ---- The row set fetch ----

void ResultSet::markRowsNotFetched(std::int32_t status) noexcept {
  try {
    if (m_rowStatus.size() < m_rowSetSize) m_rowStatus.resize(m_rowSetSize, status);
  } catch (const zqtc::exception&) {
    // The entries that exist still get the status.
  }
  const std::size_t end = std::min<std::size_t>(m_rowSetSize, m_rowStatus.size());
  for (std::size_t i = m_rowsFetched; i < end; ++i) m_rowStatus[i] = status;
}

ORVEX_Retcode ResultSet::fetch() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::fetch");
  // The read LOBs of the previous row set end here (the row set's move).
  //
  // Every entry of the row set starts at 1: an application reads as many
  // as the row set has rows, also after a fetch that fails before any row.
  std::fill(m_rowStatus.begin(), m_rowStatus.end(), static_cast<std::int32_t>(ORVEX_NOT_OK));
  try {
    if (m_rowStatus.size() < m_rowSetSize) m_rowStatus.resize(m_rowSetSize, ORVEX_NOT_OK);
  } catch (const zqtc::exception&) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  m_rowsFetched = 0;
  if (m_positionState == BEFORE_FIRST) {
    itemErrors().setRuntimeError(*this, RuntimeError::POSITION_BEFORE_FIRST_ROW);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (m_positionState == AFTER_LAST) {
    itemErrors().setRuntimeError(*this, RuntimeError::POSITION_AFTER_LAST_ROW);
    return trace.returns(ORVEX_NOT_OK);
  }
  const bool forwardOnly = m_resultSetType == RESULT_SET_FORWARD_ONLY;
  bool protocolError = false;
  const bool placed =
      m_currentChunk != nullptr && m_currentChunk->setRow(m_rowSetStart, protocolError);
  if (!placed && protocolError) {
    itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (!placed) {
    if (forwardOnly) return trace.returns(assertNotForwardOnly());
    const ORVEX_Retcode rc = executeFetchAbsolute(m_rowSetStart);
    if (rc == ORVEX_NOT_OK) return trace.returns(rc);
    if (m_currentChunk == nullptr) {
      // The row-set start lies beyond the result: no chunk to fill from.
      markRowsNotFetched(ORVEX_NO_DATA_FOUND);
      itemErrors().setRuntimeError(*this, RuntimeError::ROW_NOT_FOUND);
      return trace.returns(ORVEX_NO_DATA_FOUND);
    }
  }
  if (const ORVEX_Retcode rc = initiatePrefetch(); rc != ORVEX_OK) return trace.returns(rc);
  const auto left = [this]() {
    return std::min<std::int64_t>(
        m_rowSetSize - m_rowsFetched,
        m_currentChunk->getChunkSize() - m_currentChunk->getCurrentOffset());
  };
  std::uint32_t filled = 0;
  ORVEX_Retcode rc = fillRowsWithData(1, static_cast<std::int32_t>(left()), filled);
  m_rowsFetched = filled;
  if (!goesOn(rc)) {
    if (m_rowsFetched < m_rowSetSize) markRowsNotFetched(ORVEX_NOT_OK);
    return trace.returns(rc);
  }
  if (m_rowsFetched == 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::ROW_NOT_FOUND);
    return trace.returns(ORVEX_NO_DATA_FOUND);
  }
  while (m_rowsFetched < m_rowSetSize && !m_currentChunk->isLast()) {
    const std::int64_t s = m_rowSetStart;
    if (s > 0 && isRowsInResultSetKnown() && s + m_rowsFetched > m_rowsInResultSet) break;
    if (s < 0 && s + m_rowsFetched >= 0) break;
    ORVEX_Retcode moved;
    if (forwardOnly) {
      // Every row of the chunk from the row-set start on is filled: the
      // chunk's last row is where the next rows continue, whatever row set
      // size the move steps by.
      m_currentChunk->setRow(m_currentChunk->getEndIndex(), protocolError);
      moved = executeFetchNext();
    } else {
      moved = executeFetchAbsolute(s + m_rowsFetched);
    }
    if (moved == ORVEX_NO_DATA_FOUND) {
      if (rc == ORVEX_OK) clearItemErrors();
      break;
    }
    if (moved == ORVEX_NOT_OK || m_currentChunk == nullptr) {
      rc = ORVEX_NOT_OK;
      break;
    }
    rc = merged(rc, moved);
    std::uint32_t more = 0;
    rc = merged(rc, fillRowsWithData(m_rowsFetched + 1, static_cast<std::int32_t>(left()), more));
    m_rowsFetched += more;
    if (!goesOn(rc)) break;
  }
  if (m_rowsFetched < m_rowSetSize) {
    markRowsNotFetched(goesOn(rc) ? ORVEX_NO_DATA_FOUND : ORVEX_NOT_OK);
  }
  return trace.returns(rc);
}

// ---- The row fill ----

ORVEX_Retcode ResultSet::fillRowsWithData(std::int64_t firstRow, std::int32_t count,
                                          std::uint32_t& filled) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::fillRowsWithData");
  filled = 0;
  if (m_currentChunk != nullptr && !m_currentChunk->hasRowData()) {
    itemErrors().setRuntimeError(*this, RuntimeError::INTERNAL_ERROR, "Unknown chunk type");
    return trace.returns(ORVEX_NOT_OK);
  }
  m_recordFormat = 1;
  const RowDataCursor* rows = nullptr;
  if (const ORVEX_Retcode rc = getCurrentData(rows, itemErrors()); rc != ORVEX_OK) {
    return trace.returns(rc);
  }
  return trace.returns(fillRowsWithData(*rows, firstRow, count, filled));
}

ORVEX_Retcode ResultSet::fillRowsWithData(const RowDataCursor& rows, std::int64_t firstRow,
                                          std::int32_t count, std::uint32_t& filled) noexcept {
  const Session::ItemRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "ResultSet::fillRowsWithData");
  trace.argument("startrow", firstRow);
  trace.argument("count", count);
  filled = 0;
  if (firstRow < 1 || count < 1) {
    itemErrors().setRuntimeError(*this, RuntimeError::ROWSET_SIZE_BELOW_ONE);
    return trace.returns(ORVEX_NOT_OK);
  }
  const std::int64_t base = m_currentChunk != nullptr ? m_currentChunk->getCurrentOffset() : 0;
  const std::size_t bindings = m_bindings.size();
  const std::int32_t columns = m_fetchInfo != nullptr ? m_fetchInfo->getColumnCount() : 0;
  if (bindings > static_cast<std::size_t>(columns)) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_COLUMN_INDEX, columns + 1);
    return trace.returns(ORVEX_NOT_OK);
  }
  sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "DATA:\n" << VALUE_TRACE_HEADING << "\nROW: " << firstRow << '\n';
  });
  // The cursor is a view of the chunk's rows: a copy positions them. The
  // chunk's current row is placed again when the fill ends.
  RowDataCursor cursor(rows);
  Conversion::ConversionOptions context = conversionContext();
  ORVEX_Retcode result = ORVEX_OK;
  bool stop = false;
  zqtc::vector<DeferredLOBRead> deferred(c.home.getAllocator());
  for (std::int64_t r = firstRow; r < firstRow + count && !stop; ++r) {
    ++filled;
    const std::int64_t i = r - 1;
    bool protocolError = false;
    if (!cursor.setRow(base + r - firstRow, protocolError)) {
      if (protocolError) {
        itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
      } else {
        itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_MOVE_FAILED);
      }
      result = ORVEX_NOT_OK;
      break;
    }
    ORVEX_Retcode status = ORVEX_OK;
    // The error list after the row's first failing column.
    std::optional<Error> snapshot;
    for (std::size_t j = 0; j < bindings && !stop; ++j) {
      ColumnBinding& binding = m_bindings[j];
      const auto column = static_cast<std::int32_t>(j + 1);
      Conversion::Translator* translator = getColumnTranslator(column);
      ORVEX_Retcode columnResult = ORVEX_OK;
      void* host = nullptr;
      std::int64_t* indicator = nullptr;
      if (binding.parameter.hostType != ORVEX_HOSTTYPE_NOT_SET && translator->isLOBColumn()) {
        host = binding.dataAddress(i, m_bindingType);
        indicator = binding.indicatorAddress(i, m_bindingType);
        columnResult = fillLOBColumn(cursor, column, *translator, i, deferred);
        if (columnResult == ORVEX_NOT_OK) stop = true;
      } else if (binding.parameter.hostType != ORVEX_HOSTTYPE_NOT_SET) {
        if (r == firstRow && binding.positionIndicator != nullptr &&
            *binding.positionIndicator != 1) {
          itemErrors().setRuntimeError(
              *this, RuntimeError::FEATURE_NOT_IMPLEMENTED,
              "Binding of data types other than BLOB/CLOB/NCLOB with offset", "column_binding.cpp",
              static_cast<std::int32_t>(__LINE__));
          result = ORVEX_NOT_OK;
          stop = true;
          break;
        }
        host = binding.dataAddress(i, m_bindingType);
        const void* baseAddress =
            binding.parameter.addressBinding && binding.parameter.data != nullptr
                ? binding.dataAddress(0, m_bindingType)
                : binding.parameter.data;
        if (baseAddress == nullptr &&
            !(translator->getTypeCode() == ORVEX_SQLTYPE_TABLE && r == 1)) {
          itemErrors().setRuntimeError(*this, RuntimeError::PARAMETER_NULL_POINTER,
                                       translator->indexArgument());
          result = ORVEX_NOT_OK;
          stop = true;
          break;
        }
        indicator = binding.indicatorAddress(i, m_bindingType);
        std::int64_t privateIndicator = 0;
        Conversion::HostVariable variable;
        variable.data = host;
        variable.bufferLength = binding.parameter.bufferLength;
        variable.lengthIndicator = indicator != nullptr ? indicator : &privateIndicator;
        context.terminate = binding.parameter.terminate;
        context.rowIndex = static_cast<std::uint64_t>(i);
        context.valueMetaData = translator;
        context.columnIndex = static_cast<std::uint32_t>(column);
        context.typeCode = translator->getTypeCode();
        context.hostType = binding.parameter.hostType;
        Conversion::DatabaseValue value;
        std::int64_t readOffset = 0;
        try {
          columnResult = convertColumnValue(
              cursor, static_cast<std::int32_t>(translator->getIndex()), translator->getTypeCode(),
              value, readOffset, binding.parameter.hostType, variable, context, itemErrors(),
              encryptedColumnOf(*translator));
        } catch (const zqtc::null_pointer&) {
          itemErrors().setRuntimeError(*this, RuntimeError::NO_DATA_AT_COLUMN, column);
          columnResult = ORVEX_NOT_OK;
        } catch (const Conversion::OutputConversionException& e) {
          itemErrors().assign(e.error());
          itemErrors().traceErrorAndEvaluateTraceStopping(getErrorTraceRuntime());
          columnResult = e.returnCode();
        } catch (const zqtc::exception& e) {
          itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
          columnResult = ORVEX_NOT_OK;
        }
        if (columnResult != ORVEX_OK && columnResult != ORVEX_DATA_TRUNC && !snapshot) {
          snapshot.emplace(itemErrors());
        }
      }
      sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
        TracedColumnBinding traced(binding);
        const ParameterTraceRecord record{c.home.traceRuntime(),
                                          column,
                                          &traced,
                                          columnResult,
                                          false,
                                          indicator,
                                          host,
                                          i,
                                          static_cast<std::int64_t>(m_bindingType),
                                          translator != nullptr && translator->isEncrypted()};
        traceParameterBindingOutput(out, record);
      });
      status = merged(status, columnResult);
      result = merged(result, columnResult);
    }
    if (snapshot) itemErrors().assign(*snapshot);
    if (stop) break;
    try {
      if (m_rowStatus.size() < static_cast<std::uint64_t>(r)) {
        m_rowStatus.resize(static_cast<std::size_t>(r), 0);
      }
    } catch (const zqtc::exception&) {
      itemErrors().addMemoryAllocationFailed(1);
      result = ORVEX_NOT_OK;
      break;
    }
    m_rowStatus[static_cast<std::size_t>(i)] = status;
    if (!goesOn(status)) break;
  }
  bool protocolError = false;
  cursor.setRow(base, protocolError);
  // The LOB values the rows did not bring whole: a failure ends the fill,
  // a truncation counts for its row.
  const ORVEX_Retcode lobs = readDeferredLOBs(deferred);
  if (lobs != ORVEX_OK && lobs != ORVEX_DATA_TRUNC) return trace.returns(lobs);
  return trace.returns(merged(result, lobs));
}

}  // namespace ORVEX
