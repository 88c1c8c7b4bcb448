#include "basisclient/system/local_time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace System {
namespace {

using Basis::testing::ScopedEnvironment;

LocalTime at(std::uint16_t dayOfWeek, std::uint16_t hour, std::uint16_t minute,
             std::uint16_t second) {
  LocalTime t{};
  t.year = 2024;
  t.month = 6;
  t.day = 15;
  t.day_of_week = dayOfWeek;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.milliseconds = 999;
  return t;
}

TEST(LocalTimeOffset, FromTwoReadings) {
  constexpr std::uint16_t kSat = 6, kSun = 0, kMon = 1;
  struct case_t {
    LocalTime utc, local;
    std::int64_t expected;
  };
  const case_t cases[] = {
      {at(kMon, 10, 0, 0), at(kMon, 10, 0, 0), 0},
      // A minute boundary between the readings: the UTC one is taken later.
      {at(kMon, 10, 59, 59), at(kMon, 12, 0, 0), 3600000},
      // Local time already on the next day of the week, Saturday to Sunday.
      {at(kSat, 23, 30, 10), at(kSun, 1, 30, 10), 7200000},
      // The boundary correction crossing midnight and the week.
      {at(kSat, 23, 59, 59), at(kSun, 0, 0, 0), 0},
      // West of Greenwich, local on the previous day.
      {at(kSun, 2, 0, 5), at(kSat, 21, 0, 5), -18000000},
      {at(kMon, 12, 0, 0), at(kMon, 17, 30, 0), 19800000},
      // Days more than one apart cannot come from two readings.
      {at(kMon, 12, 0, 0), at(3, 12, 0, 0), 0},
  };
  for (const case_t& c : cases) {
    EXPECT_EQ(impl::offsetMillis(c.utc, c.local), c.expected)
        << c.utc.day_of_week << " " << c.utc.hour << ":" << c.utc.minute;
  }
}

// The zone comes from TZ, read again at each computation.
TEST(LocalTimeOffset, FollowsTheProcessZone) {
  {
    const ScopedEnvironment tz("TZ", "UTC0");
    EXPECT_EQ(localTimeOffsetMillis(), 0);
  }
  {
    const ScopedEnvironment tz("TZ", "<+0530>-5:30");
    EXPECT_EQ(refreshLocalTimeOffset(), 19800000);
    EXPECT_EQ(cachedLocalTimeOffsetMicros(), 19800000000);
  }
  {
    const ScopedEnvironment tz("TZ", "<-03>3");
    EXPECT_EQ(localTimeOffsetMillis(), -10800000);
  }
  tzset();
}

TEST(LocalTime, MatchesTheCLibrary) {
  const ScopedEnvironment tz("TZ", "<+02>-2");
  tzset();
  LocalTime t{};
  getLocalTime(t);
  const std::time_t now = std::time(nullptr);
  std::tm expected{};
  localtime_r(&now, &expected);
  EXPECT_EQ(t.year, expected.tm_year + 1900);
  EXPECT_EQ(t.month, expected.tm_mon + 1);
  EXPECT_EQ(t.day_of_week, expected.tm_wday);
  EXPECT_EQ(t.day, expected.tm_mday);
  EXPECT_EQ(t.hour, expected.tm_hour);  // flaky only across a full hour
  EXPECT_LT(t.milliseconds, 1000);
}

}  // namespace
}  // namespace System
