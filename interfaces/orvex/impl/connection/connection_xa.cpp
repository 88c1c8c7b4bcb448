// The distributed transactions of a logical connection; see
// connection_xa_side.h. The connection's XA calls forward here.

#include "interfaces/orvex/impl/connection/connection_xa_side.h"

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
bool addXaTransactionInfo(P::RequestSegment& segment, const ConnectionXaSide::Request& o) noexcept {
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

bool ConnectionXaSide::check(const ORVEX_Xid* xid, bool hasFlags, bool invalidFlags,
                             bool isStart) noexcept {
  if (xid == nullptr) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::PARAMETER_NULL_POINTER, 1);
  } else if (!hasValidXidLengths(*xid)) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::INVALID_LENGTH_OR_INDICATOR, 1);
  } else if (hasFlags && invalidFlags) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::INVALID_XA_FLAGS);
  } else if (!c_.fields().xaTransactionSupported) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::XA_NOT_SUPPORTED);
  } else if (!c_.transaction().getXATransactionId().empty()) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::DISTRIBUTED_TRANSACTION_IN_PROGRESS);
  } else if (isStart && c_.fields().autoCommit) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::XA_NEEDS_AUTOCOMMIT_OFF);
  } else if (isStart && inProgress_) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::XA_TRANSACTION_IN_PROGRESS);
  } else {
    return true;
  }
  return false;
}

ORVEX_Retcode ConnectionXaSide::send(const char* name, std::uint8_t messageType,
                                     const Request& options, ReplyPacket& reply,
                                     bool& reconnectCleared) noexcept {
  reconnectCleared = false;
  RequestPacket request(c_.traceRuntime(), c_.getAllocator());
  if (const std::int32_t rc = c_.getRequestPacket(request, c_.itemErrors(), 0); rc != 0) {
    return static_cast<ORVEX_Retcode>(rc);
  }
  const std::int32_t target = c_.getPrimaryConnection();
  P::RequestSegment segment = request.addSegment(messageType, false, false, c_, target, 0, false);
  if (!segment.isValid() || !addXaTransactionInfo(segment, options)) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::INVALID_REQUEST_PACKET);
    return ORVEX_NOT_OK;
  }
  const ORVEX_Retcode result =
      c_.sqlaexecute(target, request, reply, XA_REQUEST_FLAGS, c_.itemErrors(), false, true);
  if (result == ORVEX_OK) return result;
  if (c_.itemErrors().getErrorCode() == XA_SESSION_RECONNECTED_CODE) {
    if (zqtc::ostream* out = c_.connectionTrace().at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
      try {
        printCurrentTime(*out << "::RECONNECT ERROR CLEARED - " << name << "/sqlaexecute - ")
            << '\n';
        out->flush();
      } catch (const zqtc::exception& e) {
        e.caught();
      }
    }
    c_.clearItemErrors();
    reconnectCleared = true;
    return ORVEX_OK;
  }
  return result;
}

ORVEX_Retcode ConnectionXaSide::execute(const char* name, const ORVEX_Xid* xid, int flags,
                                        bool hasFlags, bool invalidFlags, bool onePhase,
                                        bool hasOnePhase, std::uint8_t messageType) noexcept {
  MethodTraceScope trace(c_.traceRuntime(), "Connection::xopenExecute");
  c_.clearItemErrors();
  const ConnectionTrace lines = c_.connectionTrace();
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
  if (!check(xid, hasFlags, invalidFlags, isStart)) return trace.returns(ORVEX_NOT_OK);
  c_.endKeepAliveLOBs();
  Synchronization::MutexHold hold(internalMutex_);
  ReplyPacket reply;
  bool cleared = false;
  const ORVEX_Retcode result =
      send(name, messageType, Request{xid, hasFlags, flags, hasOnePhase, onePhase}, reply, cleared);
  if (result != ORVEX_OK || cleared) return trace.returns(result);
  if (c_.itemErrors().hasError()) return trace.returns(ORVEX_NOT_OK);
  if (isStart) inProgress_ = true;
  if (messageType == static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_END)) {
    inProgress_ = false;
  }
  return trace.returns(result);
}

ORVEX_Retcode ConnectionXaSide::recover(int flags, ORVEX_XidList* list) {
  MethodTraceScope trace(c_.traceRuntime(), "Connection::xopenRecover");
  c_.clearItemErrors();
  const ConnectionTrace lines = c_.connectionTrace();
  lines.header(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "XOPENRECOVER");
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "FLAGS: ", flags);
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "XIDLIST: [", static_cast<const void*>(list), "]");
  if (!isXaRecoverFlag(flags)) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::INVALID_XA_FLAGS);
  } else if (list == nullptr) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::PARAMETER_NULL_POINTER, 2);
  } else if (!c_.fields().xaTransactionSupported) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::XA_NOT_SUPPORTED);
  } else if (!c_.transaction().getXATransactionId().empty()) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::DISTRIBUTED_TRANSACTION_IN_PROGRESS);
  }
  if (c_.itemErrors().getErrorCount() != 0) return trace.returns(ORVEX_NOT_OK);
  Synchronization::MutexHold hold(internalMutex_);
  ReplyPacket reply;
  bool cleared = false;
  const ORVEX_Retcode result =
      send("xarecover", static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_RECOVER),
           Request{nullptr, true, flags, false, false}, reply, cleared);
  if (result != ORVEX_OK || cleared) return trace.returns(result);
  if (c_.itemErrors().hasError()) return trace.returns(ORVEX_NOT_OK);
  const ReplySegment segment = reply.getFirstSegment(&c_);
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
    c_.itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  for (std::size_t i = 0; i < count; ++i) {
    ::new (items + i) ORVEX_Xid(readXidRecord(records + i * XID_RECORD_SIZE));
  }
  list->addItems(static_cast<std::int32_t>(count), items);
  return trace.returns(result);
}

ORVEX_Retcode ConnectionXaSide::start(Error& error) noexcept {
  MethodTraceScope trace(c_.traceRuntime(), "Connection::xaStart");
  c_.countProfile(ProfileCounters::DISTRIBUTED_TRANSACTION_STARTS);
  Synchronization::MutexHold hold(internalMutex_);
  RequestPacket request(c_.traceRuntime(), c_.getAllocator());
  if (const std::int32_t rc = c_.getRequestPacket(request, error, 0); rc != 0) {
    return trace.returns(static_cast<ORVEX_Retcode>(rc));
  }
  const std::int32_t target = c_.transaction().getPrimaryConnectionId();
  if (c_.fields().masterCommitRedirectionSupported) {
    if (const Connection::Handle physical = c_.physicalConnections().findConnection(target)) {
      c_.transaction().setCommitRedirected(true);
      c_.connectionTrace().line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_DEBUG, "Session(",
                                physical->getSessionId(), ") - master commit redirection is set");
    }
  }
  P::RequestSegment segment =
      request.addSegment(static_cast<std::uint8_t>(P::MessageType::XA_START),
                         c_.fields().autoCommit, false, c_, target, 0, false);
  if (!segment.isValid()) {
    error.setRuntimeError(c_.asItem(), RuntimeError::INVALID_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  ReplyPacket reply;
  const ORVEX_Retcode result =
      c_.sqlaexecute(target, request, reply, XA_REQUEST_FLAGS, error, false, true);
  if (result != ORVEX_OK) {
    if (c_.isConnected() && !c_.isReconnected()) c_.rollback();
    return trace.returns(result);
  }
  if (error.hasError()) return trace.returns(ORVEX_NOT_OK);
  const ReplySegment first = reply.getFirstSegment(&c_);
  if (!first.isValid()) {
    error.setRuntimeError(c_.asItem(), RuntimeError::INVALID_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  const P::Part id = first.findPart(P::partKindCode(P::PartKind::TRANSACTION_ID));
  if (!id.isValid()) {
    error.setRuntimeError(c_.asItem(), RuntimeError::NO_TRANSACTION_ID);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (c_.storeXATransactionId(target, id, error) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  c_.connectionTrace().line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "START DISTRIBUTED TRANSACTION: ",
                            c_.transaction().getXATransactionId());
  return trace.returns(result);
}

}  // namespace ORVEX::Session
