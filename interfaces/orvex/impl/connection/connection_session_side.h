// ORVEX::Session::ConnectionSessionSide: the settings that must hold on
// every open session of a logical connection, the isolation level and the
// auto-commit of DDL statements, carried to each session as SQL text of the
// connection's own (sql_on_all_sessions.h), and the current schema, set on
// a new session with SET SCHEMA; and the settings the translators of the
// connection's items take, with the facts of their trailing-blank report.
//
// Rules this class keeps:
// * It works through the connection's own operations (the request path,
//   the topology, the errors, the connect properties) and holds only the
//   auto-commit of DDL statements and whether an isolation level is being
//   sent; the level in force stays in the connection's settings.
// * A change of a setting holds the connection's internal mutex for the
//   whole fan-out; the connection's value follows only a fan-out that
//   reached every session.
// * The schema goes into the statement as a delimited identifier
//   (session_setting_sql.h), so every name can be set and none can end the
//   statement or add to it.
#pragma once

#include "basisclient/synchronization/annotated_mutex.h"
#include "interfaces/orvex/impl/translators/translator_item.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX::Session {

class Connection;
struct ConnectionSettings;

class ConnectionSessionSide final : private Conversion::ConnectionDiagnosticsSource {
 public:
  // `connection`, `internalMutex` and `settings` (the connection's) outlive
  // the side.
  ConnectionSessionSide(Connection& connection, Synchronization::AnnotatedMutex& internalMutex,
                        ConnectionSettings& settings) noexcept
      : c_(connection), internalMutex_(internalMutex), settings_(settings) {}
  ConnectionSessionSide(const ConnectionSessionSide&) = delete;
  ConnectionSessionSide& operator=(const ConnectionSessionSide&) = delete;

  // Runs `sql` (zero-terminated) on every open session, the primary first
  // unless `skipPrimary`, routed sessions left out with `skipRouted`; every
  // execution may run during a reconnect when `reconnect`. 0, or 1 at the
  // first failure with its error on the connection (sessions before it
  // already run with the setting).
  ORVEX_Retcode executeOnAllOpenSessions(const char* sql, bool skipPrimary, bool skipRouted,
                                         bool reconnect) noexcept;
  // Sets isolation level `level` (0-3) on every open session and, on
  // success, on the connection (with `rememberInProperties` also as the
  // connect property ISOLATIONLEVEL). The level in force: 0, nothing sent.
  // During a reconnect, unless `reconnect`: runtime error 5. Outside 0-3:
  // runtime error 92. A failed fan-out keeps the old level.
  ORVEX_Retcode setTransactionIsolation(int level, bool skipPrimary, bool reconnect,
                                        bool rememberInProperties) noexcept;
  // Switches the auto-commit of DDL statements on every open session; on
  // success the flag follows.
  ORVEX_Retcode setDDLAutocommit(bool on) noexcept;
  // Sends SET SCHEMA with the configured current schema on the anchor
  // session (`isReconnect`: also during a reconnect); 0 at once when none
  // is configured. A schema that is not one SQL identifier of at most 127
  // bytes: runtime error 44 and 1, nothing sent.
  ORVEX_Retcode setCurrentSchema(bool isReconnect) noexcept;

  // `statementSettings` (what the statements' view gives) with the
  // connection's own facts: business-suite mode ever seen, and the source
  // of the trailing-blank report (runtime error 210).
  Conversion::ConnectionSettings translatorSettings(
      Conversion::ConnectionSettings statementSettings) const noexcept;

  // The auto-commit of DDL statements the sessions run with (on for a new
  // session).
  bool ddlAutocommit() const noexcept { return ddlAutocommit_; }
  // Records the flag without sending anything (a reset, a reconnect).
  void noteDdlAutocommit(bool on) noexcept { ddlAutocommit_ = on; }

 private:
  Conversion::ConnectionDiagnostics connectionDiagnostics() const noexcept override;

  Connection& c_;
  Synchronization::AnnotatedMutex& internalMutex_;
  ConnectionSettings& settings_;
  bool ddlAutocommit_ = true;
  bool settingIsolationLevel_ = false;  // while the level is sent to the sessions
};

}  // namespace ORVEX::Session
