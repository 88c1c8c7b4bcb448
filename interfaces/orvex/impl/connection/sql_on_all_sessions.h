// Running one SQL text of the connection's own on every open physical
// connection of a logical connection, for the settings that must hold on
// all of its sessions (isolation level, DDL auto-commit).
//
// Order: the primary first (unless skipped), then every other connection
// in ascending connection id. Each connection other than the primary is
// first joined to the running transaction as a write command. The fan-out
// stops at the first failure: connections handled before it already run
// with the new setting, those behind it keep the old one, and the error of
// the failing join or execution stays where the services put it.
#pragma once

#include <cstdint>

#include "interfaces/orvex/retcode.h"
#include "zqt/base/set.h"

namespace ORVEX {

// What the fan-out needs of its logical connection.
class SessionSqlServices {
 public:
  using IdSet = zqtc::set<std::int32_t>;

  virtual ~SessionSqlServices() = default;
  // Every physical connection id of the connection, into `ids`.
  virtual void collectConnectionIds(IdSet& ids) const = 0;
  // The primary connection id (chosen when there is none yet); 0 when none.
  virtual std::int32_t getPrimaryConnection() = 0;
  // True when `id` was opened for hint-based or forced routing.
  virtual bool isRoutedConnection(std::int32_t id) const noexcept = 0;
  // Joins `id` to the running transaction; 0 on failure (error recorded).
  virtual std::int32_t joinToCurrentTransaction(std::int32_t id, bool isForWriteCommand) = 0;
  // Sends `sql` as one direct execution on `id`.
  virtual ORVEX_Retcode executeSqlInternal(const char* sql, std::int32_t id,
                                           bool allowedWhileReconnecting, bool fallbackAllowed) = 0;

 protected:
  SessionSqlServices() = default;
  SessionSqlServices(const SessionSqlServices&) = default;
  SessionSqlServices& operator=(const SessionSqlServices&) = default;
};

// Runs `sql` (zero-terminated) on every open session; `skipRouted` leaves
// out hint- and force-routed connections, `reconnect` is handed to every
// execution as its allowed-while-reconnecting flag (fallback is always
// allowed). ORVEX_OK, or ORVEX_NOT_OK at the first failure. Raises what the
// id set raises when it cannot grow (zqtc::bad_alloc), before anything is
// sent.
ORVEX_Retcode executeSqlOnAllOpenSessions(SessionSqlServices& connection, const char* sql,
                                          bool skipPrimary, bool skipRouted, bool reconnect,
                                          zqtc::allocator& allocator);

// What a request to change the isolation level comes to before anything
// is sent.
enum class IsolationChange {
  UNCHANGED,      // the level is already in force: nothing to send, ORVEX_OK
  NOT_CONNECTED,  // a reconnect runs and this is not it: runtime error 5
  INVALID_LEVEL,  // outside 0-3: runtime error 92 naming the level
  SEND,           // send the new level to every session
};

IsolationChange classifyIsolationChange(int current, int requested, bool reconnectInProgress,
                                        bool isReconnect) noexcept;

}  // namespace ORVEX
