// ORVEX::Session::StatementRequests: the requests of a statement, a
// result set or a LOB as its logical connection carries them: request
// buffers, the round trip and its send-now-receive-later form, the
// physical connection a request on a cursor or a locator is sent on, the
// outstanding prefetch, and the server's cursors, statements and the LOBs
// kept alive (server_object_release.h). One of the roles of
// StatementConnection (statement_connection.h), whose rules hold here.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/outstanding_prefetch.h"
#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {
class Error;
class ReplyPacket;
class RequestPacket;
}  // namespace ORVEX

namespace ORVEX::Session {

class StatementRequests {
 public:
  virtual ~StatementRequests() = default;

  // The connection request segments are started on
  // (RequestPacket::addSegment); it also tells what the server's connect
  // options said (query time-outs) and the command encoding (CESU8SQL).
  virtual PacketConnection& packetConnection() noexcept = 0;
  // Gives `packet` a buffer of `size` bytes (0: the packet size): 0, or 1
  // with the packet left without buffer and the reason on `error` (runtime
  // error 211 beyond the packet size limit).
  virtual std::int32_t getRequestPacket(RequestPacket& packet, Error& error,
                                        std::uint64_t size) noexcept = 0;
  // The packet size of the connection's physical connections (the
  // anchor's), 1,048,576 while there is none.
  virtual std::uint64_t packetSize() const noexcept = 0;
  // getRequestPacket of a buffer for a request of `required` bytes: of
  // the packet size, or of `required` bytes where the packet size is less.
  virtual std::int32_t getRequestPacketFor(RequestPacket& packet, Error& error,
                                           std::uint64_t required) noexcept {
    return getRequestPacket(packet, error, required > packetSize() ? required : 0);
  }
  // The physical connection a request on a server object of physical
  // connection `connectionId` (a cursor, a locator) is sent on, joined to
  // the current transaction (`isForWriteCommand`: a write command); 0 with
  // the reason in `error`.
  virtual std::int32_t joinToCurrentTransaction(std::int32_t connectionId, bool isForWriteCommand,
                                                Error& error) = 0;
  // One round trip on physical connection `connectionId`: send, receive and
  // the common reply step; the reply in `reply`, errors in `error`.
  // An outstanding prefetch takes its reply in first (below).
  // `allowedWhileReconnecting` lets it run during a reconnect,
  // `fallbackAllowed` lets a failed transfer fall back to the primary.
  virtual ORVEX_Retcode sqlaexecute(std::int32_t connectionId, RequestPacket& request,
                                    ReplyPacket& reply, const std::uint32_t& flags, Error& error,
                                    bool allowedWhileReconnecting,
                                    bool fallbackAllowed) noexcept = 0;
  // sqlaexecute of a request built for `physical`, what
  // packetConnection().findConnection(connectionId) gave its builder
  // (RequestPacket::addSegment): sent on it without looking it up again.
  // Without one (empty), sqlaexecute on `connectionId`.
  virtual ORVEX_Retcode sqlaexecuteOn(PhysicalConnectionHandle physical, std::int32_t connectionId,
                                      RequestPacket& request, ReplyPacket& reply,
                                      const std::uint32_t& flags, Error& error,
                                      bool allowedWhileReconnecting,
                                      bool fallbackAllowed) noexcept {
    (void)physical;
    return sqlaexecute(connectionId, request, reply, flags, error, allowedWhileReconnecting,
                       fallbackAllowed);
  }
  // Whether sqlaexecute sends a request whose buffer has holes for
  // borrowed bytes (RequestPacket::borrowedBytes) as the request with the
  // bytes in place; without, a builder copies every byte.
  virtual bool sendsBorrowedBytes() const noexcept { return false; }
  // The send now, receive later form (prefetch, batch streams): sqlasend
  // leaves the physical connection busy until sqlareceive on the same
  // `connectionId` (never 0: runtime error 5) took the reply of the request
  // of `messageType`.
  virtual ORVEX_Retcode sqlasend(std::int32_t connectionId, RequestPacket& request,
                                 const std::uint32_t& flags, Error& error) noexcept = 0;
  virtual ORVEX_Retcode sqlareceive(std::int32_t connectionId, RequestPacket& request,
                                    ReplyPacket& reply, const std::uint32_t& flags,
                                    std::uint8_t messageType, bool autoCommit,
                                    Error& error) noexcept = 0;
  // True when the last failed transfer failed in its receive (the request
  // had been sent).
  virtual bool lastFailureWasReceive() const noexcept = 0;
  // Whether a statement may send its request again on the reconnected
  // session: not on a server of the old reconnect behaviour when the
  // isolation is repeatable read or stronger or the failed request had
  // been sent.
  virtual bool allowsStatementRetry() const noexcept = 0;
  // The result set's FETCH whose reply is outstanding on the connection
  // (outstanding_prefetch.h; not owned, null: none). Both the send of
  // sqlaexecute and sqlasend and the choice or join of a physical
  // connection let it take its reply in first.
  virtual void setOutstandingPrefetch(OutstandingPrefetch* prefetch) noexcept = 0;
  virtual OutstandingPrefetch* outstandingPrefetch() const noexcept = 0;

  // ---- Server cursors and statements ----

  // False only for a cursor of holdability 21 (held over neither commit
  // nor rollback) opened in another transaction than the current one: the
  // server closed it.
  virtual bool isCursorOpenInCurrentTransaction(std::int32_t holdability,
                                                std::uint64_t transactionNumber) const noexcept = 0;
  // CLOSERESULTSET for `id` (left to the last kept-alive LOB of the
  // cursor, when there is one): 0 or 1 with the request's errors in
  // `error`.
  virtual ORVEX_Retcode closeCursor(const ResultSetId& id, Error& error) noexcept = 0;
  // Drops the server's statement `id`; leaves no error.
  virtual void dropStatement(const StatementId& id) noexcept = 0;

  // ---- Kept-alive LOBs (server_object_release.h) ----

  // The LOB layer's store of the LOBs kept alive on the connection; null
  // until the first is kept alive. The connection owns the store it is
  // given (made on its allocator) and destroys it at its end.
  virtual KeepAliveLOBStore* keepAliveLOBStore() noexcept { return nullptr; }
  virtual void adoptKeepAliveLOBStore(KeepAliveLOBStore* store) noexcept { (void)store; }
  // The next keep-alive index (an atomic count; the first is 1).
  virtual std::int64_t nextLOBIndex() noexcept { return 0; }
  // One more kept-alive LOB of cursor `id`, under the internal mutex.
  // Raises zqtc::bad_alloc.
  virtual void registerKeepAliveCursor(const ResultSetId& id) { (void)id; }
  // Closes the kept-alive LOB `lob` (its read LOB and handle removed, its
  // cursor dropped when it was the last of a closed result set). 1 when
  // the store does not hold it.
  virtual ORVEX_Retcode closeKeepAliveLOB(const void* lob) noexcept {
    (void)lob;
    return ORVEX_NOT_OK;
  }

 protected:
  StatementRequests() = default;
  StatementRequests(const StatementRequests&) = default;
  StatementRequests& operator=(const StatementRequests&) = default;
};

}  // namespace ORVEX::Session
