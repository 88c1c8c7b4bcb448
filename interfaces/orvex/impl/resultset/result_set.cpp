// The result set object: construction and destruction, close and drop,
// the checks every operation starts with, the properties and the small
// internals of the fetch and the row set.
#include "interfaces/orvex/impl/resultset/result_set.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/fetch_chunk.h"
#include "interfaces/orvex/impl/resultset/fetch_info.h"
#include "interfaces/orvex/impl/resultset/result_set_owner.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

constexpr std::size_t alignedSize(std::size_t size) noexcept {
  return (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
         alignof(std::max_align_t);
}

// Where the objects of a result set's block lie: the result set, its fetch
// information, its row set (of either concurrency).
constexpr std::size_t FETCH_INFO_AT = alignedSize(sizeof(ResultSet));
constexpr std::size_t ROW_SET_AT = FETCH_INFO_AT + alignedSize(sizeof(FetchInfo));
constexpr std::size_t RESULT_SET_BLOCK =
    ROW_SET_AT + std::max(sizeof(RowSet), sizeof(UpdatableRowSet));
static_assert(alignof(ResultSet) <= alignof(std::max_align_t) &&
              alignof(FetchInfo) <= alignof(std::max_align_t) &&
              alignof(UpdatableRowSet) <= alignof(std::max_align_t));

void* blockAt(void* block, std::size_t offset) noexcept {
  return static_cast<unsigned char*>(block) + offset;
}

template <class T>
void end(T*& object) noexcept {
  if (object == nullptr) return;
  object->~T();
  object = nullptr;
}

}  // namespace

void* ResultSet::newBlock(Session::ItemHome& home) noexcept {
  return home.takeItemBlock(Session::ItemHome::ItemBlock::RESULT_SET, RESULT_SET_BLOCK);
}

void ResultSet::freeBlock(Session::ItemHome& home, void* block) noexcept {
  home.giveItemBlock(Session::ItemHome::ItemBlock::RESULT_SET, block, RESULT_SET_BLOCK);
}

void* ResultSet::fetchInfoRoom(void* block) noexcept { return blockAt(block, FETCH_INFO_AT); }

ResultSet::ResultSet(ResultSetOwner& statement, FetchInfo* fetchInfo, FetchChunk* firstChunk,
                     std::int32_t resultSetType, std::int32_t concurrency, std::uint32_t maxRows,
                     bool rowNotFound, bool cursorClosed, std::int32_t holdability,
                     std::uint64_t transactionNumber, const CachedView& cachedView,
                     bool hasReplayHash, const char* replayHash, std::size_t replayHashLength)
    : ConnectionItemState(static_cast<const ConnectionItem&>(*this),
                          &statement.ownerConnection().home,
                          statement.ownerConnection().home.getAllocator()),
      m_statement(&statement),
      m_connection(statement.ownerConnection()),
      m_sessionSettings(m_connection.settings.sessionSettings()),
      m_concurrency(concurrency),
      m_holdability(holdability),
      m_transactionNumber(transactionNumber),
      m_bindings(m_connection.home.getAllocator()),
      m_rowNotFound(rowNotFound),
      m_rowStatus(m_connection.home.getAllocator()),
      m_maxRows(maxRows),
      m_cursorClosed(cursorClosed),
      m_resultSetType(resultSetType),
      m_fetchInfo(fetchInfo),
      m_cachedView(cachedView),
      m_hasReplayHash(hasReplayHash),
      m_replayHash(m_connection.home.getAllocator()),
      m_prefetch(statement, fetchInfo, resultSetType) {
  const Session::ItemRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "ResultSet::ResultSet");
  try {
    if (replayHash != nullptr) m_replayHash.assign(replayHash, replayHashLength);
    m_rowStatus.assign(1, 1);
  } catch (...) {
    FetchChunk::destroy(firstChunk);
    end(m_fetchInfo);
    m_prefetch.forgetFetchInfo();
    throw;
  }
  if (c.settings.sessionSettings().fetchSize > 0) {
    m_fetchSize = static_cast<std::int64_t>(c.settings.sessionSettings().fetchSize);
    m_dynamicFetchSize = false;
  }
  void* rowSetRoom = blockAt(this, ROW_SET_AT);
  if (concurrency == CONCUR_READ_ONLY) {
    m_rowSet = new (rowSetRoom) RowSet(*this);
  } else {
    m_updatableRowSet = new (rowSetRoom) UpdatableRowSet(*this);
  }
  if (m_rowNotFound) {
    m_rowsInResultSet = 0;
    FetchChunk::destroy(firstChunk);
  } else if (firstChunk != nullptr) {
    setCurrentFetchChunk(firstChunk);
    m_positionState = BEFORE_FIRST;
  }
}

ResultSet::~ResultSet() {
  MethodTraceScope trace([this] { return connection().home.traceRuntime(); },
                         "ResultSet::~ResultSet");
  end(m_rowSet);
  end(m_updatableRowSet);
  clearCurrentChunk();
  m_prefetch.forgetFetchInfo();
  end(m_fetchInfo);
}

ErrorTraceRuntime* ResultSet::getErrorTraceRuntime() const noexcept {
  return connection().home.errorItem().getErrorTraceRuntime();
}

std::uint8_t ResultSet::dataFormatVersion() const noexcept {
  return connection().settings.sessionSettings().dataFormatVersion;
}

std::int32_t ResultSet::sqlMode() const noexcept {
  return connection().settings.sessionSettings().sqlMode;
}

void ResultSet::drop() noexcept {
  const Session::ItemRoles& c = connection();
  MethodTraceScope trace([&c] { return c.home.traceRuntime(); }, "ResultSet::drop");
  if (m_closed) return;
  m_prefetch.discardPrefetchReply();
  if (!m_cursorClosed) {
    const bool needsClose =
        (m_currentChunk != nullptr && !m_currentChunk->isClosedOnServer()) ||
        (m_currentChunk == nullptr && !m_rowNotFound && m_positionState == BEFORE_FIRST) ||
        (m_rowNotFound && m_fetchInfo != nullptr && m_fetchInfo->hasLOBColumns());
    if (needsClose && m_fetchInfo != nullptr &&
        c.requests.isCursorOpenInCurrentTransaction(m_holdability, m_transactionNumber)) {
      c.requests.closeCursor(m_fetchInfo->getResultSetID(), itemErrors());
    }
    m_cursorClosed = true;
  }
  m_closed = true;
  m_bindings.clear();
  m_rowStatus.assign(1, 1);  // in the room the list always has: raises nothing
  clearCurrentChunk();
  m_prefetch.forgetFetchInfo();
  end(m_fetchInfo);
}

void ResultSet::close() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::close");
  clearItemErrors();
  if (m_closed) {
    itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_CLOSED);
    return;
  }
  drop();
}

// ---- Checks ----

ORVEX_Retcode ResultSet::assertNotClosed() noexcept {
  if (m_closed) {
    itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_CLOSED);
    return ORVEX_NOT_OK;
  }
  if (!connection().requests.isCursorOpenInCurrentTransaction(m_holdability, m_transactionNumber)) {
    itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_CLOSED_BY_TRANSACTION_END);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

ORVEX_Retcode ResultSet::assertValid() noexcept {
  if (const ORVEX_Retcode rc = assertFetchNotFailed(); rc != ORVEX_OK) return rc;
  return assertNotClosed();
}

ORVEX_Retcode ResultSet::assertFetchNotFailed() noexcept {
  if (m_fetchFailed) {
    itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_CLOSED_BY_FETCH_ERROR);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

ORVEX_Retcode ResultSet::assertNotForwardOnly() noexcept {
  if (m_resultSetType != RESULT_SET_FORWARD_ONLY) return ORVEX_OK;
  itemErrors().setRuntimeError(*this, RuntimeError::FORWARD_ONLY_RESULT_SET);
  return ORVEX_NOT_OK;
}

ORVEX_Retcode ResultSet::assertNotReconnected() noexcept {
  if (!m_statement->ownerReconnected()) return ORVEX_OK;
  const ConnectionTrace lines(connection().home.traceRuntime(), &connection().home);
  if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
    try {
      printCurrentTime(*out << "\n::RECONNECT ERROR SET - assertNotReconnected - ")
          << " [" << static_cast<const void*>(&connection().home) << "]\n";
      out->flush();
    } catch (const zqtc::exception&) {
      // The line is lost; the check goes on.
    }
  }
  itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_INVALIDATED_BY_RECONNECT);
  return ORVEX_NOT_OK;
}

// ---- Properties ----

ResultSetMetaData* ResultSet::getResultSetMetaData() noexcept {
  clearItemErrors();
  if (assertNotClosed() != ORVEX_OK) return nullptr;
  return m_fetchInfo;
}

RowSet* ResultSet::getRowSet() noexcept {
  clearItemErrors();
  if (assertValid() != ORVEX_OK) return nullptr;
  return m_concurrency == CONCUR_READ_ONLY ? m_rowSet : m_updatableRowSet;
}

std::int32_t* ResultSet::getRowStatus() noexcept {
  clearItemErrors();
  return m_rowStatus.data();
}

bool ResultSet::isUpdatable() const noexcept { return m_concurrency == CONCUR_UPDATABLE; }

ORVEX_Retcode ResultSet::setFetchSize(std::int64_t fetchSize) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::setFetchSize");
  trace.argument("fetchsize", fetchSize);
  if (fetchSize < 0) return trace.returns(ORVEX_NOT_OK);
  if (const ORVEX_Retcode rc = assertValid(); rc != ORVEX_OK) return trace.returns(rc);
  const StatementSettings& settings = connection().settings.sessionSettings();
  std::int64_t n = fetchSize;
  if (!settings.supports32BitFetchSize && n > DEFAULT_FETCH_SIZE) n = DEFAULT_FETCH_SIZE;
  const std::int64_t before = currentFetchSize();
  if (n > 0) {
    m_fetchSize = n;
    m_dynamicFetchSize = false;
  } else if (settings.fetchSize > 0) {
    m_fetchSize = static_cast<std::int64_t>(settings.fetchSize);
    m_dynamicFetchSize = false;
  } else if (!m_dynamicFetchSize) {
    m_dynamicFetchSize = true;
    updateDynamicFetchSize();
  }
  if (m_fetchSize != before) {
    forceFetchCommand();
    if (m_fetchSize < m_largestChunkSize) m_largestChunkSize = m_fetchSize;
  }
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode ResultSet::setRowSetSize(std::uint32_t rowSetSize, Error& error) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::setRowSetSize");
  trace.argument("rowsetsize", rowSetSize);
  if (rowSetSize == 0) {
    error.setRuntimeError(*this, RuntimeError::ROWSET_SIZE_BELOW_ONE);
    return trace.returns(ORVEX_NOT_OK);
  }
  const std::uint32_t old = m_rowSetSize;
  m_previousRowSetSize = old;
  m_rowSetSize = rowSetSize;
  if (rowSetSize < old) {
    try {
      m_rowStatus.resize(rowSetSize, 1);
    } catch (const zqtc::exception&) {
      itemErrors().addMemoryAllocationFailed(1);
      return trace.returns(ORVEX_NOT_OK);
    }
  }
  return trace.returns(ORVEX_OK);
}

void ResultSet::setRowSetSize(std::uint32_t rowSetSize) noexcept {
  const Session::ItemRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "ResultSet::setRowSetSize");
  clearItemErrors();
  if (setRowSetSize(rowSetSize, itemErrors()) != ORVEX_OK) return;
  sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::SET ROWSET SIZE " << getCursorName() << ' ';
    printResultSetId(out, getResultSetID())
        << " [" << static_cast<const void*>(this) << "]\nSIZE:" << rowSetSize << '\n';
  });
}

WorkloadReplayContext& ResultSet::getWorkloadReplayContext() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::getWorkloadReplayContext");
  sqlTrace(connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::GET WORKLOAD REPLAY CONTEXT " << getCursorName() << ' ';
    printResultSetId(out, getResultSetID()) << " [" << static_cast<const void*>(this) << "]\n";
  });
  trace.returns(static_cast<const void*>(&m_workloadReplayContext));
  return m_workloadReplayContext;
}

std::uint32_t ResultSet::getRowSetSize() noexcept {
  sqlTrace(connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::GET ROWSET SIZE " << getCursorName() << ' ';
    printResultSetId(out, getResultSetID())
        << " [" << static_cast<const void*>(this) << "]\nSIZE:" << m_rowSetSize << '\n';
  });
  clearItemErrors();
  if (assertValid() != ORVEX_OK) return 0;
  return m_rowSetSize;
}

std::int64_t ResultSet::getResultCount() noexcept {
  sqlTrace(connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::GET RESULT COUNT " << getCursorName() << ' ';
    printResultSetId(out, getResultSetID())
        << " [" << static_cast<const void*>(this) << "]\nCOUNT:" << m_rowsInResultSet << '\n';
  });
  clearItemErrors();
  if (assertValid() != ORVEX_OK) return 0;
  return m_rowsInResultSet;
}

// ---- Statistics of the fetches ----

namespace {

// The two SQL trace lines of a statistics getter: `opener` with the result
// set's cursor name, id and address, then `label`, the value and `unit`.
void traceFigure(const ResultSet& r, const char* opener, const char* label, std::int64_t value,
                 const char* unit) noexcept {
  sqlTrace(r.connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << '\n' << opener << r.getCursorName() << ' ';
    printResultSetId(out, r.getResultSetID()) << " [" << static_cast<const void*>(&r) << "]\n"
                                              << label << value << unit << '\n';
  });
}

}  // namespace

std::uint32_t ResultSet::getFetchedRows() const noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::getFetchedRows");
  traceFigure(*this, "::GET FETCHED ROWS: ", "ROWS:", m_rowsFetched, "");
  return trace.returns(m_rowsFetched);
}

std::int64_t ResultSet::getServerProcessingTime() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::getServerProcessingTime");
  traceFigure(*this, "::GET SERVER PROCESSING TIME ", "TIME:", m_serverProcessingTime, " usec");
  clearItemErrors();
  if (assertValid() != ORVEX_OK) return trace.returns(std::int64_t{0});
  return trace.returns(m_serverProcessingTime);
}

std::int64_t ResultSet::getServerCPUTime() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::getServerCPUTime");
  traceFigure(*this, "::GET SERVER CPU TIME ", "CPU TIME:", m_serverCPUTime, " usec");
  clearItemErrors();
  if (assertValid() != ORVEX_OK) return trace.returns(std::int64_t{0});
  return trace.returns(m_serverCPUTime);
}

std::int64_t ResultSet::getServerMemoryUsage() noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::getServerMemoryUsage");
  traceFigure(*this, "::GET SERVER MEMORY USAGE ", "MEMORY USAGE:", m_serverMemoryUsage, " bytes");
  clearItemErrors();
  if (assertValid() != ORVEX_OK) return trace.returns(std::int64_t{0});
  return trace.returns(m_serverMemoryUsage);
}

// ---- Internals ----

const Session::ResultSetId& ResultSet::getResultSetID() const noexcept {
  static const Session::ResultSetId none;
  return m_fetchInfo != nullptr ? m_fetchInfo->getResultSetID() : none;
}

const EncodedString& ResultSet::getCursorName() const noexcept {
  return m_statement->ownerCursorName();
}

std::int64_t ResultSet::getDefaultRow() const noexcept {
  return m_currentChunk != nullptr ? m_currentChunk->getCurrentRowNumber() : m_rowSetStart;
}

std::int64_t ResultSet::getInternalRowNumber() const noexcept {
  if (m_positionState == BEFORE_FIRST || m_currentChunk == nullptr) return 0;
  return m_currentChunk->getCurrentRowNumber();
}

void ResultSet::setRowsInResultSet(std::int64_t rows) noexcept {
  m_rowsInResultSet = m_maxRows > 0 && rows >= m_maxRows ? m_maxRows : rows;
}

void ResultSet::updateRowsInResultSet() noexcept {
  const FetchChunk* c = m_currentChunk;
  if (c == nullptr || isRowsInResultSetKnown()) return;
  std::int64_t total = 0;
  if (c->isLast() && c->isFirst()) {
    total = c->getChunkSize();
  } else if (c->isLast() && c->isForward()) {
    total = c->getEndIndex();
  } else if (c->isFirst() && !c->isForward()) {
    total = -c->getStartIndex();
  } else {
    return;
  }
  setRowsInResultSet(total);
  m_currentChunk->setRowsInResultSet(m_rowsInResultSet);
}

void ResultSet::clearCurrentChunk() noexcept {
  FetchChunk::destroy(m_currentChunk);
  m_currentChunk = nullptr;
  m_chunkUsable = false;
}

void ResultSet::forceFetchCommand() noexcept {
  if (m_resultSetType != RESULT_SET_FORWARD_ONLY) m_chunkUsable = false;
}

ORVEX_Retcode ResultSet::beforeFirst() noexcept {
  if (const ORVEX_Retcode rc = assertNotForwardOnly(); rc != ORVEX_OK) return rc;
  if (const ORVEX_Retcode rc = assertNotClosed(); rc != ORVEX_OK) return rc;
  m_positionState = BEFORE_FIRST;
  return ORVEX_OK;
}

ORVEX_Retcode ResultSet::afterLast() noexcept {
  if (const ORVEX_Retcode rc = assertNotClosed(); rc != ORVEX_OK) return rc;
  m_positionState = AFTER_LAST;
  return ORVEX_OK;
}

P::Part ResultSet::findResultSetPart(const ReplySegment& segment) noexcept {
  for (P::PartCursor parts(segment); parts.next();) {
    const std::uint8_t kind = parts.part().getPartKind();
    if (kind == P::partKindCode(P::PartKind::RESULTSET) ||
        kind == P::partKindCode(P::PartKind::COLUMN_RESULT) ||
        kind == P::partKindCode(P::PartKind::ROWSLOTIMAGE_RESULT)) {
      return parts.part();
    }
  }
  return P::Part();
}

}  // namespace ORVEX
