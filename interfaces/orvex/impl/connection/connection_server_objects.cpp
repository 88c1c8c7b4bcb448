// The connection side of server cursors and statements: lazy drops on the
// physical connections, the housekeeping requests of the drops, the
// fall-back after a lost secondary session, default cursor names, and the
// hooks and questions of the statement layer.
#include <cstring>

#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/logon_settings/sql_mode_names.h"
#include "interfaces/orvex/impl/physicalconnection/profile_counters.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/exception.h"

namespace ORVEX::Session {

namespace {

// Holdability of cursors held over neither commit nor rollback.
constexpr std::int32_t kHoldabilityNone = 21;

}  // namespace

bool Connection::enqueueLazyDropStatement(const StatementId& id) noexcept {
  MethodTraceScope trace(runtime_, "Connection::enqueueLazyDropStatement");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, 15)) {
    try {
      printStatementID(*out << "stmtId=", traceIdentifierOf(id))
          << "\nm_maxLazyDroppedStatements=" << lazyDropLimit() << '\n';
    } catch (const zqtc::exception& e) {
      // The argument lines are lost; the queueing goes on.
      e.caught();
    }
  }
  const Handle physical = set_.findConnection(id.connectionId);
  if (!physical || physical->getDropStatementCount() >= lazyDropLimit()) {
    return trace.returns(false);
  }
  try {
    physical->queueDropStatement(id.id);
  } catch (const zqtc::exception& e) {
    // No room in the queue: the caller drops the statement itself.
    e.caught();
    return trace.returns(false);
  }
  return trace.returns(true);
}

ORVEX_Retcode Connection::ReleaseHost::sendHousekeepingRequest(std::int32_t connectionId,
                                                               RequestPacket& request,
                                                               Error& error) noexcept {
  return c_.requestPath_.sendOwnRequest(connectionId, request, kHousekeepingRequestFlags, error,
                                        false, true);
}

void Connection::ReleaseHost::fallBackToPrimary(std::int32_t lostConnectionId) noexcept {
  if (lostConnectionId != c_.transaction_.getPrimaryConnectionId()) return;
  try {
    c_.updatePrimaryConnection(c_.set_.getAnchorConnectionId());
  } catch (const zqtc::exception& e) {
    // The anchor is hint-routed in this transaction; the primary stays and
    // the next statement reports the lost session.
    e.caught();
  }
}

void Connection::countProfile(std::size_t index) noexcept {
  if (index < counters_.size()) ++counters_[index];
}

void ItemHome::defaultCursorName(std::uint32_t number, EncodedString& cursorName) {
  char digits[16];
  std::size_t length = 0;
  for (std::uint32_t rest = number; rest != 0 || length == 0; rest /= 10) {
    digits[length++] = static_cast<char>('0' + rest % 10);
  }
  char text[32] = "SQLCURS_";
  std::size_t at = 8;
  while (length > 0) text[at++] = digits[--length];
  cursorName.set(text, static_cast<std::int64_t>(at), ORVEX_StringEncodingType::Ascii);
}

bool Connection::isCursorOpenInCurrentTransaction(std::int32_t holdability,
                                                  std::uint64_t transactionNumber) const noexcept {
  return holdability != kHoldabilityNone ||
         transactionNumber == transaction_.getTransactionCounter();
}

const char* Connection::getSQLModeName() const noexcept { return sqlModeName(fields_.sqlMode); }

bool Connection::canUseAnyPhysicalConnection() const noexcept {
  return fields_.systemReplicationProtocolVersion != 0 && settings_.isolationLevel <= 1 &&
         transaction_.getState() != TransactionState::WRITE;
}

// A data definition may have changed what cached parse informations
// describe.
void Connection::onDDL() noexcept {
  MethodTraceScope trace(runtime_, "Connection::onDDL");
  parseInfoCache_.invalidateAll();
}

void Connection::onCommit() noexcept {
  countProfile(ProfileCounters::COMMITS);
  try {
    transaction_.end(false);
  } catch (const zqtc::exception& e) {
    // Ending the record raises nothing without members; it stays as it was.
    e.caught();
  }
}

void Connection::onRollback() noexcept {
  try {
    transaction_.end(false);
  } catch (const zqtc::exception& e) {
    e.caught();
  }
  noteRollback();
}

void Connection::noteRollback() noexcept {
  countProfile(ProfileCounters::ROLLBACKS);
  // Only statements the application holds through its connection handle
  // have rollback hooks to run.
  if (handle_ != nullptr) exportedStatements_.rollbackAll();
}

}  // namespace ORVEX::Session
