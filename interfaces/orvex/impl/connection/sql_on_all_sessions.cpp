// SQL on every open session; see sql_on_all_sessions.h.
#include "interfaces/orvex/impl/connection/sql_on_all_sessions.h"

#include "interfaces/orvex/impl/logon_settings/session_setting_sql.h"

namespace ORVEX {

ORVEX_Retcode executeSqlOnAllOpenSessions(SessionSqlServices& connection, const char* sql,
                                          bool skipPrimary, bool skipRouted, bool reconnect,
                                          zqtc::allocator& allocator) {
  SessionSqlServices::IdSet ids(allocator);
  connection.collectConnectionIds(ids);
  const std::int32_t primary = connection.getPrimaryConnection();
  constexpr bool FALLBACK_ALLOWED = true;
  if (!skipPrimary &&
      connection.executeSqlInternal(sql, primary, reconnect, FALLBACK_ALLOWED) != ORVEX_OK) {
    return ORVEX_NOT_OK;
  }
  for (const std::int32_t id : ids) {
    if (id == primary) continue;
    if (skipRouted && connection.isRoutedConnection(id)) continue;
    const std::int32_t joined = connection.joinToCurrentTransaction(id, true);
    if (joined == 0) return ORVEX_NOT_OK;
    if (connection.executeSqlInternal(sql, joined, reconnect, FALLBACK_ALLOWED) != ORVEX_OK) {
      return ORVEX_NOT_OK;
    }
  }
  return ORVEX_OK;
}

IsolationChange classifyIsolationChange(int current, int requested, bool reconnectInProgress,
                                        bool isReconnect) noexcept {
  if (requested == current) return IsolationChange::UNCHANGED;
  if (reconnectInProgress && !isReconnect) return IsolationChange::NOT_CONNECTED;
  if (requested < ISOLATION_LEVEL_MIN || requested > ISOLATION_LEVEL_MAX)
    return IsolationChange::INVALID_LEVEL;
  return IsolationChange::SEND;
}

}  // namespace ORVEX
