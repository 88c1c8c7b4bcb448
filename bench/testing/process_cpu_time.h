// Bench support: the CPU time (user and system, all threads) that another
// process of the same user has used so far, read from its CPU-time clock, so
// that a benchmark against a peer process can show the peer's share of each
// round trip beside the caller's own; and the calling thread's own.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>

namespace ORVEX::testing {

// Microseconds; -1 when the process has no clock (gone, or not started).
inline std::int64_t processCpuMicros(pid_t pid) {
  clockid_t clock;
  timespec used{};
  if (pid <= 0 || clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) {
    return -1;
  }
  return static_cast<std::int64_t>(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
}

// The CPU time the calling thread has used so far, in nanoseconds.
inline std::int64_t threadCpuNanoseconds() {
  timespec used{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return static_cast<std::int64_t>(used.tv_sec) * 1000000000 + used.tv_nsec;
}

}  // namespace ORVEX::testing
