// Synchronization::Barrier: a one-shot rendezvous of one waiting execution
// context and one signaller.
//
// The barrier is one word: 0 fresh, 1 signalled before anyone waited, 2
// signalled and waited (used up), any other value the context that waits.
// wait returns once signal has come, at once when it came first; the
// waiter sleeps on its own context (Execution::Context::wait), so the
// signaller wakes it with Execution::Context::signal. A second wait ("already
// waited") or a second signal ("signaled twice") is an assertion failure
// that ends the process. wait and signal may be called from any thread; the
// barrier must outlive both calls.
#pragma once

#include <atomic>
#include <cstdint>

namespace Execution {
class Context;
}

namespace Synchronization {

class Barrier {
 public:
  static constexpr std::uintptr_t kFresh = 0;
  static constexpr std::uintptr_t kSignalledBeforeWait = 1;
  static constexpr std::uintptr_t kSignalledAndWaited = 2;

  Barrier() noexcept = default;
  Barrier(const Barrier&) = delete;
  Barrier& operator=(const Barrier&) = delete;

  // Waits as `context`, or as the calling thread's current context.
  void wait(Execution::Context& context) noexcept;
  void wait() noexcept;
  void signal() noexcept;

  // The word (see above); a snapshot.
  std::uintptr_t state() const noexcept { return word_.load(std::memory_order_acquire); }

 private:
  std::atomic<std::uintptr_t> word_{kFresh};
};

namespace impl {

// The barrier failure: an assertion failure "Invalid use of barrier: $msg$,
// context $ctx$ ($name$)" with `message` (null: "signal without wait or use
// in wrong thread"), the word and the name that goes with it.
[[noreturn]] void failBarrierUse(std::uintptr_t word, const char* message) noexcept;

}  // namespace impl

}  // namespace Synchronization
