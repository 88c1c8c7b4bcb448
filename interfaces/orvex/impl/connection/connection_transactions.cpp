// The connection's transaction control: auto-commit.
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX::Session {

void Connection::setAutoCommit(bool on, bool updateProperty) noexcept {
  MethodTraceScope trace(runtime_, "Connection::setAutoCommit");
  clearItemErrors();
  const ConnectionTrace lines(runtime_, this);
  if (xaTransactionInProgress_) {
    lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR,
               on ? "::SET AUTOCOMMIT ON" : "::SET AUTOCOMMIT OFF",
               " - [FAILED] - XA TRANSACTION IN PROGRESS");
    itemErrors().setRuntimeError(asItem(), 169);
    return;
  }
  const bool wasOn = fields_.autoCommit;
  fields_.autoCommit = on;
  lines.header(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, on ? "SET AUTOCOMMIT ON" : "SET AUTOCOMMIT OFF");
  if (!updateProperty) return;
  properties_.setProperty("AUTOCOMMIT", on ? "1" : "0");
  // Switching auto-commit on ends the open transaction; the application
  // reads the commit's outcome in the error list.
  if (!wasOn && on && transaction_.getState() != TransactionState::NONE) commit();
}

}  // namespace ORVEX::Session
