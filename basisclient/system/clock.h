// The clocks of the basis services.
//
// currentTimeMicros is the one microsecond clock behind time stamps and
// time-outs: microseconds since 1970-01-01 UTC, set from the wall clock once
// per process (at its first reading) and from then on counted by the
// monotonic counter only, so it never runs backwards, whatever happens to
// the wall clock. currentTimeMillis reads the wall clock itself. Both may be
// called from any thread and take no lock once the first reading is done.
#pragma once

#include <atomic>
#include <cstdint>

namespace System {

namespace impl {

using ClockReader = std::uint64_t (*)() noexcept;
// The reader in use: the calibrating one until the first reading, the plain
// one afterwards.
extern std::atomic<ClockReader> g_clockReader;

}  // namespace impl

// Microseconds since 1970-01-01 UTC (see above).
inline std::uint64_t currentTimeMicros() noexcept {
  return impl::g_clockReader.load(std::memory_order_acquire)();
}

// Wall-clock milliseconds since 1970-01-01 UTC: seconds × 1000 plus the
// milliseconds of the current second.
std::uint64_t currentTimeMillis() noexcept;

}  // namespace System
