// Test support: a connection item whose errors and trace lines go to the
// error trace runtime it is given (a FakeErrorTraceRuntime in most tests).
#pragma once

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"

namespace ORVEX::testing {

class TracedConnectionItem : public ConnectionItem {
 public:
  explicit TracedConnectionItem(ErrorTraceRuntime& runtime) : runtime_(runtime) {}
  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return &runtime_; }

 private:
  ErrorTraceRuntime& runtime_;
};

}  // namespace ORVEX::testing
