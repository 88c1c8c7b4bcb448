#include "interfaces/orvex/impl/client_runtime/debug_trace_topics.h"

#include "crypto/shared/common/trace_levels.h"
#include "interfaces/orvex/impl/trace/trace_settings_control.h"

namespace ORVEX {

DebugTraceTopics::DebugTraceTopics(const TraceSettingsControl& control, Setter setter) noexcept
    : control_(control), setter_(setter != nullptr ? setter : Crypto::setTraceLevels) {}

bool DebugTraceTopics::follow() noexcept {
  const std::lock_guard<std::mutex> guard(mutex_);
  const bool on = traceLevelOf(control_.levelWord(), TRACE_SHIFT_DEBUG) != 0;
  if (on == on_) return false;
  setter_(on);
  on_ = on;
  return true;
}

}  // namespace ORVEX
