// Storage for process-wide objects that are built on first use and must stay
// usable until the very end of the process, after static destructors have
// begun to run: the object is constructed in place and never destroyed.
//
//   T& instance() {
//     static zqtc::impl::never_destroyed<T> object(args...);  // built once, thread safe
//     return object.get();
//   }
#pragma once

#include <new>
#include <utility>

namespace zqtc::impl {

template <class T>
class never_destroyed {
 public:
  template <class... Args>
  explicit never_destroyed(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  never_destroyed(const never_destroyed&) = delete;
  never_destroyed& operator=(const never_destroyed&) = delete;

  T& get() noexcept { return *std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace zqtc::impl
