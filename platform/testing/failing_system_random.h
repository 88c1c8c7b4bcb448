// Test double of the system random source: makes every read fail with an
// error number for the lifetime of the object, then puts the source in use
// before back. For tests of the paths that run without the kernel's
// generator; install it before the threads that read the source start.
#pragma once

#include <errno.h>

#include "platform/system_random.h"

namespace platform {

class ScopedFailingSystemRandom {
 public:
  ScopedFailingSystemRandom() noexcept : previous_(install_system_random_source(&fail)) {}
  ~ScopedFailingSystemRandom() { install_system_random_source(previous_); }
  ScopedFailingSystemRandom(const ScopedFailingSystemRandom&) = delete;
  ScopedFailingSystemRandom& operator=(const ScopedFailingSystemRandom&) = delete;

  // The error number every read reports.
  static constexpr int error = EIO;
  // The failing source itself.
  static int fail(void*, std::size_t) noexcept { return error; }

 private:
  system_random_source previous_;
};

}  // namespace platform
