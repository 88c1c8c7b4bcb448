// The monotonic clock in microseconds against the standard library's steady
// clock (the same monotonic clock on this platform), read around it: the
// value lies between the two readings and never runs backwards.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace platform {
namespace {

std::int64_t steadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TEST(ClockTest, MonotonicMicrosecondsIsTheSteadyClockInMicroseconds) {
  std::int64_t last = monotonic_microseconds();
  for (int i = 0; i < 1000; ++i) {
    const std::int64_t before = steadyMicros();
    const std::int64_t now = monotonic_microseconds();
    const std::int64_t after = steadyMicros();
    ASSERT_LE(before, now);
    ASSERT_LE(now, after);
    ASSERT_LE(last, now);
    last = now;
  }
  // The counter's own reading, in microseconds, within the same bound.
  const std::int64_t before = monotonic_microseconds();
  const auto counter =
      static_cast<std::int64_t>(monotonic_counter() / (counter_frequency() / 1000000));
  EXPECT_LE(before, counter);
  EXPECT_LE(counter, monotonic_microseconds());
}

}  // namespace
}  // namespace platform
