// The allocator interface of the template library.
//
// Every string, container, exception record and long-lived object takes its
// memory from a zqtc::allocator that its owner passes down, never from the
// heap directly. Rules this file keeps:
// * Allocators are shared by reference count. Whoever keeps an allocator
//   alive holds one reference in an allocator_ref; strings and containers
//   keep a plain pointer, so their allocator must outlive them.
// * Code allocates through the program-wide entry points (the static members
//   allocate, deallocate, reallocate below), not through the virtual
//   operations: the entry points raise zqtc::bad_alloc on exhaustion, raise
//   sizes below 2 to 1 and pass their caller's address down.
// * Blocks are aligned to at least 16 bytes (or to the allocator's own
//   alignment) and are given back to the allocator they came from.
// * Every operation may be called from any thread; allocators hold no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "zqt/base/noncopyable.h"

namespace zqtc {

class exception;
class allocator;
class allocator_ref;

// An object that can give up the reference its holder keeps on it.
class releasable : public handle_debug_anchor, public non_copyable, public non_copyconstructible {
 public:
  // Gives up one reference; the last one destroys the object (how, and into
  // which memory, is the object's own rule).
  virtual void release() noexcept = 0;
  virtual ~releasable() = default;

 protected:
  releasable() = default;
};

// A releasable object whose references are counted.
class refcounted : public releasable {
 public:
  // Adds one reference.
  virtual void add_ref() noexcept = 0;
  // Adds n references; returns the count before the addition.
  virtual std::uint64_t add_refs(std::uint64_t n) noexcept = 0;
};

class allocator_base : public refcounted {};

// The options record of a named child allocator. Its value is read by
// allocators that keep named children apart; the default allocator ignores it.
struct allocator_options {
  std::uint32_t value = 0;
};

// The purposes for which the template library asks for an allocator; in this
// system every one of them is the process malloc allocator.
enum class allocator_purpose {
  exception_records,    // records of zqtc::exception
  allocation_failures,  // records of zqtc::bad_alloc
  read_only_views,      // read-only string views and the shared out-of-memory error
  locale,               // the locale and its facets
  named_children,       // parent of the named child allocators
  client_runtime,       // the client runtime and the connection code
};

class allocator : public allocator_base {
 public:
  // ---- Virtual operations (after release and the destructor) ----

  // A named child of this allocator, or this allocator itself when it keeps
  // no children; the result holds one reference.
  virtual allocator_ref get_child(const char* name, const allocator_options& options) = 0;
  // Ends the process.
  [[noreturn]] virtual void fatal() noexcept = 0;
  // The allocator's name; owned by the allocator.
  virtual const char* name() const noexcept = 0;
  // A new child allocator carved from this one, with `name` (not copied; it
  // must outlive the child) and block `alignment`. Raises zqtc::bad_alloc when
  // the child cannot be allocated. The result holds the child's only
  // reference; the creator must keep this allocator alive while the child
  // lives.
  virtual allocator_ref create_child(const char* name, std::size_t alignment) = 0;
  // get_child with an empty options record.
  virtual allocator_ref get_child(const char* name) = 0;
  // The allocator this one was carved from, or null.
  virtual allocator* parent() const noexcept = 0;
  // The usable size of `block` (a block of this allocator), or 0 when the
  // allocator cannot tell.
  virtual std::size_t block_size(const void* block, std::size_t requested,
                                 const void* caller) const noexcept = 0;
  // The alignment of this allocator's blocks; 0 means the default of 16.
  virtual std::size_t alignment() const noexcept = 0;
  // A block of `size` bytes, or null when memory is exhausted.
  virtual void* allocate(std::size_t size, const void* caller) noexcept = 0;
  // A block of `size` bytes aligned to `alignment` (a power of two), or null.
  virtual void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept = 0;
  // Gives a block back; null is allowed.
  virtual void deallocate(void* block, const void* caller) noexcept = 0;
  // Adds to `e` the message parameters that describe a failed allocation of
  // `count` items of `size` bytes; returns `e`.
  virtual exception& describe_failure(exception& e, std::size_t size,
                                      std::size_t count) noexcept = 0;
  // Raises zqtc::bad_alloc for a failed allocation reported at `file`:`line`.
  [[noreturn]] virtual void allocation_failed(std::size_t size, std::size_t count, const char* file,
                                              std::int32_t line, const void* caller) = 0;
  // Resizes `block` to `size` bytes: null allocates, size 0 frees and gives
  // null; otherwise the block itself or a new one holding the old bytes, or
  // null (the old block untouched) when memory is exhausted.
  virtual void* reallocate(void* block, std::size_t size, const void* caller) noexcept = 0;

  // ---- Program-wide entry points ----

  // A block of `size` bytes from `a`; raises zqtc::bad_alloc on exhaustion.
  static void* allocate(allocator& a, std::size_t size);
  // The same, attributed to `caller`.
  static void* allocate(allocator& a, std::size_t size, const void* caller);
  // A block of `size` bytes, or null on exhaustion; never raises.
  static void* allocate_no_throw(allocator& a, std::size_t size) noexcept;
  // A block of `size` bytes attributed to `caller`, or null; never raises.
  static void* allocate_raw(allocator& a, std::size_t size, const void* caller) noexcept;
  // Gives `block` (null allowed) back to `a`.
  static void deallocate(allocator& a, void* block) noexcept;
  static void deallocate(allocator& a, void* block, const void* caller) noexcept;
  // Resizes `block` as the virtual reallocate does; raises zqtc::bad_alloc
  // when a non-zero size cannot be satisfied (the old block stays valid).
  static void* reallocate(allocator& a, void* block, std::size_t size);

  // The process malloc allocator "ZqtMallocAllocator": built on first use,
  // never destroyed.
  static allocator& get_malloc_allocator() noexcept;
  // The process default allocator: the one the embedding program supplies,
  // else the malloc allocator.
  static allocator& get_default() noexcept;
  // The allocator the template library uses for `purpose`.
  static allocator& get_for(allocator_purpose purpose) noexcept;
};

// Holds one reference on an allocator (or nothing) and releases it when
// destroyed. Copies hold references of their own.
class allocator_ref {
 public:
  allocator_ref() noexcept = default;
  // Adds a reference to `a`.
  explicit allocator_ref(allocator& a) noexcept : allocator_(&a) { a.add_ref(); }
  // Takes over a reference that the caller already holds on `a`.
  static allocator_ref adopt(allocator& a) noexcept {
    allocator_ref r;
    r.allocator_ = &a;
    return r;
  }
  allocator_ref(const allocator_ref& other) noexcept : allocator_(other.allocator_) {
    if (allocator_ != nullptr) allocator_->add_ref();
  }
  allocator_ref(allocator_ref&& other) noexcept
      : allocator_(std::exchange(other.allocator_, nullptr)) {}
  allocator_ref& operator=(allocator_ref other) noexcept {
    std::swap(allocator_, other.allocator_);
    return *this;
  }
  ~allocator_ref() { reset(); }

  // Releases the reference held, if any.
  void reset() noexcept {
    if (allocator_ != nullptr) std::exchange(allocator_, nullptr)->release();
  }
  allocator* get() const noexcept { return allocator_; }
  allocator& operator*() const noexcept { return *allocator_; }
  allocator* operator->() const noexcept { return allocator_; }
  explicit operator bool() const noexcept { return allocator_ != nullptr; }

 private:
  allocator* allocator_ = nullptr;
};

// Constructs a T in memory of `a` (raising zqtc::bad_alloc when there is
// none); when the constructor raises, the memory goes back to `a` and the
// exception continues. The object is destroyed by running its destructor and
// giving its memory back to `a` (see allocated_ptr).
template <class T, class... Args>
T* new_object(allocator& a, Args&&... args) {
  static_assert(alignof(T) <= 16, "allocator blocks are aligned to 16 bytes");
  void* block = allocator::allocate(a, sizeof(T));
  try {
    return ::new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    allocator::deallocate(a, block);
    throw;
  }
}

}  // namespace zqtc
