// Seconds since 1970 broken down into calendar fields, in UTC and in the
// local time zone of the process (TZ and the system's zone files, read
// again at each conversion), with the daylight-saving flag, and the
// offsets of the local zone.
//
// All functions may be called from any thread.
#pragma once

#include <cstdint>

namespace platform {

struct broken_down_time {
  std::int32_t second = 0;       // 0 to 60
  std::int32_t minute = 0;       // 0 to 59
  std::int32_t hour = 0;         // 0 to 23
  std::int32_t day = 0;          // day of the month, 1 to 31
  std::int32_t month = 0;        // 0 January to 11 December
  std::int32_t year = 0;         // years since 1900
  std::int32_t weekday = 0;      // 0 Sunday to 6 Saturday
  std::int32_t day_of_year = 0;  // 0 to 365
  std::int32_t daylight = 0;     // 1 in daylight-saving time, 0 not, -1 unknown
  std::int64_t utc_offset = 0;   // local time minus UTC, in seconds
};

// 0, or EOVERFLOW when the time cannot be converted.
int local_time_of(std::int64_t seconds, broken_down_time* time) noexcept;
int utc_time_of(std::int64_t seconds, broken_down_time* time) noexcept;

// The local zone's offsets in minutes, signed as UTC minus local time: the
// standard-time bias, and the further bias while daylight-saving time is
// in force (0 for a zone without it).
void time_zone_biases(std::int32_t* bias, std::int32_t* daylight_bias) noexcept;

}  // namespace platform
