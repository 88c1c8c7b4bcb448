// Synchronization::WordLock: a plain lock of one 32-bit word that sleeps
// in the kernel while it waits, the inner lock of the recursive
// SystemMutex.
//
// The word is 0 when free, 1 when held, 2 when held and another thread may
// sleep on it. Taking a free lock is one compare-and-exchange and giving
// back one exchange, with no call into the C library: the common case of
// the connection's locks, taken and given back by one thread again and
// again. While the process has one thread only, a plain load and store do
// (platform::process_single_threaded), as the C library's own mutexes do.
// A thread that finds the lock held marks the word 2 and sleeps on it
// (std::atomic<>::wait, a futex); the holder that gives back a word of 2
// wakes one sleeper, which marks it 2 again as it takes it, so that no
// sleeper is left behind.
//
// Taking the lock acquires and giving it back releases: what one holder
// wrote is seen by the next. The lock is not recursive and keeps no owner:
// locking it twice on one thread waits forever, unlocking it without
// holding it breaks it (SystemMutex checks its owner first). It cannot be
// copied or moved; it may be used from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/thread.h"

namespace Synchronization {

class WordLock {
 public:
  WordLock() noexcept = default;
  WordLock(const WordLock&) = delete;
  WordLock& operator=(const WordLock&) = delete;

  void lock() noexcept {
    // With one thread in the process nobody else takes the word.
    if (platform::process_single_threaded() && word_.load(std::memory_order_relaxed) == FREE) {
      word_.store(HELD, std::memory_order_relaxed);
      return;
    }
    std::uint32_t seen = FREE;
    if (word_.compare_exchange_strong(seen, HELD, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
      return;
    }
    lockContended(seen);
  }
  // True when the lock was free and is now held; false at once otherwise.
  bool tryLock() noexcept {
    if (platform::process_single_threaded()) {
      if (word_.load(std::memory_order_relaxed) != FREE) return false;
      word_.store(HELD, std::memory_order_relaxed);
      return true;
    }
    std::uint32_t seen = FREE;
    return word_.compare_exchange_strong(seen, HELD, std::memory_order_acquire,
                                         std::memory_order_relaxed);
  }
  void unlock() noexcept {
    // No sleeper while the process has one thread: a second one would have
    // had to be started first.
    if (platform::process_single_threaded()) {
      word_.store(FREE, std::memory_order_relaxed);
      return;
    }
    if (word_.exchange(FREE, std::memory_order_release) == CONTENDED) word_.notify_one();
  }

 private:
  static constexpr std::uint32_t FREE = 0;
  static constexpr std::uint32_t HELD = 1;
  static constexpr std::uint32_t CONTENDED = 2;

  // Marks the word contended and sleeps until the exchange finds it free.
  void lockContended(std::uint32_t seen) noexcept;

  std::atomic<std::uint32_t> word_{FREE};
};

}  // namespace Synchronization
