// Synchronization::SpinLock: a lock of one 32-bit word (0 free, 1 taken)
// that never sleeps in the kernel.
//
// lock spins on a compare-and-exchange from 0 to 1 and yields the processor
// after every 1024 failed attempts; unlock sets the word back from 1 to 0.
// The lock is not recursive and records no owner: locking it twice on one
// thread spins forever. Unlocking a free lock is an assertion failure that
// ends the process. For short stretches of code only. Usable with
// std::lock_guard; cannot be copied or moved.
#pragma once

#include <atomic>
#include <cstdint>

namespace Synchronization {

class SpinLock {
 public:
  SpinLock() noexcept = default;
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

  void lock() noexcept {
    std::uint32_t expected = 0;
    if (word_.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                    std::memory_order_relaxed)) {
      return;
    }
    lockContended();
  }
  // Only a holder sets the word back, and other threads only change it
  // from 0, so a word of 1 stays 1 until this store.
  void unlock() noexcept {
    if (word_.load(std::memory_order_relaxed) != 1) failNotLocked();
    word_.store(0, std::memory_order_release);
  }

 private:
  void lockContended() noexcept;
  [[noreturn]] static void failNotLocked() noexcept;

  std::atomic<std::uint32_t> word_{0};
};

}  // namespace Synchronization
