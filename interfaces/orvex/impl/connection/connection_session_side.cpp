// The session side of a logical connection: the settings carried to every
// open session and the current schema (connection_session_side.h).
#include "interfaces/orvex/impl/connection/connection_session_side.h"

#include <charconv>

#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/sql_on_all_sessions.h"
#include "interfaces/orvex/impl/logon_settings/session_setting_sql.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::Session {
namespace {

// The connection's profile counter of isolation level changes.
constexpr std::size_t ISOLATION_LEVEL_CHANGES_COUNTER = 5;

}  // namespace

// The connection as the fan-out sees it.
class ConnectionOpenSessions final : public SessionSqlServices {
 public:
  explicit ConnectionOpenSessions(Connection& connection) noexcept : c_(connection) {}

  void collectConnectionIds(IdSet& ids) const override {
    c_.physicalConnections().collectConnectionIds(ids);
  }
  std::int32_t getPrimaryConnection() override { return c_.primaryConnectionForSessionSql(); }
  bool isRoutedConnection(std::int32_t id) const noexcept override {
    const Connection::Handle session = c_.physicalConnections().findConnection(id);
    return session && session->isHintRouted();
  }
  std::int32_t joinToCurrentTransaction(std::int32_t id, bool isForWriteCommand) override {
    return c_.joinSessionToTransaction(id, isForWriteCommand);
  }
  ORVEX_Retcode executeSqlInternal(const char* sql, std::int32_t id, bool allowedWhileReconnecting,
                                   bool fallbackAllowed) override {
    return c_.executeSqlInternal(sql, id, allowedWhileReconnecting, fallbackAllowed);
  }

 private:
  Connection& c_;
};

ORVEX_Retcode ConnectionSessionSide::executeOnAllOpenSessions(const char* sql, bool skipPrimary,
                                                              bool skipRouted,
                                                              bool reconnect) noexcept {
  ConnectionOpenSessions sessions(c_);
  try {
    return executeSqlOnAllOpenSessions(sessions, sql, skipPrimary, skipRouted, reconnect,
                                       c_.getAllocator());
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    c_.itemErrors().addMemoryAllocationFailed(1);
  } catch (const zqtc::exception& e) {
    c_.itemErrors().setFromException(c_.asItem(), e, RuntimeError::TRANSACTION_STATE_EXCEPTION);
  }
  return ORVEX_NOT_OK;
}

ORVEX_Retcode ConnectionSessionSide::setTransactionIsolation(int level, bool skipPrimary,
                                                             bool reconnect,
                                                             bool rememberInProperties) noexcept {
  MethodTraceScope trace(c_.traceRuntime(), "Connection::setTransactionIsolation");
  trace.argument("isolationlevel", level);
  switch (classifyIsolationChange(settings_.isolationLevel, level, c_.isReconnectInProgress(),
                                  reconnect)) {
    case IsolationChange::UNCHANGED:
      return trace.returns(ORVEX_OK);
    case IsolationChange::NOT_CONNECTED:
      c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::SESSION_NOT_CONNECTED);
      return trace.returns(ORVEX_NOT_OK);
    case IsolationChange::INVALID_LEVEL:
      c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::INVALID_ISOLATION_LEVEL,
                                      static_cast<std::int32_t>(level));
      return trace.returns(ORVEX_NOT_OK);
    case IsolationChange::SEND:
      break;
  }
  // The replies of the fan-out's own SET statements report the level being
  // set; the running fan-out sets it on every session and stores it.
  if (settingIsolationLevel_) return trace.returns(ORVEX_OK);
  c_.countProfile(ISOLATION_LEVEL_CHANGES_COUNTER);
  const ConnectionTrace lines = c_.connectionTrace();
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "::SET ISOLATION LEVEL ", level);
  Synchronization::MutexHold hold(internalMutex_);
  settingIsolationLevel_ = true;
  ORVEX_Retcode result = ORVEX_NOT_OK;
  try {
    zqtc::string sql(c_.getAllocator());
    buildIsolationLevelSql(level, sql);
    result = executeOnAllOpenSessions(sql.c_str(), skipPrimary, true, reconnect);
    if (result == ORVEX_OK) {
      settings_.isolationLevel = static_cast<std::uint16_t>(level);
      if (rememberInProperties) {
        char digits[12] = {};
        std::to_chars(digits, digits + sizeof digits - 1, level);
        c_.connectProperties().setProperty("ISOLATIONLEVEL", digits);
      }
    }
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    c_.itemErrors().addMemoryAllocationFailed(1);
    result = ORVEX_NOT_OK;
  }
  settingIsolationLevel_ = false;
  return trace.returns(result);
}

ORVEX_Retcode ConnectionSessionSide::setDDLAutocommit(bool on) noexcept {
  MethodTraceScope trace(c_.traceRuntime(), "Connection::setDDLAutocommit");
  Synchronization::MutexHold hold(internalMutex_);
  const char* sql = ddlAutocommitSql(on);
  const ORVEX_Retcode result = executeOnAllOpenSessions(sql, false, true, true);
  c_.connectionTrace().line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "::", sql,
                            result == ORVEX_OK ? " successful" : " failed");
  if (result == ORVEX_OK) ddlAutocommit_ = on;
  return trace.returns(result);
}

ORVEX_Retcode ConnectionSessionSide::setCurrentSchema(bool isReconnect) noexcept {
  MethodTraceScope trace(c_.traceRuntime(), "Connection::setCurrentSchema");
  const ConnectionFields& fields = c_.fields();
  if (fields.noSchemaConfigured) return trace.returns(ORVEX_OK);
  const EncodedString& schema = fields.currentSchema;
  c_.connectionTrace().line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "CURRENT SCHEMA: ", schema.buffer());
  try {
    zqtc::string sql(c_.getAllocator());
    if (!buildSetSchemaSql(schema.buffer(), static_cast<std::size_t>(schema.byteLength()), sql)) {
      c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::INVALID_CURRENT_SCHEMA,
                                      schema.buffer());
      return trace.returns(ORVEX_NOT_OK);
    }
    return trace.returns(c_.executeSqlInternal(
        sql.c_str(), c_.physicalConnections().getAnchorConnectionId(), isReconnect, false));
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    c_.itemErrors().addMemoryAllocationFailed(1);
  }
  return trace.returns(ORVEX_NOT_OK);
}

}  // namespace ORVEX::Session
