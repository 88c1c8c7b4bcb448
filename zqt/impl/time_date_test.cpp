#include "zqt/base/time_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace zqtc {
namespace {

// Python's datetime walks from 1970-01-01 to 9999-12-31 and writes, per
// day, the year (two bytes, low first), month, day and ISO weekday.
constexpr char kPythonCalendar[] = R"(/usr/bin/python3 -c '
import datetime, sys
d = datetime.date(1970, 1, 1)
one = datetime.timedelta(days=1)
out = bytearray()
while True:
    out += bytes((d.year & 0xFF, d.year >> 8, d.month, d.day, d.isoweekday()))
    if d == datetime.date.max:
        break
    d += one
sys.stdout.buffer.write(out)
')";

std::vector<unsigned char> run(const char* command) {
  std::vector<unsigned char> out;
  FILE* pipe = ::popen(command, "r");
  if (pipe == nullptr) return out;
  unsigned char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.insert(out.end(), buffer, buffer + n);
  ::pclose(pipe);
  return out;
}

TEST(TimeDate, EveryDayAgreesWithPythonDatetime) {
  const std::vector<unsigned char> reference = run(kPythonCalendar);
  constexpr std::uint32_t kDays = 2932897;  // 1970-01-01 to 9999-12-31
  ASSERT_EQ(reference.size(), 5u * kDays) << "could not run /usr/bin/python3";
  std::uint32_t mismatches = 0;
  for (std::uint32_t day = 0; day < kDays && mismatches < 10; ++day) {
    const unsigned char* r = &reference[5u * day];
    std::uint16_t year, month, dom;
    time_date::to_ymd(day, year, month, dom);
    const std::uint32_t weekday = time_date::day_of_week(day);
    const std::uint16_t expected_year = static_cast<std::uint16_t>(r[0] | (r[1] << 8));
    if (year != expected_year || month != r[2] || dom != r[3] || weekday != r[4] ||
        impl::year_of_day(day) != expected_year) {
      ++mismatches;
      ADD_FAILURE() << "day " << day << ": " << year << "-" << month << "-" << dom << " weekday "
                    << weekday << ", expected " << expected_year << "-" << int{r[2]} << "-"
                    << int{r[3]} << " weekday " << int{r[4]};
    }
  }
}

struct date_case {
  std::uint32_t day;
  std::uint16_t year, month, dom;
  std::uint32_t weekday;
};

TEST(TimeDate, LandmarkDays) {
  const date_case cases[] = {
      {0, 1970, 1, 1, 4},          // a Thursday
      {789, 1972, 2, 29, 2},       // the first leap day
      {11016, 2000, 2, 29, 2},     // a century that is a leap year
      {47481, 2099, 12, 31, 4},    // the last day of the quick formula
      {47482, 2100, 1, 1, 5},      // the first day of the cycle rules
      {47540, 2100, 2, 28, 7},     // 2100 is no leap year ...
      {47541, 2100, 3, 1, 1},      // ... so 1 March follows 28 February
      {2932896, 9999, 12, 31, 5},  // the last day of four-digit years
      {2932897, 10000, 1, 1, 6},   // the last day callers accept
  };
  for (const date_case& c : cases) {
    std::uint16_t year, month, dom;
    time_date::to_ymd(c.day, year, month, dom);
    EXPECT_EQ(year, c.year) << c.day;
    EXPECT_EQ(month, c.month) << c.day;
    EXPECT_EQ(dom, c.dom) << c.day;
    EXPECT_EQ(time_date::day_of_week(c.day), c.weekday) << c.day;
    EXPECT_EQ(impl::year_of_day(c.day), c.year) << c.day;
  }
}

TEST(TimeDate, AnyDayNumberGivesAValidDate) {
  // Far beyond what callers accept the dates repeat every 400 years
  // (146097 days, a whole number of weeks), with the year cut to 16 bits.
  for (std::uint32_t day : {2932898u, 4000000000u, 4294967295u - 146097u}) {
    std::uint16_t y1, m1, d1, y2, m2, d2;
    time_date::to_ymd(day, y1, m1, d1);
    time_date::to_ymd(day + 146097u, y2, m2, d2);
    EXPECT_GE(m1, 1);
    EXPECT_LE(m1, 12);
    EXPECT_GE(d1, 1);
    EXPECT_LE(d1, 31);
    EXPECT_EQ(static_cast<std::uint16_t>(y1 + 400), y2) << day;
    EXPECT_EQ(m1, m2) << day;
    EXPECT_EQ(d1, d2) << day;
    EXPECT_EQ(time_date::day_of_week(day), time_date::day_of_week(day + 146097u)) << day;
  }
  // The weekday of the last day number is counted without wrapping.
  EXPECT_EQ(time_date::day_of_week(4294967295u), (4294967295ull + 3) % 7 + 1);
}

}  // namespace
}  // namespace zqtc
