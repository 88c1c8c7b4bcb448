// ORVEX::ErrorTraceRuntime: the client runtime as the error objects use it:
// the trace runtime (interfaces/orvex/impl/trace/trace_context.h), through
// which recorded errors are written to the client trace, and the stop of
// the trace after a configured number of occurrences of one error code.
//
// The client runtime implements it; tests supply doubles. Both operations
// below are called on the thread that records an error and never raise:
// recording an error never fails because of its trace.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/trace/trace_context.h"

namespace ORVEX {

class ErrorTraceRuntime : public TraceRuntime {
 public:
  // Counts one occurrence of `code` towards the configured trace stop:
  // false unless stopping on this code is configured; true when its count
  // has now been reached. Implementations count with a TraceStopCounter
  // (trace_stop_counter.h), the one keeper of that rule.
  virtual bool countTraceStopError(std::int32_t code) noexcept = 0;
  // Switches the trace off, overriding the settings applied before.
  virtual void switchTraceOff() noexcept = 0;

 protected:
  ErrorTraceRuntime() = default;
  ErrorTraceRuntime(const ErrorTraceRuntime&) = default;
  ErrorTraceRuntime& operator=(const ErrorTraceRuntime&) = default;
};

}  // namespace ORVEX
