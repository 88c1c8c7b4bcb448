// Synchronization::SystemMutex, the recursive mutex of a thread, and
// Synchronization::SystemConditionVariable, which waits on it.
//
// The mutex is owned by an operating-system thread: the owner may lock it
// again, which only counts up, and must unlock it as often; the last unlock
// frees it. Beneath the owner and the depth lies a word lock
// (word_lock.h): a mutex nobody else holds is taken and freed without a
// call into the C library, and a thread that waits for it sleeps. Unlocking on a thread that is not
// the owner is an assertion failure (ERR_SYS_MTX_LOCKED_BY_OTHER) that ends the process. The owner
// id is 0 exactly when the lock count is 0. lock/unlock make the mutex usable with std::lock_guard
// and std::unique_lock. A mutex may be destroyed only when free (nothing checks it). Neither class
// can be copied or moved.
#pragma once

#include <cstdint>

#include <atomic>

#include "basisclient/synchronization/thread_ownership.h"
#include "basisclient/synchronization/word_lock.h"
#include "platform/thread.h"

namespace Synchronization {

class SystemMutex {
 public:
  SystemMutex() noexcept = default;
  SystemMutex(const SystemMutex&) = delete;
  SystemMutex& operator=(const SystemMutex&) = delete;

  // Waits until the mutex is free or owned by the caller, then counts up.
  // Taking a free mutex calls nothing (lockWaiting is the way that waits),
  // so that the common case keeps no registers of its own.
  void lock() noexcept {
    const std::uint64_t self = platform::current_thread_id();
    if (ownership_.reenter(self)) return;
    if (!inner_.tryLock()) {
      lockWaiting(self);
      return;
    }
    takeOwnership(self);
  }
  // As lock, but returns false at once when another thread owns the mutex.
  bool tryLock() noexcept {
    const std::uint64_t self = platform::current_thread_id();
    if (ownership_.reenter(self)) return true;
    if (!inner_.tryLock()) return false;
    takeOwnership(self);
    return true;
  }
  // Counts down; the last unlock frees the mutex. Assertion failure on a
  // thread that is not the owner.
  void unlock() noexcept {
    if (ownership_.owner() != platform::current_thread_id()) failNotOwner();
    if (ownership_.leave()) inner_.unlock();
  }

  // The owning thread's id (platform/thread.h), 0 when free; a snapshot
  // unless the caller owns the mutex.
  std::uint64_t owner() const noexcept { return ownership_.owner(); }
  // The recursion depth of the owner, 0 when free; a snapshot as above.
  std::int32_t lockCount() const noexcept { return ownership_.depth(); }

 private:
  friend class SystemConditionVariable;

  // Called with the inner mutex just taken: checks that nobody owned it and
  // makes `self` the owner at depth 1.
  void takeOwnership(std::uint64_t self) noexcept {
    if (!ownership_.isFree()) failNotFree();
    ownership_.take(self);
  }
  // lock when another thread holds the inner lock: waits for it, then
  // takes ownership.
  [[gnu::noinline]] void lockWaiting(std::uint64_t self) noexcept;
  [[noreturn]] void failNotOwner() const noexcept;
  [[noreturn]] static void failNotFree() noexcept;

  ThreadOwnership ownership_;
  WordLock inner_;  // held once by the owner, whatever the depth
};

class SystemConditionVariable {
 public:
  SystemConditionVariable() noexcept = default;
  SystemConditionVariable(const SystemConditionVariable&) = delete;
  SystemConditionVariable& operator=(const SystemConditionVariable&) = delete;

  // Releases `mutex` completely, however deep the caller holds it, sleeps
  // until notified (or woken spuriously: wait in a loop on the condition)
  // and holds it again at the same depth. Assertion failure when the caller
  // does not own `mutex`.
  void wait(SystemMutex& mutex) noexcept;
  void notifyOne() noexcept {
    notifications_.fetch_add(1, std::memory_order_release);
    notifications_.notify_one();
  }
  void notifyAll() noexcept {
    notifications_.fetch_add(1, std::memory_order_release);
    notifications_.notify_all();
  }

 private:
  // Counts the notifications: a waiter reads it while it still holds the
  // mutex and sleeps only while it has not changed, so that a notification
  // between its release of the mutex and its sleep is not lost.
  std::atomic<std::uint32_t> notifications_{0};
};

}  // namespace Synchronization
