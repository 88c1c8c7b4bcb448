// Synchronization::Mutex: a recursive, exclusive lock owned by an execution
// context (basisclient/execution/context.h) rather than by a thread id.
//
// The owning context may lock again, which only counts up, and must unlock
// as often; the last unlock frees the mutex. While a context owns the
// mutex, its thread holds the mutex's inner thread lock, so the mutex must
// be unlocked on the thread whose context owns it. A thread without a
// context gets a system context on its first lock. Unlocking a mutex the
// context does not own and destroying a locked mutex
// (ERR_MUTEX_LOCKED_UNEXPECTED) are assertion failures that end the process;
// so is locking a destroyed mutex. lock/unlock without a context make the
// mutex usable with std::lock_guard. Cannot be copied or moved.
#pragma once

#include <atomic>
#include <cstdint>

#include "basisclient/synchronization/system_mutex.h"
#include "basisclient/synchronization/system_semaphore.h"

namespace Execution {
class Context;
}

namespace Synchronization {

class Mutex {
 public:
  // Free. `name` is not used.
  explicit Mutex(const char* name = nullptr) noexcept;
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Waits until the mutex is free or owned by `context` (or the calling
  // thread's current context), then counts up.
  void lock(Execution::Context& context) noexcept;
  void lock() noexcept;
  // Counts down for the owning context; returns the remaining count (0:
  // the mutex is free now).
  std::int32_t unlock(Execution::Context& context) noexcept;
  std::int32_t unlock() noexcept;

  // The owning context, null when free; a snapshot unless the caller owns
  // the mutex.
  const Execution::Context* owner() const noexcept;
  // The recursion depth of the owner, 0 when free; a snapshot as above.
  std::int32_t lockCount() const noexcept { return lockCount_.load(std::memory_order_relaxed); }

 private:
  // Called with the inner lock just taken and the owner seen as 0.
  void takeOwnership(Execution::Context& context) noexcept;

  std::atomic<std::int32_t> lockCount_{0};  // changed only by the owner
  SystemMutex inner_;                       // held by the owner's thread for the whole ownership
  SystemSemaphore pass_{1};                 // passed through while the owner word says detached
  std::atomic<std::uintptr_t> owner_{0};    // owner word (impl/owner_word.h)
};

}  // namespace Synchronization
