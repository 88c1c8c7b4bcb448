// Synchronization::SystemSemaphore, the counting semaphore of the basis
// services, and Synchronization::Semaphore, the same with a checked signal.
//
// The semaphore holds up to 2147483647 units. Times are microseconds; each
// wait of the system lasts whole milliseconds, at least 1, so a time below
// 1000 microseconds waits 1 millisecond. A time of 0 means "no limit" for
// the timed waits. Waits for several units take them one by one; a wait that
// gives up hands back the units it took, so it leaves the semaphore as it
// found it. Every failing system call and a release past the maximum are
// assertion failures (ERR_SYS_SEM_INIT, ERR_SYS_SEM_WAIT,
// ERR_SYS_SEM_SIGNAL) that end the process. All operations may be called
// from any thread; the semaphore cannot be copied or moved.
#pragma once

#include <cstdint>

#include "platform/semaphore.h"

namespace Synchronization {

class SystemSemaphore {
 public:
  static constexpr std::int32_t maximumCount = 2147483647;

  // `initialCount` units (0 to maximumCount).
  explicit SystemSemaphore(std::int32_t initialCount = 0) noexcept;
  // The same; `name` is not used.
  SystemSemaphore(const char* name, std::int32_t initialCount) noexcept;
  SystemSemaphore(const SystemSemaphore&) = delete;
  SystemSemaphore& operator=(const SystemSemaphore&) = delete;

  // Takes one unit, waiting as long as it takes.
  void wait() noexcept;
  // Takes `count` units: all of them at once when they are there, else one
  // by one, waiting as long as it takes.
  void wait(std::int32_t count) noexcept;
  // Takes one unit when there is one; false at once otherwise.
  bool tryWait() noexcept;
  // Takes `count` units when there are that many; false, taking none,
  // otherwise.
  bool tryWait(std::int32_t count) noexcept;
  // Takes one unit, waiting at most `micros` (0: no limit). True when the
  // time ran out and nothing was taken.
  bool timedWait(std::uint64_t micros) noexcept;
  // Takes `count` units before `micros` have passed (0: no limit, as
  // wait(count)). True, taking none, when the time ran out.
  bool timedWait(std::uint64_t micros, std::int32_t count) noexcept;
  // tryWait(count); when that fails, timedWait(micros, count), or
  // wait(count) for a time of 0. True when the time ran out.
  bool acquire(std::int32_t count, std::uint64_t micros) noexcept;

  // Adds one unit, or `count` units.
  void signal() noexcept { signal(1); }
  void signal(std::int32_t count) noexcept;

 private:
  platform::Semaphore semaphore_;
};

class Semaphore : public SystemSemaphore {
 public:
  using SystemSemaphore::signal;
  using SystemSemaphore::SystemSemaphore;
  // A count of 0 is an assertion failure ("count > 0").
  void signal(std::int32_t count) noexcept;
};

}  // namespace Synchronization
