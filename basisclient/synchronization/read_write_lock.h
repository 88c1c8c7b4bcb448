// Synchronization::ReadWriteLock: one exclusive owner or any number of
// shared holders, for execution contexts (basisclient/execution/context.h);
// Synchronization::ExclusiveLockHandle and Synchronization::SharedLockHandle
// take it for a scope.
//
// The exclusive owner is a context and holds both the lock's exclusive
// mutex and the write side of its system read-write lock
// (basisclient/synchronization/system_read_write_lock.h), which does the
// blocking; exclusive locking is not recursive. Shared holders are counted
// in the lock bits, not identified, one at a time (a count other than 1 is
// an assertion failure). A shared locker waits while an exclusive owner
// holds the lock. Misuse (unlocking what is not held, too many shared
// holders, destroying a held lock) is an assertion failure that ends the
// process. Cannot be copied or moved.
#pragma once

#include <atomic>
#include <cstdint>

#include "basisclient/synchronization/semaphore_mutex.h"
#include "basisclient/synchronization/system_event.h"
#include "basisclient/synchronization/system_read_write_lock.h"

namespace Execution {
class Context;
}

namespace Synchronization {

namespace impl {

// The lock bits: shared count, exclusive bit, intent bit (kept by shared
// operations, set by none).
inline constexpr std::uint64_t RWL_SHRD_MASK = 0x00FFFFFFFFFFFFFFull;
inline constexpr std::uint64_t RWL_EXCL_LOCK = 0x0400000000000000ull;
inline constexpr std::uint64_t RWL_INTD_LOCK = 0x0800000000000000ull;

}  // namespace impl

class ReadWriteLock {
 public:
  // Free. `name` is not used.
  explicit ReadWriteLock(const char* name = nullptr) noexcept;
  ~ReadWriteLock();
  ReadWriteLock(const ReadWriteLock&) = delete;
  ReadWriteLock& operator=(const ReadWriteLock&) = delete;

  // For `context`, or the calling thread's current context.
  void lockExclusive(Execution::Context& context) noexcept;
  void lockExclusive() noexcept;
  void unlockExclusive(Execution::Context& context) noexcept;
  void unlockExclusive() noexcept;

  // Takes the lock shared `count` (= 1) times without waiting; false when
  // an exclusive owner holds or waits for it.
  bool tryLockShared(Execution::Context& context, std::int32_t count) noexcept;
  // Takes it shared, waiting as long as an exclusive owner holds it.
  void lockShared(Execution::Context& context, std::int32_t count) noexcept;
  // tryLockShared, then lockShared, for the current context.
  void lockShared(std::int32_t count = 1) noexcept;
  // Gives `count` shared holds back; more than are held is an assertion
  // failure (ERR_RWLOCK_NOTENOUGH_SHARED).
  void unlockShared(Execution::Context& context, std::int32_t count) noexcept;
  void unlockShared(std::int32_t count = 1) noexcept;

  // Snapshots: the lock bits and the exclusive owner (null without one).
  std::uint64_t lockBits() const noexcept { return lockBits_.load(std::memory_order_acquire); }
  const Execution::Context* exclusiveOwner() const noexcept;

 private:
  // Counts one shared holder in (after the system lock was taken shared).
  void addSharedHolder() noexcept;

  SystemReadWriteLock systemLock_;
  SimpleSystemEvent promotionEvent_{false, true};  // manual reset, set; stays set
  SemaphoreMutex exclusiveMutex_;                  // serialises exclusive lockers
  std::atomic<std::uint64_t> lockBits_{0};
  std::atomic<std::uintptr_t> owner_{0};  // exclusive owner (impl/owner_word.h)
};

// Holds `lock` exclusively for the current context for its lifetime.
class ExclusiveLockHandle {
 public:
  explicit ExclusiveLockHandle(ReadWriteLock& lock) noexcept : lock_(&lock) {
    lock_->lockExclusive();
  }
  ~ExclusiveLockHandle() {
    if (lock_ != nullptr) lock_->unlockExclusive();
  }
  ExclusiveLockHandle(const ExclusiveLockHandle&) = delete;
  ExclusiveLockHandle& operator=(const ExclusiveLockHandle&) = delete;

 private:
  ReadWriteLock* lock_;
};

// Holds `lock` shared (count 1) for its lifetime.
class SharedLockHandle {
 public:
  explicit SharedLockHandle(ReadWriteLock& lock) noexcept : lock_(&lock) { lock_->lockShared(1); }
  ~SharedLockHandle() {
    if (lock_ != nullptr) lock_->unlockShared(1);
  }
  SharedLockHandle(const SharedLockHandle&) = delete;
  SharedLockHandle& operator=(const SharedLockHandle&) = delete;

 private:
  ReadWriteLock* lock_;
};

}  // namespace Synchronization
