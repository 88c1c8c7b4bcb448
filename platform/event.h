// An event of the platform layer: a flag that threads wait for.
//
// A manual-reset event stays set until reset and lets every waiter through.
// An auto-reset event lets exactly one waiter through per set and is clear
// again afterwards; setting it while it is set changes nothing. Any thread
// may set or reset an event, whoever waits on it, which is what a lock
// handed from one thread to another needs. All operations may be called from
// any thread; the event cannot be copied or moved.
//
// Rests on pthread_mutex and pthread_cond.
#pragma once

#include <cstdint>

#include "platform/mutex.h"
#include "platform/wait.h"

namespace platform {

class Event {
 public:
  Event(bool manual_reset, bool initially_set) noexcept
      : set_(initially_set), manual_reset_(manual_reset) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set() noexcept;
  void reset() noexcept;
  // Waits at most `timeout` milliseconds (wait_forever: no limit; 0: only
  // tests) for the event to be set; an auto-reset event is cleared by the
  // wait that sees it set.
  wait_result wait(std::uint32_t timeout) noexcept;
  // Whether the event is set now (a snapshot).
  bool is_set() noexcept;

 private:
  Mutex mutex_;
  ConditionVariable changed_;
  bool set_;
  const bool manual_reset_;
};

}  // namespace platform
