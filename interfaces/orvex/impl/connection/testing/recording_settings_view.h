// Test double of the settings of a logical connection as its items read
// them (statement_settings_view.h): the settings of the connection script
// (connection_script.h), which the test sets.
#pragma once

#include "interfaces/orvex/impl/connection/statement_settings_view.h"
#include "interfaces/orvex/impl/connection/testing/connection_script.h"

namespace ORVEX::Session::testing {

class RecordingSettingsView : public StatementSettingsView {
 public:
  explicit RecordingSettingsView(const ConnectionScript& script) : script_(script) {}

  const ConnectionScalarFields& sessionSettings() const noexcept override {
    return script_.settings;
  }

 private:
  const ConnectionScript& script_;
};

}  // namespace ORVEX::Session::testing
