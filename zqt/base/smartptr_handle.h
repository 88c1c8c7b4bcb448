// zqtc::smartptr_handle: a counted handle to an object that counts its own
// references (zqtc::refcounted, typically a zqtc::allocated_refcounted).
//
// A handle holds one reference on its object or nothing. Copies add a
// reference, destruction and reset give it up; the object's own release
// decides what its last reference does. A handle is filled either by
// taking over a reference the caller already owns (adopt: what a factory
// hands out) or by adding one (the pointer constructor). One handle object
// is used by one thread at a time; copies of it may live on any thread, as
// far as the object's counting allows (allocated_refcounted counts
// atomically).
#pragma once

#include <utility>

namespace zqtc {

template <class T>
class smartptr_handle {
 public:
  smartptr_handle() noexcept = default;
  // Adds a reference to `object` (null: an empty handle).
  explicit smartptr_handle(T* object) noexcept : object_(object) {
    if (object_ != nullptr) object_->add_ref();
  }
  // Takes over one reference that the caller holds on `object`.
  static smartptr_handle adopt(T* object) noexcept {
    smartptr_handle h;
    h.object_ = object;
    return h;
  }
  smartptr_handle(const smartptr_handle& other) noexcept : smartptr_handle(other.object_) {}
  smartptr_handle(smartptr_handle&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)) {}
  // A handle of a derived class converts to one of its base.
  template <class U>
  smartptr_handle(smartptr_handle<U>&& other) noexcept : object_(other.detach()) {}
  template <class U>
  smartptr_handle(const smartptr_handle<U>& other) noexcept : smartptr_handle(other.get()) {}
  smartptr_handle& operator=(smartptr_handle other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~smartptr_handle() { reset(); }

  // Gives up the reference held, if any; the handle is empty afterwards.
  void reset() noexcept {
    if (object_ != nullptr) std::exchange(object_, nullptr)->release();
  }
  // Empties the handle and hands its reference (or null) to the caller.
  T* detach() noexcept { return std::exchange(object_, nullptr); }

  T* get() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  friend bool operator==(const smartptr_handle& a, const smartptr_handle& b) noexcept {
    return a.object_ == b.object_;
  }

 private:
  T* object_ = nullptr;  // one reference held, or null
};

}  // namespace zqtc
