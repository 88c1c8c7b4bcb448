// Communication errors and the reconnect of the logical connection. A
// failed transfer (or a session the server closed) gets one runtime error
// chosen by communication_error_choice.h; where the choice resets the
// connection every physical connection is closed and the transaction
// ends, and where the rules allow it the connection connects again with
// the saved connect arguments. The failed request itself is never sent
// again here: the error tells the caller whether the session is new.
//
// The entry the choice adds is the first the caller reads: a reconnect
// writes its connect's errors into the connection's own list, which is
// often the caller's list too, so the caller's list is kept across it, and
// the errors of a reconnect that failed follow the chosen entry.
#include <algorithm>
#include <cstdio>

#include "interfaces/orvex/impl/connection/communication_error_choice.h"
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/request_flags.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Session {

namespace {

constexpr std::int32_t kAuthenticationFailed = 10;
constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::int64_t kLongestRetryWaitSeconds = 5;

// Whole seconds from `start` to `now` (microseconds), a wrapped counter
// taken into account.
std::int64_t elapsedSeconds(std::int64_t start, std::int64_t now) noexcept {
  if (now >= start) return (now - start) / kMicrosecondsPerSecond;
  if (start <= 0 || now <= 0) return 0;
  return (now - start + INT64_MAX) / kMicrosecondsPerSecond;
}

}  // namespace

void Connection::resetAfterCommunicationError(std::int32_t failedId) noexcept {
  const ConnectionTrace lines(runtime_, this);
  lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, "RESET BEGIN");
  if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
    traceConnection(*out);
  }
  // What the list held belongs to the sessions being closed; a reconnect
  // that fails reports only its own errors from it.
  itemErrors().clear();
  const struct End {
    const ConnectionTrace& lines;
    ~End() { lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "RESET END"); }
  } end{lines};
  if (!fields_.reconnectEnabled) {
    close(CloseMode::DISCONNECT);
    return;
  }
  try {
    transaction_.end(true);
  } catch (const zqtc::exception& e) {
    // Ending the record raises nothing without members; the close goes on.
    e.caught();
  }
  // The statement sequence of a lost anchor session means nothing to the
  // next one.
  if (set_.getAnchorConnectionId() == failedId) sequenceInfo_.forget();
  // The next logon tells the server which session it takes over and how
  // long the client waits for it.
  try {
    char anchor[16] = {};
    char timeout[16] = {};
    std::snprintf(anchor, sizeof anchor, "%d", static_cast<int>(settings_.lastAnchorConnectionId));
    std::snprintf(timeout, sizeof timeout, "%d", static_cast<int>(fields_.reconnectWaitTimeout));
    properties_.setProperty("CONNECTOPTIONS_ORIGINAL_ANCHORCONNID", anchor);
    properties_.setProperty("CONNECTOPTIONS_RECONNECTTIMEOUT", timeout);
  } catch (const zqtc::exception& e) {
    // Without them the server takes the new session as a new one.
    e.caught();
  }
  requestPath_.steps().clearCurrentPhysicalConnection();
  set_.removeConnection(failedId);
  set_.closeAll();
  active_.release();
}

void Connection::handleCommErrors(const char* name, std::int32_t connectionId,
                                  const RuntimeErrorRecord& record, Error& error,
                                  std::uint32_t flags, bool receiveFailed,
                                  bool fromTransactionUpdate) noexcept {
  MethodTraceScope trace(runtime_, "Connection::handleCommErrors");
  const ConnectionTrace lines(runtime_, this);
  // The messages quote the error as it was before any reconnect.
  char copied[RuntimeErrorRecord::MESSAGE_SIZE] = {};
  std::snprintf(copied, sizeof copied, "%s",
                requestPath_.steps().lastCommunicationError().text.c_str());

  CommunicationErrorFacts facts;
  facts.closing = requestPath_.isClosing();
  facts.requestFlags = flags;
  facts.writeTransaction = transaction_.getState() == TransactionState::WRITE;
  facts.replyTooLarge = record.code == ERR_ORVEX_REPLY_TOO_LARGE().code();
  facts.sessionAborted = record.code == ERR_NETWORK_SOCKET_ABORTED().code();
  facts.commandPending = transaction_.getCommandCounter() != 0;
  facts.cancelWithDisconnect = requestPath_.cancelledWithDisconnect();
  facts.sessionRecoverable = requestPath_.isSessionRecoverable();
  facts.fromTransactionUpdate = fromTransactionUpdate;
  facts.receiveFailed = receiveFailed;
  facts.autoCommit = fields_.autoCommit;
  facts.ddlAutocommit = sessionSide_.ddlAutocommit();
  facts.oldServer = fields_.serverBeforeRevision40;
  facts.reconnectEnabled = fields_.reconnectEnabled;
  facts.isolationLevel = settings_.isolationLevel;

  CommunicationErrorChoice choice = chooseCommunicationError(facts);
  Error reconnectErrors(*allocator_);  // of a reconnect that failed
  if (choice.reset) {
    if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
      *out << "  WRITE TRANS        : " << facts.writeTransaction << '\n'
           << "  REPLY TOO LARGE    : " << facts.replyTooLarge << '\n'
           << "  CANCEL & DISCONNECT: " << facts.cancelWithDisconnect << '\n'
           << "  RECONNECT FLAG     : " << facts.reconnectEnabled << '\n'
           << "  COMMAND PENDING    : " << facts.commandPending << '\n'
           << "  SEND/RECV ERROR    : " << (receiveFailed ? "RECV" : "SEND") << '\n'
           << "  PREPARE CMD        : " << ((flags & REQUEST_PREPARES) != 0) << '\n'
           << "  SESSION RECOVERABLE: " << facts.sessionRecoverable << '\n';
      out->flush();
    }
  }
  requestPath_.steps().traceCommunicationError(name, choice.reason);
  if (choice.clearErrors) error.clear();
  std::int32_t index = choice.index;
  if (choice.reset) {
    resetAfterCommunicationError(connectionId);
    const ReconnectChoice next = chooseReconnect(index, facts);
    if (next.reason != nullptr) requestPath_.steps().traceCommunicationError(name, next.reason);
    index = next.index;
    if (next.reconnect) {
      Error kept(*allocator_);
      kept.assign(error);
      std::int32_t newId = 0;
      if (reconnect(newId) != ORVEX_OK) {
        requestPath_.steps().traceCommunicationError(name, RECONNECT_FAILED_REASON);
        index = 2;
        reconnectErrors.assign(itemErrors());
      }
      error.assign(kept);
    }
  }
  requestPath_.noteFailure(receiveFailed);
  if (index == 8) {
    error.setRuntimeError(asItem(), RuntimeError::SESSION_RECONNECTED_AFTER_ERROR,
                          static_cast<const char*>(copied));
  } else if (index == 3) {
    error.setRuntimeError(asItem(), RuntimeError::CANCEL_WITH_DISCONNECT,
                          static_cast<const char*>(copied));
  } else if (index == 1 && fields_.connDownRollbackError) {
    error.setRuntimeError(asItem(), RuntimeError::CONNECTION_DOWN_ROLLED_BACK,
                          static_cast<const char*>(copied));
  } else {
    error.setRuntimeError(asItem(), RuntimeError::CONNECTION_DOWN, record.code,
                          static_cast<std::int32_t>(RuntimeErrorRecord::MESSAGE_SIZE),
                          static_cast<const char*>(record.message));
  }
  error.appendErrors(reconnectErrors);
}

ORVEX_Retcode Connection::switchDdlAutocommitOffAfterReconnect() noexcept {
  // The SET statement itself must not be committed by the request's
  // auto-commit.
  const bool autoCommit = fields_.autoCommit;
  fields_.autoCommit = false;
  const ORVEX_Retcode result = setDDLAutocommit(false);
  fields_.autoCommit = autoCommit;
  return result;
}

ORVEX_Retcode Connection::reconnect(std::int32_t& connectionId) noexcept {
  MethodTraceScope trace(runtime_, "Connection::reconnect");
  // A closed connection has nothing saved to connect with.
  if (!fields_.reconnectEnabled || credentials_.serverNode.isEmpty()) {
    return trace.returns(ORVEX_NOT_OK);
  }
  const ConnectionTrace lines(runtime_, this);
  lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, "RECONNECT");
  ORVEX_Retcode result = ORVEX_NOT_OK;
  const std::uint16_t isolationLevel = settings_.isolationLevel;
  const bool ddlAutocommit = sessionSide_.ddlAutocommit();
  try {
    if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
      // What the connection had when the reconnect began.
      set_.trace(*out);
      out->flush();
      environment_->locationManager().traceTopology(topology_.locationManagerSystemId());
    }
    lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "::RECONNECT ReconnectWaitTimeout - ",
               fields_.reconnectWaitTimeout);
    if (const char* name = properties_.getProperty("CAPTUREREPLAYSTATE", nullptr)) {
      char renamed[512] = {};
      std::snprintf(renamed, sizeof renamed, "%s_r", name);
      properties_.setProperty("CAPTUREREPLAYTESTNAME", renamed);
    }
    EncodedString server(credentials_.serverNode, *allocator_);
    EncodedString user(credentials_.user, *allocator_);
    EncodedString password(credentials_.password, *allocator_);
    const struct WipeOnExit {
      EncodedString& text;
      ~WipeOnExit() { ConnectionFields::wipe(text); }
    } wipePassword{password};
    const ConnectProperties properties(properties_, *allocator_);
    settings_.isolationLevel = 1;
    sessionSide_.noteDdlAutocommit(true);
    const std::int64_t start = currentTimeMicroseconds();
    const std::int32_t waitTimeout = fields_.reconnectWaitTimeout;
    requestPath_.beginReconnect(waitTimeout > 0);
    bool retrying = true;
    while (retrying) {
      result = connect(server.buffer(), server.byteLength(), user.buffer(), user.byteLength(),
                       password.buffer(), password.byteLength(), user.encoding(), properties, true,
                       &connectionId);
      lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO,
                   result == ORVEX_NOT_OK ? "RECONNECT RETRY RC = ORVEX_NOT_OK"
                                          : "RECONNECT RETRY RC = ORVEX_OK");
      if (result != ORVEX_NOT_OK) break;
      if (itemErrors().getErrorCode() == kAuthenticationFailed) {
        lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                     "RECONNECT USER AUTHENTICATION FAILED");
        break;
      }
      const std::int64_t elapsed = elapsedSeconds(start, currentTimeMicroseconds());
      if (elapsed < waitTimeout) {
        const std::int64_t wait =
            std::min<std::int64_t>(waitTimeout - elapsed, kLongestRetryWaitSeconds);
        // A cancel wakes the wait at once.
        if (requestPath_.waitBeforeRetry(static_cast<std::uint32_t>(wait * 1000))) {
          lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO,
                       "RECONNECT CANCELLED RECONNECTION RETRY");
          retrying = false;
        }
        lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO,
                   "::RECONNECT RETRY elapsed time = ", elapsed);
      }
      retrying = retrying && elapsed < waitTimeout;
    }
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(asItem(), e, RuntimeError::UNHANDLED_EXCEPTION);
    result = ORVEX_NOT_OK;
  }
  if (result != ORVEX_NOT_OK) {
    // The session settings the application had come back on the new
    // session, which starts with DDL auto-commit on. The statements made on
    // the old session must be prepared or executed anew.
    result = setTransactionIsolation(isolationLevel, false, true, false);
    if (result == ORVEX_OK && !ddlAutocommit) result = switchDdlAutocommitOffAfterReconnect();
    if (result == ORVEX_OK) markExportedStatementsReconnected();
  } else {
    settings_.isolationLevel = isolationLevel;
    sessionSide_.noteDdlAutocommit(ddlAutocommit);
  }
  requestPath_.endReconnect();
  lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "RECONNECT END");
  return trace.returns(result);
}

}  // namespace ORVEX::Session
