#include "interfaces/securestore/runtime/clocks.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "basisclient/environment.h"
#include "platform/clock.h"
#include "platform/os_thread.h"
#include "platform/process.h"
#include "platform/processor_clock.h"

namespace {

using CounterReader = std::int32_t (*)(std::uint64_t*) noexcept;

std::int32_t readPerfCounter(std::uint64_t* counter) noexcept {
  *counter = platform::monotonic_counter();
  return 1;
}

std::int32_t readTimeStampCounter(std::uint64_t* counter) noexcept {
  *counter = platform::read_time_stamp_counter();
  return 1;
}

std::atomic<CounterReader> g_reader{&readHighResCounter};
std::atomic<int> g_chooser{1};  // the one-shot flag of the choice

// Performance-counter state.
std::atomic<std::int64_t> g_frequency{0};
constexpr std::uint32_t kWrapPeriod = 4294;

using MicrosecondClock = std::int64_t (*)() noexcept;
std::atomic<MicrosecondClock> g_selected{nullptr};

// Continuous local time: the cached switch window [start, end) and the
// last result.
std::int64_t g_windowStart = 0;
std::int64_t g_windowEnd = 0;
platform::broken_down_time g_lastResult;

std::int64_t frequency() noexcept {
  std::int64_t f = g_frequency.load(std::memory_order_acquire);
  if (f == 0) {
    f = static_cast<std::int64_t>(platform::counter_frequency());
    g_frequency.store(f, std::memory_order_release);
  }
  return f;
}

void reportBadVariable(const char* name, const char* value) noexcept {
  char line[512];
  const int length =
      std::snprintf(line, sizeof line, "*** ERROR => bad %s variable >%s<\n", name, value);
  if (length > 0) {
    platform::write_stderr(line, static_cast<std::size_t>(length) < sizeof line
                                     ? static_cast<std::size_t>(length)
                                     : sizeof line - 1);
  }
}

int isDaylightTime(std::int64_t t) noexcept {
  platform::broken_down_time local;
  if (platform::local_time_of(t, &local) != 0) return 0;
  return local.daylight > 0 ? 1 : 0;
}

}  // namespace

std::uint64_t pfnanoclock() noexcept {
  const std::int64_t f = frequency();
  std::uint64_t counter = 0;
  if (f > 0 && readPerfCounter(&counter) != 0) {
    const double nanoseconds = static_cast<double>(counter) * (1e9 / static_cast<double>(f));
    constexpr double kTop = 9223372036854775808.0;  // 2^63
    if (nanoseconds >= kTop) {
      return static_cast<std::uint64_t>(nanoseconds - kTop) | (std::uint64_t{1} << 63);
    }
    return static_cast<std::uint64_t>(nanoseconds);
  }
  return static_cast<std::uint64_t>(pfclockPerfCounter()) * 1000;
}

std::uint32_t pfnanoclockResolution() noexcept { return 1; }

std::int64_t pfclock() noexcept {
  MicrosecondClock clock = g_selected.load(std::memory_order_acquire);
  if (clock == nullptr) {
    const char* value = Basis::getenv("PFCLOCK");
    clock = &pfclockPerfCounter;
    if (value != nullptr) {
      if (std::strcmp(value, "gettimeofday") == 0) {
        clock = &pfclockTimeOfDay;
      } else if (std::strcmp(value, "tessan_clock") != 0) {
        reportBadVariable("PFCLOCK", value);
      }
    }
    MicrosecondClock expected = nullptr;
    if (!g_selected.compare_exchange_strong(expected, clock, std::memory_order_acq_rel)) {
      clock = expected;
    }
  }
  return clock();
}

std::int32_t pfclockSelect(std::int32_t kind) noexcept {
  if (kind == PFCLOCK_TIME_OF_DAY) g_selected.store(&pfclockTimeOfDay, std::memory_order_release);
  if (kind == PFCLOCK_PERF_COUNTER) {
    g_selected.store(&pfclockPerfCounter, std::memory_order_release);
  }
  return 0;
}

std::uint32_t pfclockResolution(std::int32_t kind) noexcept {
  if (kind == PFCLOCK_TIME_OF_DAY) return kWrapPeriod;
  if (kind == PFCLOCK_PERF_COUNTER) {
    frequency();
    return kWrapPeriod;
  }
  return 0;
}

std::int64_t pfclockPerfCounter() noexcept {
  const std::int64_t perMillisecond = frequency() / 1000;
  std::uint64_t counter = 0;
  readHighResCounter(&counter);
  if (perMillisecond <= 0) return 0;
  // counter × 1000 / (frequency / 1000), without the product overflowing.
  const auto divisor = static_cast<std::uint64_t>(perMillisecond);
  return static_cast<std::int64_t>(counter / divisor * 1000 + counter % divisor * 1000 / divisor);
}

std::int64_t pfclockTimeOfDay() noexcept {
  std::int64_t seconds = 0;
  std::int64_t microseconds = 0;
  timeOfDay(&seconds, &microseconds);
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(seconds * 1000000 + microseconds));
}

std::int32_t timeOfDay(std::int64_t* seconds, std::int64_t* microseconds, std::int32_t* bias,
                       std::int32_t* daylightBias) noexcept {
  const platform::wall_time now = platform::wall_clock();
  *seconds = now.seconds;
  *microseconds = static_cast<std::int64_t>(now.milliseconds) * 1000;
  if (bias != nullptr && daylightBias != nullptr) platform::time_zone_biases(bias, daylightBias);
  return 0;
}

std::int32_t readHighResCounter(std::uint64_t* counter) noexcept {
  CounterReader reader = g_reader.load(std::memory_order_acquire);
  if (reader == &readHighResCounter) {
    int expected = 1;
    if (g_chooser.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) {
      CounterReader chosen = &readTimeStampCounter;
      if (Basis::getenv("TESSAN_USE_WIN_TIMER") != nullptr || checkTscSync(0) == 0) {
        chosen = &readPerfCounter;
      }
      g_reader.exchange(chosen, std::memory_order_acq_rel);
      reader = chosen;
    } else {
      while ((reader = g_reader.load(std::memory_order_acquire)) == &readHighResCounter) {
        platform::sleep_milliseconds(100);
      }
    }
  }
  return reader(counter);
}

bool usesTimeStampCounter() noexcept {
  return g_reader.load(std::memory_order_acquire) == &readTimeStampCounter;
}

std::int32_t checkTscFrequency() noexcept {
  const auto stamp = static_cast<double>(platform::read_time_stamp_counter());
  const auto performance = static_cast<double>(platform::monotonic_counter());
  if (performance == 0.0) return 0;
  const double quotient = stamp / performance;
  return quotient > 0.9 && quotient < 1.1 ? 1 : 0;
}

std::int32_t checkTscSync(std::int32_t usePerformanceCounter) noexcept {
  if (frequency() <= 0) return 0;
  if (usePerformanceCounter == 0 && checkTscFrequency() == 0) return 0;
  auto read = [usePerformanceCounter]() {
    return usePerformanceCounter != 0 ? platform::monotonic_counter()
                                      : platform::read_time_stamp_counter();
  };
  static std::uint32_t processors[1024];
  std::size_t count = 0;
  if (platform::allowed_processors(processors, sizeof processors / sizeof processors[0], &count) !=
          0 ||
      count == 0) {
    return 0;
  }
  platform::processor_set saved;
  if (platform::save_processor_set(&saved) != 0) return 0;
  bool ok = true;
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i < count && ok; ++i) {
    if (platform::bind_to_processor(processors[i]) != 0) {
      ok = false;
      break;
    }
    const std::uint64_t reading = read();
    if (reading < previous) ok = false;
    previous = reading;
  }
  if (ok && platform::bind_to_processor(processors[0]) == 0) {
    if (read() < previous) ok = false;
  }
  platform::restore_processor_set(saved);
  return ok ? 1 : 0;
}

const platform::broken_down_time* contLocalTime(std::int64_t t) noexcept {
  if (t < g_windowStart || t >= g_windowEnd) {
    g_windowStart = 0;
    g_windowEnd = 0;
    const bool inRange = t >= 7201 && t <= std::numeric_limits<std::int64_t>::max() - 7200;
    const int daylightNow = inRange ? isDaylightTime(t) : 0;
    // A switch from daylight to standard time within two hours: ahead of t
    // while t is in daylight time, behind it otherwise.
    const std::int64_t other = daylightNow != 0 ? t + 7200 : t - 7200;
    if (inRange && daylightNow != isDaylightTime(other)) {
      platform::broken_down_time before, after;
      std::int64_t low = daylightNow != 0 ? t : other;   // in daylight time
      std::int64_t high = daylightNow != 0 ? other : t;  // in standard time
      if (platform::local_time_of(low, &before) != 0 ||
          platform::local_time_of(high, &after) != 0) {
        errno = ERANGE;
        return nullptr;
      }
      const std::int64_t shift = before.utc_offset - after.utc_offset;
      // The first second of standard time, by halving the interval.
      while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        if (isDaylightTime(middle) != 0) {
          low = middle;
        } else {
          high = middle;
        }
      }
      if (shift > 0) {
        g_windowStart = high - shift;
        g_windowEnd = high + shift;
      }
    }
  }
  std::int64_t shown = t;
  if (t >= g_windowStart && t < g_windowEnd) shown = g_windowStart + (t - g_windowStart) / 2;
  if (platform::local_time_of(shown, &g_lastResult) != 0) {
    errno = ERANGE;
    return nullptr;
  }
  return &g_lastResult;
}
