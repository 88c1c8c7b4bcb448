// The microsecond clock: calibration against the wall clock on first use,
// then the monotonic counter scaled to microseconds.
#include "basisclient/system/clock.h"

#include <mutex>

#include "basisclient/synchronization/system_mutex.h"
#include "platform/clock.h"
#include "zqt/base/never_destroyed.h"
#include "zqt/base/wide_arithmetic.h"

namespace System {

namespace {

// Written once under the calibration lock, before the plain reader is
// published; read only through the plain reader.
std::uint64_t g_frequency = 0;
std::int64_t g_offset = 0;  // microseconds since 1970 minus counter microseconds

// counter × 1000000 / frequency, with the product in 128 bits.
std::uint64_t counterMicros(std::uint64_t counter, std::uint64_t frequency) noexcept {
  std::uint64_t high = 0;
  const std::uint64_t low = zqtc::impl::mul_64x64_128(counter, 1000000, high);
  std::uint64_t remainder = 0;
  return zqtc::impl::div_128_64(high, low, frequency, remainder);
}

std::uint64_t plainReader() noexcept {
  return counterMicros(platform::monotonic_counter(), g_frequency) +
         static_cast<std::uint64_t>(g_offset);
}

std::uint64_t calibratingReader() noexcept {
  static zqtc::impl::never_destroyed<Synchronization::SystemMutex> calibrationLock;
  {
    const std::lock_guard<Synchronization::SystemMutex> lock(calibrationLock.get());
    if (impl::g_clockReader.load(std::memory_order_acquire) != &plainReader) {
      const std::uint64_t frequency = platform::counter_frequency();
      const platform::wall_time wall = platform::wall_clock();
      const std::uint64_t counter = platform::monotonic_counter();
      g_frequency = frequency;
      g_offset = wall.seconds * 1000000 + static_cast<std::int64_t>(wall.milliseconds) * 1000 -
                 static_cast<std::int64_t>(counterMicros(counter, frequency));
      impl::g_clockReader.store(&plainReader, std::memory_order_release);
    }
  }
  return plainReader();
}

}  // namespace

std::atomic<impl::ClockReader> impl::g_clockReader{&calibratingReader};

std::uint64_t currentTimeMillis() noexcept {
  const platform::wall_time wall = platform::wall_clock();
  return static_cast<std::uint64_t>(wall.seconds) * 1000 + wall.milliseconds;
}

}  // namespace System
