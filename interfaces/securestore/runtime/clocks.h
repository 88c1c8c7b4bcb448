// The clocks of the secure store's runtime: a nanosecond clock on the
// performance counter, a selectable microsecond clock (performance counter
// or time of day), the choice between the performance counter and the
// processor's time-stamp counter as the raw counter (the time-stamp
// counter only where it runs at the performance counter's rate and agrees
// across processors), and a continuous local time that never repeats an
// hour when daylight-saving time ends.
//
// On this platform the performance counter is the monotonic counter of
// platform/clock.h (nanoseconds). Every clock sets itself up on first use
// and keeps its state for the life of the process; reads never fail. The
// raw-counter choice is made once, by one thread; other first callers wait
// for it in 100-ms sleeps. contLocalTime returns a process-wide record and
// is meant for one thread at a time.
#pragma once

#include <cstdint>

#include "platform/time_conversion.h"

// The kinds of pfclockSelect and pfclockResolution.
inline constexpr std::int32_t PFCLOCK_TIME_OF_DAY = 1;
inline constexpr std::int32_t PFCLOCK_PERF_COUNTER = 2;

// Nanoseconds from the performance counter.
std::uint64_t pfnanoclock() noexcept;
// Nanoseconds per unit of pfnanoclock: 1.
std::uint32_t pfnanoclockResolution() noexcept;

// The selected microsecond clock; on first use chosen by the environment
// variable PFCLOCK: unset or "tessan_clock" the performance counter,
// "gettimeofday" the time of day; any other value is reported on standard
// error ("*** ERROR => bad PFCLOCK variable >value<") and selects the
// performance counter.
std::int64_t pfclock() noexcept;
// Selects the clock of `kind` (others change nothing); 0.
std::int32_t pfclockSelect(std::int32_t kind) noexcept;
// 4294 for both kinds (the seconds after which 32 bits of microseconds
// wrap; kind 2 sets the performance-counter clock up first), 0 otherwise.
std::uint32_t pfclockResolution(std::int32_t kind) noexcept;
// Microseconds from the raw counter.
std::int64_t pfclockPerfCounter() noexcept;
// Microseconds of the time of day, modulo 2^32.
std::int64_t pfclockTimeOfDay() noexcept;

// Seconds since 1970 and microseconds (millisecond resolution); with
// `bias` and `daylightBias`, the time-zone biases in minutes. 0.
std::int32_t timeOfDay(std::int64_t* seconds, std::int64_t* microseconds,
                       std::int32_t* bias = nullptr, std::int32_t* daylightBias = nullptr) noexcept;

// The current raw-counter reading, choosing the reader on first use: the
// performance counter when TESSAN_USE_WIN_TIMER is set or the time-stamp
// counters do not qualify (checkTscSync(0)), else the time-stamp counter.
std::int32_t readHighResCounter(std::uint64_t* counter) noexcept;
// Whether the raw counter is the time-stamp counter (after the choice).
bool usesTimeStampCounter() noexcept;

// 1 when the time-stamp counter and the performance counter read nearly
// the same value (their quotient strictly between 0.9 and 1.1), else 0.
std::int32_t checkTscFrequency() noexcept;
// 1 when the counter (0: the time-stamp counter, 1: the performance
// counter) never runs backwards from one processor to the next, else 0.
// Moves the calling thread across every processor it may run on once.
std::int32_t checkTscSync(std::int32_t usePerformanceCounter) noexcept;

// The broken-down local time of `seconds`, continuous over the end of
// daylight-saving time: in the 2u seconds around a switch back by u the
// local clock runs at half speed. Null (errno ERANGE) when a time cannot be
// converted.
const platform::broken_down_time* contLocalTime(std::int64_t seconds) noexcept;
