// The request path of the connection: every request travels through
// sqlaexecute (or sqlasend and, later, sqlareceive) on one physical
// connection of the set. The physical connection with a request in flight
// is the send step's active one, so that a cancel finds the busy session;
// it is cleared after the receive and after every failure. A failed
// transfer ends in a routing fallback or in handleCommErrors.
//
// A reply must answer its request: it carries the session id and packet
// count the request went out with (the server echoes the packet count,
// docs/wire-protocol.md). One that carries others belongs to another
// request, a second reply to an earlier one, and the stream is out of
// step: the session is closed and the transfer fails as a failed receive
// with ERR_ORVEX_PROTOCOL_ERROR, so that no request takes an answer that
// was not its own.
#include "interfaces/orvex/impl/connection/request_path.h"

#include "interfaces/orvex/impl/connection/connection_records.h"
#include "interfaces/orvex/impl/connection/outstanding_prefetch.h"
#include "interfaces/orvex/impl/connection/request_flags.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/logon_settings/connect_options_evaluation.h"
#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection_set.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/transactions/transaction_state.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Session {

namespace {

constexpr std::size_t kSecondaryFallbackCounter = 40;

const char* stepName(bool sendFailed) noexcept { return sendFailed ? "SEND" : "RECV"; }

// The session id and packet count of a packet's header (zeros without one).
struct PacketSequence {
  std::int64_t sessionId = 0;
  std::int32_t packetCount = 0;

  static PacketSequence of(std::uint8_t* packet, std::uint64_t length) noexcept {
    const Communication::Protocol::Packet view(packet, static_cast<std::size_t>(length));
    return {view.getSessionId(), view.getPacketCount()};
  }
  bool operator==(const PacketSequence&) const noexcept = default;
};

// True when the reply received into `reply` answers the request that went
// out as `sent`. Otherwise the session is closed, a reply in a buffer of
// its own (not `requestBuffer`) is freed, `record` holds
// ERR_ORVEX_PROTOCOL_ERROR as the connection's last communication error,
// and the result is false.
bool answersRequest(PhysicalConnection& physical, const PacketSequence& sent,
                    const std::uint8_t* requestBuffer, std::uint8_t* reply, std::uint64_t length,
                    zqtc::allocator& allocator, SendReceiveSteps& steps,
                    const ConnectionTrace& lines, RuntimeErrorRecord& record) noexcept {
  const PacketSequence got = PacketSequence::of(reply, length);
  if (got == sent) return true;
  if (reply != requestBuffer) zqtc::allocator::deallocate(allocator, reply);
  lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
             "::COMMUNICATION ERROR - REPLY WITH SESSION ID ", got.sessionId, " PACKET COUNT ",
             got.packetCount, " ANSWERS NO REQUEST: SENT WITH SESSION ID ", sent.sessionId,
             " PACKET COUNT ", sent.packetCount, " - SESSION CLOSED");
  record.setFromException(zqtc::exception(__FILE__, __LINE__, ERR_ORVEX_PROTOCOL_ERROR()));
  steps.noteCommunicationError(record.code, record.message);
  physical.close();
  return false;
}

}  // namespace

ORVEX_Retcode RequestPath::takeOutstandingPrefetch(Error& error) noexcept {
  OutstandingPrefetch* prefetch = parts_.outstandingPrefetch;
  if (prefetch == nullptr) return ORVEX_OK;
  const ORVEX_Retcode cached = prefetch->cacheOutstandingReplyForRequest(error);
  return cached == ORVEX_OK || cached == ORVEX_SUCCESS_WITH_INFO ? ORVEX_OK : ORVEX_NOT_OK;
}

RequestPath::Handle RequestPath::resolvePhysicalConnection(std::int32_t& connectionId) noexcept {
  Handle found;
  if (connectionId != 0) {
    found = parts_.sessions.findConnection(connectionId);
  } else {
    connectionId = parts_.transaction.getPrimaryConnectionId();
    found = parts_.sessions.findConnection(connectionId);
    const std::int32_t lost = connectionId;
    if (!found && parts_.fields.reconnectEnabled && reconnect(connectionId) == ORVEX_OK) {
      found = parts_.sessions.findConnection(connectionId);
      // The request has not been sent yet: it goes to the new session once.
      lines().line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                   "::RECONNECT BEFORE REQUEST - lost ", lost, ", request sent on ", connectionId);
    }
  }
  if (found.useCount() == 0) found.release();
  return found;
}

ORVEX_Retcode RequestPath::sqlaexecute(std::int32_t connectionId, RequestPacket& request,
                                       ReplyPacket& reply, const std::uint32_t& flags, Error& error,
                                       bool allowedWhileReconnecting,
                                       bool fallbackAllowed) noexcept {
  MethodTraceScope trace(parts_.runtime, "Connection::sqlaexecute");
  const Handle physical = resolvePhysicalConnection(connectionId);
  if (!physical) {
    error.clear();
    error.setRuntimeError(parts_.item, RuntimeError::SESSION_NOT_CONNECTED);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(sqlaexecute_clientconnection(physical, request, reply, flags, error,
                                                    allowedWhileReconnecting, fallbackAllowed));
}

ORVEX_Retcode RequestPath::sqlaexecute(std::int32_t connectionId, const Handle& found,
                                       RequestPacket& request, ReplyPacket& reply,
                                       const std::uint32_t& flags, Error& error,
                                       bool allowedWhileReconnecting,
                                       bool fallbackAllowed) noexcept {
  if (found.useCount() == 0) {
    return sqlaexecute(connectionId, request, reply, flags, error, allowedWhileReconnecting,
                       fallbackAllowed);
  }
  MethodTraceScope trace(parts_.runtime, "Connection::sqlaexecute");
  return trace.returns(sqlaexecute_clientconnection(found, request, reply, flags, error,
                                                    allowedWhileReconnecting, fallbackAllowed));
}

ORVEX_Retcode RequestPath::sqlaexecute_clientconnection(const Handle& physical,
                                                        RequestPacket& request, ReplyPacket& reply,
                                                        const std::uint32_t& flags, Error& error,
                                                        bool allowedWhileReconnecting,
                                                        bool fallbackAllowed) noexcept {
  MethodTraceScope trace(parts_.runtime, "Connection::sqlaexecute_clientconnection");
  error.clear();
  if (takeOutstandingPrefetch(error) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  const Communication::Protocol::RequestSegment first = request.getFirstSegment();
  const std::uint8_t messageType = first.getMessageType();
  const bool autoCommit = first.getCommit() != 0;
  RuntimeErrorRecord record;
  std::uint8_t* buffer = nullptr;
  std::uint64_t capacity = 0;
  const std::uint64_t errorsBefore = error.getErrorCount();
  const bool sent = state_.steps().doSend(physical, request, error, record,
                                          allowedWhileReconnecting, buffer, capacity);
  if (error.getErrorCount() != errorsBefore) {
    state_.steps().clearCurrentPhysicalConnection();
    return trace.returns(ORVEX_NOT_OK);
  }
  std::uint64_t length = capacity;
  const PacketSequence sentAs = PacketSequence::of(buffer, capacity);
  const bool received = sent && state_.steps().doReceive(*physical, buffer, length, record) &&
                        answersRequest(*physical, sentAs, request.getBuffer(), buffer, length,
                                       parts_.allocator, state_.steps(), lines(), record);
  const std::int32_t id = physical->getConnectionId();
  if ((flags & REQUEST_RECORDS_LAST_EXECUTE) != 0) parts_.settings.lastExecuteConnectionId = id;
  state_.steps().clearCurrentPhysicalConnection();
  if (received) {
    return trace.returns(doProcessReply(*physical, request, reply, buffer, length, flags,
                                        messageType, autoCommit, record, error));
  }
  failTransfer(physical, id, messageType, !sent, flags, fallbackAllowed, record, error);
  parts_.ownErrors.assign(error);
  return trace.returns(ORVEX_NOT_OK);
}

void RequestPath::failTransfer(const Handle& physical, std::int32_t failedId,
                               std::uint8_t messageType, bool sendFailed, std::uint32_t flags,
                               bool fallbackAllowed, const RuntimeErrorRecord& record,
                               Error& error) noexcept {
  const ConnectionTrace lines = this->lines();
  const auto traceStep = [&](const char* what) {
    lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, what);
    lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
               " SEND/RECV ERROR    : ", stepName(sendFailed));
  };
  if ((flags & REQUEST_FORCE_ROUTED) != 0) {
    traceStep("Force routed connection to the secondary lost -");
    error.setRuntimeError(parts_.item, RuntimeError::FORCE_ROUTING_COMMUNICATION_FAILED);
    parts_.sessions.closeAllHintRouted();
    return;
  }
  if (physical && physical->isHintRouted() && (flags & REQUEST_HINT_ROUTED) != 0) {
    traceStep(
        "Hint based routed connection to the secondary lost, attempting fallback to the "
        "primary -");
    error.setRuntimeError(parts_.item, RuntimeError::HINT_ROUTING_FAILED);
    parts_.sessions.closeAllHintRouted();
    return;
  }
  const std::int32_t anchorId = parts_.sessions.getAnchorConnectionId();
  const ConnectOptionsEvaluation evaluation(ConnectOptionsContext{
      parts_.properties, parts_.clientInfo, parts_.fields, error, parts_.item, lines});
  if (fallbackAllowed && physical &&
      evaluation.isSecondarySessionFallbackAllowed(
          parts_.transaction.isWriteMemberAsOfLastReply(failedId), parts_.settings.isolationLevel,
          messageType, !sendFailed, flags) &&
      anchorId != 0 && anchorId != failedId) {
    countProfile(kSecondaryFallbackCounter);
    traceStep("Secondary connection appears dead, attempting fallback to the primary/anchor -");
    error.setRuntimeError(parts_.item, RuntimeError::NON_ANCHOR_CONNECTION_DROPPED);
    parts_.sessions.removeConnection(failedId);
    return;
  }
  if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
    *out << "::COMMUNICATION ERROR - sqlaexecute - ";
    printTimestamp(*out, state_.steps().lastCommunicationError().at);
    *out << " [" << parts_.identity << "]\n"
         << "  CONNECTION CLOSING : " << state_.isClosing() << '\n'
         << "  RECONNECT ALLOWED  : " << ((flags & REQUEST_NO_RECONNECT) == 0) << '\n';
    out->flush();
  }
  handleCommErrors("SQLAEXECUTE", failedId, record, error, flags, !sendFailed, false);
}

ORVEX_Retcode RequestPath::sqlasend(std::int32_t connectionId, RequestPacket& request,
                                    const std::uint32_t& flags, Error& error) noexcept {
  MethodTraceScope trace(parts_.runtime, "Connection::sqlasend");
  const Handle physical = resolvePhysicalConnection(connectionId);
  if (!physical) {
    error.clear();
    error.setRuntimeError(parts_.item, RuntimeError::SESSION_NOT_CONNECTED);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(sqlasend_clientconnection(physical, request, flags, error));
}

ORVEX_Retcode RequestPath::sqlasend_clientconnection(const Handle& physical, RequestPacket& request,
                                                     const std::uint32_t& flags,
                                                     Error& error) noexcept {
  MethodTraceScope trace(parts_.runtime, "Connection::sqlasend_clientconnection");
  error.clear();
  if (takeOutstandingPrefetch(error) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  RuntimeErrorRecord record;
  std::uint8_t* buffer = nullptr;
  std::uint64_t capacity = 0;
  const std::uint64_t errorsBefore = error.getErrorCount();
  const bool sent =
      state_.steps().doSend(physical, request, error, record, false, buffer, capacity);
  if (error.getErrorCount() != errorsBefore) {
    state_.steps().clearCurrentPhysicalConnection();
    return trace.returns(ORVEX_NOT_OK);
  }
  const std::int32_t id = physical->getConnectionId();
  if ((flags & REQUEST_RECORDS_LAST_EXECUTE) != 0) parts_.settings.lastExecuteConnectionId = id;
  if (sent) return trace.returns(ORVEX_OK);
  state_.steps().clearCurrentPhysicalConnection();
  handleCommErrors("SQLASEND", id, record, error, flags, false, false);
  parts_.ownErrors.assign(error);
  return trace.returns(ORVEX_NOT_OK);
}

ORVEX_Retcode RequestPath::sqlareceive(std::int32_t connectionId, RequestPacket& request,
                                       ReplyPacket& reply, const std::uint32_t& flags,
                                       std::uint8_t messageType, bool autoCommit,
                                       Error& error) noexcept {
  MethodTraceScope trace(parts_.runtime, "Connection::sqlareceive");
  if (connectionId == 0) {
    error.clear();
    error.setRuntimeError(parts_.item, RuntimeError::SESSION_NOT_CONNECTED);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(sqlareceive_clientconnection(parts_.sessions.findConnection(connectionId),
                                                    request, reply, flags, messageType, autoCommit,
                                                    error));
}

ORVEX_Retcode RequestPath::sqlareceive_clientconnection(const Handle& physical,
                                                        RequestPacket& request, ReplyPacket& reply,
                                                        const std::uint32_t& flags,
                                                        std::uint8_t messageType, bool autoCommit,
                                                        Error& error) noexcept {
  MethodTraceScope trace(parts_.runtime, "Connection::sqlareceive_clientconnection");
  error.clear();
  if (!physical || state_.steps().isReconnectInProgress()) {
    error.setRuntimeError(parts_.item, RuntimeError::SESSION_NOT_CONNECTED);
    return trace.returns(ORVEX_NOT_OK);
  }
  RuntimeErrorRecord record;
  std::uint8_t* buffer = request.getBuffer();
  std::uint64_t length = Communication::Protocol::PacketHeader::SIZE + request.getVarpartSize();
  // The reply answers the request sent last on the session, whatever packet
  // the caller hands in (a prefetch receives into one of its own).
  const PacketSequence sentAs{physical->getSessionId(), physical->getLastRequestPacketCount()};
  state_.steps().setCurrentPhysicalConnection(physical);
  const bool received = state_.steps().doReceive(*physical, buffer, length, record) &&
                        answersRequest(*physical, sentAs, request.getBuffer(), buffer, length,
                                       parts_.allocator, state_.steps(), lines(), record);
  state_.steps().clearCurrentPhysicalConnection();
  if (received) {
    return trace.returns(doProcessReply(*physical, request, reply, buffer, length, flags,
                                        messageType, autoCommit, record, error));
  }
  handleCommErrors("SQLARECEIVE", physical->getConnectionId(), record, error, flags, true, false);
  parts_.ownErrors.assign(error);
  return trace.returns(ORVEX_NOT_OK);
}

ORVEX_Retcode RequestPath::sendOwnRequest(std::int32_t connectionId, RequestPacket& request,
                                          std::uint32_t requestFlags, Error& error,
                                          bool allowedWhileReconnecting,
                                          bool fallbackAllowed) noexcept {
  ReplyPacket reply;
  return sqlaexecute(connectionId, request, reply, requestFlags, error, allowedWhileReconnecting,
                     fallbackAllowed);
}

}  // namespace ORVEX::Session
