// Synchronization::SystemEvent and Synchronization::SimpleSystemEvent: flags
// that threads wait for.
//
// An auto-reset event lets one waiter through per set and is clear again
// afterwards; a manual-reset event stays set and lets every waiter through
// until it is reset. Any thread may set an event, whoever waits on it. A
// failing wait is an assertion failure (ERR_SYS_EVENT_LOCK) that ends the
// process. All operations may be called from any thread; events cannot be
// copied or moved.
#pragma once

#include <cstdint>

#include "basisclient/synchronization/system_mutex.h"
#include "platform/event.h"

namespace Synchronization {

class SystemEvent {
 public:
  SystemEvent(bool autoReset, bool initiallySet) noexcept : event_(!autoReset, initiallySet) {}
  SystemEvent(const SystemEvent&) = delete;
  SystemEvent& operator=(const SystemEvent&) = delete;

  // Waits as long as it takes for the event to be set.
  void wait() noexcept;
  void set() noexcept { event_.set(); }
  void reset() noexcept { event_.reset(); }

 private:
  platform::Event event_;
};

// An event built from a SystemMutex and a condition variable. The system
// creates it set and never changes it afterwards; a wait on a clear event
// sleeps until the process ends.
class SimpleSystemEvent {
 public:
  SimpleSystemEvent(bool autoReset, bool initiallySet) noexcept
      : state_(initiallySet ? 1 : 0), stateAfterWait_(autoReset ? 0 : 1) {}
  SimpleSystemEvent(const SimpleSystemEvent&) = delete;
  SimpleSystemEvent& operator=(const SimpleSystemEvent&) = delete;

  // Waits until the event is set; an auto-reset event is clear afterwards.
  void wait() noexcept;
  bool isSet() noexcept;

 private:
  std::int32_t state_;           // 1 set, 0 clear; guarded by lock_
  std::int32_t stateAfterWait_;  // stored into state_ by each returning wait
  SystemMutex lock_;
  SystemConditionVariable condition_;
};

}  // namespace Synchronization
