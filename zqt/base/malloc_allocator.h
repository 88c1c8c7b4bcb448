// The one allocator implementation of the system: blocks come from the
// platform's aligned heap (platform/heap.h).
//
// The process singleton (allocator::get_malloc_allocator) is named
// "ZqtMallocAllocator", has no parent and is never freed. Children made with
// create_child live in memory of their parent and are freed into it when
// their last reference is released; a child holds no reference on its
// parent, so whoever creates a child keeps the parent alive. Reference counts
// change atomically; the object itself has no lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "zqt/base/allocator.h"

namespace zqtc_extern {

class ZqtMallocAllocator : public zqtc::allocator {
 public:
  // An allocator named `name` (not copied), carved from `parent` (null for a
  // root), with a reference count of 1 and block `alignment` (0: 16 bytes).
  ZqtMallocAllocator(const char* name, zqtc::allocator* parent, std::size_t alignment) noexcept;

  // The last reference of a child destroys it into its parent; a root stays.
  void release() noexcept override;
  void add_ref() noexcept override;
  std::uint64_t add_refs(std::uint64_t n) noexcept override;
  // Hands out this allocator itself with one more reference.
  zqtc::allocator_ref get_child(const char* name, const zqtc::allocator_options& options) override;
  [[noreturn]] void fatal() noexcept override;
  const char* name() const noexcept override;
  // The child's alignment is `alignment`, 4096 when 0, the default 16 when
  // not a power of two.
  zqtc::allocator_ref create_child(const char* name, std::size_t alignment) override;
  zqtc::allocator_ref get_child(const char* name) override;
  zqtc::allocator* parent() const noexcept override;
  // The usable size of the heap block.
  std::size_t block_size(const void* block, std::size_t requested,
                         const void* caller) const noexcept override;
  std::size_t alignment() const noexcept override;
  void* allocate(std::size_t size, const void* caller) noexcept override;
  void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept override;
  void deallocate(void* block, const void* caller) noexcept override;
  // Adds "size" (the size), "name" (this allocator's name) and "type"
  // ("ZqtMallocAllocator"); for a count other than 1 a second "size".
  zqtc::exception& describe_failure(zqtc::exception& e, std::size_t size,
                                    std::size_t count) noexcept override;
  [[noreturn]] void allocation_failed(std::size_t size, std::size_t count, const char* file,
                                      std::int32_t line, const void* caller) override;
  // Keeps the block when the new size n lies in (s/2, s] for its usable size
  // s, or when n <= s <= 16; otherwise moves it.
  void* reallocate(void* block, std::size_t size, const void* caller) noexcept override;

  // The current reference count.
  std::uint64_t reference_count() const noexcept;

 private:
  const char* name_;         // not owned
  zqtc::allocator* parent_;  // null for a root
  std::atomic<std::uint64_t> count_;
  std::uint64_t alignment_;  // a power of two, or 0 for 16
};

}  // namespace zqtc_extern
