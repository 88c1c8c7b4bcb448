// Cancel of the statement a connection is running, from another thread:
// a short-lived second connection to the same server logs on as the same
// user and sends ALTER SYSTEM CANCEL SESSION (with force: DISCONNECT
// SESSION) for the server connection id of the physical connection on
// which the request waits for its reply. While a reconnect waits between
// its tries, cancel stops that wait instead.
//
// Threads: cancel may run at any moment beside the connection's own
// thread, which may hold the API mutex in a request. It reads the
// connection's state only through what that thread publishes for it: the
// in-flight physical connection (a counted reference under the slot's
// mutex), the atomic receive and reconnect flags, and the logon snapshot
// under its own mutex. It writes only atomics. All network work happens on
// the second connection, whose errors vanish with it.
#include <cstdio>
#include <mutex>

#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::Session {

namespace {

constexpr std::int32_t NO_SERVER_CONNECTION_ID = -1;

}  // namespace

Connection::CloneSettings Connection::cloneSettings() const noexcept {
  CloneSettings s;
  s.connectToMaster = settings_.connectToMaster;
  s.systemIndex = settings_.systemIndex;
  s.systemReplicationProtocolVersion = fields_.systemReplicationProtocolVersion;
  s.distributionMode = fields_.distributionMode;
  s.distributionNotSupportedByServer = fields_.distributionNotSupportedByServer;
  s.autoCommit = fields_.autoCommit;
  s.spatialTypes = fields_.spatialTypes;
  s.cachedViewTimestamps = fields_.cachedViewTimestamps;
  s.ignoreTopology = fields_.ignoreTopology;
  return s;
}

void Connection::applyCloneSettings(const CloneSettings& s) noexcept {
  settings_.connectToMaster = s.connectToMaster;
  settings_.systemIndex = s.systemIndex;
  fields_.systemReplicationProtocolVersion = s.systemReplicationProtocolVersion;
  fields_.distributionMode = s.distributionMode;
  fields_.distributionNotSupportedByServer = s.distributionNotSupportedByServer;
  fields_.autoCommit = s.autoCommit;
  fields_.spatialTypes = s.spatialTypes;
  fields_.cachedViewTimestamps = s.cachedViewTimestamps;
  fields_.ignoreTopology = s.ignoreTopology;
}

ORVEX_Retcode Connection::cancel(bool force) {
  MethodTraceScope trace(runtime_, "Connection::cancel");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    try {
      *out << "force=" << force << '\n';
    } catch (const zqtc::exception& e) {
      e.caught();
    }
  }
  const ConnectionTrace lines(runtime_, this);
  if (requestPath_.state().reconnectWaits()) {
    requestPath_.state().cancelReconnect();
    lines.header(TRACE_SHIFT_SQL, TRACE_LEVEL_WARNING, "CANCEL RECONNECT");
    return trace.returns(ORVEX_OK);
  }
  // A counted reference of its own: the request may end, and its session
  // go, while the cancel runs.
  const Handle active = requestPath_.state().steps().getCurrentPhysicalConnection();
  if (!active) return trace.returns(ORVEX_NO_DATA_FOUND);
  const std::int32_t serverConnectionId = active->getServerConnectionId();
  lines.header(TRACE_SHIFT_SQL, TRACE_LEVEL_WARNING, "CANCEL");
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_WARNING, "SESSION ID   : ", active->getSessionId());
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_WARNING, "CONNECTION ID: ", serverConnectionId);
  if (serverConnectionId == NO_SERVER_CONNECTION_ID) {
    lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_WARNING,
               "RETURN : ORVEX_NO_DATA_FOUND SINCE NO SERVER CONNECTION ID");
    return trace.returns(ORVEX_NO_DATA_FOUND);
  }
  cancelCount_.fetch_add(1, std::memory_order_relaxed);
  try {
    EncodedString address(ORVEX_StringEncodingType::Ascii, *allocator_);
    {
      // The reply being received may bring a topology that replaces the
      // session's location or refreshes it in place; both happen under
      // this mutex.
      Synchronization::MutexHold hold(internalMutex_);
      if (!requestPath_.state().steps().isReceiveInProgress()) {
        lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_WARNING,
                   "RETURN : ORVEX_NO_DATA_FOUND SINCE NO CANCELLATION POINT");
        return trace.returns(ORVEX_NO_DATA_FOUND);
      }
      if (const LocationHandle location = active->getLocation()) location->getAddress(address);
    }
    CancelLogon logon(*allocator_);
    if (!cancelLogon_.copy(logon) || address.isEmpty()) {
      lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR, "CANCEL RETURN : ORVEX_NO_DATA_FOUND");
      return trace.returns(ORVEX_NO_DATA_FOUND);
    }
    Connection clone(*environment_, *allocator_, false);
    clone.applyCloneSettings(logon.settings);
    std::lock_guard<Synchronization::SystemMutex> hold(clone.apiMutex_);
    if (clone.connect(address.buffer(), address.byteLength(), logon.user.buffer(),
                      logon.user.byteLength(), logon.password.buffer(), logon.password.byteLength(),
                      ORVEX_StringEncodingType::UTF8, logon.properties) != ORVEX_OK) {
      lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR,
                 "CANCEL RETURN : ORVEX_NOT_OK SINCE CONNECT FOR CANCEL FAILED");
      return trace.returns(ORVEX_NOT_OK);
    }
    char sql[64] = {};
    std::snprintf(
        sql, sizeof sql,
        force ? "ALTER SYSTEM DISCONNECT SESSION '%d'" : "ALTER SYSTEM CANCEL SESSION '%d'",
        static_cast<int>(serverConnectionId));
    if (force) requestPath_.state().noteCancelWithDisconnect();
    return trace.returns(clone.executeSqlInternal(sql));
  } catch (const zqtc::exception& e) {
    // Nothing of the cancel reaches this connection's errors.
    e.caught();
    return trace.returns(ORVEX_NOT_OK);
  }
}

}  // namespace ORVEX::Session
