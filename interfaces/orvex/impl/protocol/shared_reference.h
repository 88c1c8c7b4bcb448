// ORVEX::SharedReference and ORVEX::WeakReference: shared ownership of one
// object on a zqtc::allocator through a control block that counts strong
// and weak references.
//
// Rules this file keeps:
// * The object and its control block are one block of the allocator
//   (makeShared). The last strong reference destroys the object; the last
//   reference of either kind gives the block back to the allocator. The
//   strong references together hold one weak reference, so the block
//   outlives the object while weak references remain.
// * A strong reference is taken from a weak one only while the strong count
//   is not 0: the count is raised with compare-and-exchange (lock), never
//   from 0, so an object that is being destroyed is never handed out again.
// * Counts change atomically: references to one object may be copied and
//   dropped on any threads at once. One reference object itself belongs to
//   one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "zqt/base/allocator.h"

namespace ORVEX {

class SharedControlBlock {
 public:
  SharedControlBlock(const SharedControlBlock&) = delete;
  SharedControlBlock& operator=(const SharedControlBlock&) = delete;

  void addStrong() noexcept { strong_.fetch_add(1, std::memory_order_relaxed); }
  // Raises the strong count unless it is 0; false when it was 0.
  bool tryAddStrong() noexcept {
    std::uint32_t count = strong_.load(std::memory_order_relaxed);
    while (count != 0) {
      if (strong_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel,
                                        std::memory_order_relaxed)) {
        return true;
      }
    }
    return false;
  }
  // Drops one strong reference; the last destroys the object and drops the
  // weak reference the strong ones held.
  void releaseStrong() noexcept {
    if (strong_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      destroyObject();
      releaseWeak();
    }
  }
  void addWeak() noexcept { weak_.fetch_add(1, std::memory_order_relaxed); }
  // Drops one weak reference; the last gives the block back.
  void releaseWeak() noexcept {
    if (weak_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      zqtc::allocator& a = *allocator_;
      this->~SharedControlBlock();
      zqtc::allocator::deallocate(a, this);
    }
  }
  std::uint32_t strongCount() const noexcept { return strong_.load(std::memory_order_acquire); }
  std::uint32_t weakCount() const noexcept { return weak_.load(std::memory_order_acquire); }

 protected:
  explicit SharedControlBlock(zqtc::allocator& a) noexcept : allocator_(&a) {}
  virtual ~SharedControlBlock() = default;
  virtual void destroyObject() noexcept = 0;

 private:
  std::atomic<std::uint32_t> strong_{1};
  std::atomic<std::uint32_t> weak_{1};  // the weak references, plus one for all strong ones
  zqtc::allocator* allocator_;          // not owned; the block came from it
};

template <class T>
class WeakReference;

// A strong reference, or none.
template <class T>
class SharedReference {
 public:
  SharedReference() noexcept = default;
  SharedReference(const SharedReference& other) noexcept
      : block_(other.block_), object_(other.object_) {
    if (block_ != nullptr) block_->addStrong();
  }
  SharedReference(SharedReference&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)),
        object_(std::exchange(other.object_, nullptr)) {}
  // From a reference to a derived class.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  SharedReference(const SharedReference<U>& other) noexcept  // NOLINT: implicit like T* from U*
      : block_(other.block_), object_(other.object_) {
    if (block_ != nullptr) block_->addStrong();
  }
  // The same, taking `other`'s reference over (no count changes).
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  SharedReference(SharedReference<U>&& other) noexcept  // NOLINT: implicit like T* from U*
      : block_(std::exchange(other.block_, nullptr)),
        object_(std::exchange(other.object_, nullptr)) {}
  SharedReference& operator=(SharedReference other) noexcept {
    std::swap(block_, other.block_);
    std::swap(object_, other.object_);
    return *this;
  }
  ~SharedReference() { release(); }

  // Drops the reference held, if any.
  void release() noexcept {
    object_ = nullptr;
    if (block_ != nullptr) std::exchange(block_, nullptr)->releaseStrong();
  }
  T* get() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  // The number of strong references (0 without object), a snapshot.
  std::uint32_t useCount() const noexcept { return block_ == nullptr ? 0 : block_->strongCount(); }

 private:
  template <class U>
  friend class SharedReference;
  template <class U>
  friend class WeakReference;
  template <class U, class... Args>
  friend SharedReference<U> makeShared(zqtc::allocator& a, Args&&... args);
  template <class To, class From>
  friend SharedReference<To> staticReferenceCast(SharedReference<From>&& from) noexcept;

  // Takes over one strong reference already counted.
  SharedReference(SharedControlBlock* block, T* object) noexcept : block_(block), object_(object) {}

  SharedControlBlock* block_ = nullptr;
  T* object_ = nullptr;
};

// A weak reference: keeps the control block, not the object.
template <class T>
class WeakReference {
 public:
  WeakReference() noexcept = default;
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  explicit WeakReference(const SharedReference<U>& strong) noexcept
      : block_(strong.block_), object_(strong.object_) {
    if (block_ != nullptr) block_->addWeak();
  }
  WeakReference(const WeakReference& other) noexcept
      : block_(other.block_), object_(other.object_) {
    if (block_ != nullptr) block_->addWeak();
  }
  WeakReference& operator=(WeakReference other) noexcept {
    std::swap(block_, other.block_);
    std::swap(object_, other.object_);
    return *this;
  }
  ~WeakReference() { release(); }

  void release() noexcept {
    object_ = nullptr;
    if (block_ != nullptr) std::exchange(block_, nullptr)->releaseWeak();
  }
  // A strong reference while the object lives, else none.
  SharedReference<T> lock() const noexcept {
    if (block_ == nullptr || !block_->tryAddStrong()) return SharedReference<T>();
    return SharedReference<T>(block_, object_);
  }
  // True without control block or once the object is gone.
  bool expired() const noexcept { return block_ == nullptr || block_->strongCount() == 0; }

 private:
  SharedControlBlock* block_ = nullptr;
  T* object_ = nullptr;
};

namespace impl {

template <class T>
class SharedObjectBlock final : public SharedControlBlock {
 public:
  template <class... Args>
  explicit SharedObjectBlock(zqtc::allocator& a, Args&&... args) : SharedControlBlock(a) {
    ::new (static_cast<void*>(&storage_)) T(std::forward<Args>(args)...);
  }
  T* object() noexcept { return std::launder(reinterpret_cast<T*>(&storage_)); }

 private:
  void destroyObject() noexcept override { object()->~T(); }
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace impl

// The reference `from` held, as a reference to `To`, a class derived from
// `From` that the object is (a static cast, as std::static_pointer_cast:
// nothing checks it); `from` is left empty and no count changes.
template <class To, class From>
SharedReference<To> staticReferenceCast(SharedReference<From>&& from) noexcept {
  To* object = static_cast<To*>(std::exchange(from.object_, nullptr));
  return SharedReference<To>(std::exchange(from.block_, nullptr), object);
}

// A new T on `a` with its control block, held by the one strong reference
// returned. Raises zqtc::bad_alloc when `a` has no memory, and whatever T's
// constructor raises (the memory then goes back to `a`).
template <class T, class... Args>
SharedReference<T> makeShared(zqtc::allocator& a, Args&&... args) {
  auto* block = zqtc::new_object<impl::SharedObjectBlock<T>>(a, a, std::forward<Args>(args)...);
  return SharedReference<T>(block, block->object());
}

}  // namespace ORVEX
