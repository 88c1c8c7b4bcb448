// Local time of day and the offset of the local time zone from UTC.
//
// The offset is local time minus UTC in whole minutes, expressed in
// milliseconds; it comes from the process's time zone (TZ and the system's
// zone files, read again at each computation). All functions may be called
// from any thread.
#pragma once

#include <cstdint>

#include "platform/calendar_time.h"

namespace System {

// Eight 16-bit fields: year, month, day_of_week (0 Sunday), day, hour,
// minute, second, milliseconds.
using LocalTime = platform::calendar_time;

// The current local date and time.
void getLocalTime(LocalTime& record) noexcept;

// Local time minus UTC in milliseconds, now.
std::int64_t localTimeOffsetMillis() noexcept;
// The same, also kept (in microseconds) for cachedLocalTimeOffsetMicros.
std::int64_t refreshLocalTimeOffset() noexcept;
// The offset of the last refresh in microseconds; 0 before the first.
std::int64_t cachedLocalTimeOffsetMicros() noexcept;

namespace impl {

// The offset from a UTC reading and a local reading taken just after it:
// when the local second is smaller than the UTC one a minute boundary fell
// between the two and the UTC reading is taken a minute later; days are
// told apart by the day of the week; seconds and milliseconds do not count.
// Readings more than a day apart give 0.
std::int64_t offsetMillis(LocalTime utc, const LocalTime& local) noexcept;

}  // namespace impl

}  // namespace System
