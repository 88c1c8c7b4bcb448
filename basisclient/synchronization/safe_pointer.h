// SafePointerHolder<T>: a holder of an object that any number of threads
// use without a lock, and whose owner can take the object away and wait
// until nobody uses it any more. SafePointer<T> is a user's handle on it.
//
// Rules this file keeps:
// * acquire counts a user in and hands out the object (an empty handle
//   when the holder is empty or a reset is under way); the handle's
//   destruction counts the user out. Both are single compare-and-exchange
//   operations in the common case.
// * reset stops new users, waits (on a Synchronization::Barrier, as the
//   calling thread's execution context) until the last user has left, and
//   returns the object, which then belongs to the caller. store puts an
//   object in, right after a reset. The owner serialises reset and store
//   with a lock of its own: at most one reset runs at a time.
// * The holder does not own the object: destroying it resets it and drops
//   the object unreleased.
// * A user must not reset the holder while holding a handle on its thread
//   (the reset would wait for itself). Using a destroyed holder, a reset
//   during a reset and a destruction that finds users are assertion
//   failures that end the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace Synchronization::impl {

// The untyped core of SafePointerHolder.
class SafePointerHolderBase {
 public:
  // Bits 0-30 of the reference word count the users; RESET_BIT marks a
  // reset under way; the whole word INVALID_PATTERN a destroyed holder.
  static constexpr std::uint64_t RESET_BIT = 0x80000000u;
  static constexpr std::uint64_t INVALID_PATTERN = 0xD00FBEEFu;

  SafePointerHolderBase(const SafePointerHolderBase&) = delete;
  SafePointerHolderBase& operator=(const SafePointerHolderBase&) = delete;

  // Counts a user in and returns the object, or returns null (counting
  // nobody in) when there is none or a reset is under way.
  void* acquireObject() noexcept;
  // Counts a user out; the last user out of a reset wakes it.
  void releaseObject() noexcept;
  // See the top of the file; null at once when the holder is empty.
  void* resetObject() noexcept;
  void storeObject(void* object) noexcept { object_.store(object, std::memory_order_release); }

  bool isDestroyed() const noexcept {
    return refCount_.load(std::memory_order_acquire) == INVALID_PATTERN;
  }
  // The reference word (a snapshot).
  std::uint64_t referenceWord() const noexcept { return refCount_.load(std::memory_order_acquire); }

 protected:
  SafePointerHolderBase() noexcept = default;
  // reset, then the holder is marked destroyed.
  ~SafePointerHolderBase();

 private:
  std::atomic<void*> object_{nullptr};
  std::atomic<std::uint64_t> refCount_{0};
  // 0 nobody waits; 1 the last user left before the reset waited; else the
  // Synchronization::Barrier the reset waits on.
  std::atomic<std::uintptr_t> barrier_{0};
};

}  // namespace Synchronization::impl

template <class T>
class SafePointerHolder;

// A user's handle: the object (or nothing) and the holder it came from.
// Moves hand the use on; the destructor counts the user out.
template <class T>
class SafePointer {
 public:
  SafePointer() noexcept = default;
  SafePointer(SafePointer&& other) noexcept
      : holder_(std::exchange(other.holder_, nullptr)),
        object_(std::exchange(other.object_, nullptr)) {}
  SafePointer& operator=(SafePointer&& other) noexcept {
    if (this != &other) {
      reset();
      holder_ = std::exchange(other.holder_, nullptr);
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~SafePointer() { reset(); }

  void reset() noexcept {
    if (object_ != nullptr) {
      object_ = nullptr;
      holder_->releaseObject();
    }
  }

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  friend class SafePointerHolder<T>;
  SafePointer(Synchronization::impl::SafePointerHolderBase* holder, T* object) noexcept
      : holder_(holder), object_(object) {}

  Synchronization::impl::SafePointerHolderBase* holder_ = nullptr;
  T* object_ = nullptr;
};

template <class T>
class SafePointerHolder : public Synchronization::impl::SafePointerHolderBase {
 public:
  // Empty.
  SafePointerHolder() noexcept = default;

  SafePointer<T> acquire() noexcept {
    return SafePointer<T>(this, static_cast<T*>(acquireObject()));
  }
  // Takes the object out (waiting for its users) and returns it.
  T* reset() noexcept { return static_cast<T*>(resetObject()); }
  // Puts `object` in; only right after reset.
  void store(T* object) noexcept { storeObject(object); }
};
