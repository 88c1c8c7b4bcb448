#include "basisclient/system/local_time.h"

#include <atomic>

namespace System {

namespace {

std::atomic<std::int64_t> g_cachedOffsetMicros{0};

}  // namespace

void getLocalTime(LocalTime& record) noexcept { record = platform::local_time_now(); }

std::int64_t impl::offsetMillis(LocalTime utc, const LocalTime& local) noexcept {
  if (local.second < utc.second) {
    if (++utc.minute == 60) {
      utc.minute = 0;
      if (++utc.hour == 24) {
        utc.hour = 0;
        if (++utc.day_of_week == 7) utc.day_of_week = 0;
      }
    }
  }
  std::int64_t days = 0;
  switch (static_cast<int>(local.day_of_week) - static_cast<int>(utc.day_of_week)) {
    case 0:
      break;
    case 1:
    case -6:
      days = 1;
      break;
    case -1:
    case 6:
      days = -1;
      break;
    default:
      return 0;
  }
  const std::int64_t hours = days * 24 + local.hour - utc.hour;
  return (hours * 60 + local.minute - utc.minute) * 60000;
}

std::int64_t localTimeOffsetMillis() noexcept {
  platform::update_time_zone();
  const LocalTime utc = platform::utc_time_now();
  const LocalTime local = platform::local_time_now();
  return impl::offsetMillis(utc, local);
}

std::int64_t refreshLocalTimeOffset() noexcept {
  const std::int64_t offset = localTimeOffsetMillis();
  g_cachedOffsetMicros.store(offset * 1000, std::memory_order_relaxed);
  return offset;
}

std::int64_t cachedLocalTimeOffsetMicros() noexcept {
  return g_cachedOffsetMicros.load(std::memory_order_relaxed);
}

}  // namespace System
