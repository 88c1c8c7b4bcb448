// The clocks of the platform layer: a monotonic counter for measuring time
// and the wall clock.
//
// The counter runs at counter_frequency() counts per second from an
// arbitrary start; it never runs backwards and setting the wall clock does
// not move it. The wall clock is UTC since 1970-01-01 and may jump when the
// system time is set. All functions may be called from any thread.
//
// Rests on clock_gettime (CLOCK_MONOTONIC, CLOCK_REALTIME).
#pragma once

#include <cstdint>

namespace platform {

// Counts of monotonic_counter per second.
std::uint64_t counter_frequency() noexcept;
std::uint64_t monotonic_counter() noexcept;
// The monotonic clock in whole microseconds: monotonic_counter's time read
// in one call, with no division by a frequency (a request's send and
// receive read it around every system call).
std::int64_t monotonic_microseconds() noexcept;

struct wall_time {
  std::int64_t seconds;        // since 1970-01-01 00:00:00 UTC
  std::uint32_t milliseconds;  // 0 to 999
};

wall_time wall_clock() noexcept;

}  // namespace platform
