// A counting semaphore of the platform layer with a fixed maximum.
//
// The semaphore holds between 0 and its maximum units. A wait takes one unit,
// sleeping while there is none; a release adds units and wakes as many
// waiters. A release that would pass the maximum is refused as a whole, so a
// semaphore of maximum 1 works as a binary lock that cannot be released
// twice. No owner is kept: any thread may release. All operations may be
// called from any thread; the semaphore cannot be copied or moved.
//
// Rests on pthread_mutex and pthread_cond.
#pragma once

#include <cstdint>

#include "platform/mutex.h"
#include "platform/wait.h"

namespace platform {

class Semaphore {
 public:
  // `initial` units, never more than `maximum`. When 0 <= initial <=
  // maximum and maximum >= 1 do not hold, error() is EINVAL and every wait
  // and release fails with it.
  Semaphore(std::int32_t initial, std::int32_t maximum) noexcept;
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // 0 when the semaphore was created, else the error number.
  int error() const noexcept { return error_; }

  // Takes one unit, waiting at most `timeout` milliseconds for one
  // (wait_forever: no limit; 0: only tries).
  wait_result wait(std::uint32_t timeout) noexcept;

  // Adds `count` units: 0 when done; EOVERFLOW, adding nothing, when the
  // units would pass the maximum; EINVAL for a count below 1.
  int release(std::int32_t count = 1) noexcept;

 private:
  Mutex mutex_;
  ConditionVariable available_;
  std::int32_t units_;
  std::int32_t maximum_;
  int error_;
};

}  // namespace platform
