// Communication errors and the reconnect of the logical connection. A
// failed transfer (or a session the server closed) gets one runtime error
// chosen by communication_error_choice.h; where the choice resets the
// connection every physical connection is closed and the transaction
// ends, and where the rules allow it the connection connects again with
// the saved connect arguments. The failed request itself is never sent
// again here: the error tells the caller whether the session is new.
//
// A write transaction that the reset ends is marked lost with the chosen
// error (lost_transaction.h): the application's commit of it fails. When
// the request was the COMMIT itself and it went out, its outcome is
// unknown: an entry after the chosen one says so.
//
// The entry the choice adds is the first the caller reads: a reconnect
// writes its connect's errors into the connection's own list, which is
// often the caller's list too, so the caller's list is kept across it, and
// the errors of a reconnect that failed follow the chosen entry.
#include <algorithm>
#include <cstdio>

#include "interfaces/orvex/impl/connection/communication_error_choice.h"
#include "interfaces/orvex/impl/connection/connection_records.h"
#include "interfaces/orvex/impl/connection/connection_session_side.h"
#include "interfaces/orvex/impl/connection/request_flags.h"
#include "interfaces/orvex/impl/connection/request_path.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection_set.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/protocol/statement_sequence_info.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/transactions/transaction_state.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Session {

namespace {

constexpr std::int32_t kAuthenticationFailed = 10;
constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::int64_t kLongestRetryWaitSeconds = 5;

// The entry after the connection-down error of a COMMIT of a write
// transaction whose reply never came.
constexpr char kCommitOutcomeUnknown[] =
    "The outcome of the COMMIT is unknown: the connection was lost after the COMMIT was sent and "
    "before its reply arrived, so the transaction may have been committed or not";

// Whole seconds from `start` to `now` (microseconds), a wrapped counter
// taken into account.
std::int64_t elapsedSeconds(std::int64_t start, std::int64_t now) noexcept {
  if (now >= start) return (now - start) / kMicrosecondsPerSecond;
  if (start <= 0 || now <= 0) return 0;
  return (now - start + INT64_MAX) / kMicrosecondsPerSecond;
}

}  // namespace

void RequestPath::resetAfterCommunicationError(std::int32_t failedId) noexcept {
  const ConnectionTrace lines = this->lines();
  lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, "RESET BEGIN");
  if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
    host_.traceConnection(*out);
  }
  // What the list held belongs to the sessions being closed; a reconnect
  // that fails reports only its own errors from it.
  parts_.ownErrors.clear();
  const struct End {
    const ConnectionTrace& lines;
    ~End() { lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "RESET END"); }
  } end{lines};
  if (!parts_.fields.reconnectEnabled) {
    host_.disconnect();
    return;
  }
  try {
    parts_.transaction.end(true);
  } catch (const zqtc::exception& e) {
    // Ending the record raises nothing without members; the close goes on.
    e.caught();
  }
  // The statement sequence of a lost anchor session means nothing to the
  // next one.
  if (parts_.sessions.getAnchorConnectionId() == failedId) parts_.sequenceInfo.forget();
  // The next logon tells the server which session it takes over and how
  // long the client waits for it.
  try {
    char anchor[16] = {};
    char timeout[16] = {};
    std::snprintf(anchor, sizeof anchor, "%d",
                  static_cast<int>(parts_.settings.lastAnchorConnectionId));
    std::snprintf(timeout, sizeof timeout, "%d",
                  static_cast<int>(parts_.fields.reconnectWaitTimeout));
    parts_.properties.setProperty("CONNECTOPTIONS_ORIGINAL_ANCHORCONNID", anchor);
    parts_.properties.setProperty("CONNECTOPTIONS_RECONNECTTIMEOUT", timeout);
  } catch (const zqtc::exception& e) {
    // Without them the server takes the new session as a new one.
    e.caught();
  }
  state_.steps().clearCurrentPhysicalConnection();
  parts_.sessions.removeConnection(failedId);
  parts_.sessions.closeAll();
}

void RequestPath::handleCommErrors(const char* name, std::int32_t connectionId,
                                   const RuntimeErrorRecord& record, Error& error,
                                   std::uint32_t flags, bool receiveFailed,
                                   bool fromTransactionUpdate) noexcept {
  MethodTraceScope trace(parts_.runtime, "Connection::handleCommErrors");
  const ConnectionTrace lines = this->lines();
  // The messages quote the error as it was before any reconnect.
  char copied[RuntimeErrorRecord::MESSAGE_SIZE] = {};
  std::snprintf(copied, sizeof copied, "%s", state_.steps().lastCommunicationError().text.c_str());

  CommunicationErrorFacts facts;
  facts.closing = state_.isClosing();
  facts.requestFlags = flags;
  facts.writeTransaction = parts_.transaction.getState() == TransactionState::WRITE;
  facts.replyTooLarge = record.code == ERR_ORVEX_REPLY_TOO_LARGE().code();
  facts.sessionAborted = record.code == ERR_NETWORK_SOCKET_ABORTED().code();
  facts.commandPending = parts_.transaction.getCommandCounter() != 0;
  facts.cancelWithDisconnect = state_.cancelledWithDisconnect();
  facts.sessionRecoverable = state_.isSessionRecoverable();
  facts.fromTransactionUpdate = fromTransactionUpdate;
  facts.receiveFailed = receiveFailed;
  facts.autoCommit = parts_.fields.autoCommit;
  facts.ddlAutocommit = parts_.sessionSide.ddlAutocommit();
  facts.oldServer = parts_.fields.serverBeforeRevision40;
  facts.reconnectEnabled = parts_.fields.reconnectEnabled;
  facts.isolationLevel = parts_.settings.isolationLevel;

  CommunicationErrorChoice choice = chooseCommunicationError(facts);
  // The reset closes every session: a write transaction goes with them.
  const bool losesTransaction = choice.reset && facts.writeTransaction;
  Error reconnectErrors(parts_.allocator);  // of a reconnect that failed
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
  state_.steps().traceCommunicationError(name, choice.reason);
  if (choice.clearErrors) error.clear();
  std::int32_t index = choice.index;
  if (choice.reset) {
    resetAfterCommunicationError(connectionId);
    const ReconnectChoice next = chooseReconnect(index, facts);
    if (next.reason != nullptr) state_.steps().traceCommunicationError(name, next.reason);
    index = next.index;
    if (next.reconnect) {
      Error kept(parts_.allocator);
      kept.assign(error);
      std::int32_t newId = 0;
      if (reconnect(newId) != ORVEX_OK) {
        state_.steps().traceCommunicationError(name, RECONNECT_FAILED_REASON);
        index = 2;
        reconnectErrors.assign(parts_.ownErrors);
      }
      error.assign(kept);
    }
  }
  state_.noteFailure(receiveFailed);
  if (index == 8) {
    error.setRuntimeError(parts_.item, RuntimeError::SESSION_RECONNECTED_AFTER_ERROR,
                          static_cast<const char*>(copied));
  } else if (index == 3) {
    error.setRuntimeError(parts_.item, RuntimeError::CANCEL_WITH_DISCONNECT,
                          static_cast<const char*>(copied));
  } else if (index == 1 && parts_.fields.connDownRollbackError) {
    error.setRuntimeError(parts_.item, RuntimeError::CONNECTION_DOWN_ROLLED_BACK,
                          static_cast<const char*>(copied));
  } else {
    error.setRuntimeError(parts_.item, RuntimeError::CONNECTION_DOWN, record.code,
                          static_cast<std::int32_t>(RuntimeErrorRecord::MESSAGE_SIZE),
                          static_cast<const char*>(record.message));
  }
  // A COMMIT that went out without a reply may have been carried out: the
  // entry after the error says so (before the errors of a reconnect).
  if (losesTransaction && receiveFailed && (flags & REQUEST_COMMITS) != 0) {
    error.addError(error.getErrorCode(static_cast<std::int64_t>(error.getErrorCount()) - 1),
                   ERROR_LEVEL_ERROR, 1, "", kCommitOutcomeUnknown,
                   sizeof kCommitOutcomeUnknown - 1, ORVEX_StringEncodingType::UTF8);
  }
  error.appendErrors(reconnectErrors);
  if (losesTransaction) state_.lostTransaction().lose(error);
}

ORVEX_Retcode RequestPath::switchDdlAutocommitOffAfterReconnect() noexcept {
  // The SET statement itself must not be committed by the request's
  // auto-commit.
  const bool autoCommit = parts_.fields.autoCommit;
  parts_.fields.autoCommit = false;
  const ORVEX_Retcode result = parts_.sessionSide.setDDLAutocommit(false);
  parts_.fields.autoCommit = autoCommit;
  return result;
}

ORVEX_Retcode RequestPath::reconnect(std::int32_t& connectionId) noexcept {
  MethodTraceScope trace(parts_.runtime, "Connection::reconnect");
  // A closed connection has nothing saved to connect with.
  if (!parts_.fields.reconnectEnabled || parts_.credentials.serverNode.isEmpty()) {
    return trace.returns(ORVEX_NOT_OK);
  }
  const ConnectionTrace lines = this->lines();
  lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, "RECONNECT");
  ORVEX_Retcode result = ORVEX_NOT_OK;
  const std::uint16_t isolationLevel = parts_.settings.isolationLevel;
  const bool ddlAutocommit = parts_.sessionSide.ddlAutocommit();
  try {
    if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
      // What the connection had when the reconnect began.
      parts_.sessions.trace(*out);
      out->flush();
      host_.traceLocations();
    }
    lines.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "::RECONNECT ReconnectWaitTimeout - ",
               parts_.fields.reconnectWaitTimeout);
    if (const char* name = parts_.properties.getProperty("CAPTUREREPLAYSTATE", nullptr)) {
      char renamed[512] = {};
      std::snprintf(renamed, sizeof renamed, "%s_r", name);
      parts_.properties.setProperty("CAPTUREREPLAYTESTNAME", renamed);
    }
    EncodedString server(parts_.credentials.serverNode, parts_.allocator);
    EncodedString user(parts_.credentials.user, parts_.allocator);
    EncodedString password(parts_.credentials.password, parts_.allocator);
    const struct WipeOnExit {
      EncodedString& text;
      ~WipeOnExit() { ConnectionFields::wipe(text); }
    } wipePassword{password};
    const ConnectProperties properties(parts_.properties, parts_.allocator);
    parts_.settings.isolationLevel = 1;
    parts_.sessionSide.noteDdlAutocommit(true);
    const std::int64_t start = currentTimeMicroseconds();
    const std::int32_t waitTimeout = parts_.fields.reconnectWaitTimeout;
    state_.beginReconnect(waitTimeout > 0);
    bool retrying = true;
    while (retrying) {
      result = host_.connectAgain(server, user, password, properties, connectionId);
      lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO,
                   result == ORVEX_NOT_OK ? "RECONNECT RETRY RC = ORVEX_NOT_OK"
                                          : "RECONNECT RETRY RC = ORVEX_OK");
      if (result != ORVEX_NOT_OK) break;
      if (parts_.ownErrors.getErrorCode() == kAuthenticationFailed) {
        lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                     "RECONNECT USER AUTHENTICATION FAILED");
        break;
      }
      const std::int64_t elapsed = elapsedSeconds(start, currentTimeMicroseconds());
      if (elapsed < waitTimeout) {
        const std::int64_t wait =
            std::min<std::int64_t>(waitTimeout - elapsed, kLongestRetryWaitSeconds);
        // A cancel wakes the wait at once.
        if (state_.waitBeforeRetry(static_cast<std::uint32_t>(wait * 1000))) {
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
    parts_.ownErrors.setFromException(parts_.item, e, RuntimeError::UNHANDLED_EXCEPTION);
    result = ORVEX_NOT_OK;
  }
  if (result != ORVEX_NOT_OK) {
    // The session settings the application had come back on the new
    // session, which starts with DDL auto-commit on. The statements made on
    // the old session must be prepared or executed anew.
    result = parts_.sessionSide.setTransactionIsolation(isolationLevel, false, true, false);
    if (result == ORVEX_OK && !ddlAutocommit) result = switchDdlAutocommitOffAfterReconnect();
    if (result == ORVEX_OK) host_.markStatementsReconnected();
  } else {
    parts_.settings.isolationLevel = isolationLevel;
    parts_.sessionSide.noteDdlAutocommit(ddlAutocommit);
  }
  state_.endReconnect();
  lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "RECONNECT END");
  return trace.returns(result);
}

}  // namespace ORVEX::Session
