// The current date and time broken down into calendar fields, in UTC and in
// the local time zone of the process.
//
// Each reading takes the wall clock anew, so two readings one after the
// other may straddle a second or a minute. The local zone is the one the
// process's TZ setting and the system's zone files name; update_time_zone
// reads them again. All functions may be called from any thread.
//
// Also breaks a given moment (a file's last write) into its UTC fields.
// Rests on clock_gettime, gmtime_r, localtime_r and tzset.
#pragma once

#include <cstdint>

namespace platform {

struct calendar_time {
  std::uint16_t year;
  std::uint16_t month;        // 1 to 12
  std::uint16_t day_of_week;  // 0 Sunday to 6 Saturday
  std::uint16_t day;          // 1 to 31
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::uint16_t milliseconds;
};

calendar_time utc_time_now() noexcept;
calendar_time local_time_now() noexcept;
// The UTC fields of a moment given in seconds and nanoseconds since
// 1970-01-01 00:00 UTC (a file's last write); the milliseconds are cut,
// not rounded.
calendar_time utc_time_of(std::int64_t seconds, std::uint32_t nanoseconds) noexcept;
void update_time_zone() noexcept;

}  // namespace platform
