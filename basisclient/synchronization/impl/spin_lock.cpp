#include "basisclient/synchronization/spin_lock.h"

#include "basisclient/diagnose/assert_error.h"
#include "platform/thread.h"

namespace Synchronization {

void SpinLock::lockContended() noexcept {
  std::uint32_t failures = 1;  // the attempt in lock()
  for (;;) {
    if (failures % 1024 == 0) platform::yield_processor();
    // Reading first keeps the cache line shared while the lock is taken.
    std::uint32_t expected = 0;
    if (word_.load(std::memory_order_relaxed) == 0 &&
        word_.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                    std::memory_order_relaxed)) {
      return;
    }
    ++failures;
  }
}

void SpinLock::failNotLocked() noexcept {
  // Retrying would spin forever: no holder will ever set the word to 1 for
  // this unlock.
  Diagnose::AssertError::triggerAssert("m_lock == 1", __FILE__, __LINE__);
}

}  // namespace Synchronization
