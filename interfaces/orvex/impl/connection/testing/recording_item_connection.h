// Test support: the doubles of the roles an item of a statement holds
// (statement_roles.h: the item home, the requests and the settings) on one
// connection script, for the tests of result sets, their fetches and rows,
// parse informations and the LOBs kept alive. What each double records and
// answers is in its header; the script (connection_script.h) holds what
// they share.
#pragma once

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/connection/testing/connection_script.h"
#include "interfaces/orvex/impl/connection/testing/recording_item_home.h"
#include "interfaces/orvex/impl/connection/testing/recording_settings_view.h"
#include "interfaces/orvex/impl/connection/testing/recording_statement_requests.h"
#include "zqt/base/allocator.h"

namespace ORVEX::Session::testing {

class RecordingItemConnection : public ConnectionScript,
                                public RecordingItemHome,
                                public RecordingStatementRequests,
                                public RecordingSettingsView {
 public:
  RecordingItemConnection() : RecordingItemConnection(zqtc::allocator::get_malloc_allocator()) {}
  // Everything on `a` (a counting allocator shows what is left).
  explicit RecordingItemConnection(zqtc::allocator& a)
      : ConnectionScript(a),
        RecordingItemHome(script()),
        RecordingStatementRequests(script()),
        RecordingSettingsView(script()) {}

  ItemRoles roles() noexcept { return {*this, *this, *this}; }

 private:
  ConnectionScript& script() noexcept { return *this; }
};

}  // namespace ORVEX::Session::testing
