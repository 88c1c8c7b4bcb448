// Calendar days of the library's date-time type: day numbers (days since
// 1970-01-01, day 0) turned into Gregorian dates and weekdays.
//
// The functions accept every 32-bit day number and never fail. Their dates
// agree with the proleptic Gregorian calendar up to 9999-12-31 (day 2932896)
// and beyond, as long as the year fits in 16 bits; callers reject day numbers
// of 2932898 or more before converting (zqtc::time_overflow_error).
#pragma once

#include <cstdint>

namespace zqtc {

class time_date {
 public:
  // 1 for Monday to 7 for Sunday: (day + 3) mod 7 + 1, so day 0 (a
  // Thursday) gives 4.
  static std::uint32_t day_of_week(std::uint32_t day) noexcept;

  // The date of `day`: month 1-12, day of month 1-31; the year is cut to 16
  // bits for days past year 65535.
  static void to_ymd(std::uint32_t day, std::uint16_t& year, std::uint16_t& month,
                     std::uint16_t& day_of_month) noexcept;
};

namespace impl {

// The year of `day`, cut to 16 bits as in time_date::to_ymd.
std::uint16_t year_of_day(std::uint32_t day) noexcept;

}  // namespace impl
}  // namespace zqtc
