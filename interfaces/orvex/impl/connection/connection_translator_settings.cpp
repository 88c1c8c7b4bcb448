// What the translators of a connection's items read of it: the settings
// taken when they are made or used, and the facts of the trailing-blank
// report (runtime error 210).
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/connection_session_side.h"
#include "zqt/base/exception.h"

namespace ORVEX::Session {

Conversion::ConnectionSettings StatementSettingsView::translatorSettings() const noexcept {
  const StatementSettings& f = sessionSettings();
  Conversion::ConnectionSettings settings;
  settings.chopBlanks = f.chopBlanks;
  settings.chopBlanksInput = f.chopBlanksInput;
  settings.spaceOption = f.spaceOption;
  settings.dataFormatVersion = f.dataFormatVersion;
  settings.spatialTypes = f.spatialTypes;
  settings.decimalSeparator = f.decimalPointSeparator;
  settings.businessSuiteMode = f.sqlMode == SQLMODE_TESSANCORVID;
  return settings;
}

Conversion::ConnectionSettings ConnectionSessionSide::translatorSettings(
    Conversion::ConnectionSettings statementSettings) const noexcept {
  Conversion::ConnectionSettings settings = statementSettings;
  settings.everBusinessSuiteMode = settings_.businessSuiteModeSeen;
  settings.diagnostics = this;
  return settings;
}

Conversion::ConnectionDiagnostics ConnectionSessionSide::connectionDiagnostics() const noexcept {
  Connection& c = c_;
  // A property's text as it is stored, "null" when it is not set.
  const auto propertyText = [&c](const char* name) noexcept -> const char* {
    try {
      const EncodedString* value = c.connectProperties().findValue(name, false);
      if (value == nullptr) return "null";
      return value->isEmpty() ? "" : value->buffer();
    } catch (const zqtc::exception& e) {
      // The key could not be made: the report shows the property unset.
      e.caught();
      return "null";
    }
  };
  Conversion::ConnectionDiagnostics d;
  d.sqlModeName = c.getSQLModeName();
  d.setSqlModeCount = static_cast<std::int32_t>(c.fields().sqlModeChangeCount);
  d.initCount = static_cast<std::int32_t>(settings_.stateResetCount);
  d.initialConnect = c.timeStamps().initialConnect;
  d.lastConnect = c.timeStamps().lastConnect;
  d.disconnect = c.timeStamps().lastDisconnect;
  if (c.sendReceiveSteps().lastCommunicationError().valid) {
    d.lastCommunicationError = c.sendReceiveSteps().lastCommunicationError().at;
  }
  d.propertyDataFormatSupport = propertyText("DATAFORMATSUPPORT");
  d.propertySqlMode = propertyText("SQLMODE");
  d.propertyChopBlanksInput = propertyText("CHOPBLANKSINPUT");
  return d;
}

}  // namespace ORVEX::Session
