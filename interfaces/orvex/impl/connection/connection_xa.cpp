// The connection's distributed transactions: the X/Open XA calls of an
// outside transaction manager, each one XOPEN request with an XA
// TRANSACTION INFO part on the primary physical connection, and the
// implicit distributed transaction the connection opens itself (XA START)
// when a statement must write on a second physical connection. Every
// exchange holds the internal mutex from its request packet to the end of
// its reply; the XA state changes only when the reply carries no error.

#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/xa_records.h"
#include "interfaces/orvex/impl/physicalconnection/profile_counters.h"
#include "interfaces/orvex/impl/protocol/options_part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::Session {

namespace {

namespace P = Communication::Protocol;

constexpr std::uint32_t XA_REQUEST_FLAGS = 0x42;
constexpr std::int32_t XA_SESSION_RECONNECTED_CODE = -10108;

// XA TRANSACTION INFO option ids.
constexpr std::uint8_t XA_FLAGS_OPTION = 1;
constexpr std::uint8_t XA_ONE_PHASE_OPTION = 3;
constexpr std::uint8_t XA_RECORD_COUNT_OPTION = 4;
constexpr std::uint8_t XA_RECORDS_OPTION = 5;

// Adds the XA TRANSACTION INFO part: options are written while they fit,
// the part closed with those written. False when the part has no room.
bool addXaTransactionInfo(P::RequestSegment& segment, const Connection::XaRequest& o) noexcept {
  P::Part added = segment.addPart(P::partKindCode(P::PartKind::XA_TRANSACTION_INFO));
  if (!added.isValid()) return false;
  P::XATransactionInfoPart part(added);
  const auto counted = [&part](std::int32_t status) {
    if (status == 0) part.incrementArgumentCount();
    return status == 0;
  };
  bool fits = true;
  if (o.xid != nullptr) {
    std::uint8_t record[XID_RECORD_SIZE];
    writeXidRecord(*o.xid, record);
    fits = counted(part.addBigIntOption(XA_RECORD_COUNT_OPTION, 1)) &&
           counted(part.addBStringOption(XA_RECORDS_OPTION, record, sizeof record));
  }
  if (fits && o.hasFlags) fits = counted(part.addIntOption(XA_FLAGS_OPTION, o.flags));
  if (fits && o.hasOnePhase) counted(part.addBooleanOption(XA_ONE_PHASE_OPTION, o.onePhase));
  segment.closePart(part);
  return true;
}

}  // namespace

bool Connection::checkXaCall(const ORVEX_Xid* xid, bool hasFlags, bool invalidFlags,
                             bool isStart) noexcept {
  if (xid == nullptr) {
    itemErrors().setRuntimeError(asItem(), RuntimeError::PARAMETER_NULL_POINTER, 1);
  } else if (!hasValidXidLengths(*xid)) {
    itemErrors().setRuntimeError(asItem(), RuntimeError::INVALID_LENGTH_OR_INDICATOR, 1);
  } else if (hasFlags && invalidFlags) {
    itemErrors().setRuntimeError(asItem(), RuntimeError::INVALID_XA_FLAGS);
  } else if (!fields_.xaTransactionSupported) {
    itemErrors().setRuntimeError(asItem(), RuntimeError::XA_NOT_SUPPORTED);
  } else if (!transaction_.getXATransactionId().empty()) {
    itemErrors().setRuntimeError(asItem(), RuntimeError::DISTRIBUTED_TRANSACTION_IN_PROGRESS);
  } else if (isStart && fields_.autoCommit) {
    itemErrors().setRuntimeError(asItem(), RuntimeError::XA_NEEDS_AUTOCOMMIT_OFF);
  } else if (isStart && xaTransactionInProgress_) {
    itemErrors().setRuntimeError(asItem(), RuntimeError::XA_TRANSACTION_IN_PROGRESS);
  } else {
    return true;
  }
  return false;
}

ORVEX_Retcode Connection::sendXaRequest(const char* name, std::uint8_t messageType,
                                        const XaRequest& options, ReplyPacket& reply,
                                        bool& reconnectCleared) noexcept {
  reconnectCleared = false;
  RequestPacket request(runtime_, *allocator_);
  if (const std::int32_t rc = getRequestPacket(request, itemErrors(), 0); rc != 0) {
    return static_cast<ORVEX_Retcode>(rc);
  }
  const std::int32_t target = getPrimaryConnection();
  P::RequestSegment segment =
      request.addSegment(messageType, false, false, *this, target, 0, false);
  if (!segment.isValid() || !addXaTransactionInfo(segment, options)) {
    itemErrors().setRuntimeError(asItem(), RuntimeError::INVALID_REQUEST_PACKET);
    return ORVEX_NOT_OK;
  }
  const ORVEX_Retcode result =
      sqlaexecute(target, request, reply, XA_REQUEST_FLAGS, itemErrors(), false, true);
  if (result == ORVEX_OK) return result;
  if (itemErrors().getErrorCode() == XA_SESSION_RECONNECTED_CODE) {
    if (zqtc::ostream* out =
            ConnectionTrace(runtime_, this).at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
      try {
        printCurrentTime(*out << "::RECONNECT ERROR CLEARED - " << name << "/sqlaexecute - ")
            << '\n';
        out->flush();
      } catch (const zqtc::exception& e) {
        e.caught();
      }
    }
    clearItemErrors();
    reconnectCleared = true;
    return ORVEX_OK;
  }
  return result;
}

ORVEX_Retcode Connection::xopenExecute(const char* name, const ORVEX_Xid* xid, int flags,
                                       bool hasFlags, bool invalidFlags, bool onePhase,
                                       bool hasOnePhase, std::uint8_t messageType) noexcept {
  MethodTraceScope trace(runtime_, "Connection::xopenExecute");
  clearItemErrors();
  const ConnectionTrace lines(runtime_, this);
  lines.header(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, name);
  if (zqtc::ostream* out = lines.at(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO)) {
    try {
      printXid(*out, xid) << '\n';
      if (hasFlags) *out << "FLAGS: " << flags << '\n';
      if (hasOnePhase) *out << "ONEPHASE: " << onePhase << '\n';
      out->flush();
    } catch (const zqtc::exception& e) {
      e.caught();
    }
  }
  const bool isStart = messageType == static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_START);
  if (!checkXaCall(xid, hasFlags, invalidFlags, isStart)) return trace.returns(ORVEX_NOT_OK);
  endKeepAliveLOBs();
  Synchronization::MutexHold hold(internalMutex_);
  ReplyPacket reply;
  bool cleared = false;
  const ORVEX_Retcode result = sendXaRequest(
      name, messageType, XaRequest{xid, hasFlags, flags, hasOnePhase, onePhase}, reply, cleared);
  if (result != ORVEX_OK || cleared) return trace.returns(result);
  if (itemErrors().hasError()) return trace.returns(ORVEX_NOT_OK);
  if (isStart) xaTransactionInProgress_ = true;
  if (messageType == static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_END)) {
    xaTransactionInProgress_ = false;
  }
  return trace.returns(result);
}

ORVEX_Retcode Connection::xopenStart(const ORVEX_Xid* xid, int flags) {
  return xopenExecute("XOPENSTART", xid, flags, true, !isXaStartFlag(flags), false, false,
                      static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_START));
}
ORVEX_Retcode Connection::xopenEnd(const ORVEX_Xid* xid, int flags) {
  return xopenExecute("XOPENEND", xid, flags, true, !isXaEndFlag(flags), false, false,
                      static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_END));
}
ORVEX_Retcode Connection::xopenPrepare(const ORVEX_Xid* xid) {
  return xopenExecute("XOPENPREPARE", xid, 0, false, false, false, false,
                      static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_PREPARE));
}
ORVEX_Retcode Connection::xopenCommit(const ORVEX_Xid* xid, bool onePhase) {
  return xopenExecute("XOPENCOMMIT", xid, 0, false, false, onePhase, true,
                      static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_COMMIT));
}
ORVEX_Retcode Connection::xopenRollback(const ORVEX_Xid* xid) {
  return xopenExecute("XOPENROLLBACK", xid, 0, false, false, false, false,
                      static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_ROLLBACK));
}
ORVEX_Retcode Connection::xopenForget(const ORVEX_Xid* xid) {
  return xopenExecute("XOPENFORGET", xid, 0, false, false, false, false,
                      static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_FORGET));
}

ORVEX_Retcode Connection::xopenRecover(int flags, ORVEX_XidList* list) {
  MethodTraceScope trace(runtime_, "Connection::xopenRecover");
  clearItemErrors();
  const ConnectionTrace lines(runtime_, this);
  lines.header(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "XOPENRECOVER");
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "FLAGS: ", flags);
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "XIDLIST: [", static_cast<const void*>(list), "]");
  if (!isXaRecoverFlag(flags)) {
    itemErrors().setRuntimeError(asItem(), RuntimeError::INVALID_XA_FLAGS);
  } else if (list == nullptr) {
    itemErrors().setRuntimeError(asItem(), RuntimeError::PARAMETER_NULL_POINTER, 2);
  } else if (!fields_.xaTransactionSupported) {
    itemErrors().setRuntimeError(asItem(), RuntimeError::XA_NOT_SUPPORTED);
  } else if (!transaction_.getXATransactionId().empty()) {
    itemErrors().setRuntimeError(asItem(), RuntimeError::DISTRIBUTED_TRANSACTION_IN_PROGRESS);
  }
  if (itemErrors().getErrorCount() != 0) return trace.returns(ORVEX_NOT_OK);
  Synchronization::MutexHold hold(internalMutex_);
  ReplyPacket reply;
  bool cleared = false;
  const ORVEX_Retcode result =
      sendXaRequest("xarecover", static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_RECOVER),
                    XaRequest{nullptr, true, flags, false, false}, reply, cleared);
  if (result != ORVEX_OK || cleared) return trace.returns(result);
  if (itemErrors().hasError()) return trace.returns(ORVEX_NOT_OK);
  const ReplySegment segment = reply.getFirstSegment(this);
  if (!segment.isValid()) return trace.returns(result);
  P::XATransactionInfoPart part(
      segment.findPart(P::partKindCode(P::PartKind::XA_TRANSACTION_INFO)));
  if (!part.isValid() || part.findOptionId(XA_RECORDS_OPTION) != 0) return trace.returns(result);
  std::int16_t length = 0;
  const std::uint8_t* records = part.getString(length);
  const std::size_t count =
      records == nullptr ? 0 : static_cast<std::size_t>(length) / XID_RECORD_SIZE;
  if (count == 0) return trace.returns(result);
  zqtc::allocator& malloc = zqtc::allocator::get_malloc_allocator();
  auto* items = static_cast<ORVEX_Xid*>(
      zqtc::allocator::allocate_no_throw(malloc, count * sizeof(ORVEX_Xid)));
  if (items == nullptr) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  for (std::size_t i = 0; i < count; ++i) {
    ::new (items + i) ORVEX_Xid(readXidRecord(records + i * XID_RECORD_SIZE));
  }
  list->addItems(static_cast<std::int32_t>(count), items);
  return trace.returns(result);
}

ORVEX_Retcode Connection::xaStart(Error& error) noexcept {
  MethodTraceScope trace(runtime_, "Connection::xaStart");
  countProfile(ProfileCounters::DISTRIBUTED_TRANSACTION_STARTS);
  Synchronization::MutexHold hold(internalMutex_);
  RequestPacket request(runtime_, *allocator_);
  if (const std::int32_t rc = getRequestPacket(request, error, 0); rc != 0) {
    return trace.returns(static_cast<ORVEX_Retcode>(rc));
  }
  const std::int32_t target = transaction_.getPrimaryConnectionId();
  if (fields_.masterCommitRedirectionSupported) {
    if (const Handle physical = set_.findConnection(target)) {
      transaction_.setCommitRedirected(true);
      ConnectionTrace(runtime_, this)
          .line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_DEBUG, "Session(", physical->getSessionId(),
                ") - master commit redirection is set");
    }
  }
  P::RequestSegment segment =
      request.addSegment(static_cast<std::uint8_t>(P::MessageType::XA_START), fields_.autoCommit,
                         false, *this, target, 0, false);
  if (!segment.isValid()) {
    error.setRuntimeError(asItem(), RuntimeError::INVALID_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  ReplyPacket reply;
  const ORVEX_Retcode result =
      sqlaexecute(target, request, reply, XA_REQUEST_FLAGS, error, false, true);
  if (result != ORVEX_OK) {
    if (isConnected() && !isReconnected()) rollback();
    return trace.returns(result);
  }
  if (error.hasError()) return trace.returns(ORVEX_NOT_OK);
  const ReplySegment first = reply.getFirstSegment(this);
  if (!first.isValid()) {
    error.setRuntimeError(asItem(), RuntimeError::INVALID_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  const P::Part id = first.findPart(P::partKindCode(P::PartKind::TRANSACTION_ID));
  if (!id.isValid()) {
    error.setRuntimeError(asItem(), RuntimeError::NO_TRANSACTION_ID);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (storeXATransactionId(target, id, error) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  ConnectionTrace(runtime_, this)
      .line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO,
            "START DISTRIBUTED TRANSACTION: ", transaction_.getXATransactionId());
  return trace.returns(result);
}


}  // namespace ORVEX::Session
