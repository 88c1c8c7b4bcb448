// The public moves of a result set with row sets: each places a block of
// consecutive rows, as many as the row set size, whose first row is the
// cursor's row.
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/fetch_chunk.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX {

void ResultSet::startMove(const char* opener, std::int64_t argument, bool withArgument) noexcept {
  sqlTrace(connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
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
  MethodTraceScope trace([this] { return connection().home.traceRuntime(); }, "ResultSet::next");
  startMove("::FETCH NEXT ", 0, false);
  if (const ORVEX_Retcode rc = assertNotClosed(); rc != ORVEX_OK) return trace.returns(rc);
  // The row set being left has the previous size; from here on the size in
  // effect is the previous one too.
  const std::uint32_t n = m_previousRowSetSize;
  const std::int64_t s = m_rowSetStart;
  const bool forwardOnly = m_resultSetType == RESULT_SET_FORWARD_ONLY;
  ORVEX_Retcode rc = ORVEX_OK;
  // The moves right after the check above need not make it again.
  if (n < 2) {
    rc = executeFetchNext(ClosedCheck::DONE_BY_CALLER);
  } else if (m_positionState == BEFORE_FIRST) {
    rc = forwardOnly ? executeFetchNext(ClosedCheck::DONE_BY_CALLER) : executeFetchFirst();
  } else if (m_positionState == AFTER_LAST) {
    rc = afterLast();
    if (rc == ORVEX_OK) rc = ORVEX_NO_DATA_FOUND;
  } else if (!forwardOnly) {
    rc = executeFetchAbsolute(s + n);
  } else {
    bool protocolError = false;
    if (m_currentChunk != nullptr && m_currentChunk->setRow(s + n, protocolError)) {
      rc = initiatePrefetch();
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

ORVEX_Retcode ResultSet::previous() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::previous");
  startMove("::FETCH PREVIOUS ", 0, false);
  m_previousRowSetSize = m_rowSetSize;
  const std::int64_t n = m_rowSetSize;
  const std::int64_t s = m_rowSetStart;
  ORVEX_Retcode rc = ORVEX_OK;
  if (n < 2) {
    rc = executeFetchPrevious();
  } else if (m_positionState == BEFORE_FIRST || s == 1) {
    rc = beforeFirst();
    if (rc == ORVEX_OK) rc = ORVEX_NO_DATA_FOUND;
  } else if (s < 1 || s > n) {
    rc = executeFetchAbsolute(s - n);
  } else {
    rc = executeFetchFirst();
  }
  if (rc == ORVEX_OK) m_rowSetStart = getInternalRowNumber();
  return trace.returns(rc);
}

ORVEX_Retcode ResultSet::first() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::first");
  startMove("::FETCH FIRST ", 0, false);
  m_previousRowSetSize = m_rowSetSize;
  const std::int64_t before = m_rowSetStart;
  m_rowSetStart = 1;
  const ORVEX_Retcode rc = executeFetchFirst();
  // A move that failed left the cursor where it was.
  if (rc == ORVEX_OK) m_rowSetStart = getInternalRowNumber();
  if (rc == ORVEX_NOT_OK) m_rowSetStart = before;
  return trace.returns(rc);
}

ORVEX_Retcode ResultSet::last() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::last");
  startMove("::FETCH LAST ", 0, false);
  m_previousRowSetSize = m_rowSetSize;
  return trace.returns(executeFetchLast());
}

ORVEX_Retcode ResultSet::absolute(std::int64_t row) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::absolute");
  trace.argument("row", row);
  startMove("::FETCH ABSOLUTE(", row, true);
  if (const ORVEX_Retcode rc = assertNotClosed(); rc != ORVEX_OK) return trace.returns(rc);
  m_previousRowSetSize = m_rowSetSize;
  const ORVEX_Retcode rc = executeFetchAbsolute(row);
  if (rc == ORVEX_OK) m_rowSetStart = getInternalRowNumber();
  return trace.returns(rc);
}

ORVEX_Retcode ResultSet::relative(std::int64_t offset) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::relative");
  trace.argument("relativePos", offset);
  startMove("::FETCH RELATIVE(", offset, true);
  if (const ORVEX_Retcode rc = assertNotClosed(); rc != ORVEX_OK) return trace.returns(rc);
  m_previousRowSetSize = m_rowSetSize;
  const ORVEX_Retcode rc = m_resultSetType == RESULT_SET_FORWARD_ONLY ? relativeForwardOnly(offset)
                                                                      : relativeScrollable(offset);
  if (rc == ORVEX_OK) m_rowSetStart = getInternalRowNumber();
  return trace.returns(rc);
}

ORVEX_Retcode ResultSet::relativeForwardOnly(std::int64_t offset) noexcept {
  if (offset < 0) return assertNotForwardOnly();
  if (m_positionState == BEFORE_FIRST) return executeFetchNext();
  if (m_positionState == AFTER_LAST) {
    const ORVEX_Retcode rc = afterLast();
    return rc == ORVEX_OK ? ORVEX_NO_DATA_FOUND : rc;
  }
  // The rows up to the target come chunk by chunk: a forward-only cursor
  // cannot skip them on the server.
  const std::int64_t target = m_rowSetStart + offset;
  for (;;) {
    if (m_currentChunk == nullptr) {
      m_positionState = AFTER_LAST;
      return ORVEX_NO_DATA_FOUND;
    }
    bool protocolError = false;
    if (m_currentChunk->setRow(target, protocolError)) return ORVEX_OK;
    if (protocolError) {
      itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
      return ORVEX_NOT_OK;
    }
    if (m_currentChunk->isLast()) {
      m_positionState = AFTER_LAST;
      return ORVEX_NO_DATA_FOUND;
    }
    if (const ORVEX_Retcode rc = fetchNextChunk(); rc != ORVEX_OK) return rc;
    // Rows that do not move the window on would be asked for again and
    // again: the reply is broken.
    if (m_currentChunk->getChunkSize() <= 0) {
      itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
      return ORVEX_NOT_OK;
    }
  }
}

ORVEX_Retcode ResultSet::relativeScrollable(std::int64_t offset) noexcept {
  const std::int64_t n = m_rowSetSize;
  const std::int64_t s = m_rowSetStart;
  if (n < 2) return executeFetchRelative(offset);
  if ((m_positionState == BEFORE_FIRST && offset > 0) ||
      (m_positionState == AFTER_LAST && offset < 0)) {
    return executeFetchAbsolute(offset);
  }
  if (m_positionState == BEFORE_FIRST || m_positionState == AFTER_LAST) {
    return ORVEX_NO_DATA_FOUND;
  }
  if (offset >= 0) return executeFetchAbsolute(s + offset);
  if (s == 1) {
    m_positionState = BEFORE_FIRST;
    return ORVEX_NO_DATA_FOUND;
  }
  if (s + offset >= 1) return executeFetchAbsolute(s + offset);
  if (-offset > n) {
    m_positionState = BEFORE_FIRST;
    return ORVEX_NO_DATA_FOUND;
  }
  return executeFetchFirst();
}

std::int64_t ResultSet::getRowNumber() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::getRowNumber");
  clearItemErrors();
  if (assertValid() != ORVEX_OK || m_positionState != ON_ROW) return 0;
  std::int64_t r = getInternalRowNumber();
  if (r < 0) {
    // Counted from the end: positioned on the same row again, which may
    // tell its number from the start.
    static_cast<void>(executeFetchAbsolute(r));
    r = getInternalRowNumber();
  }
  return r;
}

}  // namespace ORVEX
