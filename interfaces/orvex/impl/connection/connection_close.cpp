// Ending a logical connection (with commit, rollback or neither), aborting
// the physical connection in use, the connection's own SQL on one physical
// connection and the test of all physical connections.
#include <cstring>

#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/connection_requests.h"
#include "interfaces/orvex/impl/logon_settings/session_setting_sql.h"
#include "interfaces/orvex/impl/physicalconnection/session_trace_lines.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX::Session {

namespace {

namespace P = Communication::Protocol;

}  // namespace

ORVEX_Retcode Connection::close(CloseMode mode) {
  return close(mode == CloseMode::COMMIT, mode == CloseMode::DISCONNECT, false, false, true);
}

ORVEX_Retcode Connection::close(bool commit, bool skipTransactionEnd, bool keepSessionCookie,
                                bool transactionResetArgument, bool resetStatistics) noexcept {
  MethodTraceScope trace(runtime_, "Connection::close");
  const ConnectionTrace lines(runtime_, this);
  clearItemErrors();
  lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, "CLOSE CONNECTION");
  if (zqtc::ostream* out = lines.at(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO)) {
    try {
      parseInfoCache_.printSize(*out);
      out->flush();
    } catch (const zqtc::exception& e) {
      e.caught();
    }
  }
  if (!isConnected()) {
    // The server closed it: a close that commits nothing drops the
    // transaction it lost, as it drops an open one.
    if (!commit) requestPath_.state().lostTransaction().forget();
    itemErrors().setRuntimeError(asItem(), RuntimeError::SESSION_NOT_CONNECTED);
    return trace.returns(ORVEX_NOT_OK);
  }
  {
    Synchronization::MutexHold hold(internalMutex_);
    clearItemErrors();
    if (!skipTransactionEnd && !requestPath_.state().isClosing()) {
      // Set first: when the transaction end fails, a repeated close skips it.
      requestPath_.state().setClosing(true);
      if (commit) {
        if (this->commit() != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
      } else if (rollback() != ORVEX_OK && !itemErrors().isConnectionDown()) {
        return trace.returns(ORVEX_NOT_OK);
      }
    }
  }
  release(keepSessionCookie);
  requestPath_.state().lostTransaction().forget();
  // The session-state reset keeps no statistics or transaction record of
  // its own beyond what resetState clears.
  static_cast<void>(transactionResetArgument);
  static_cast<void>(resetStatistics);
  resetState(!keepSessionCookie);
  requestPath_.state().setClosing(false);
  disconnected_ = true;
  timeStamps_.lastDisconnect = localTraceTime();
  lines.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "CLOSE CONNECTION END");
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode Connection::abort() {
  // A counted reference of its own: the connection in use may be released
  // by the call it serves while the abort runs.
  const Handle inUse = requestPath_.state().steps().getCurrentPhysicalConnection();
  if (!inUse) return ORVEX_NO_DATA_FOUND;
  inUse->abort();
  return ORVEX_OK;
}

ORVEX_Retcode Connection::executeSqlInternal(const char* sql, std::int32_t connectionId,
                                             bool allowedWhileReconnecting,
                                             bool fallbackAllowed) noexcept {
  MethodTraceScope trace(runtime_, "Connection::executeSqlInternal");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, 15)) {
    try {
      *out << "connID=" << connectionId << '\n';
    } catch (const zqtc::exception& e) {
      e.caught();
    }
  }
  Error own(*allocator_);
  const auto failWith = [&](ORVEX_Retcode code) {
    Synchronization::MutexHold hold(internalMutex_);
    itemErrors().assign(own);
    return code;
  };
  RequestPacket request(runtime_, *allocator_);
  if (getRequestPacket(request, own, 0) != 0) {
    return trace.returns(failWith(ORVEX_NOT_OK));
  }
  RequestSegment segment =
      request.addSegment(static_cast<std::uint8_t>(P::MessageType::EXECUTEDIRECT),
                         fields_.autoCommit, false, *this, connectionId, 0, false);
  if (!segment.isValid()) {
    own.setRuntimeError(asItem(), RuntimeError::INVALID_REQUEST_PACKET);
    return trace.returns(failWith(ORVEX_NOT_OK));
  }
  P::Part command = segment.addPart(static_cast<std::uint8_t>(P::PartKind::COMMAND));
  const std::size_t length = sql == nullptr ? 0 : std::strlen(sql);
  if (command.isValid() && command.getBufferSize() >= 0 &&
      length <= static_cast<std::size_t>(command.getBufferSize())) {
    command.addArgument(sql, length);
  }
  segment.closePart(command);
  const ORVEX_Retcode result =
      requestPath_.sendOwnRequest(connectionId, request, INTERNAL_SQL_REQUEST_FLAGS, own,
                                  allowedWhileReconnecting, fallbackAllowed);
  if (result != ORVEX_OK || own.hasError()) {
    return trace.returns(failWith(result != ORVEX_OK ? result : ORVEX_NOT_OK));
  }
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode Connection::executeSqlInternal(const char* sql) {
  const std::int32_t primary = getPrimaryConnectionId();
  return executeSqlInternal(sql, primary != 0 ? primary : getAnchorConnectionId(), false, true);
}

ORVEX_Retcode Connection::testAllPhysicalConnections(Error& target) noexcept {
  MethodTraceScope trace(runtime_, "Connection::testAllPhysicalConnections");
  if (set_.size() < 2) return trace.returns(ORVEX_OK);
  zqtc::string sql(*allocator_);
  try {
    if (!buildIsolationLevelSql(settings_.isolationLevel, sql)) {
      buildIsolationLevelSql(1, sql);
    }
  } catch (const zqtc::exception& e) {
    e.caught();
    target.addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  ORVEX_Retcode result = ORVEX_OK;
  for (std::int32_t id = set_.nextConnectionId(0); id != 0; id = set_.nextConnectionId(id)) {
    result = executeSqlInternal(sql.c_str(), id, false, false);
    if (result != ORVEX_OK) {
      target.assign(itemErrors());
      break;
    }
  }
  return trace.returns(result);
}

}  // namespace ORVEX::Session
