// Test double support: replaces one entry of the system call table
// (platform/system_calls.h) for the lifetime of the object, then puts the
// function in use before back. The replacement is a plain function (a
// lambda without captures will do); one that passes calls on calls the
// entry's system() or the function in use before.
//
//   ScopedSystemCall failing(system_calls().rename,
//                            [](const char*, const char*) noexcept { errno = EXDEV; return -1; });
//
// Install it before the threads that make the call start.
#pragma once

#include <type_traits>

#include "platform/system_calls.h"

namespace platform {

template <class Function>
class ScopedSystemCall {
 public:
  ScopedSystemCall(system_call<Function>& entry,
                   std::type_identity_t<Function> replacement) noexcept
      : entry_(entry), previous_(entry.install(replacement)) {}
  ~ScopedSystemCall() { entry_.install(previous_); }
  ScopedSystemCall(const ScopedSystemCall&) = delete;
  ScopedSystemCall& operator=(const ScopedSystemCall&) = delete;

  // The function in use before this replacement.
  Function previous() const noexcept { return previous_; }

 private:
  system_call<Function>& entry_;
  const Function previous_;
};

}  // namespace platform
