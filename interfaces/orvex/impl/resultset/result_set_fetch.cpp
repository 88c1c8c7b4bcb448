// The result set's chunks and the moves of one row forward: a chunk made
// current, the next row within the usable chunk, and the FETCH of the
// first rows or of the rows after the current chunk when the chunk is used
// up; the statistics and replay hashes of FETCH replies.
#include <algorithm>
#include <limits>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/protocol/context_option_parts.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/fetch_chunk.h"
#include "interfaces/orvex/impl/resultset/fetch_info.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/result_set_owner.h"
#include "interfaces/orvex/impl/resultset/rows_part_check.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX {

namespace P = Communication::Protocol;

ORVEX_Retcode ResultSet::setCurrentFetchChunk(FetchChunk* chunk) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "FetchChunk::setCurrentFetchChunk");
  trace.argument("fetchchunk", static_cast<const void*>(chunk));
  if (chunk == nullptr) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  clearCurrentChunk();
  m_chunkState = CHUNK_PRESENT;
  m_positionState = ON_ROW;
  m_currentChunk = chunk;
  m_largestChunkSize =
      std::min(currentFetchSize(), std::max(chunk->getChunkSize(), m_largestChunkSize));
  updateRowsInResultSet();
  m_chunkUsable = true;
  if (m_dynamicFetchSize) {
    m_chunkRows = chunk->getChunkSize();
    m_chunkBytes = chunk->hasRowData()
                       ? static_cast<std::uint32_t>(chunk->resultData().getBufferLength())
                       : std::uint32_t{0};
    m_chunkWeighed = false;
  }
  return trace.returns(registerOpenLOBsOfFetchChunk());
}

ORVEX_Retcode ResultSet::enterFetchedChunk(FetchChunk* chunk) noexcept {
  if (setCurrentFetchChunk(chunk) != ORVEX_OK) return ORVEX_NOT_OK;
  bool protocolError = false;
  if (!m_currentChunk->move(0, protocolError) && protocolError) {
    itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

ORVEX_Retcode ResultSet::executeFetchNext(ClosedCheck closedCheck) noexcept {
  MethodTraceScope trace([this] { return connection().home.traceRuntime(); },
                         "ResultSet::executeFetchNext");
  if (const ORVEX_Retcode rc =
          closedCheck == ClosedCheck::HERE ? assertValid() : assertFetchNotFailed();
      rc != ORVEX_OK) {
    return trace.returns(rc);
  }
  if (m_rowNotFound) {
    m_positionState = AFTER_LAST;
    return trace.returns(ORVEX_NO_DATA_FOUND);
  }
  bool protocolError = false;
  // The move steps over the row set being left: in effect until the next
  // row set is placed (next makes the new size the previous one then).
  if (m_chunkUsable && m_positionState == ON_ROW) {
    if (m_currentChunk->move(m_previousRowSetSize, protocolError)) {
      return trace.returns(initiatePrefetch());
    }
    if (protocolError) {
      itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
      return trace.returns(ORVEX_NOT_OK);
    }
    if (m_currentChunk->isLast()) {
      m_positionState = AFTER_LAST;
      return trace.returns(ORVEX_NO_DATA_FOUND);
    }
    return trace.returns(fetchNextChunk());
  }
  if (m_chunkUsable && m_positionState == AFTER_LAST) return trace.returns(ORVEX_NO_DATA_FOUND);
  if (m_positionState == BEFORE_FIRST) return trace.returns(moveToFirstRow());
  // On a row or after the last one while the chunk serves no rows: after
  // the last row there is nothing; from a row the rows after it come from
  // the server (for a scrollable result by their absolute position).
  if (m_positionState == AFTER_LAST) return trace.returns(ORVEX_NO_DATA_FOUND);
  if (m_resultSetType != RESULT_SET_FORWARD_ONLY) {
    return trace.returns(executeFetchAbsolute(getInternalRowNumber() + m_previousRowSetSize));
  }
  return trace.returns(m_currentChunk != nullptr ? fetchNextChunk() : fetchFirst());
}

bool ResultSet::takeFetchReply(const ReplyPacket& reply, ReplySegment& segment,
                               P::Part& part) noexcept {
  if (m_fetchInfo->error().hasError()) {
    itemErrors().assign(m_fetchInfo->error());
    return false;
  }
  segment = reply.getFirstSegment(&connection().requests.packetConnection());
  part = segment.isValid() ? findResultSetPart(segment) : P::Part();
  if (segment.isValid() && answersAFetch(segment, part)) return true;
  itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REPLY_PACKET);
  return false;
}

ORVEX_Retcode ResultSet::takeFirstOrNextRows(const P::Part& part) noexcept {
  if (saysNoRowButHoldsRows(part) || holdsNoRowButSaysMoreFollow(part)) {
    m_fetchFailed = true;
    itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
    return ORVEX_NOT_OK;
  }
  if ((part.getPartAttributes() & P::PartAttributes::ROW_NOT_FOUND) != 0) {
    clearCurrentChunk();
    m_rowNotFound = true;
    m_positionState = AFTER_LAST;
    return ORVEX_NO_DATA_FOUND;
  }
  return ORVEX_OK;
}

ORVEX_Retcode ResultSet::fetchFirst() noexcept {
  const Session::ItemRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "ResultSet::fetchFirst");
  if (assertNotReconnected() != ORVEX_OK) {
    m_fetchFailed = true;
    return trace.returns(ORVEX_NOT_OK);
  }
  std::int64_t size = currentFetchSize();
  if (m_maxRows > 0) size = std::min(size, m_maxRows);
  ReplyPacket reply;
  const bool forwardOnly = m_resultSetType == RESULT_SET_FORWARD_ONLY;
  if (forwardOnly) {
    m_fetchInfo->executeFetchNext(size, reply);
  } else {
    m_fetchInfo->executeFetchFirst(size, reply);
  }
  ReplySegment segment;
  P::Part part;
  if (!takeFetchReply(reply, segment, part)) return trace.returns(ORVEX_NOT_OK);
  // The figures of every FETCH reply count, also of the first rows.
  addFetchStatistics(segment);
  if (forwardOnly) addReplayHash(segment);
  if (const ORVEX_Retcode rc = takeFirstOrNextRows(part); rc != ORVEX_OK) return trace.returns(rc);
  FetchChunk* chunk = FetchChunk::create(
      *m_statement, FetchChunk::FIRST_ROWS, 1, part, reply.getPhysicalConnectionId(), m_maxRows,
      m_rowsInResultSet, m_currentChunk, m_fetchInfo, m_resultSetType, &reply);
  return trace.returns(enterFetchedChunk(chunk));
}

ORVEX_Retcode ResultSet::fetchNextChunk() noexcept {
  const Session::ItemRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "Result::fetchNextChunk");
  if (assertNotReconnected() != ORVEX_OK) {
    m_fetchFailed = true;
    return trace.returns(ORVEX_NOT_OK);
  }
  ReplyPacket reply;
  if (m_prefetch.isPending()) {
    const ORVEX_Retcode rc = m_prefetch.getPrefetchReply(reply, itemErrors());
    if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) {
      m_fetchFailed = true;
      return trace.returns(ORVEX_NOT_OK);
    }
  } else {
    const std::int64_t end = m_currentChunk != nullptr ? m_currentChunk->getEndIndex() : 0;
    std::int64_t size = currentFetchSize();
    if (m_resultSetType == RESULT_SET_FORWARD_ONLY && m_maxRows > 0) {
      size = std::min(size, m_maxRows - end + 1);
    }
    m_fetchInfo->executeFetchNext(size, reply);
    if (m_fetchInfo->error().hasError()) {
      itemErrors().assign(m_fetchInfo->error());
      m_fetchFailed = true;
      return trace.returns(ORVEX_NOT_OK);
    }
  }
  const ReplySegment segment = reply.getFirstSegment(&c.requests.packetConnection());
  if (!segment.isValid()) {
    m_fetchFailed = true;
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REPLY_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  const P::Part part = findResultSetPart(segment);
  if (!answersAFetch(segment, part)) {
    m_fetchFailed = true;
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REPLY_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  m_workloadReplayContext.updateFromReply(segment, true);
  addFetchStatistics(segment);
  addReplayHash(segment);
  if (const ORVEX_Retcode rc = takeFirstOrNextRows(part); rc != ORVEX_OK) return trace.returns(rc);
  const std::int64_t start = m_currentChunk != nullptr ? m_currentChunk->getEndIndex() + 1 : 1;
  FetchChunk* chunk = FetchChunk::create(
      *m_statement, FetchChunk::NEXT_ROWS, start, part, reply.getPhysicalConnectionId(), m_maxRows,
      m_rowsInResultSet, m_currentChunk, m_fetchInfo, m_resultSetType, &reply);
  if (enterFetchedChunk(chunk) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  m_prefetch.setNextPosToPrefetch(*m_currentChunk);
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode ResultSet::rowNotReached(bool protocolError) noexcept {
  if (protocolError) {
    itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
  } else {
    itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_MOVE_FAILED);
  }
  return ORVEX_NOT_OK;
}

ORVEX_Retcode ResultSet::moveToFirstRow() noexcept {
  bool protocolError = false;
  if (m_chunkUsable && m_currentChunk->containsRow(1)) {
    if (!m_currentChunk->setRow(1, protocolError)) return rowNotReached(protocolError);
    m_positionState = ON_ROW;
    return ORVEX_OK;
  }
  // FETCHNEXT stands for the first rows of a forward-only cursor only as
  // long as it has delivered none.
  if (m_resultSetType == RESULT_SET_FORWARD_ONLY && m_currentChunk != nullptr &&
      m_currentChunk->getEndIndex() > 0) {
    return assertNotForwardOnly();
  }
  return fetchFirst();
}

ORVEX_Retcode ResultSet::executeFetchFirst() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::executeFetchFirst");
  if (const ORVEX_Retcode rc = assertValid(); rc != ORVEX_OK) return trace.returns(rc);
  if (m_rowNotFound) {
    m_positionState = AFTER_LAST;
    return trace.returns(ORVEX_NO_DATA_FOUND);
  }
  if (m_positionState == AFTER_LAST && m_chunkUsable &&
      m_resultSetType != RESULT_SET_FORWARD_ONLY) {
    return trace.returns(fetchFirst());
  }
  return trace.returns(moveToFirstRow());
}

ORVEX_Retcode ResultSet::executeFetchAbsolute(std::int64_t row) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::executeFetchAbsolute");
  trace.argument("row", row);
  if (const ORVEX_Retcode rc = assertValid(); rc != ORVEX_OK) return trace.returns(rc);
  if (assertNotForwardOnly() != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  if (row == 0) return trace.returns(ORVEX_NO_DATA_FOUND);
  if (m_rowNotFound) {
    m_positionState = row > 0 ? AFTER_LAST : BEFORE_FIRST;
    return trace.returns(ORVEX_NO_DATA_FOUND);
  }
  if (row > 0) {
    if (m_maxRows > 0 && row > m_maxRows) {
      m_positionState = AFTER_LAST;
      itemErrors().setRuntimeError(*this, RuntimeError::POSITION_AFTER_LAST_ROW);
      return trace.returns(ORVEX_NOT_OK);
    }
    if (isRowsInResultSetKnown() && row > m_rowsInResultSet) {
      m_positionState = AFTER_LAST;
      return trace.returns(ORVEX_NO_DATA_FOUND);
    }
  } else if (isRowsInResultSetKnown()) {
    const std::int64_t fromStart = m_rowsInResultSet + row + 1;
    if (fromStart <= 0) {
      m_positionState = BEFORE_FIRST;
      return trace.returns(ORVEX_NO_DATA_FOUND);
    }
    return trace.returns(executeFetchAbsolute(fromStart));
  } else if (m_maxRows > 0 && -row > m_maxRows) {
    m_positionState = BEFORE_FIRST;
    return trace.returns(ORVEX_NO_DATA_FOUND);
  }
  if (m_chunkUsable && m_currentChunk != nullptr) {
    bool protocolError = false;
    if (m_currentChunk->setRow(row, protocolError)) {
      m_positionState = ON_ROW;
      return trace.returns(ORVEX_OK);
    }
    if (protocolError) {
      itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
      return trace.returns(ORVEX_NOT_OK);
    }
  }
  return trace.returns(fetchAbsoluteForward(row));
}

ORVEX_Retcode ResultSet::executeFetchRelative(std::int64_t offset) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::executeFetchRelative");
  trace.argument("relativePos", offset);
  if (const ORVEX_Retcode rc = assertValid(); rc != ORVEX_OK) return trace.returns(rc);
  if (m_rowNotFound) {
    m_positionState = AFTER_LAST;
    return trace.returns(ORVEX_NO_DATA_FOUND);
  }
  if (m_positionState == BEFORE_FIRST && offset < 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::POSITION_BEFORE_FIRST_ROW);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (m_positionState == AFTER_LAST) {
    if (offset > 0) {
      itemErrors().setRuntimeError(*this, RuntimeError::POSITION_AFTER_LAST_ROW);
      return trace.returns(ORVEX_NOT_OK);
    }
    // Counted from the end: the row the chunk was left on says nothing of
    // where "after the last row" lies.
    if (offset < 0) return trace.returns(executeFetchAbsolute(offset));
    return trace.returns(ORVEX_NO_DATA_FOUND);
  }
  const std::int64_t r = getInternalRowNumber();
  trace.argument("internalRow", r);
  if (r > 0) {
    if (r + offset > 0) return trace.returns(executeFetchAbsolute(r + offset));
    m_positionState = BEFORE_FIRST;
    return trace.returns(ORVEX_NO_DATA_FOUND);
  }
  if (r == 0) return trace.returns(executeFetchAbsolute(offset));
  if (r + offset < 0) return trace.returns(executeFetchAbsolute(r + offset));
  m_positionState = AFTER_LAST;
  return trace.returns(ORVEX_NO_DATA_FOUND);
}

ORVEX_Retcode ResultSet::executeFetchPrevious() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::executeFetchPrevious");
  if (const ORVEX_Retcode rc = assertNotClosed(); rc != ORVEX_OK) return trace.returns(rc);
  if (m_positionState == AFTER_LAST) return trace.returns(executeFetchAbsolute(-1));
  return trace.returns(executeFetchRelative(-1));
}

ORVEX_Retcode ResultSet::fetchAbsoluteForward(std::int64_t position) noexcept {
  const Session::ItemRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "ResultSet::fetchAbsoluteForward");
  std::int64_t knownEnd = std::numeric_limits<std::int64_t>::max();
  if (m_maxRows > 0) {
    knownEnd = isRowsInResultSetKnown() ? std::min(m_maxRows, m_rowsInResultSet) : m_maxRows;
  } else if (isRowsInResultSetKnown()) {
    knownEnd = m_rowsInResultSet;
  }
  trace.argument("maxKnownEnd", knownEnd);
  std::int64_t size = currentFetchSize();
  if (m_maxRows > 0) size = std::min(size, m_maxRows);
  // A window that would reach past the known end is moved back to end
  // there, so that the rows before the position come with it.
  std::int64_t p = position;
  if (p > 0 && p > knownEnd - size && size <= m_largestChunkSize) {
    p = std::max<std::int64_t>(1, knownEnd - size + 1);
  }
  if (assertNotReconnected() != ORVEX_OK) {
    m_fetchFailed = true;
    return trace.returns(ORVEX_NOT_OK);
  }
  ReplyPacket reply;
  const ORVEX_Retcode sent = m_fetchInfo->executeFetchAbsolute(p, size, reply);
  trace.argument("rc", [sent](zqtc::ostream& out) { printTraceValue(out, sent); });
  ReplySegment segment;
  P::Part part;
  if (!takeFetchReply(reply, segment, part)) return trace.returns(ORVEX_NOT_OK);
  if (saysNoRowButHoldsRows(part) || holdsNoRowButSaysMoreFollow(part)) {
    itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
    return trace.returns(ORVEX_NOT_OK);
  }
  if ((part.getPartAttributes() & P::PartAttributes::ROW_NOT_FOUND) != 0) {
    clearCurrentChunk();
    m_positionState = p > 0 ? AFTER_LAST : BEFORE_FIRST;
    return trace.returns(ORVEX_NO_DATA_FOUND);
  }
  FetchChunk* chunk = FetchChunk::create(
      *m_statement, p > 0 ? FetchChunk::ABSOLUTE_FORWARD : FetchChunk::ABSOLUTE_BACKWARD, p, part,
      reply.getPhysicalConnectionId(), m_maxRows, m_rowsInResultSet, m_currentChunk, m_fetchInfo,
      m_resultSetType, &reply);
  if (enterFetchedChunk(chunk) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  // The window may start before the position asked for.
  bool protocolError = false;
  if (p != position && !m_currentChunk->setRow(position, protocolError)) {
    return trace.returns(rowNotReached(protocolError));
  }
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode ResultSet::initiatePrefetch() noexcept {
  if (!m_prefetch.isEnabled() || !m_chunkUsable) return ORVEX_OK;
  // Every row of a result passes here: the prefetch point, which most rows
  // lie before, is looked at first.
  const FetchChunk& c = *m_currentChunk;
  if (c.getCurrentRowNumber() < m_prefetch.getNextPosToPrefetch()) return ORVEX_OK;
  if (m_prefetch.isPending() || c.isLast() || c.isClosedOnServer() ||
      c.getCurrentOffset() + m_rowSetSize >= c.getChunkSize()) {
    return ORVEX_OK;
  }
  std::int64_t size = currentFetchSize();
  if (m_maxRows > 0) size = std::min(size, m_maxRows + 1 - c.getEndIndex());
  const ConnectionTrace lines(connection().home.traceRuntime(), &connection().home);
  lines.line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_INFO, "Initiating prefetch ", size, " rows at pos ",
             c.getCurrentRowNumber());
  if (assertNotReconnected() != ORVEX_OK) {
    m_fetchFailed = true;
    return ORVEX_NOT_OK;
  }
  const ORVEX_Retcode rc = m_prefetch.sendPrefetchRequest(size, itemErrors());
  if (rc != ORVEX_OK) m_fetchFailed = true;
  return rc;
}

void ResultSet::addFetchStatistics(const ReplySegment& segment) noexcept {
  P::StatementContextPart context(
      segment.findPart(P::partKindCode(P::PartKind::STATEMENT_CONTEXT)));
  if (!context.isValid()) return;
  const auto value = [&context](P::StatementContextEnum id) -> std::int64_t {
    return context.findOption(id) == 0 ? context.getBigInt() : 0;
  };
  m_serverProcessingTime += value(P::StatementContextEnum::ServerProcessingTime);
  m_serverCPUTime += value(P::StatementContextEnum::ServerCPUTime);
  m_serverMemoryUsage =
      std::max(m_serverMemoryUsage, value(P::StatementContextEnum::ServerMemoryUsage));
}

void ResultSet::addReplayHash(const ReplySegment& segment) noexcept {
  const P::Part part = segment.findPart(P::partKindCode(P::PartKind::WORKLOAD_REPLAY_CONTEXT));
  if (!part.isValid()) return;
  try {
    if (appendReplayResultHash(part, m_replayHash)) m_hasReplayHash = true;
  } catch (const zqtc::exception&) {
    itemErrors().addMemoryAllocationFailed(1);
  }
}

}  // namespace ORVEX
