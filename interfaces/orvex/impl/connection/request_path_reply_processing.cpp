// The common step of every received reply (doProcessReply): the reply
// takes the received buffer over, is validated, and what it tells the
// connection regardless of the request is applied: the server's errors
// (ignored warnings left out), the topology, the session variables, the
// statement context to echo, the server's reconnect wait timeout and
// current schema, the transaction action and the DDL auto-commit flag, the
// isolation level, and the loss of the session on the server side.
// updateTransactionStatus applies the action to the transaction record.
#include "interfaces/orvex/impl/connection/connection_records.h"
#include "interfaces/orvex/impl/connection/connection_session_side.h"
#include "interfaces/orvex/impl/connection/connection_topology.h"
#include "interfaces/orvex/impl/connection/request_flags.h"
#include "interfaces/orvex/impl/connection/request_path.h"
#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/connection/session_variables.h"
#include "interfaces/orvex/impl/connection/transaction_flag_options.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection_set.h"
#include "interfaces/orvex/impl/physicalconnection/profile_counters.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/trace/byte_printers.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/transactions/transaction_actions.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Session {

namespace {

namespace P = Communication::Protocol;

constexpr std::uint8_t kStatementContextPart = P::partKindCode(P::PartKind::STATEMENT_CONTEXT);
constexpr std::uint8_t kTransactionFlagsPart = P::partKindCode(P::PartKind::TRANSACTION_FLAGS);
constexpr std::uint8_t kTransactionIdPart = P::partKindCode(P::PartKind::TRANSACTION_ID);
constexpr std::int16_t kFunctionCodeLeaveHintRouting = 14;
constexpr std::int32_t kServerErrorNoReconnect = 596;
constexpr std::int32_t kServerErrorStaleParseInfo = 716;

// The trace name of a transaction action; "INVALID(" value ")" outside 0-9.
void printActionName(zqtc::ostream& out, std::int32_t action) {
  if (const char* name = transactionActionName(action)) {
    out << name;
  } else {
    out << "INVALID(" << action << ")";
  }
}

}  // namespace

ORVEX_Retcode RequestPath::doProcessReply(PhysicalConnection& physical, RequestPacket& request,
                                          ReplyPacket& reply, std::uint8_t* replyBuffer,
                                          std::uint64_t replyLength, std::uint32_t flags,
                                          std::uint8_t messageType, bool autoCommit,
                                          RuntimeErrorRecord& record, Error& error) noexcept {
  MethodTraceScope trace(parts_.runtime, "Connection::doProcessReply");
  const ConnectionTrace lines = this->lines();
  const std::int32_t id = physical.getConnectionId();
  // A hint-routed request was answered: the secondary site is reachable.
  if (physical.isHintRouted() && (flags & REQUEST_HINT_ROUTED) != 0) {
    if (HintRoutingBackoff* backoff = parts_.topology.hintRoutingBackoff()) backoff->reset();
  }
  // Statement drops asked for while this reply was received go out first.
  parts_.serverObjects.dropDeferredStatements();
  // What `reply` held before goes back (or is freed) as it takes the new
  // buffer (assign).
  if (replyBuffer == request.getBuffer()) {
    const std::uint64_t capacity = request.getSize();
    // The anchor's packet size (a reply of the anchor itself, most often,
    // needs no look-up).
    const std::int32_t anchorId = parts_.sessions.getAnchorConnectionId();
    std::uint64_t packetSize = PhysicalConnection::MIN_PACKET_SIZE;
    if (anchorId != 0 && anchorId == id) {
      packetSize = physical.getPacketSize();
    } else if (const Handle anchor = parts_.sessions.findConnection(anchorId)) {
      packetSize = anchor->getPacketSize();
    }
    const bool lent = request.hasBufferLender() && capacity == packetSize;
    zqtc::allocator* owner =
        request.hasBufferLender() ? &parts_.allocator : &request.getAllocator();
    request.takeBuffer();
    reply.assign(replyBuffer, static_cast<std::size_t>(replyLength), owner,
                 lent ? &parts_.packets : nullptr, lent ? capacity : 0, id);
  } else {
    reply.assign(replyBuffer, static_cast<std::size_t>(replyLength), &parts_.allocator, nullptr, 0,
                 id);
  }

  // The view kept in the reply: the statement's parse of the reply reads
  // the same one (keptFirstSegment).
  const ReplySegment* const first = reply.validateKeepingFirstSegment(parts_.packets, replyLength);
  if (first == nullptr || !first->isValid()) {
    if (zqtc::ostream* out = lines.at(TRACE_SHIFT_PACKET, TRACE_LEVEL_DEBUG)) {
      *out << "<INVALID REPLY>\n";
      printHexDump(*out, replyBuffer, replyLength, 0);
      *out << "</INVALID REPLY>\n";
      out->flush();
    }
    error.setRuntimeError(parts_.item, RuntimeError::INVALID_REPLY_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  const ReplySegment& segment = *first;
  if (segment.getFunctionCode() == kFunctionCodeLeaveHintRouting)
    parts_.sessions.closeAllHintRouted();
  const bool errorReply = segment.getSQLError(error);
  try {
    // A reply's topology refreshes the connection's view of the system and
    // the session's own location; a refused or failed one leaves the reply
    // itself intact.
    host_.takeTopology(physical, segment);
  } catch (const zqtc::exception& e) {
    e.caught();
    error.addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (parts_.sessionVariables.takeReply(physical, segment, lines, error) != ORVEX_OK) {
    return trace.returns(ORVEX_NOT_OK);
  }

  // Each found once: the statement context gives the sequence info and the
  // context to take over; the transaction flags the transaction result, the
  // DDL auto-commit and the isolation level.
  const P::Part statementContext = segment.findPart(kStatementContextPart);
  if (!ReplySegment::getStatementSequenceInfo(statementContext, parts_.sequenceInfo)) {
    error.addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  // A TRANSACTION FLAGS part may switch the sessions' DDL auto-commit.
  const P::Part transactionFlags = segment.findPart(kTransactionFlagsPart);
  bool ddlAutocommit = parts_.sessionSide.ddlAutocommit();
  const std::int32_t action = segment.evaluateTransactionFlags(
      transactionFlags, autoCommit, parts_.fields.nonTransactionalPrepare, ddlAutocommit, flags,
      messageType, error);
  parts_.sessionSide.noteDdlAutocommit(ddlAutocommit);
  const TransactionFlagOptions flagOptions(transactionFlags);
  if (flagOptions.ddlAutocommitPresent) {
    lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO,
               "::DDL AUTOCOMMIT: ", parts_.sessionSide.ddlAutocommit() ? "ON" : "OFF");
  }

  state_.replyContext().reconnectWaitTimeout = parts_.fields.reconnectWaitTimeout;
  state_.replyContext().initialReconnectWaitTimeout = parts_.fields.initialReconnectWaitTimeout;
  state_.replyContext().reconnectWaitTimeoutSet = parts_.fields.reconnectWaitTimeoutSet;
  bool schemaChanged = false;
  StatementFigures figures;
  const ORVEX_Retcode context = updateStatementContextFromReply(
      physical, statementContext, static_cast<std::int32_t>(flags), state_.replyContext(),
      schemaChanged, figures, parts_.packets, error);
  reply.keepStatementFigures(figures);
  parts_.fields.reconnectWaitTimeout = state_.replyContext().reconnectWaitTimeout;
  parts_.fields.initialReconnectWaitTimeout = state_.replyContext().initialReconnectWaitTimeout;
  // A schema the reply names is the connection's current schema whether or
  // not it differs from the one reported before: a connect in between set
  // the configured one.
  if (state_.replyContext().schemaReported) {
    try {
      parts_.fields.currentSchema.set(
          state_.replyContext().currentSchema.data(),
          static_cast<std::int64_t>(state_.replyContext().currentSchema.size()),
          ORVEX_StringEncodingType::CESU8);
    } catch (const zqtc::exception& e) {
      e.caught();
      error.addMemoryAllocationFailed(1);
      return trace.returns(ORVEX_NOT_OK);
    }
  }
  // It is the other sessions' default schema too.
  if (state_.replyContext().schemaReported &&
      parts_.sessionVariables.setCurrentSchema(physical, parts_.fields.currentSchema, lines,
                                               error) != ORVEX_OK) {
    return trace.returns(ORVEX_NOT_OK);
  }
  if (context != ORVEX_OK) return trace.returns(context);
  if (host_.processImplicitXASession(messageType, id, physical.getSessionId(),
                                     segment.findPart(kTransactionIdPart), error) != ORVEX_OK) {
    return trace.returns(ORVEX_NOT_OK);
  }

  const std::int32_t replyId = reply.getPhysicalConnectionId();
  const ORVEX_Retcode status = updateTransactionStatus(replyId, action, flags, record, error);
  if (status != ORVEX_OK) return trace.returns(status);
  try {
    if (parts_.transaction.isWriteMember(replyId))
      parts_.transaction.addWriteMemberAsOfLastReply(replyId);
  } catch (const zqtc::exception& e) {
    error.setFromException(parts_.item, e, RuntimeError::TRANSACTION_STATE_EXCEPTION);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (parts_.transaction.getState() == TransactionState::WRITE) {
    parts_.transaction.setCommandCounter(parts_.transaction.getCommandCounter() + 1);
  }

  if (flagOptions.isolationLevelPresent) {
    parts_.sessionSide.setTransactionIsolation(flagOptions.isolationLevel, false, false, true);
    lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "::ISOLATION LEVEL ",
               parts_.settings.isolationLevel);
  }

  if (errorReply) {
    const std::int32_t code = error.getErrorCode();
    if (code == kServerErrorNoReconnect) return trace.returns(ORVEX_NOT_OK);
    if (error.getErrorLevel() == 2) {
      state_.steps().noteCommunicationError(
          record.code != 0 ? record.code : code,
          record.code != 0 ? record.message : error.getErrorText());
      if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
        *out << "::COMMUNICATION ERROR - sqlaexecute(release) - "
             << state_.steps().lastCommunicationError().text.c_str() << " - ";
        printTimestamp(*out, state_.steps().lastCommunicationError().at);
        *out << " [" << parts_.identity << "]\n";
        out->flush();
      }
      if (!state_.isClosing()) {
        if (parts_.transaction.getState() == TransactionState::WRITE &&
            parts_.fields.reconnectEnabled) {
          // The close clears the connection's own list, which may be
          // `error` (a COMMIT's): the caller and the loss keep the
          // server's error as it came.
          const Error released(error);
          host_.disconnect();
          if (error.getErrorCount() == 0) error.assign(released);
          state_.lostTransaction().lose(released);
        }
        return trace.returns(ORVEX_NOT_OK);
      }
    }
    if (code == kServerErrorStaleParseInfo) {
      lines.line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_ERROR, "STALE PARSEINFO METADATA ERROR RECEIVED");
      return trace.returns(ORVEX_NOT_OK);
    }
  }
  if (error.getErrorCount() != 0 && error.getErrorLevel() == 0) {
    return trace.returns(ORVEX_SUCCESS_WITH_INFO);
  }
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode RequestPath::updateTransactionStatus(std::int32_t connectionId, std::int32_t action,
                                                   std::uint32_t flags, RuntimeErrorRecord& record,
                                                   Error& error) noexcept {
  MethodTraceScope trace(parts_.runtime, "Connection::updateTransactionStatus");
  const ConnectionTrace lines = this->lines();
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_METHOD, TRACE_LEVEL_DEBUG)) {
    *out << "connectionId=" << connectionId << "\naction=";
    printActionName(*out, action);
    *out << '\n';
  }
  if (parts_.transaction.isHintRouted(connectionId)) {
    lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO,
               "SKIP UPDATE TRANSACTION STATUS FOR HINT ROUTED CONNECTION:", connectionId);
    return trace.returns(ORVEX_OK);
  }
  if (zqtc::ostream* out = lines.at(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO)) {
    *out << "TRANSACTION ACTION ";
    printActionName(*out, action);
    *out << '\n' << parts_.transaction;
    out->flush();
  }
  try {
    if (action == static_cast<std::int32_t>(TransactionAction::COMMIT) ||
        action == static_cast<std::int32_t>(TransactionAction::COMMIT_WITH_READ_TRANSACTION) ||
        action == static_cast<std::int32_t>(TransactionAction::COMMIT_WITH_WRITE_TRANSACTION)) {
      countProfile(ProfileCounters::COMMITS);
    }
    // The rollback actions are the connection's rollback: counted as such,
    // and the statements the application holds run their rollback hooks.
    if (action == static_cast<std::int32_t>(TransactionAction::ROLLBACK) ||
        action == static_cast<std::int32_t>(TransactionAction::ROLLBACK_WITH_READ_TRANSACTION) ||
        action == static_cast<std::int32_t>(TransactionAction::ROLLBACK_WITH_WRITE_TRANSACTION)) {
      host_.noteRollback();
    }
    const TransactionActionResult applied =
        applyTransactionAction(parts_.transaction, action, connectionId);
    if (applied == TransactionActionResult::APPLIED) {
      if (zqtc::ostream* out = lines.at(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO)) {
        *out << (action == 0 ? "TRANSACTION NOT UPDATED:" : "TRANSACTION UPDATED:") << '\n'
             << parts_.transaction;
        out->flush();
      }
      return trace.returns(ORVEX_OK);
    }
  } catch (const zqtc::exception& e) {
    error.setFromException(parts_.item, e, RuntimeError::TRANSACTION_STATE_EXCEPTION);
    return trace.returns(ORVEX_NOT_OK);
  }
  // The server closed the session (or sent an action no server sends).
  host_.releaseSessions();
  if (record.code == 0) {
    const char* text = error.getErrorText();
    record.set(error.getErrorCode(), text, text == nullptr ? 0 : error.getErrorTextLength());
  }
  handleCommErrors("UPDATETRANSSTATUS", connectionId, record, error, flags, false, true);
  const std::int32_t code = error.getErrorCode();
  if (code == -10108 || code == -10807 || code == -10806) parts_.ownErrors.assign(error);
  if (zqtc::ostream* out = lines.at(TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR)) {
    *out << "TA_CLOSE_SESSION TRANSACTION UPDATED:\n" << parts_.transaction;
    out->flush();
  }
  return trace.returns(ORVEX_NOT_OK);
}

}  // namespace ORVEX::Session
