// Calendar days (zqt/base/time_date.h).
//
// The year comes from a quick formula while every fourth year is a leap
// year (up to 2099-12-31), else from the 400-year cycle. The date is then
// counted in a year that starts on 1 March, which puts the leap day last and
// gives every month a fixed first day.
#include "zqt/base/time_date.h"

#include <cstdint>

namespace zqtc {

namespace {

constexpr std::uint64_t kLastDayOfSimpleLeapRule = 47481;  // 2099-12-31
constexpr std::uint64_t kDaysPer400Years = 146097;
constexpr std::uint64_t kDaysPerCentury = 36524;
constexpr std::uint64_t kDaysPer4Years = 1461;

// The first day of each month of a year that starts on 1 March.
constexpr std::uint32_t kMarchMonthStart[12] = {0,   31,  61,  92,  122, 153,
                                                184, 214, 245, 275, 306, 337};

bool is_leap(std::uint64_t year) noexcept {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The days from 1970-01-01 to 1 January of `year` (1970 or later).
std::uint64_t days_before_year(std::uint64_t year) noexcept {
  const std::uint64_t years = year - 1970;
  return 365 * years + (year - 1969) / 4 - (year - 1901) / 100 + (year - 1601) / 400;
}

// The full year of `day`.
std::uint64_t full_year_of_day(std::uint64_t day) noexcept {
  if (day <= kLastDayOfSimpleLeapRule) return 1970 + (4 * day + 2) / kDaysPer4Years;
  // Count from 1 March 2000, the day after the leap day that ends a
  // 400-year cycle: each cycle has 146097 days, each of its first three
  // centuries 36524, each 4-year block 1461, the last block or century one
  // day more (its leap day falls at its end).
  const std::uint64_t from_2000 = day - 11017;  // 2000-03-01 is day 11017
  const std::uint64_t cycle = from_2000 / kDaysPer400Years;
  const std::uint64_t in_cycle = from_2000 % kDaysPer400Years;
  const std::uint64_t year_in_cycle =
      (in_cycle - in_cycle / (kDaysPer4Years - 1) + in_cycle / kDaysPerCentury -
       in_cycle / (kDaysPer400Years - 1)) /
      365;
  const std::uint64_t day_in_year =
      in_cycle - (365 * year_in_cycle + year_in_cycle / 4 - year_in_cycle / 100);
  // Days from 1 January on (306 days after 1 March) belong to the next year.
  return 2000 + 400 * cycle + year_in_cycle + (day_in_year >= 306 ? 1 : 0);
}

}  // namespace

std::uint32_t time_date::day_of_week(std::uint32_t day) noexcept {
  return static_cast<std::uint32_t>((std::uint64_t{day} + 3) % 7 + 1);
}

void time_date::to_ymd(std::uint32_t day, std::uint16_t& year, std::uint16_t& month,
                       std::uint16_t& day_of_month) noexcept {
  const std::uint64_t full_year = full_year_of_day(day);
  const std::uint64_t day_of_year = day - days_before_year(full_year);
  const std::uint64_t before_march = is_leap(full_year) ? 60 : 59;
  const std::uint64_t march_day =
      day_of_year < before_march ? day_of_year + 306 : day_of_year - before_march;
  std::uint32_t m = 11;
  while (kMarchMonthStart[m] > march_day) --m;
  year = static_cast<std::uint16_t>(full_year);
  month = static_cast<std::uint16_t>(m < 10 ? m + 3 : m - 9);
  day_of_month = static_cast<std::uint16_t>(march_day - kMarchMonthStart[m] + 1);
}

namespace impl {

std::uint16_t year_of_day(std::uint32_t day) noexcept {
  return static_cast<std::uint16_t>(full_year_of_day(day));
}

}  // namespace impl
}  // namespace zqtc
