#include "basisclient/system/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace System {
namespace {

std::int64_t systemClockMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The calibrated clock starts at the wall clock and then counts with it
// (as long as nobody sets the wall clock meanwhile).
TEST(Clock, MicrosecondsSince1970) {
  const auto before = static_cast<std::uint64_t>(systemClockMicros());
  const std::uint64_t now = currentTimeMicros();
  const auto after = static_cast<std::uint64_t>(systemClockMicros());
  EXPECT_GE(now + 2000, before);
  EXPECT_LE(now, after + 2000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::uint64_t later = currentTimeMicros();
  EXPECT_GE(later - now, 20000u);
  EXPECT_LT(later - now, 5000000u);
}

TEST(Clock, NeverRunsBackwardsOnAnyThread) {
  std::atomic<bool> backwards{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      std::uint64_t last = currentTimeMicros();
      for (int i = 0; i < 200000; ++i) {
        const std::uint64_t now = currentTimeMicros();
        if (now < last) backwards = true;
        last = now;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(backwards.load());
}

TEST(Clock, MillisecondsFollowTheWallClock) {
  const std::int64_t before = systemClockMicros() / 1000;
  const auto millis = static_cast<std::int64_t>(currentTimeMillis());
  const std::int64_t after = systemClockMicros() / 1000;
  EXPECT_GE(millis, before);
  EXPECT_LE(millis, after);
}

}  // namespace
}  // namespace System
