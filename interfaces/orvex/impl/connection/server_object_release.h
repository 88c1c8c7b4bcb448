// ORVEX::Session::ServerObjectRelease: how a logical connection tells the
// server that it is done with a cursor (CLOSERESULTSET) or a prepared
// statement (DROPSTATEMENTID).
//
// Rules this class keeps:
// * Drops are housekeeping: a statement drop leaves no error anywhere, a
//   cursor drop only its result and the request's errors in the caller's
//   error object.
// * A statement drop asked for while a reply is being received is kept in
//   the deferred queue and sent after that reply (dropDeferredStatements),
//   so that no second request interleaves on the same physical connection.
//   The drop may be asked for on another thread than the one receiving:
//   the queue has a mutex of its own, and the receiving thread takes it
//   only when a flag says an entry is waiting. A receive that ends while a
//   drop is being queued leaves it to the dropping thread, which then
//   sends it at once: no drop waits for a reply that has already been
//   processed.
// * With lazy drop on, a statement id that its physical connection accepts
//   travels with that connection's next request instead of a request of
//   its own.
// * The loss of a non-anchor physical connection (-10729) is absorbed: the
//   error is removed and the host falls back to its primary connection.
// * A cursor whose LOBs are kept alive is dropped only when the last of
//   them is closed; the keep-alive registry is guarded by the host's
//   internal (re-entrant) mutex, held also during that drop.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "basisclient/synchronization/annotated_mutex.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/allocator.h"
#include "zqt/base/map.h"
#include "zqt/base/vector.h"

namespace ORVEX {
class ConnectionItem;
class TraceRuntime;
}  // namespace ORVEX

namespace ORVEX::Session {

// A server cursor: its 8 opaque id bytes and the physical connection that
// holds it. All zero id bytes: no server cursor.
struct ResultSetId {
  std::uint8_t bytes[8] = {};
  std::int32_t connectionId = 0;

  bool isEmpty() const noexcept {
    for (const std::uint8_t b : bytes) {
      if (b != 0) return false;
    }
    return true;
  }
  // The id bytes as the RESULTSETID part carries them.
  std::int64_t partValue() const noexcept {
    std::int64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
  // Ordered by the id bytes, then by the connection id.
  friend bool operator<(const ResultSetId& a, const ResultSetId& b) noexcept {
    const int order = std::memcmp(a.bytes, b.bytes, sizeof a.bytes);
    return order != 0 ? order < 0 : a.connectionId < b.connectionId;
  }
};

// A prepared statement on the server: its id (0: none) and the physical
// connection that holds it.
struct StatementId {
  std::int64_t id = 0;
  std::int32_t connectionId = 0;
};

// The ids as the trace prints them (printResultSetID, printStatementID).
TraceIdentifier traceIdentifierOf(const ResultSetId& id) noexcept;
TraceIdentifier traceIdentifierOf(const StatementId& id) noexcept;

// The profile counters the drops count.
inline constexpr std::size_t kDroppedStatementsCounter = 13;
inline constexpr std::size_t kClosedCursorsCounter = 14;
// The error of a physical connection, not the anchor, that the network or
// the server dropped.
inline constexpr std::int32_t kSecondarySessionLostCode = -10729;
// The request flags of every housekeeping request.
inline constexpr std::uint32_t kHousekeepingRequestFlags = 0xC2;

// What the drops need of their connection.
class ServerObjectReleaseHost {
 public:
  virtual ~ServerObjectReleaseHost() = default;
  // The connection requests are built for.
  virtual PacketConnection& requestConnection() noexcept = 0;
  virtual bool requestAutoCommit() const noexcept = 0;
  // Sends `request` on physical connection `connectionId` with the
  // housekeeping request flags, not while a reconnect runs, falling back
  // to the primary allowed; the reply is released. 0, or 1 with `error`
  // filled.
  virtual ORVEX_Retcode sendHousekeepingRequest(std::int32_t connectionId, RequestPacket& request,
                                                Error& error) noexcept = 0;
  // The physical connection `lostConnectionId` is gone: the following
  // statements go to the primary (or the anchor).
  virtual void fallBackToPrimary(std::int32_t lostConnectionId) noexcept = 0;
  // True when the statement id was queued to travel with a later request
  // of its physical connection.
  virtual bool enqueueLazyDropStatement(const StatementId& id) noexcept = 0;
  virtual std::uint32_t lazyDropLimit() const noexcept = 0;
  virtual bool isClosing() const noexcept = 0;
  // True while a reply is being received on the connection.
  virtual bool isReceivingReply() const noexcept = 0;
  virtual void countProfile(std::size_t index) noexcept = 0;
  // The connection's own error object and the item its errors name.
  virtual Error& ownError() noexcept = 0;
  virtual const ConnectionItem& errorItem() const noexcept = 0;
  virtual TraceRuntime* dropTraceRuntime() const noexcept = 0;
  // The connection's internal mutex, which also guards the keep-alive
  // registry of ServerObjectRelease.
  virtual Synchronization::AnnotatedMutex& internalMutex() noexcept = 0;
};

// The connection's kept-alive LOBs as their close needs them: the LOB
// handles and read LOBs the connection holds as their LOB host (the LOB
// layer keeps them). A LOB handle is opaque here.
class KeepAliveLOBStore {
 public:
  virtual ~KeepAliveLOBStore() = default;
  // True when `lob` is one of the connection's LOB handles.
  virtual bool checkLOB(const void* lob) const noexcept = 0;
  // The index `lob` was kept alive under (its read LOB is under column 1
  // and that index).
  virtual std::int64_t lobIndex(const void* lob) const noexcept = 0;
  // The cursor and the locator of the read LOB under column 1 and `index`;
  // false when there is none.
  virtual bool findReadLOB(std::int64_t index, ResultSetId& cursor,
                           std::int64_t& locator) const noexcept = 0;
  // Removes and destroys the read LOB under column 1 and `index`.
  virtual void removeReadLOB(std::int64_t index) noexcept = 0;
  // Removes the LOB handle `lob`.
  virtual void removeLOB(const void* lob) noexcept = 0;
  // Ends every kept-alive LOB: each handle leaves the store (a variable
  // still naming it is refused as an unknown LOB) and each read LOB is
  // destroyed.
  virtual void invalidateLOBs() noexcept = 0;
};

class ServerObjectRelease {
 public:
  // `host` and `allocator` outlive the object.
  ServerObjectRelease(ServerObjectReleaseHost& host, zqtc::allocator& allocator) noexcept;
  ServerObjectRelease(const ServerObjectRelease&) = delete;
  ServerObjectRelease& operator=(const ServerObjectRelease&) = delete;

  // Sends CLOSERESULTSET for `id` with `error`: 0 (also at once for an
  // empty id) or 1. The connection's own error state is cleared at the end,
  // except after runtime error 77 (no room for the segment).
  ORVEX_Retcode dropCursor(const ResultSetId& id, Error& error) noexcept;
  // dropCursor, unless LOBs of the cursor are kept alive: then the cursor
  // is marked close-pending, 0 is returned and the last closed LOB drops it.
  ORVEX_Retcode closeCursor(const ResultSetId& id, Error& error) noexcept;
  // Drops the statement: deferred while a reply is received, lazily when
  // its physical connection accepts it, else with a DROPSTATEMENTID request.
  // Any thread.
  void dropStatement(const StatementId& id) noexcept;

  // The statement drops waiting for the end of a reply.
  std::size_t deferredCount() const noexcept CALDER_EXCLUDES(deferredMutex_);
  // On the receiving thread once a reply is in (the receiving flag clear):
  // takes the whole deferred queue and drops its entries in queue order.
  // Without a deferred drop it takes no lock. The fence pairs with the one
  // in deferStatementDrop: of the flag cleared by the receive and the
  // entry flagged by the drop, at least one side sees the other's write.
  void dropDeferredStatements() noexcept {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (hasDeferred_.load(std::memory_order_relaxed)) takeDeferredStatements();
  }

  // One more kept-alive LOB of cursor `id`. Raises zqtc::bad_alloc.
  void registerKeepAliveLOB(const ResultSetId& id);
  // A kept-alive LOB of cursor `id` was closed: the count goes down; the
  // last one of a close-pending cursor drops it. 0.
  ORVEX_Retcode keepAliveLOBClosed(const ResultSetId& id) noexcept;
  // Closes the kept-alive LOB `lob` of `lobs`: its read LOB and handle
  // removed, its cursor's count down (the last LOB of a close-pending
  // cursor drops it, keepAliveLOBClosed). 1 when `lobs` does not hold
  // `lob`, else 0.
  ORVEX_Retcode closeLOB(KeepAliveLOBStore& lobs, const void* lob) noexcept;
  // Ends every kept-alive LOB of `lobs` (the transaction they were read
  // in ended): the cursors already closed by their result sets are
  // dropped, the others forgotten, so that their close drops them.
  void endKeepAliveLOBs(KeepAliveLOBStore& lobs) noexcept;
  // The kept-alive LOB count of cursor `id` (0 when none is registered).
  std::int64_t keepAliveCount(const ResultSetId& id) const noexcept;

  // The LOB layer's store of the LOBs kept alive on the connection (null:
  // none). A store set is not owned; an adopted one (made on the allocator)
  // is destroyed by releaseKeepAliveLOBStore or by the next adoption.
  KeepAliveLOBStore* keepAliveLOBStore() noexcept { return keepAliveLOBs_; }
  void setKeepAliveLOBStore(KeepAliveLOBStore* store) noexcept { keepAliveLOBs_ = store; }
  void adoptKeepAliveLOBStore(KeepAliveLOBStore* store) noexcept;
  void releaseKeepAliveLOBStore() noexcept;
  // closeLOB and endKeepAliveLOBs of the store; without a store 1 and
  // nothing.
  ORVEX_Retcode closeLOB(const void* lob) noexcept;
  void endKeepAliveLOBs() noexcept;
  // The next keep-alive index (the first is 1).
  std::int64_t nextLOBIndex() noexcept { return ++keepAliveCounter_; }
  // The next number of a default cursor name (the first is 1).
  std::uint32_t nextCursorNumber() noexcept {
    return cursorCounter_.fetch_add(1, std::memory_order_relaxed) + 1;
  }

 private:
  struct KeepAlive {
    std::int64_t count = 0;
    bool closePending = false;
  };
  // Builds a one-part request of `messageType` for `connectionId` into
  // `request`: 0, 1 (no packet or the part did not fit) or 77 when no
  // segment could be started.
  std::int32_t buildRequest(RequestPacket& request, std::uint8_t messageType, std::uint8_t partKind,
                            std::int64_t value, std::int32_t connectionId, std::size_t counter,
                            Error& error) noexcept;
  // After a send that failed with `error`: a lost secondary session is
  // absorbed (error removed, primary updated, `operation` traced).
  void absorbLostSession(Error& error, std::int32_t connectionId, const char* operation) noexcept;
  // Queues the drop of `id` for the reply being received; when that
  // receive ended meanwhile, takes the queue back and drops it at once.
  void deferStatementDrop(const StatementId& id) noexcept CALDER_EXCLUDES(deferredMutex_);
  // dropDeferredStatements once an entry is flagged.
  void takeDeferredStatements() noexcept CALDER_EXCLUDES(deferredMutex_);

  ServerObjectReleaseHost& host_;
  Synchronization::AnnotatedMutex& mutex_;  // the host's internal mutex
  zqtc::allocator& allocator_;
  // Guards the deferred queue between the thread that asks for a drop and
  // the one receiving a reply; held only while the queue is added to or
  // taken, never while a drop is sent.
  mutable Synchronization::AnnotatedMutex deferredMutex_;
  zqtc::vector<StatementId> deferred_ CALDER_GUARDED_BY(deferredMutex_);
  // Set under deferredMutex_ with the first queued entry, cleared with the
  // queue taken; read without it by the receiving thread after each reply.
  std::atomic<bool> hasDeferred_{false};
  zqtc::map<ResultSetId, KeepAlive> keepAlive_ CALDER_GUARDED_BY(mutex_);
  KeepAliveLOBStore* keepAliveLOBs_ = nullptr;  // the LOB layer's; owned once adopted
  bool ownsKeepAliveLOBs_ = false;
  std::atomic<std::int64_t> keepAliveCounter_{0};
  std::atomic<std::uint32_t> cursorCounter_{0};
};

}  // namespace ORVEX::Session
