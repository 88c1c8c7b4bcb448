// What the session settings use of the request path and of the topology:
// the reconnect state, the primary connection, the join of a session to
// the running transaction and the direct execution of one SQL text.
#include "interfaces/orvex/impl/connection/connection.h"

namespace ORVEX::Session {

bool Connection::isReconnectInProgress() const noexcept { return steps_.isReconnectInProgress(); }

std::int32_t Connection::primaryConnectionForSessionSql() {
  std::int32_t id = transaction_.getPrimaryConnectionId();
  if (id == 0 && transaction_.getState() == TransactionState::NONE) {
    id = set_.getFirstUsableConnectionId();
    if (id != 0) updatePrimaryConnection(id);
  }
  return id;
}

std::int32_t Connection::joinSessionToTransaction(std::int32_t, bool) {
  notBuilt("transaction join");
  return 0;
}

// The topology's master connection is not held by the connection yet: a
// redirected commit goes to the primary.
std::int32_t Connection::masterConnectionForCommit() noexcept { return 0; }

}  // namespace ORVEX::Session
