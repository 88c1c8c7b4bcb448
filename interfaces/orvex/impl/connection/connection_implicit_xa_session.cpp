// The implicit distributed transaction the server opens for a statement
// executed with auto-commit off: the TRANSACTION ID part of an EXECUTE
// reply of the transaction's primary names it, and the connection keeps
// the id (for the XA joins of further physical connections) and, when the
// server redirects commits to its master, the commit-redirection flag.
//
// A prepared execution in that mode keeps the implicit XA state here (2
// while it runs on an XA join candidate, whose PREPARE then carries the
// transaction id). Every reply in that state finishes the join: the server
// took the session into the transaction, and the reply's physical
// connection becomes a write member.
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::Session {

bool Connection::isImplicitXAMode() const noexcept {
  return fields_.implicitXASessionSupported && !fields_.autoCommit &&
         (sessionSide_.ddlAutocommit() || fields_.implicitXAJoinOnPrepareSupported);
}

ORVEX_Retcode Connection::processImplicitXASession(
    std::uint8_t messageType, std::int32_t connectionId, std::int64_t sessionId,
    const Communication::Protocol::Part& transactionIdPart, Error& error) noexcept {
  namespace P = Communication::Protocol;
  if (!isImplicitXAMode()) return ORVEX_OK;
  if (implicitXAState_ == IMPLICIT_XA_JOINING) {
    MethodTraceScope trace(runtime_, "Connection::processImplicitXASession");
    try {
      transaction_.completeXAJoin(connectionId);
    } catch (const zqtc::exception& e) {
      error.setFromException(asItem(), e, RuntimeError::TRANSACTION_STATE_EXCEPTION);
      return trace.returns(ORVEX_NOT_OK);
    }
    return trace.returns(ORVEX_OK);
  }
  if (messageType != static_cast<std::uint8_t>(P::MessageType::EXECUTE) ||
      !transactionIdPart.isValid() || transactionIdPart.getBufferLength() <= 0 ||
      transaction_.getPrimaryConnectionId() != connectionId) {
    return ORVEX_OK;
  }
  MethodTraceScope trace(runtime_, "Connection::processImplicitXASession");
  if (storeXATransactionId(connectionId, transactionIdPart, error) != ORVEX_OK) {
    return trace.returns(ORVEX_NOT_OK);
  }
  if (fields_.masterCommitRedirectionSupported) {
    transaction_.setCommitRedirected(true);
    ConnectionTrace(runtime_, this)
        .line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_DEBUG, "Session(", sessionId,
              ") - master commit redirection is set");
  }
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode Connection::storeXATransactionId(
    std::int32_t connectionId, const Communication::Protocol::Part& transactionIdPart,
    Error& error) noexcept {
  // The first (only) argument is the id's bytes; a part that claims more
  // than the reply holds cannot be read.
  const auto length = static_cast<std::uint32_t>(transactionIdPart.getBufferLength());
  if (transactionIdPart.getArgumentCount() < 1 || transactionIdPart.getReadableLength() < length) {
    error.setRuntimeError(asItem(), RuntimeError::INVALID_REPLY_PACKET);
    return ORVEX_NOT_OK;
  }
  try {
    transaction_.setXATransactionId(connectionId, transactionIdPart.getData(), length);
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    error.addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  } catch (const zqtc::exception& e) {
    error.setFromException(asItem(), e, RuntimeError::TRANSACTION_STATE_EXCEPTION);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

}  // namespace ORVEX::Session
