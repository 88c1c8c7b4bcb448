// ORVEX::Session::RequestPath: how every request of a logical connection
// travels. sqlaexecute (or sqlasend now and sqlareceive later) sends a
// request on one physical connection of the connection's set (0: the
// primary, connected again first when it is gone and RECONNECT is on),
// receives its reply and hands it to doProcessReply, the common step that
// applies what any reply tells the connection. A failed transfer ends in a
// routing fallback or in handleCommErrors, which chooses the error
// (communication_error_choice.h), resets the connection and reconnects
// where the rules allow it.
//
// Rules this class keeps:
// * Its data is its state (request_path_state.h); it reaches the
//   connection only through the parts and the host of request_path_host.h.
// * It runs on the thread that holds the connection's API mutex; a cancel
//   on another thread touches only the state's atomics and in-flight slot.
// * Every call ends with the in-flight physical connection cleared, except
//   a successful sqlasend, whose session stays the active one until
//   sqlareceive took the reply.
// * A reply must answer its request (session id and packet count); one
//   that does not closes the session as a failed receive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/connection/request_path_host.h"
#include "interfaces/orvex/impl/connection/request_path_state.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"
#include "interfaces/orvex/impl/protocol/shared_reference.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"

namespace ORVEX {
class ReplyPacket;
class RequestPacket;
struct RuntimeErrorRecord;
}  // namespace ORVEX

namespace ORVEX::Session {

class RequestPath {
 public:
  using Handle = SharedReference<PhysicalConnection>;

  // `parts` and `host` outlive the request path (request_path_host.h).
  RequestPath(const RequestPathParts& parts, RequestPathHost& host) noexcept
      : parts_(parts), host_(host), state_{parts.packets, parts.allocator} {}
  RequestPath(const RequestPath&) = delete;
  RequestPath& operator=(const RequestPath&) = delete;

  RequestPathState& state() noexcept { return state_; }
  const RequestPathState& state() const noexcept { return state_; }

  // One round trip on physical connection `connectionId` (0: the primary,
  // reconnected first when it is gone and RECONNECT is on): send, receive,
  // doProcessReply. Errors go to `error` (cleared first); a failed
  // transfer also leaves a copy in the connection's own list.
  ORVEX_Retcode sqlaexecute(std::int32_t connectionId, RequestPacket& request, ReplyPacket& reply,
                            const std::uint32_t& flags, Error& error, bool allowedWhileReconnecting,
                            bool fallbackAllowed) noexcept;
  // The same with `found`, the session of `connectionId` that the caller
  // has just found: sent on it when it is there, else as above.
  ORVEX_Retcode sqlaexecute(std::int32_t connectionId, const Handle& found, RequestPacket& request,
                            ReplyPacket& reply, const std::uint32_t& flags, Error& error,
                            bool allowedWhileReconnecting, bool fallbackAllowed) noexcept;
  ORVEX_Retcode sqlaexecute_clientconnection(const Handle& physical, RequestPacket& request,
                                             ReplyPacket& reply, const std::uint32_t& flags,
                                             Error& error, bool allowedWhileReconnecting,
                                             bool fallbackAllowed) noexcept;
  // The send now, receive later form: sqlasend leaves the physical
  // connection marked active until sqlareceive took the reply.
  ORVEX_Retcode sqlasend(std::int32_t connectionId, RequestPacket& request,
                         const std::uint32_t& flags, Error& error) noexcept;
  ORVEX_Retcode sqlasend_clientconnection(const Handle& physical, RequestPacket& request,
                                          const std::uint32_t& flags, Error& error) noexcept;
  // `connectionId` 0 fails with runtime error 5: a pending reply has no
  // primary fallback.
  ORVEX_Retcode sqlareceive(std::int32_t connectionId, RequestPacket& request, ReplyPacket& reply,
                            const std::uint32_t& flags, std::uint8_t messageType, bool autoCommit,
                            Error& error) noexcept;
  ORVEX_Retcode sqlareceive_clientconnection(const Handle& physical, RequestPacket& request,
                                             ReplyPacket& reply, const std::uint32_t& flags,
                                             std::uint8_t messageType, bool autoCommit,
                                             Error& error) noexcept;
  // A request of the connection's own (drops, its own SQL) through
  // sqlaexecute, its reply released at once: 0, or the failing code with
  // `error` filled.
  ORVEX_Retcode sendOwnRequest(std::int32_t connectionId, RequestPacket& request,
                               std::uint32_t requestFlags, Error& error,
                               bool allowedWhileReconnecting, bool fallbackAllowed) noexcept;

  // Connects again with the saved connect arguments, retrying within the
  // reconnect wait timeout; `connectionId` receives the new primary's id.
  ORVEX_Retcode reconnect(std::int32_t& connectionId) noexcept;

 private:
  // The live physical connection of `connectionId`; 0 becomes the
  // primary's id (after a reconnect when it is gone and RECONNECT is on).
  Handle resolvePhysicalConnection(std::int32_t& connectionId) noexcept;
  // Lets the outstanding prefetch take its reply in before a request whose
  // errors go to `error` is sent: 0 (or 4) to go on.
  ORVEX_Retcode takeOutstandingPrefetch(Error& error) noexcept;
  // Where a failed transfer ends: routing fallbacks or handleCommErrors.
  void failTransfer(const Handle& physical, std::int32_t failedId, std::uint8_t messageType,
                    bool sendFailed, std::uint32_t flags, bool fallbackAllowed,
                    const RuntimeErrorRecord& record, Error& error) noexcept;

  // The common step of every received reply: takes the reply buffer over,
  // validates the reply and applies what it tells to the connection
  // (request_path_reply_processing.cpp).
  ORVEX_Retcode doProcessReply(PhysicalConnection& physical, RequestPacket& request,
                               ReplyPacket& reply, std::uint8_t* replyBuffer,
                               std::uint64_t replyLength, std::uint32_t flags,
                               std::uint8_t messageType, bool autoCommit,
                               RuntimeErrorRecord& record, Error& error) noexcept;
  // Applies transaction action `action` reported by `connectionId`.
  ORVEX_Retcode updateTransactionStatus(std::int32_t connectionId, std::int32_t action,
                                        std::uint32_t flags, RuntimeErrorRecord& record,
                                        Error& error) noexcept;

  // Chooses the error a failed transfer (or a session the server closed)
  // reports, resets the connection and reconnects where allowed; adds one
  // entry to `error` (request_path_communication_errors.cpp).
  void handleCommErrors(const char* name, std::int32_t connectionId,
                        const RuntimeErrorRecord& record, Error& error, std::uint32_t flags,
                        bool receiveFailed, bool fromTransactionUpdate) noexcept;
  // Closes every physical connection after a communication error (with
  // RECONNECT off the whole close), ending the transaction.
  void resetAfterCommunicationError(std::int32_t failedId) noexcept;
  // After a reconnect: DDL auto-commit off on the new session (which starts
  // with it on), sent with AUTOCOMMIT off for the time of the request.
  ORVEX_Retcode switchDdlAutocommitOffAfterReconnect() noexcept;

  // Counts one event in profile counter `index`.
  void countProfile(std::size_t index) noexcept {
    if (index < parts_.counters.size()) ++parts_.counters[index];
  }
  // The trace lines of the connection.
  ConnectionTrace lines() const noexcept { return {parts_.runtime, parts_.identity}; }

  const RequestPathParts parts_;
  RequestPathHost& host_;
  RequestPathState state_;
};

}  // namespace ORVEX::Session
