#include "interfaces/orvex/impl/trace/trace_stop_counter.h"

#include "interfaces/orvex/impl/trace/trace_settings.h"

namespace ORVEX {

void TraceStopCounter::configure(const TraceSettings& settings, bool restart) noexcept {
  if (restart) occurrences_.store(0, std::memory_order_relaxed);
  std::uint64_t rule = 0;
  if (settings.stopOnError) {
    const std::uint32_t count =
        settings.stopCount < 1 ? 1u : static_cast<std::uint32_t>(settings.stopCount);
    rule = static_cast<std::uint64_t>(static_cast<std::uint32_t>(settings.stopCode)) << 32 | count;
  }
  rule_.store(rule, std::memory_order_release);
}

bool TraceStopCounter::count(std::int32_t code) noexcept {
  const std::uint64_t rule = rule_.load(std::memory_order_acquire);
  const auto count = static_cast<std::int32_t>(static_cast<std::uint32_t>(rule));
  if (count == 0 || code != static_cast<std::int32_t>(static_cast<std::uint32_t>(rule >> 32))) {
    return false;
  }
  return occurrences_.fetch_add(1, std::memory_order_relaxed) + 1 >= count;
}

}  // namespace ORVEX
