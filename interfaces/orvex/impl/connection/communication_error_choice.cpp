#include "interfaces/orvex/impl/connection/communication_error_choice.h"

#include "interfaces/orvex/impl/connection/request_flags.h"

namespace ORVEX {

CommunicationErrorChoice chooseCommunicationError(const CommunicationErrorFacts& f) noexcept {
  if (f.closing) return {2, "[CONNECTION CLOSING] - NO RECONNECT ERROR", false, false};
  if ((f.requestFlags & REQUEST_NO_RECONNECT) != 0) {
    return {2, "[RECONNECT NOT ALLOWED] - NO RECONNECT ERROR", false, false};
  }
  const std::uint32_t flags = f.requestFlags;
  const bool endsTransaction = (flags & (REQUEST_COMMITS | REQUEST_ROLLS_BACK)) != 0;
  const auto reset = [](std::int32_t index, const char* reason, bool clear = false) {
    return CommunicationErrorChoice{index, reason, true, clear};
  };
  if (f.cancelWithDisconnect) return reset(3, "[CANCELLATION WITH DISCONNECT]");
  if (!f.sessionRecoverable) return reset(2, "[SESSION NOT RECOVERABLE SET BY SERVER]");
  if (f.sessionAborted) return reset(2, "[SESSION ABORTED]");
  if (f.fromTransactionUpdate) {
    if (f.writeTransaction && f.commandPending) {
      return reset(2, "[SESSION CLOSED][WRITE TRANS][CMD PENDING]");
    }
    if ((flags & REQUEST_PREPARES) != 0) {
      return reset(8, "[SESSION CLOSED][NO WRITE TRAN OR CMD PENDING][CMD PREPARE]", true);
    }
    return reset(2, "[SESSION CLOSED][NO WRITE TRANS OR NO CMD PENDING]", true);
  }
  if (f.writeTransaction || f.replyTooLarge) {
    if (f.receiveFailed) {
      const bool committed = f.autoCommit || f.ddlAutocommit || (flags & REQUEST_COMMITS) != 0;
      return reset(committed ? 2 : 1, "[WRITE TRANS OR REPLY TOO LARGE][RECV FAILED]");
    }
    if (f.commandPending) return reset(1, "[WRITE TRANS][SEND FAILED][CMD PENDING]");
    return reset(8, "[WRITE TRANS][SEND FAILED][NO CMD PENDING]");
  }
  if (endsTransaction) return reset(8, "[NO WRITE TRAN][COMMIT/ROLLBACK TRAN]");
  if ((flags & REQUEST_PREPARES) != 0) return reset(8, "[NO WRITE TRAN][CMD PREPARE]");
  if (!f.receiveFailed) return reset(8, "[NO WRITE TRAN][SEND FAILED]");
  if (f.oldServer) return reset(8, "[NO WRITE TRAN][OLD CLIENT BEHAVIOR]");
  return reset(2, "[NO WRITE TRAN][RECV FAILED]");
}

ReconnectChoice chooseReconnect(std::int32_t index, const CommunicationErrorFacts& f) noexcept {
  if (f.oldServer) {
    if (f.reconnectEnabled && !f.sessionAborted) {
      return {true, "[RECONNECT DUE TO CONNECTING TO AN OLD SERVER]", index};
    }
    if (index == 3 || index == 1) return {false, nullptr, index};
    return {false, "[RECONNECT OFF", 2};
  }
  if (index != 8) return {false, nullptr, index};
  const std::uint32_t flags = f.requestFlags;
  const bool endsTransaction = (flags & (REQUEST_COMMITS | REQUEST_ROLLS_BACK)) != 0;
  const bool repeatable =
      f.isolationLevel < 2 && (flags & REQUEST_REPEATABLE_BELOW_ISOLATION_2) != 0;
  if (f.reconnectEnabled && (endsTransaction || repeatable)) {
    return {true, "[RECONNECT DUE TO SESSION RECOVERABLE]", 8};
  }
  return {false, "[SESSION NOT RECOVERABLE", 2};
}

}  // namespace ORVEX
