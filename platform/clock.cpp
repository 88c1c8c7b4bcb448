#include "platform/clock.h"

#include <time.h>

namespace platform {

std::uint64_t counter_frequency() noexcept { return 1000000000u; }

std::uint64_t monotonic_counter() noexcept {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

std::int64_t monotonic_microseconds() noexcept {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 +
         static_cast<std::int64_t>(now.tv_nsec / 1000);
}

wall_time wall_clock() noexcept {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::uint32_t>(now.tv_nsec / 1000000)};
}

}  // namespace platform
