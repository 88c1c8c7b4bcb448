// Test double of the system call table for crash tests: counts the calls
// that change files (write, fsync, ftruncate, rename, link, unlink; the
// standard handles 0, 1 and 2 do not count) and ends the process with
// SIGKILL at the chosen one, before it takes effect, as a crash there
// would. A write of more than one byte at that step first writes the first
// half of its bytes, so that the crash leaves a torn write behind. In place
// of the stop it can also fill the disk at the chosen change: from there on
// every write fails with ENOSPC, having moved nothing.
//
// Only a test program installs it (wyduserstore_stoppable): a normal
// program has no way to reach it. Install it before any thread starts.
#pragma once

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/system_calls.h"

namespace platform {

class WriteStepStop {
 public:
  // Stops the process at change number `step` (1 the first; 0 never), and
  // counts every change.
  static void install(std::uint64_t step) noexcept {
    stopAt_.store(step);
    system_calls().write.install(&write);
    system_calls().fsync.install(&fsync);
    system_calls().ftruncate.install(&ftruncate);
    system_calls().rename.install(&rename);
    system_calls().link.install(&link);
    system_calls().unlink.install(&unlink);
  }
  // Counts every change, and from change number `step` on (1 the first)
  // fails every write with ENOSPC.
  static void install_full_disk(std::uint64_t step) noexcept {
    fullFrom_.store(step);
    install(0);
  }
  // The changes counted so far.
  static std::uint64_t steps() noexcept { return steps_.load(); }

 private:
  // True when this change is the chosen one.
  static bool reached() noexcept {
    const std::uint64_t step = steps_.fetch_add(1) + 1;
    return stopAt_.load() != 0 && step == stopAt_.load();
  }
  [[noreturn]] static void stop() noexcept {
    kill(getpid(), SIGKILL);
    for (;;) pause();
  }
  static ssize_t write(int descriptor, const void* data, std::size_t size) noexcept {
    if (descriptor > 2 && fullFrom_.load() != 0) {
      if (steps_.fetch_add(1) + 1 >= fullFrom_.load()) {
        errno = ENOSPC;
        return -1;
      }
      return system_calls().write.system()(descriptor, data, size);
    }
    if (descriptor > 2 && reached()) {
      if (size > 1) system_calls().write.system()(descriptor, data, size / 2);
      stop();
    }
    return system_calls().write.system()(descriptor, data, size);
  }
  static int fsync(int descriptor) noexcept {
    if (reached()) stop();
    return system_calls().fsync.system()(descriptor);
  }
  static int ftruncate(int descriptor, off_t size) noexcept {
    if (reached()) stop();
    return system_calls().ftruncate.system()(descriptor, size);
  }
  static int rename(const char* from, const char* to) noexcept {
    if (reached()) stop();
    return system_calls().rename.system()(from, to);
  }
  static int link(const char* existing, const char* name) noexcept {
    if (reached()) stop();
    return system_calls().link.system()(existing, name);
  }
  static int unlink(const char* path) noexcept {
    if (reached()) stop();
    return system_calls().unlink.system()(path);
  }

  static inline std::atomic<std::uint64_t> stopAt_{0};
  static inline std::atomic<std::uint64_t> fullFrom_{0};
  static inline std::atomic<std::uint64_t> steps_{0};
};

}  // namespace platform
