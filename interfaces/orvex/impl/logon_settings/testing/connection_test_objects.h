// Test support: the objects a connection's connect steps work on, made
// together on the default allocator: connect properties, client
// information, fields, an error list of a connection item whose errors and
// trace lines reach one string (FakeErrorTraceRuntime), and the doubles of
// the services around the connection.
#pragma once

#include <string>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/error/testing/traced_connection_item.h"
#include "interfaces/orvex/impl/logon_settings/connect_options_evaluation.h"
#include "interfaces/orvex/impl/logon_settings/connect_property_checks.h"
#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/logon_settings/testing/encoded_text.h"
#include "interfaces/orvex/impl/logon_settings/testing/recording_connect_property_services.h"
#include "interfaces/orvex/impl/properties/client_info.h"
#include "interfaces/orvex/impl/trace/testing/error_trace_runtime_double.h"

namespace ORVEX::testing {

struct ConnectionTestObjects {
  ConnectionTestObjects() { runtime.setTraceFlags(0); }
  ~ConnectionTestObjects() { runtime.setTraceFlags(0); }

  ConnectPropertyContext propertyContext() {
    return {properties, clientInfo, fields, services, error, item, ConnectionTrace(&runtime, this)};
  }
  ConnectOptionsContext optionsContext() {
    return {properties, clientInfo, fields, error, item, ConnectionTrace(&runtime, this)};
  }
  ConnectPropertyChecks checks() { return ConnectPropertyChecks(propertyContext()); }
  ConnectOptionsEvaluation evaluation() { return ConnectOptionsEvaluation(optionsContext()); }

  // The value of the property, "<absent>" without entry, "<empty>" for an
  // empty one.
  std::string property(const char* name) const {
    if (!properties.containsProperty(name)) return "<absent>";
    const char* value = properties.getProperty(name, nullptr);
    return value == nullptr ? "<empty>" : value;
  }
  std::string clientInfoValue(const char* name) const {
    const char* value = clientInfo.getProperty(name, nullptr, true);
    return value == nullptr ? "<absent>" : value;
  }
  // The code of the first error, 0 for none.
  std::int32_t firstErrorCode() const { return error.getErrorCode(0); }

  zqtc::allocator& allocator = zqtc::allocator::get_default();
  FakeErrorTraceRuntime runtime;
  TracedConnectionItem item{runtime};
  ConnectProperties properties{allocator};
  ClientInfo clientInfo{allocator};
  ConnectionFields fields{allocator};
  Error error{allocator};
  RecordingConnectPropertyServices services;
};

}  // namespace ORVEX::testing
