// What a failed transfer, or a session the server closed, reports to the
// application and whether the logical connection reconnects: the choice
// of the runtime error (1, 2, 3 or 8) and its reason from the connection's
// state, then the reconnect rule for that choice. Pure functions of the
// facts, so that every row of the rules can be checked on its own.
//
// A reconnect never repeats the failed request: index 8 ("Session has
// been reconnected") tells the application that the request did not run
// and the session is new, and is chosen only where no open write
// transaction could have been lost unnoticed.
#pragma once

#include <cstdint>

namespace ORVEX {

struct CommunicationErrorFacts {
  bool closing = false;
  std::uint32_t requestFlags = 0;
  bool writeTransaction = false;
  bool replyTooLarge = false;   // the record's code is ERR_ORVEX_REPLY_TOO_LARGE
  bool sessionAborted = false;  // the record's code is ERR_NETWORK_SOCKET_ABORTED
  bool commandPending = false;  // the transaction's command counter is not 0
  bool cancelWithDisconnect = false;
  bool sessionRecoverable = true;
  bool fromTransactionUpdate = false;  // the server closed the session
  bool receiveFailed = false;
  bool autoCommit = false;
  bool ddlAutocommit = false;
  bool oldServer = false;
  bool reconnectEnabled = true;
  std::int32_t isolationLevel = 1;
};

struct CommunicationErrorChoice {
  std::int32_t index = 2;
  const char* reason = "";
  bool reset = false;        // the connection is reset before the reconnect rule
  bool clearErrors = false;  // the error list is cleared before the entry is added
};

// The runtime error index and reason of the facts.
CommunicationErrorChoice chooseCommunicationError(const CommunicationErrorFacts& facts) noexcept;

struct ReconnectChoice {
  bool reconnect = false;
  // Traced: the reason of the reconnect, or of the index changed without
  // one; null when nothing is traced.
  const char* reason = nullptr;
  // The index when no reconnect runs (unchanged when one runs).
  std::int32_t index = 2;
};

// The reconnect rule after a reset choice of `index`. A reconnect that
// fails turns the index into 2 ("[RECONNECT FAILED]]").
ReconnectChoice chooseReconnect(std::int32_t index, const CommunicationErrorFacts& facts) noexcept;

inline constexpr const char* RECONNECT_FAILED_REASON = "[RECONNECT FAILED]]";

}  // namespace ORVEX
