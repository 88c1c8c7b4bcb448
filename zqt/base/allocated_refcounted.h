// Base of reference-counted objects that remember the allocator they live in
// (trace output handlers, crypto configurations, TLS contexts, certificates,
// keys, memory mappings).
//
// Such an object is built in memory of its allocator, typically with
// zqtc::new_object<T>(a, a, ...), and starts with a count of 1. It holds one
// reference on its allocator for its whole life. The last release runs the
// destructor and gives the memory back to the allocator. Counts change
// atomically; releasing the last reference assumes no other thread holds one.
#pragma once

#include <atomic>
#include <cstdint>

#include "zqt/base/allocator.h"

namespace zqtc {

class allocated_refcounted : public refcounted {
 public:
  explicit allocated_refcounted(allocator& a) noexcept;

  // Drops one reference; the last one destroys the object into its allocator
  // and then releases the allocator reference.
  void release() noexcept override;
  // Releases the allocator reference when the object is destroyed directly
  // rather than through release.
  ~allocated_refcounted() override;
  void add_ref() noexcept override;
  std::uint64_t add_refs(std::uint64_t n) noexcept override;

  allocator& get_allocator() const noexcept { return *allocator_; }
  std::uint64_t reference_count() const noexcept { return count_.load(std::memory_order_acquire); }

 private:
  allocator* allocator_;  // one reference held
  std::atomic<std::uint64_t> count_;
};

}  // namespace zqtc
