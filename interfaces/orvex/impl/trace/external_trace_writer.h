// ExternalTraceWriter: holds the application's trace callback
// (external_trace_callback.h), which takes the client trace in place of the
// trace file while it is installed.
//
// When the environment variable WYDSQL_EXTERNALWRITER_OFF is set (any
// value), a callback is called once with the 28-byte text "::EXTERNAL TRACE
// IS DISABLED" as it is installed and then forgotten. Installing and
// writing may happen on any thread; the callback must be safe for
// concurrent calls.
#pragma once

#include <atomic>
#include <cstdint>

#include "interfaces/orvex/external_trace_callback.h"

namespace ORVEX {

class ExternalTraceWriter {
 public:
  // Installs `callback` (null removes it), under the rule for
  // WYDSQL_EXTERNALWRITER_OFF; `disabled` tells whether that variable is
  // set. True when a callback is active afterwards (the caller then
  // recomputes the trace switches).
  bool set(ExternalTraceCallback callback) noexcept;
  bool set(ExternalTraceCallback callback, bool disabled) noexcept;

  bool isActive() const noexcept { return callback_.load(std::memory_order_acquire) != nullptr; }
  // Hands the text to the callback, if one is installed.
  void write(const char* text, std::uint64_t length) const noexcept;

 private:
  std::atomic<ExternalTraceCallback> callback_{nullptr};
};

}  // namespace ORVEX
