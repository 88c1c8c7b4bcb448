// The public moves of a result set with row sets: each places a block of
// consecutive rows, as many as the row set size, whose first row is the
// cursor's row.
#include "interfaces/orvex/impl/connection/statement_connection.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/fetch_chunk.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX {

void ResultSet::startMove(const char* opener, std::int64_t argument, bool withArgument) noexcept {
  sqlTrace(connection(), TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << '\n' << opener;
    if (withArgument) out << argument << ") ";
    out << getCursorName() << ' ';
    printResultSetId(out, getResultSetID()) << " [" << static_cast<const void*>(this) << "] ";
    printCurrentTime(out) << '\n';
  });
  clearItemErrors();
  // The row set's reads start again on the row set the move places.
  if (m_rowSet != nullptr) m_rowSet->resetReadPosition();
  if (m_updatableRowSet != nullptr) m_updatableRowSet->resetReadPosition();
}

ORVEX_Retcode ResultSet::next() noexcept {
  MethodTraceScope trace(connection().traceRuntime(), "ResultSet::next");
  startMove("::FETCH NEXT ", 0, false);
  if (const ORVEX_Retcode rc = assertNotClosed(); rc != ORVEX_OK) return trace.returns(rc);
  // The row set being left has the previous size; from here on the size in
  // effect is the previous one too.
  const std::uint32_t n = m_previousRowSetSize;
  const std::int64_t s = m_rowSetStart;
  const bool forwardOnly = m_resultSetType == RESULT_SET_FORWARD_ONLY;
  ORVEX_Retcode rc = ORVEX_OK;
  if (n < 2) {
    rc = executeFetchNext();
  } else if (m_positionState == BEFORE_FIRST) {
    rc = forwardOnly ? executeFetchNext() : executeFetchFirst();
  } else if (m_positionState == AFTER_LAST) {
    rc = afterLast();
    if (rc == ORVEX_OK) rc = ORVEX_NO_DATA_FOUND;
  } else if (!forwardOnly) {
    rc = executeFetchAbsolute(s + n);
  } else {
    bool protocolError = false;
    if (m_currentChunk != nullptr && m_currentChunk->setRow(s + n, protocolError)) {
      rc = ORVEX_OK;
    } else if (protocolError) {
      itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
      rc = ORVEX_NOT_OK;
    } else if (m_currentChunk != nullptr && s + n - 1 == m_currentChunk->getEndIndex()) {
      rc = executeFetchNext();
    } else if (m_currentChunk != nullptr && m_currentChunk->isLast()) {
      m_positionState = AFTER_LAST;
      rc = ORVEX_NO_DATA_FOUND;
    } else {
      rc = assertNotForwardOnly();
    }
  }
  if (rc == ORVEX_OK) m_rowSetStart = getInternalRowNumber();
  m_previousRowSetSize = m_rowSetSize;
  return trace.returns(rc);
}

}  // namespace ORVEX
