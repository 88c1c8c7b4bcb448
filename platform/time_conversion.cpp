#include "platform/time_conversion.h"

#include <time.h>

#include <cerrno>
#include <limits>

namespace platform {

namespace {

void fill(const tm& fields, broken_down_time* time) noexcept {
  time->second = fields.tm_sec;
  time->minute = fields.tm_min;
  time->hour = fields.tm_hour;
  time->day = fields.tm_mday;
  time->month = fields.tm_mon;
  time->year = fields.tm_year;
  time->weekday = fields.tm_wday;
  time->day_of_year = fields.tm_yday;
  time->daylight = fields.tm_isdst > 0 ? 1 : fields.tm_isdst == 0 ? 0 : -1;
  time->utc_offset = static_cast<std::int64_t>(fields.tm_gmtoff);
}

bool fits(std::int64_t seconds) noexcept {
  return seconds >= std::numeric_limits<time_t>::min() &&
         seconds <= std::numeric_limits<time_t>::max();
}

}  // namespace

int local_time_of(std::int64_t seconds, broken_down_time* time) noexcept {
  *time = broken_down_time{};
  if (!fits(seconds)) return EOVERFLOW;
  tzset();
  const time_t t = static_cast<time_t>(seconds);
  tm fields;
  if (localtime_r(&t, &fields) == nullptr) return EOVERFLOW;
  fill(fields, time);
  return 0;
}

int utc_time_of(std::int64_t seconds, broken_down_time* time) noexcept {
  *time = broken_down_time{};
  if (!fits(seconds)) return EOVERFLOW;
  const time_t t = static_cast<time_t>(seconds);
  tm fields;
  if (gmtime_r(&t, &fields) == nullptr) return EOVERFLOW;
  fill(fields, time);
  return 0;
}

void time_zone_biases(std::int32_t* bias, std::int32_t* daylight_bias) noexcept {
  tzset();
  // timezone: seconds west of UTC in standard time; daylight: whether the
  // zone has a daylight-saving rule (taken as one hour ahead).
  *bias = static_cast<std::int32_t>(timezone / 60);
  *daylight_bias = daylight != 0 ? -60 : 0;
}

}  // namespace platform
