// Synchronization::SystemReadWriteLock: one writer or many readers, by
// thread.
//
// A writer holds the writer semaphore for its whole write, so readers that
// come after a waiting writer queue behind it (writers are preferred). A
// reader passes through the writer semaphore; the first reader of a group
// takes the no-readers event for the whole group and the last one, on
// whatever thread, sets it again. That event is what a writer waits for.
// Readers are counted, not identified: the caller keeps its own balance. The
// lock is not recursive for writers (a writer locking again waits forever).
// Misuse (unlocking what is not locked, destroying a lock in use) and
// failing system calls are assertion failures (ERR_SYS_RW_LOCKED_UNEXPECTED,
// ERR_SYS_RW_LOCK) that end the process. Cannot be copied or moved.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/event.h"
#include "platform/semaphore.h"

namespace Synchronization {

class SystemReadWriteLock {
 public:
  SystemReadWriteLock() noexcept;
  // Assertion failure when a writer or a reader still holds the lock.
  ~SystemReadWriteLock();
  SystemReadWriteLock(const SystemReadWriteLock&) = delete;
  SystemReadWriteLock& operator=(const SystemReadWriteLock&) = delete;

  void lockExclusive() noexcept;
  // Only the writer may unlock.
  void unlockExclusive() noexcept;
  void lockShared() noexcept;
  // False at once, changing nothing, while a writer holds or waits for the
  // lock.
  bool tryLockShared() noexcept;
  // Assertion failure when no reader holds the lock.
  void unlockShared() noexcept;

 private:
  // The part of lockShared and tryLockShared after the writer semaphore was
  // taken; `eventCondition` names the wait for the no-readers event.
  void joinReaders(const char* eventCondition) noexcept;
  [[noreturn]] void failUnexpected(std::int32_t line, const char* condition,
                                   std::int64_t counter) const noexcept;

  std::atomic<std::uint64_t> owner_{0};   // the writer's thread id, 0 without writer
  std::atomic<std::int64_t> counter_{0};  // -1 written, n > 0 readers, 0 free
  platform::Event noReaders_;             // auto-reset; clear while readers or a writer hold it
  platform::Semaphore writerMutex_;       // binary; held by a writer, passed by readers
};

}  // namespace Synchronization
