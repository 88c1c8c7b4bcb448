// ORVEX::Session::StatementSettingsView: the settings of a logical
// connection that its statements, result sets and LOBs read
// (logon_settings/statement_settings.h), read only, and what the
// translators of its items read. One of the roles of StatementConnection
// (statement_connection.h), whose rules hold here.
#pragma once

#include "interfaces/orvex/impl/logon_settings/statement_settings.h"
#include "interfaces/orvex/impl/translators/translator_item.h"

namespace ORVEX::Session {

class StatementSettingsView {
 public:
  virtual ~StatementSettingsView() = default;

  // The settings of the connection's connect and of the server's connect
  // options that statements read (auto-commit, distribution, fetch size,
  // prefetch, value handling, holdability, server capabilities ...), read
  // only. The connection's other settings, its texts and its secrets are
  // not part of them. The same object for the view's whole life (its values
  // change with the connection's connects), so that a reader may keep the
  // reference and read the values when it needs them.
  virtual const StatementSettings& sessionSettings() const noexcept = 0;
  // What the translators of its items read (translator_item.h), taken
  // whenever a statement makes or uses them: the value handling of
  // sessionSettings() and whether its SQL mode is the business-suite mode.
  // The logical connection adds whether it was ever in that mode and
  // answers for the facts of the trailing-blank report.
  virtual Conversion::ConnectionSettings translatorSettings() const noexcept;

 protected:
  StatementSettingsView() = default;
  StatementSettingsView(const StatementSettingsView&) = default;
  StatementSettingsView& operator=(const StatementSettingsView&) = default;
};

}  // namespace ORVEX::Session
