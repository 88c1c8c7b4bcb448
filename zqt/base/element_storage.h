// Storage and construction of container elements: the element-count guard of
// every container allocation, the storage release, the construction of an
// element on the container's allocator, and the roll-back guard of a range
// under construction.
//
// Rules this file keeps:
// * A request for 0 elements gives null storage without asking the
//   allocator; a count above (2^64 - 9) / element size raises
//   zqtc::bad_alloc (the element-count overflow) before the allocator is
//   asked.
// * Elements live on the allocator of their container: an element type that
//   can be built on an allocator (a constructor whose last argument is
//   zqtc::allocator&, as the strings and containers of the library have) is
//   built on the container's one; other types are built as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "zqt/base/allocator.h"

namespace zqtc::impl {

// The largest element count that the container allocations accept for
// elements of `size` bytes: 2^64 - 9, 2^63 - 5 and 2^61 - 2 for the sizes 1,
// 2 and 8.
constexpr std::uint64_t max_element_count(std::size_t size) noexcept {
  return (UINT64_MAX - 8) / size;
}

// Storage for `count` elements of `size` bytes from `a`: null for 0 elements;
// raises zqtc::bad_alloc with the count when the byte size would not fit
// (zqtc::impl::throw_bad_alloc_count), and when the allocator has no memory.
void* allocate_elements(allocator& a, std::uint64_t count, std::size_t size);

// Raises zqtc::out_of_range for `index` outside [0, size) of a container.
[[noreturn]] void throw_index_out_of_range(std::uint64_t index, std::uint64_t size);

template <class T>
T* allocate_elements(allocator& a, std::uint64_t count) {
  static_assert(alignof(T) <= 16, "allocator blocks are aligned to 16 bytes");
  return static_cast<T*>(allocate_elements(a, count, sizeof(T)));
}

// Tells the compiler what holds for `count` elements of T in storage that
// an allocation gave: their byte size is at most PTRDIFF_MAX, the largest
// object. The count guard passes counts up to max_element_count, whose byte
// size may be larger, but no allocator can give such a block (malloc refuses
// more than PTRDIFF_MAX bytes, and no address space holds as much), so code
// that fills storage it got never sees such a count.
template <class T>
constexpr void assume_storage_count(std::uint64_t count) noexcept {
  if (count > static_cast<std::uint64_t>(PTRDIFF_MAX) / sizeof(T)) __builtin_unreachable();
}

// Gives `storage` back to `a` when it is not null and nulls it.
template <class T>
void release_storage(allocator& a, T*& storage) noexcept {
  if (storage != nullptr) allocator::deallocate(a, std::exchange(storage, nullptr));
}

// True when a T is built from `Args` on an allocator: T(args..., allocator&).
template <class T, class... Args>
inline constexpr bool builds_on_allocator = std::is_constructible_v<T, Args..., allocator&>;

// Constructs a T at `p` from `args`, on `a` when T builds on an allocator.
template <class T, class... Args>
T* construct_on(allocator& a, T* p, Args&&... args) {
  if constexpr (builds_on_allocator<T, Args...>) {
    return ::new (static_cast<void*>(p)) T(std::forward<Args>(args)..., a);
  } else {
    return ::new (static_cast<void*>(p)) T(std::forward<Args>(args)...);
  }
}

// A T built from `args` on `a` (see construct_on), returned as a value that
// initialises its target directly.
template <class T, class... Args>
T make_on(allocator& a, Args&&... args) {
  if constexpr (builds_on_allocator<T, Args...>) {
    return T(std::forward<Args>(args)..., a);
  } else {
    return T(std::forward<Args>(args)...);
  }
}

// Destroys [first, last) from the last element to the first; elements with
// trivial destruction are not visited.
template <class T>
void destroy_backwards(T* first, T* last) noexcept {
  if constexpr (!std::is_trivially_destructible_v<T>) {
    while (last != first) (--last)->~T();
  }
}

// Roll-back guard of a range under construction at `begin`: the elements
// from begin to the current end are destroyed (last first) when the guard
// dies unreleased, that is when building the range raised.
template <class T>
class range_rollback {
 public:
  explicit range_rollback(T* begin) noexcept : begin_(begin), end_(begin) {}
  range_rollback(const range_rollback&) = delete;
  range_rollback& operator=(const range_rollback&) = delete;
  ~range_rollback() {
    if (!released_) destroy_backwards(begin_, end_);
  }

  // The position of the next element; call advance once it is built.
  T* end() const noexcept { return end_; }
  void advance() noexcept { ++end_; }
  // Keeps what was built; returns its end.
  T* release() noexcept {
    released_ = true;
    return end_;
  }

 private:
  T* begin_;
  T* end_;
  bool released_ = false;
};

// Builds copies of [first, last) on `a` into the raw storage at `target`;
// when a copy raises, the elements already built are destroyed from the last
// to the first and the exception continues. Returns the end of the copies.
template <class T, class It>
T* copy_construct_range(allocator& a, It first, It last, T* target) {
  range_rollback<T> built(target);
  for (; first != last; ++first) {
    construct_on(a, built.end(), *first);
    built.advance();
  }
  return built.release();
}

}  // namespace zqtc::impl
