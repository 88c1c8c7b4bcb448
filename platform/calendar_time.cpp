#include "platform/calendar_time.h"

#include <time.h>

namespace platform {

namespace {

calendar_time broken_down(bool local) noexcept {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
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

}  // namespace

calendar_time utc_time_now() noexcept { return broken_down(false); }
calendar_time local_time_now() noexcept { return broken_down(true); }
void update_time_zone() noexcept { tzset(); }

}  // namespace platform
