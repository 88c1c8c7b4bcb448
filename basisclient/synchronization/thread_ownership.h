// The owner thread and recursion depth of a recursive mutex of a thread
// (Synchronization::SystemMutex, Synchronization::SemaphoreMutex).
//
// The owner id (platform/thread.h) is 0 exactly when the depth is 0. Only
// the owner changes either, while it holds the mutex's inner lock; other
// threads read them only to compare with their own id or to report them, so
// relaxed accesses suffice: the inner lock orders everything the owners do.
#pragma once

#include <atomic>
#include <cstdint>

namespace Synchronization {

class ThreadOwnership {
 public:
  // Counts up when `self` owns the mutex already; false otherwise.
  bool reenter(std::uint64_t self) noexcept {
    if (owner_.load(std::memory_order_relaxed) != self) return false;
    depth_.store(depth_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
  }
  bool isFree() const noexcept {
    return owner_.load(std::memory_order_relaxed) == 0 &&
           depth_.load(std::memory_order_relaxed) == 0;
  }
  // Makes `self` the owner at `depth` (the inner lock was just taken).
  void take(std::uint64_t self, std::int32_t depth = 1) noexcept {
    owner_.store(self, std::memory_order_relaxed);
    depth_.store(depth, std::memory_order_relaxed);
  }
  // Counts down for the owner; true when that was the last level and the
  // mutex is free now (the caller then releases the inner lock).
  bool leave() noexcept {
    const std::int32_t depth = depth_.load(std::memory_order_relaxed) - 1;
    if (depth > 0) {
      depth_.store(depth, std::memory_order_relaxed);
      return false;
    }
    clear();
    return true;
  }
  void clear() noexcept {
    depth_.store(0, std::memory_order_relaxed);
    owner_.store(0, std::memory_order_relaxed);
  }

  // Snapshots unless the caller is the owner.
  std::uint64_t owner() const noexcept { return owner_.load(std::memory_order_relaxed); }
  std::int32_t depth() const noexcept { return depth_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> owner_{0};
  std::atomic<std::int32_t> depth_{0};
};

}  // namespace Synchronization
