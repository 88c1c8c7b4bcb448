// Dropping server cursors and prepared statements, deferred, lazy or with
// a request of their own, and the keep-alive registry of cursors whose LOBs
// outlive their result set.
#include "interfaces/orvex/impl/connection/server_object_release.h"

#include <cstring>

#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"

namespace ORVEX::Session {

namespace {

namespace P = Communication::Protocol;

// buildRequest's status when no segment could be started: the number of
// the runtime error it is reported as.
constexpr std::int32_t kNoSegmentRoom =
    static_cast<std::int32_t>(RuntimeError::INVALID_REQUEST_PACKET);

// The argument line printers of the two ids.
auto printed(const ResultSetId& id) noexcept {
  return [&id](zqtc::ostream& out) { printResultSetID(out, traceIdentifierOf(id)); };
}
auto printed(const StatementId& id) noexcept {
  return [&id](zqtc::ostream& out) { printStatementID(out, traceIdentifierOf(id)); };
}

}  // namespace

TraceIdentifier traceIdentifierOf(const ResultSetId& id) noexcept {
  TraceIdentifier printed{};
  std::memcpy(printed.id, id.bytes, sizeof printed.id);
  printed.number = id.connectionId;
  return printed;
}

TraceIdentifier traceIdentifierOf(const StatementId& id) noexcept {
  TraceIdentifier printed{};
  std::memcpy(printed.id, &id.id, sizeof printed.id);
  printed.number = id.connectionId;
  return printed;
}

ServerObjectRelease::ServerObjectRelease(ServerObjectReleaseHost& host,
                                         zqtc::allocator& allocator) noexcept
    : host_(host),
      mutex_(host.internalMutex()),
      allocator_(allocator),
      deferred_(allocator),
      keepAlive_(allocator) {}

std::int32_t ServerObjectRelease::buildRequest(RequestPacket& request, std::uint8_t messageType,
                                               std::uint8_t partKind, std::int64_t value,
                                               std::int32_t connectionId, std::size_t counter,
                                               Error& error) noexcept {
  PacketConnection& connection = host_.requestConnection();
  if (connection.getRequestPacket(request, error, 0) != 0) return ORVEX_NOT_OK;
  RequestSegment segment = request.addSegment(messageType, host_.requestAutoCommit(), false,
                                              connection, connectionId, 0, false);
  if (!segment.isValid()) return kNoSegmentRoom;
  const std::int32_t status = partKind == static_cast<std::uint8_t>(P::PartKind::RESULTSETID)
                                  ? segment.addResultSetIDPart(value)
                                  : segment.addStatementIDPart(value);
  host_.countProfile(counter);
  return status == 0 ? ORVEX_OK : ORVEX_NOT_OK;
}

void ServerObjectRelease::absorbLostSession(Error& error, std::int32_t connectionId,
                                            const char* operation) noexcept {
  if (error.getErrorCode() != kSecondarySessionLostCode) return;
  error.clear();
  if (zqtc::ostream* out =
          ConnectionTrace(host_.dropTraceRuntime(), this).at(TRACE_SHIFT_DISTRIBUTION, 2)) {
    try {
      printCurrentTime(*out << "::SECONDARY SESSION FALLBACK TO PRIMARY/ANCHOR - " << operation
                            << ' ')
          << '\n';
      out->flush();
    } catch (const zqtc::exception& e) {
      // The trace line is lost; the fallback goes on.
      e.caught();
    }
  }
  host_.fallBackToPrimary(connectionId);
}

ORVEX_Retcode ServerObjectRelease::dropCursor(const ResultSetId& id, Error& error) noexcept {
  MethodTraceScope trace(host_.dropTraceRuntime(), "Connection::dropCursor");
  trace.argument("resultsetid", printed(id));
  if (id.isEmpty()) return trace.returns(ORVEX_OK);
  RequestPacket request(host_.dropTraceRuntime(), allocator_);
  const std::int32_t built =
      buildRequest(request, static_cast<std::uint8_t>(P::MessageType::CLOSERESULTSET),
                   static_cast<std::uint8_t>(P::PartKind::RESULTSETID), id.partValue(),
                   id.connectionId, kClosedCursorsCounter, error);
  if (built == kNoSegmentRoom) {
    // The runtime error stays in the connection's own error object.
    host_.ownError().setRuntimeError(host_.errorItem(), RuntimeError::INVALID_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  ORVEX_Retcode result = built == ORVEX_OK ? ORVEX_OK : ORVEX_NOT_OK;
  if (result == ORVEX_OK) {
    result = host_.sendHousekeepingRequest(id.connectionId, request, error);
    if (result == ORVEX_NOT_OK) absorbLostSession(error, id.connectionId, "Connection::dropCursor");
  }
  request.releaseBuffer();
  host_.ownError().clear();
  return trace.returns(result);
}

ORVEX_Retcode ServerObjectRelease::closeCursor(const ResultSetId& id, Error& error) noexcept {
  MethodTraceScope trace(host_.dropTraceRuntime(), "Connection::closeCursor");
  trace.argument("resultsetid", printed(id));
  {
    Synchronization::MutexHold hold(mutex_);
    const auto found = keepAlive_.find(id);
    if (found != keepAlive_.end() && found->second.count > 0) {
      found->second.closePending = true;
      return trace.returns(ORVEX_OK);
    }
  }
  return trace.returns(dropCursor(id, error));
}

void ServerObjectRelease::dropStatement(const StatementId& id) noexcept {
  MethodTraceScope trace(host_.dropTraceRuntime(), "Connection::dropStatement");
  trace.argument("statementid", printed(id));
  if (id.id == 0 || host_.isClosing()) return;
  Error& own = host_.ownError();
  if (host_.isReceivingReply()) {
    deferStatementDrop(id);
    own.clear();
    return;
  }
  if (host_.lazyDropLimit() > 0 && host_.enqueueLazyDropStatement(id)) {
    host_.countProfile(kDroppedStatementsCounter);
    return;
  }
  RequestPacket request(host_.dropTraceRuntime(), allocator_);
  if (buildRequest(request, static_cast<std::uint8_t>(P::MessageType::DROPSTATEMENTID),
                   static_cast<std::uint8_t>(P::PartKind::STATEMENTID), id.id, id.connectionId,
                   kDroppedStatementsCounter, own) == ORVEX_OK) {
    if (host_.sendHousekeepingRequest(id.connectionId, request, own) == ORVEX_NOT_OK) {
      absorbLostSession(own, id.connectionId, "Connection::dropStatement");
    }
  }
  request.releaseBuffer();
  own.clear();
}

void ServerObjectRelease::deferStatementDrop(const StatementId& id) noexcept {
  zqtc::vector<StatementId> late(allocator_);
  {
    Synchronization::MutexHold hold(deferredMutex_);
    try {
      deferred_.push_back(id);
    } catch (const zqtc::exception& e) {
      // The drop is lost; the statement dies with its physical connection.
      e.caught();
      return;
    }
    hasDeferred_.store(true, std::memory_order_relaxed);
    // Pairs with the fence of dropDeferredStatements (see there).
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (host_.isReceivingReply()) return;
    // The reply came in meanwhile and its processing may have looked for
    // drops before this one was flagged: whatever waits goes out now.
    late.swap(deferred_);
    hasDeferred_.store(false, std::memory_order_relaxed);
  }
  for (const StatementId& each : late) dropStatement(each);
}

void ServerObjectRelease::takeDeferredStatements() noexcept {
  zqtc::vector<StatementId> taken(allocator_);
  {
    Synchronization::MutexHold hold(deferredMutex_);
    taken.swap(deferred_);
    hasDeferred_.store(false, std::memory_order_relaxed);
  }
  for (const StatementId& id : taken) dropStatement(id);
}

std::size_t ServerObjectRelease::deferredCount() const noexcept {
  Synchronization::MutexHold hold(deferredMutex_);
  return deferred_.size();
}

void ServerObjectRelease::registerKeepAliveLOB(const ResultSetId& id) {
  Synchronization::MutexHold hold(mutex_);
  ++keepAlive_[id].count;
}

ORVEX_Retcode ServerObjectRelease::keepAliveLOBClosed(const ResultSetId& id) noexcept {
  Synchronization::MutexHold hold(mutex_);
  const auto found = keepAlive_.find(id);
  if (found == keepAlive_.end()) return ORVEX_OK;
  if (--found->second.count == 0 && found->second.closePending) {
    dropCursor(id, host_.ownError());
    keepAlive_.erase(found);
  }
  return ORVEX_OK;
}

ORVEX_Retcode ServerObjectRelease::closeLOB(KeepAliveLOBStore& lobs, const void* lob) noexcept {
  MethodTraceScope trace(host_.dropTraceRuntime(), "Connection::closeLOB");
  if (!lobs.checkLOB(lob)) return trace.returns(ORVEX_NOT_OK);
  const std::int64_t index = lobs.lobIndex(lob);
  const ConnectionTrace lines(host_.dropTraceRuntime(), this);
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "::LOB CLOSE (KEEPALIVE)\nINDEX: ", index);
  Synchronization::MutexHold hold(mutex_);
  // Without a read LOB the empty cursor is looked up, which is never
  // registered.
  ResultSetId cursor;
  std::int64_t locator = 0;
  if (lobs.findReadLOB(index, cursor, locator)) {
    if (zqtc::ostream* out = lines.at(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO)) {
      try {
        printResultSetID(*out << "LOCATOR: " << locator << "\nRESULT ID: ",
                         traceIdentifierOf(cursor))
            << '\n';
        out->flush();
      } catch (const zqtc::exception& e) {
        // The trace lines are lost; the close goes on.
        e.caught();
      }
    }
    lobs.removeReadLOB(index);
  }
  lobs.removeLOB(lob);
  return trace.returns(keepAliveLOBClosed(cursor));
}

void ServerObjectRelease::endKeepAliveLOBs(KeepAliveLOBStore& lobs) noexcept {
  MethodTraceScope trace(host_.dropTraceRuntime(), "Connection::endKeepAliveLOBs");
  Synchronization::MutexHold hold(mutex_);
  lobs.invalidateLOBs();
  for (const auto& [id, keptAlive] : keepAlive_) {
    if (keptAlive.closePending) dropCursor(id, host_.ownError());
  }
  keepAlive_.clear();
}

std::int64_t ServerObjectRelease::keepAliveCount(const ResultSetId& id) const noexcept {
  Synchronization::MutexHold hold(mutex_);
  const auto found = keepAlive_.find(id);
  return found == keepAlive_.end() ? 0 : found->second.count;
}

void ServerObjectRelease::adoptKeepAliveLOBStore(KeepAliveLOBStore* store) noexcept {
  releaseKeepAliveLOBStore();
  keepAliveLOBs_ = store;
  ownsKeepAliveLOBs_ = store != nullptr;
}

void ServerObjectRelease::releaseKeepAliveLOBStore() noexcept {
  KeepAliveLOBStore* store = keepAliveLOBs_;
  keepAliveLOBs_ = nullptr;
  if (store == nullptr || !ownsKeepAliveLOBs_) return;
  ownsKeepAliveLOBs_ = false;
  void* block = dynamic_cast<void*>(store);
  store->~KeepAliveLOBStore();
  zqtc::allocator::deallocate(allocator_, block);
}

ORVEX_Retcode ServerObjectRelease::closeLOB(const void* lob) noexcept {
  if (keepAliveLOBs_ == nullptr) return ORVEX_NOT_OK;
  return closeLOB(*keepAliveLOBs_, lob);
}

void ServerObjectRelease::endKeepAliveLOBs() noexcept {
  if (keepAliveLOBs_ != nullptr) endKeepAliveLOBs(*keepAliveLOBs_);
}

}  // namespace ORVEX::Session
