// Synchronization::SemaphoreMutex: a recursive mutex of a thread over a
// binary semaphore.
//
// Behaves as Synchronization::SystemMutex (owner thread, recursion count,
// unlock only by the owner, else ERR_SYS_MTX_LOCKED_BY_OTHER), but waits in
// a semaphore of maximum 1 instead of a plain mutex. The read-write lock of
// execution contexts uses it. Every failing system call is an assertion
// failure with ERR_SYS_MTX_LOCK. Cannot be copied or moved.
#pragma once

#include <cstdint>

#include "basisclient/synchronization/thread_ownership.h"
#include "platform/semaphore.h"

namespace Synchronization {

class SemaphoreMutex {
 public:
  SemaphoreMutex() noexcept;
  SemaphoreMutex(const SemaphoreMutex&) = delete;
  SemaphoreMutex& operator=(const SemaphoreMutex&) = delete;

  void lock() noexcept;
  void unlock() noexcept;

  // Snapshots as for SystemMutex.
  std::uint64_t owner() const noexcept { return ownership_.owner(); }
  std::int32_t lockCount() const noexcept { return ownership_.depth(); }

 private:
  ThreadOwnership ownership_;
  platform::Semaphore semaphore_;  // initial 1, maximum 1
};

}  // namespace Synchronization
