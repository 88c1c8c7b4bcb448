// What the translators of a connection's items read of it: the settings
// taken when they are made or used, and the facts of the trailing-blank
// report (runtime error 210).
#include "interfaces/orvex/impl/connection/connection.h"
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

Conversion::ConnectionSettings Connection::translatorSettings() const noexcept {
  Conversion::ConnectionSettings settings = StatementSettingsView::translatorSettings();
  settings.everBusinessSuiteMode = settings_.businessSuiteModeSeen;
  settings.diagnostics = &diagnosticsSource_;
  return settings;
}

Conversion::ConnectionDiagnostics Connection::DiagnosticsSource::connectionDiagnostics()
    const noexcept {
  const Connection& c = c_;
  // A property's text as it is stored, "null" when it is not set.
  const auto propertyText = [&c](const char* name) noexcept -> const char* {
    try {
      const EncodedString* value = c.properties_.findValue(name, false);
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
  d.setSqlModeCount = static_cast<std::int32_t>(c.fields_.sqlModeChangeCount);
  d.initCount = static_cast<std::int32_t>(c.settings_.stateResetCount);
  d.initialConnect = c.timeStamps_.initialConnect;
  d.lastConnect = c.timeStamps_.lastConnect;
  d.disconnect = c.timeStamps_.lastDisconnect;
  if (c.requestPath_.steps().lastCommunicationError().valid) {
    d.lastCommunicationError = c.requestPath_.steps().lastCommunicationError().at;
  }
  d.propertyDataFormatSupport = propertyText("DATAFORMATSUPPORT");
  d.propertySqlMode = propertyText("SQLMODE");
  d.propertyChopBlanksInput = propertyText("CHOPBLANKSINPUT");
  return d;
}

}  // namespace ORVEX::Session
