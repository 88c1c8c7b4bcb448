// The row set as the host of the LOBs of its rows: the LOB path of
// getObject (the value's ReadLOB found or made from the row's descriptor,
// chunks fetched while the read asks for them, or a LOB handle handed
// out), and the operations of the handles: reads, searches, the length,
// keep-alive and close.
#include <new>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "interfaces/orvex/impl/lob_exchange/keep_alive_lob_host.h"
#include "interfaces/orvex/impl/lob_exchange/lob_data_transfer.h"
#include "interfaces/orvex/impl/lob_exchange/lob_value_reads.h"
#include "interfaces/orvex/impl/resultset/lob_value_search.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/resultset/row_data_cursor.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/impl/translators/translator_item.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace {

LOBResultSetId lobResultSetId(const Session::ResultSetId& id) noexcept {
  LOBResultSetId out;
  for (std::size_t i = 0; i < sizeof out.id; ++i) out.id[i] = id.bytes[i];
  out.connectionId = id.connectionId;
  return out;
}

}  // namespace

Session::ItemHome* RowSet::lobConnection() noexcept { return &m_resultSet->connection().home; }

ORVEX_Retcode RowSet::readLOBValue(Conversion::Translator& translator, std::int32_t column,
                                   void* data, std::int64_t bufferLength, std::int32_t hostType,
                                   std::int64_t* lengthIndicator, bool terminate,
                                   std::int64_t* startPosition, std::int64_t row,
                                   bool lobHandle) noexcept {
  ResultSet& r = *m_resultSet;
  const Session::ItemRoles& c = r.connection();
  Conversion::TranslatorItem item(*this, itemErrors(), c.home.getAllocator(),
                                  lobTranslatorSettings());
  item.setLOBOwner(this, r.getResultSetID().connectionId);
  // The value's field in the current row, when the row read is the current
  // one (a handle's read finds its ReadLOB without it).
  Conversion::ColumnData field;
  const RowDataCursor* rows = nullptr;
  if (row == r.getDefaultRow() && r.getPositionState() == ResultSet::ON_ROW &&
      r.getCurrentData(rows, itemErrors()) == ORVEX_OK && rows != nullptr) {
    bool protocolError = false;
    std::uint64_t length = 0;
    field.field = rows->getColumnData(column, protocolError, &length);
    field.length = length;
    if (field.field == nullptr && protocolError) {
      itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
      return ORVEX_NOT_OK;
    }
  }
  const LOBDataRequest request{hostType,     data,      lengthIndicator,
                               bufferLength, terminate, startPosition};
  ReadLOB* lob = getReadLOB(column, row);
  if (lob == nullptr || lob->getRow() != row) {
    lob = nullptr;
    if (field.field == nullptr) {
      itemErrors().setRuntimeError(*this, RuntimeError::NO_DATA_AT_COLUMN, column);
      return ORVEX_NOT_OK;
    }
    if (const auto rc = readNullLOBValue(translator, field, item, request)) return *rc;
    lob = filedReadLOB(*this, translator, field, item, column, row, row - r.getRowSetStart(), 0);
    if (lob == nullptr) return ORVEX_NOT_OK;
  }
  (void)lobHandle;
  return transferLOBData(c, *this, LOBItem(*this, itemErrors()), translator, field, item, *lob,
                         column, request, LOBReadPosition{m_currentColumn, m_readPosition}, false);
}

ORVEX_Retcode RowSet::getData(LOB& lob, void* data, std::int64_t* lengthIndicator,
                              std::int64_t size, std::int64_t* position, bool terminate,
                              bool fromHandle) {
  MethodTraceScope trace(m_resultSet->connection().home.traceRuntime(), "RowSet::getData");
  trace.argument("lengthindicator", static_cast<const void*>(lengthIndicator));
  trace.argument("datalength", size);
  trace.argument("posindicator", static_cast<const void*>(position));
  trace.argument("terminate", terminate);
  const ORVEX_Retcode rc =
      getObject(lob.getIndex(), data, size, lob.getDataHostType(), lengthIndicator, terminate,
                position, lob.getRow(), fromHandle);
  if (rc != ORVEX_OK && rc != ORVEX_DATA_TRUNC && itemErrors().hasError()) {
    m_resultSet->error().assign(itemErrors());
  }
  return trace.returns(rc);
}

ORVEX_Retcode RowSet::getDataWithPattern(LOB& lob, void* data, std::int64_t* lengthIndicator,
                                         std::int64_t size, std::int64_t* position,
                                         const void* pattern, std::int64_t patternLength,
                                         std::int64_t* foundPosition, bool terminate, bool) {
  ResultSet& r = *m_resultSet;
  const Session::ItemRoles& c = r.connection();
  MethodTraceScope trace(c.home.traceRuntime(), "RowSet::getData(pattern)");
  const std::int32_t column = lob.getIndex();
  const std::int64_t row = lob.getRow();
  const std::int32_t type = lob.getDataHostType();
  sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::LOB SEARCH " << r.getCursorName() << ' ';
    printResultSetId(out, r.getResultSetID())
        << " [" << static_cast<const void*>(&r) << "]\nCOLUMN:  " << column << "\nROW   :  " << row
        << "\nSTART POSITION: " << (position == nullptr ? 1 : *position) << '\n';
  });
  const std::int64_t start = position == nullptr ? 1 : *position;
  ReadLOB* readLOB = getReadLOB(column, row);
  if (readLOB == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_LOB);
    return trace.returns(ORVEX_NOT_OK);
  }
  m_currentColumn = column;
  std::int64_t found = 0;
  const ORVEX_Retcode rc = searchLOBValue(c, *readLOB, pattern, patternLength, type, start,
                                          LOBItem(*this, itemErrors()), found);
  if (rc != ORVEX_OK) return trace.returns(rc);
  if (foundPosition != nullptr) *foundPosition = found;
  sqlTrace(c.home, TRACE_LEVEL_INFO,
           [&](zqtc::ostream& out) { out << "FOUND POSITION: " << found << '\n'; });
  if (size < 1) return trace.returns(ORVEX_OK);
  // The read starts at the match, whether or not the caller asked where it
  // is.
  return trace.returns(
      getObject(column, data, size, type, lengthIndicator, terminate, &found, row, false));
}

std::int64_t RowSet::getLength(LOB& lob) {
  ResultSet& r = *m_resultSet;
  MethodTraceScope trace(r.connection().home.traceRuntime(), "RowSet::getLength");
  clearItemErrors();
  const std::int32_t column = lob.getIndex();
  const std::int64_t row = lob.getRow();
  sqlTrace(r.connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::LOB GETLENGTH\nROW   : " << row << "\nCOLUMN: " << column << '\n';
  });
  if (row < 1 || row > r.getRowSetStart() + r.getCurrentRowSetSize()) {
    r.error().setRuntimeError(r, RuntimeError::INVALID_ROWSET_POSITION,
                              static_cast<std::int32_t>(row + r.getRowSetStart() - 1));
    itemErrors().assign(r.error());
    return trace.returns(std::int64_t{-1});
  }
  Conversion::Translator* translator = r.getColumnTranslator(column);
  if (translator == nullptr) {
    r.error().setRuntimeError(r, RuntimeError::INVALID_COLUMN_INDEX, column);
    return trace.returns(std::int64_t{-1});
  }
  const ReadLOB* readLOB = getReadLOB(column, row);
  if (readLOB == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_LOB);
    return trace.returns(std::int64_t{-1});
  }
  const std::int64_t length = readLOB->lengthFor(lob.getDataHostType());
  sqlTrace(r.connection().home, TRACE_LEVEL_INFO,
           [&](zqtc::ostream& out) { out << "LENGTH: " << length << '\n'; });
  return trace.returns(length);
}

ORVEX_Retcode RowSet::setKeepAlive(bool keepAlive, LOBOwner** ownerField, LOB** handleField,
                                   bool internal) {
  ResultSet& r = *m_resultSet;
  const Session::ItemRoles& c = r.connection();
  MethodTraceScope trace(c.home.traceRuntime(), "RowSet::setKeepAlive");
  trace.argument("keepalive", keepAlive);
  LOB* handle = *handleField;
  const std::int32_t column = handle->getIndex();
  const std::int64_t row = handle->getRow();
  if (!internal) {
    sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
      out << "\n::LOB KEEPALIVE " << (keepAlive ? "TRUE" : "FALSE") << "\nROW   : " << row
          << "\nCOLUMN: " << column << '\n';
    });
  }
  clearItemErrors();
  if (r.getColumnTranslator(column) == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_COLUMN_INDEX, column);
    return trace.returns(ORVEX_NOT_OK);
  }
  ReadLOB* readLOB = getReadLOB(column, row);
  if (readLOB == nullptr) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (readLOB->isKeepAliveClone() == keepAlive) return trace.returns(ORVEX_OK);
  if (!keepAlive) return trace.returns(ORVEX_NOT_OK);
  return trace.returns(KeepAliveLOBHost::keepAlive(c, *readLOB, *handle,
                                                   lobResultSetId(r.getResultSetID()), internal,
                                                   itemErrors(), ownerField, handleField));
}

ORVEX_Retcode RowSet::closeLOB(LOB* lob) {
  MethodTraceScope trace(m_resultSet->connection().home.traceRuntime(), "RowSet::closeLOB");
  if (lob == nullptr || lob->getWriteHost() != nullptr) return trace.returns(ORVEX_NOT_OK);
  ReadLOB* readLOB = getReadLOB(lob->getIndex(), lob->getRow());
  if (readLOB == nullptr) return trace.returns(ORVEX_NOT_OK);
  if (readLOB->getState() == 3 || readLOB->isKeepAliveClone()) return trace.returns(ORVEX_OK);
  return trace.returns(readLOB->close());
}

}  // namespace ORVEX
