// What the session settings and the transaction end use of the topology
// and the joins: the reconnect state, the primary connection, the join of a
// session to the running transaction and the master of a redirected commit.
#include "interfaces/orvex/impl/connection/connection.h"

namespace ORVEX::Session {

bool Connection::isReconnectInProgress() const noexcept {
  return requestPath_.state().steps().isReconnectInProgress();
}

// Outside a transaction the first usable session becomes the primary.
std::int32_t Connection::primaryConnectionForSessionSql() {
  return topology_.getPrimaryConnection();
}

std::int32_t Connection::joinSessionToTransaction(std::int32_t id, bool isForWriteCommand) {
  return joinToCurrentTransaction(id, isForWriteCommand, itemErrors());
}

// The session of the master volume, opened when there is none yet; 0 when
// the topology is unknown (the commit then goes to the primary).
std::int32_t Connection::masterConnectionForCommit() noexcept {
  try {
    return topology_.getMasterConnection();
  } catch (...) {
    return 0;
  }
}

}  // namespace ORVEX::Session
