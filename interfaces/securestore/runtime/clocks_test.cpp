// The runtime's clocks: the resolutions, the nanosecond clock against the
// microsecond clock, and the continuous local time across the end and the
// start of daylight-saving time, against the C library's local time.
#include "interfaces/securestore/runtime/clocks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>

namespace {

TEST(Clocks, ResolutionsAndReadings) {
  EXPECT_EQ(pfnanoclockResolution(), 1u);
  EXPECT_EQ(pfclockResolution(PFCLOCK_TIME_OF_DAY), 4294u);
  EXPECT_EQ(pfclockResolution(PFCLOCK_PERF_COUNTER), 4294u);
  EXPECT_EQ(pfclockResolution(3), 0u);
  EXPECT_EQ(pfclockSelect(3), 0) << "an unknown kind changes nothing";
  const std::uint64_t n1 = pfnanoclock();
  const std::int64_t u1 = pfclockPerfCounter();
  const std::uint64_t n2 = pfnanoclock();
  EXPECT_LE(n1, n2);
  EXPECT_LE(u1, pfclockPerfCounter());
  std::int64_t seconds = 0, microseconds = -1;
  EXPECT_EQ(timeOfDay(&seconds, &microseconds), 0);
  EXPECT_NEAR(static_cast<double>(seconds), static_cast<double>(std::time(nullptr)), 2.0);
  EXPECT_GE(microseconds, 0);
  EXPECT_LT(microseconds, 1000000);
}

class ContinuousLocalTime : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    hadTz_ = tz != nullptr;
    if (hadTz_) savedTz_ = tz;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", savedTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  static std::int64_t secondOfDay(std::int64_t t) {
    const platform::broken_down_time* local = contLocalTime(t);
    EXPECT_NE(local, nullptr);
    return local == nullptr ? -1 : local->hour * 3600 + local->minute * 60 + local->second;
  }
  static std::int64_t plainSecondOfDay(std::int64_t t) {
    const std::time_t at = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&at, &tm);
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  }

  bool hadTz_ = false;
  std::string savedTz_;
};

TEST_F(ContinuousLocalTime, TheHourBackIsCoveredAtHalfSpeed) {
  // 2026-10-25 01:00:00 UTC: 03:00 daylight time becomes 02:00 standard.
  const std::int64_t s = 1792890000, u = 3600;
  EXPECT_EQ(secondOfDay(s - u - 1), plainSecondOfDay(s - u - 1));
  EXPECT_EQ(secondOfDay(s - u), 2 * 3600);
  std::int64_t previous = secondOfDay(s - u);
  for (std::int64_t t = s - u + 1; t < s + u; ++t) {
    const std::int64_t now = secondOfDay(t);
    ASSERT_GE(now, previous) << t;
    ASSERT_LE(now - previous, 1) << t;
    EXPECT_EQ(now, 2 * 3600 + (t - (s - u)) / 2) << t;
    previous = now;
  }
  EXPECT_EQ(secondOfDay(s + u), 3 * 3600);
  EXPECT_EQ(secondOfDay(s + u), plainSecondOfDay(s + u));
  EXPECT_EQ(secondOfDay(s + u + 1), plainSecondOfDay(s + u + 1));
}

TEST_F(ContinuousLocalTime, TheHourForwardIsThePlainLocalTime) {
  // 2026-03-29 01:00:00 UTC: 02:00 standard time becomes 03:00 daylight.
  const std::int64_t s = 1774746000;
  for (std::int64_t t = s - 7300; t < s + 7300; t += 37) {
    ASSERT_EQ(secondOfDay(t), plainSecondOfDay(t)) << t;
  }
}

}  // namespace
