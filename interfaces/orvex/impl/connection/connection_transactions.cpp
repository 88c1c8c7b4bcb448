// The connection's transaction control: commit and rollback as one request
// to one physical connection (the primary, or the master under commit
// redirection), auto-commit, and the direct execution of the connection's
// own SQL. The transaction record follows the reply's transaction action in
// the reply processing, not these requests.
//
// A write transaction that lost its sessions (lost_transaction.h) is not
// committed by a COMMIT on the session that took their place: the commit
// fails with the error of the loss, sends nothing for the lost work, and
// rolls back what ran on the new session since, so that none of the
// application's transaction is committed; a rollback has nothing to undo
// of it. (A COMMIT whose reply never came in a write transaction has an
// unknown outcome, which an entry after its error says:
// request_path_communication_errors.cpp.)
#include <string>

#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/connection_requests.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX::Session {
namespace {

namespace P = Communication::Protocol;

// The code of an exchange whose session was reconnected after a
// communication error.
constexpr std::int32_t SESSION_RECONNECTED_CODE = -10108;
constexpr std::int32_t CONNECTION_DOWN_CODES[] = {-10807, -10806};

bool isConnectionDownCode(std::int32_t code) noexcept {
  for (const std::int32_t down : CONNECTION_DOWN_CODES) {
    if (code == down) return true;
  }
  return false;
}

}  // namespace

ORVEX_Retcode Connection::commit() {
  MethodTraceScope trace(runtime_, "Connection::commit");
  return trace.returns(endTransaction(true));
}

ORVEX_Retcode Connection::rollback() {
  MethodTraceScope trace(runtime_, "Connection::rollback");
  return trace.returns(endTransaction(false));
}

ORVEX_Retcode Connection::endTransaction(bool commit) noexcept {
  clearItemErrors();
  const ConnectionTrace lines(runtime_, this);
  lines.header(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, commit ? "COMMIT" : "ROLLBACK");
  // The LOBs kept alive end with the transaction they were read in.
  endKeepAliveLOBs();
  Synchronization::MutexHold hold(internalMutex_);
  LostTransaction& lost = requestPath_.state().lostTransaction();
  if (lost.isLost()) return endLostTransaction(commit);
  CommitTarget target{primaryConnectionForSessionSql(),
                      commit ? P::MessageType::COMMIT : P::MessageType::ROLLBACK};
  if (commit && transaction_.isCommitRedirected() && transaction_.getWriteMembers().size() >= 2) {
    target = chooseCommitTarget(target.connectionId, true, transaction_.getWriteMembers().size(),
                                masterConnectionForCommit());
    if (target.messageType == P::MessageType::XA_COMMIT) {
      lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_DEBUG,
                 "Master commit redirection to physical conn id(", target.connectionId, ")");
    }
  }
  // The session is found once: the packet's size (when it is the anchor),
  // the kept segment's check and the send use it.
  const Handle physical =
      target.connectionId != 0 ? set_.findConnection(target.connectionId) : Handle();
  const bool toAnchor = target.connectionId == set_.getAnchorConnectionId();
  RequestPacket request(runtime_, *allocator_);
  if (const std::int32_t rc = toAnchor ? getRequestPacket(request, itemErrors(), 0, physical.get())
                                       : getRequestPacket(request, itemErrors(), 0);
      rc != 0) {
    return static_cast<ORVEX_Retcode>(rc);
  }
  if (!addTransactionEndSegment(request, *this, target.messageType, target.connectionId,
                                physical.get(), keptEndSegment_)) {
    itemErrors().setRuntimeError(asItem(), RuntimeError::INVALID_REQUEST_PACKET);
    return ORVEX_NOT_OK;
  }
  ReplyPacket reply;
  const std::uint32_t flags = commit ? COMMIT_REQUEST_FLAGS : ROLLBACK_REQUEST_FLAGS;
  ORVEX_Retcode result = requestPath_.sqlaexecute(target.connectionId, physical, request, reply,
                                                  flags, itemErrors(), false, true);
  if (result != ORVEX_OK) {
    const std::int32_t code = itemErrors().getErrorCode();
    if (lost.isLost()) {
      // This request met the loss of the write transaction's sessions, and
      // its error reports it (a reconnect included): nothing is left to
      // report later.
      lost.forget();
      if (commit) {
        lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                     "COMMIT - WRITE TRANSACTION LOST WITH ITS SESSION");
        return result;
      }
    }
    if (code == SESSION_RECONNECTED_CODE) {
      lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                   commit ? "RECONNECT ERROR CLEARED - commit/sqlaexecute - [SESSION RECOVERABLE]"
                          : "RECONNECT ERROR CLEARED - rollback/sqlaexecute -");
      clearItemErrors();
      return ORVEX_OK;
    }
    if (commit && isConnectionDownCode(code)) {
      lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                   "RECONNECT CONTEXT - commit/sqlaexecute - ERROR CONFIRMED [CONN LOST]");
    }
    return result;
  }
  if (itemErrors().getErrorCode() != 0 && itemErrors().getErrorLevel() != 0) return ORVEX_NOT_OK;
  return result;
}

ORVEX_Retcode Connection::endLostTransaction(bool commit) noexcept {
  LostTransaction& lost = requestPath_.state().lostTransaction();
  const ConnectionTrace lines(runtime_, this);
  lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
               commit ? "COMMIT - WRITE TRANSACTION LOST WITH ITS SESSION - NOT SENT"
                      : "ROLLBACK - WRITE TRANSACTION LOST WITH ITS SESSION");
  const Error loss(lost.error());
  lost.forget();
  // What ran since on a new session belongs to the same transaction: it
  // goes the way of the lost part.
  ORVEX_Retcode result = ORVEX_OK;
  if (transaction_.getState() != TransactionState::NONE) result = endTransaction(false);
  if (!commit) return result;
  const Error rollbackErrors(itemErrors());
  itemErrors().assign(loss);
  if (result != ORVEX_OK) itemErrors().appendErrors(rollbackErrors);
  return ORVEX_NOT_OK;
}

void Connection::setAutoCommit(bool on, bool updateProperty) noexcept {
  MethodTraceScope trace(runtime_, "Connection::setAutoCommit");
  trace.argument("autocommit", on);
  clearItemErrors();
  const ConnectionTrace lines(runtime_, this);
  if (xa_.inProgress()) {
    lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR,
               on ? "::SET AUTOCOMMIT ON" : "::SET AUTOCOMMIT OFF",
               " - [FAILED] - XA TRANSACTION IN PROGRESS");
    itemErrors().setRuntimeError(asItem(), RuntimeError::XA_TRANSACTION_IN_PROGRESS);
    return;
  }
  const bool wasOn = fields_.autoCommit;
  fields_.autoCommit = on;
  lines.header(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, on ? "SET AUTOCOMMIT ON" : "SET AUTOCOMMIT OFF");
  if (!updateProperty) return;
  properties_.setProperty("AUTOCOMMIT", on ? "1" : "0");
  // Switching auto-commit on ends the open transaction; the application
  // reads the commit's outcome in the error list.
  if (!wasOn && on &&
      (transaction_.getState() != TransactionState::NONE ||
       requestPath_.state().lostTransaction().isLost())) {
    commit();
  }
}

}  // namespace ORVEX::Session
