// An owning pointer to an object built in memory of an allocator.
//
// allocated_ptr<T> holds an object and the allocator its memory came from (or
// nothing). reset and the destructor run the object's (virtual) destructor
// and give the memory of the complete object back to that allocator. It can
// be moved, not copied. The exception-type factories hand out the objects
// they build this way.
#pragma once

#include <type_traits>
#include <utility>

#include "zqt/base/allocator.h"

namespace zqtc {

template <class T>
class allocated_ptr {
 public:
  allocated_ptr() noexcept = default;
  // Takes ownership of `object`, which lives in memory of `a`.
  allocated_ptr(T* object, allocator& a) noexcept : object_(object), allocator_(&a) {}
  allocated_ptr(allocated_ptr&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)),
        allocator_(std::exchange(other.allocator_, nullptr)) {}
  allocated_ptr& operator=(allocated_ptr&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
      allocator_ = std::exchange(other.allocator_, nullptr);
    }
    return *this;
  }
  allocated_ptr(const allocated_ptr&) = delete;
  allocated_ptr& operator=(const allocated_ptr&) = delete;
  ~allocated_ptr() { reset(); }

  // Destroys the object, if any, and frees its memory; leaves the pointer empty.
  void reset() noexcept {
    T* object = std::exchange(object_, nullptr);
    allocator* a = std::exchange(allocator_, nullptr);
    if (object == nullptr) return;
    void* complete;
    if constexpr (std::is_polymorphic_v<T>) {
      complete = dynamic_cast<void*>(object);
    } else {
      complete = object;
    }
    object->~T();
    allocator::deallocate(*a, complete);
  }

  T* get() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  // The allocator of the object, or null when empty.
  allocator* get_allocator() const noexcept { return allocator_; }

 private:
  T* object_ = nullptr;
  allocator* allocator_ = nullptr;
};

}  // namespace zqtc
