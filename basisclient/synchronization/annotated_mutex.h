// Synchronization::AnnotatedMutex, the recursive SystemMutex as clang's
// thread-safety analysis sees a mutex, and Synchronization::MutexHold, the
// scoped lock of one.
//
// A member marked CALDER_GUARDED_BY(mutex_) (platform/thread_safety.h) is
// then checked at compile time: every access must sit where a MutexHold of
// that mutex (or a CALDER_REQUIRES) is in force. The mutex behaves as
// SystemMutex does (its owner may lock it again, it must unlock it as
// often), but the analysis counts one hold per scope: a function that holds
// the mutex and calls one that takes it again is marked CALDER_REQUIRES on
// a helper instead. Neither class can be copied or moved.
#pragma once

#include <cstdint>

#include "basisclient/synchronization/system_mutex.h"
#include "platform/thread_safety.h"

namespace Synchronization {

class CALDER_CAPABILITY("mutex") AnnotatedMutex {
 public:
  AnnotatedMutex() noexcept = default;
  AnnotatedMutex(const AnnotatedMutex&) = delete;
  AnnotatedMutex& operator=(const AnnotatedMutex&) = delete;

  void lock() noexcept CALDER_ACQUIRE() { mutex_.lock(); }
  bool tryLock() noexcept CALDER_TRY_ACQUIRE(true) { return mutex_.tryLock(); }
  void unlock() noexcept CALDER_RELEASE() { mutex_.unlock(); }

  // As SystemMutex: the owning thread's id (0 when free) and its depth.
  std::uint64_t owner() const noexcept { return mutex_.owner(); }
  std::int32_t lockCount() const noexcept { return mutex_.lockCount(); }

 private:
  SystemMutex mutex_;
};

// Holds `mutex` from construction to destruction.
class CALDER_SCOPED_CAPABILITY MutexHold {
 public:
  explicit MutexHold(AnnotatedMutex& mutex) noexcept CALDER_ACQUIRE(mutex) : mutex_(mutex) {
    mutex_.lock();
  }
  ~MutexHold() CALDER_RELEASE() { mutex_.unlock(); }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

 private:
  AnnotatedMutex& mutex_;
};

}  // namespace Synchronization
