#include "platform/calendar_time.h"

#include <time.h>

namespace platform {

namespace {

calendar_time broken_down(const timespec& now, bool local) noexcept {
  tm fields{};
  if (local) {
    localtime_r(&now.tv_sec, &fields);
  } else {
    gmtime_r(&now.tv_sec, &fields);
  }
  return {static_cast<std::uint16_t>(fields.tm_year + 1900),
          static_cast<std::uint16_t>(fields.tm_mon + 1),
          static_cast<std::uint16_t>(fields.tm_wday),
          static_cast<std::uint16_t>(fields.tm_mday),
          static_cast<std::uint16_t>(fields.tm_hour),
          static_cast<std::uint16_t>(fields.tm_min),
          static_cast<std::uint16_t>(fields.tm_sec),
          static_cast<std::uint16_t>(now.tv_nsec / 1000000)};
}

calendar_time broken_down_now(bool local) noexcept {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return broken_down(now, local);
}

}  // namespace

calendar_time utc_time_now() noexcept { return broken_down_now(false); }
calendar_time local_time_now() noexcept { return broken_down_now(true); }
calendar_time utc_time_of(std::int64_t seconds, std::uint32_t nanoseconds) noexcept {
  timespec time{};
  time.tv_sec = static_cast<time_t>(seconds);
  time.tv_nsec = static_cast<long>(nanoseconds % 1000000000u);
  return broken_down(time, false);
}
void update_time_zone() noexcept { tzset(); }

}  // namespace platform
