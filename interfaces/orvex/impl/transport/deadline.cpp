#include "interfaces/orvex/impl/transport/deadline.h"

#include <limits>

#include "platform/clock.h"

namespace Network {

std::int64_t monotonicMillis() noexcept { return monotonicMicros() / 1000; }

std::int64_t monotonicMicros() noexcept { return platform::monotonic_microseconds(); }

std::int64_t Deadline::remaining() const noexcept {
  if (!hasBudget()) return -1;
  const std::int64_t left = start_ + budget_ - monotonicMillis();
  return left > 0 ? left : 0;
}

std::int32_t Deadline::streamTimeout() const noexcept {
  const std::int64_t left = remaining();
  return left > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                         : static_cast<std::int32_t>(left);
}

}  // namespace Network
