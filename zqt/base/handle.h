// Reference-counted handles and the storage blocks behind them.
//
// A handle block is one allocation from an allocator: a 64-bit reference
// count (1 when made), the address of that allocator, then the object, 16
// bytes after the block's start. A zqtc::handle<T> is one pointer to the
// object (null when empty). Copies add a reference, releases drop one; the
// release that drops the last reference destroys the object and gives the
// block back to the allocator recorded in it. Counts change atomically, so
// copies of one handle may be released on different threads; one handle
// object is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "zqt/base/allocator.h"

namespace zqtc {

template <class T>
class handle;

namespace impl {

// The 16 bytes in front of every handle object.
struct handle_block {
  std::atomic<std::uint64_t> count;
  allocator* owner;
};
static_assert(sizeof(handle_block) == 16, "handle objects start 16 bytes into their block");

// The block of the handle object `object`.
inline handle_block* handle_block_of(const void* object) noexcept {
  return std::launder(reinterpret_cast<handle_block*>(
      static_cast<unsigned char*>(const_cast<void*>(object)) - sizeof(handle_block)));
}

// A new block with room for `size` bytes of object, count 1 and `a`
// recorded; returns the object part. Raises zqtc::bad_alloc when `a` has no
// memory or size + 16 overflows.
void* handle_block_allocate(std::size_t size, allocator& a, const void* caller);

// Gives the block of `object` back to `a` without destroying anything.
void handle_block_free(void* object, allocator& a) noexcept;

// The complete object that `object` is part of: the address its block was
// made for.
template <class T>
void* complete_object(T* object) noexcept {
  if constexpr (std::is_polymorphic_v<T>) {
    return const_cast<void*>(dynamic_cast<const volatile void*>(object));
  } else {
    return const_cast<std::remove_cv_t<T>*>(object);
  }
}

// Releases what `h` holds, then allocates a block for an object of `size`
// bytes from `a` (count 1, allocator `a`), points `h` at its object part and
// returns it. The caller constructs the object there before `h` is copied or
// released; when the construction fails it gives the block back with
// handle_deallocate. Raises zqtc::bad_alloc when there is no memory (`h` is
// then empty).
template <class T>
void* handle_allocate(std::size_t size, handle<T>& h, allocator& a, const void* caller) {
  h.reset();
  void* object = handle_block_allocate(size, a, caller);
  h.object_ = static_cast<T*>(object);
  return object;
}

// Clears `h` and gives the block of `object` (whose object was never built,
// or has been destroyed) back to `a`.
template <class T>
void handle_deallocate(void* object, handle<T>& h, allocator& a) noexcept {
  h.object_ = nullptr;
  handle_block_free(object, a);
}

}  // namespace impl

template <class T>
class handle {
  static_assert(alignof(T) <= 16, "handle objects are aligned to 16 bytes");

 public:
  handle() noexcept = default;
  // Shares the object of `other` (one reference more).
  handle(const handle& other) noexcept : object_(other.object_) {
    if (object_ != nullptr) block()->count.fetch_add(1, std::memory_order_relaxed);
  }
  handle(handle&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  // Releases what this handle held and takes `other`'s object.
  handle& operator=(handle other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~handle() { reset(); }

  // Builds a T from `args` in a new block of `a`, after releasing what the
  // handle held. When the constructor raises, the block goes back to `a`,
  // the handle stays empty and the exception continues.
  template <class... Args>
  T& create(allocator& a, Args&&... args) {
    void* memory = impl::handle_allocate(sizeof(T), *this, a, __builtin_return_address(0));
    try {
      object_ = ::new (memory) T(std::forward<Args>(args)...);
    } catch (...) {
      impl::handle_deallocate(memory, *this, a);
      throw;
    }
    return *object_;
  }

  // Drops the handle's reference, if any; the last one destroys the object
  // and frees its block. The handle is empty afterwards.
  void reset() noexcept {
    T* object = std::exchange(object_, nullptr);
    if (object == nullptr) return;
    void* complete = impl::complete_object(object);
    impl::handle_block* b = impl::handle_block_of(complete);
    if (b->count.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    allocator& owner = *b->owner;
    object->~T();
    impl::handle_block_free(complete, owner);
  }

  T* get() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  template <class U>
  friend void* impl::handle_allocate(std::size_t, handle<U>&, allocator&, const void*);
  template <class U>
  friend void impl::handle_deallocate(void*, handle<U>&, allocator&) noexcept;

  impl::handle_block* block() const noexcept {
    return impl::handle_block_of(impl::complete_object(object_));
  }

  T* object_ = nullptr;  // the object part of a handle block, or null
};

}  // namespace zqtc
