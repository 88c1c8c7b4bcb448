// Random bytes from the operating system, and the values that seed the
// crypto code's own generator when those bytes cannot be had.
//
// A random source fills a whole request or reports failure; it never hands
// out a short fill. The source in use is the kernel's generator unless a
// test installs another (a failing one, to drive the fallbacks), so every
// caller asks current_system_random_source() instead of calling the kernel
// itself. All functions may be called from any thread; a test installs its
// source before the threads that read it start and puts the old one back.
//
// Tests install a failing source (platform/testing/failing_system_random.h).
// Rests on getrandom(2); the seeds on getpid, clock_gettime, getrusage and
// sysinfo.
#pragma once

#include <cstddef>

namespace platform {

// Fills `length` bytes at `destination` and returns 0, or returns the error
// number that stopped it (the bytes are then unspecified). Length 0 is a
// success that touches nothing.
using system_random_source = int (*)(void* destination, std::size_t length) noexcept;

// The kernel's generator: getrandom(2) without flags (it blocks only until
// the kernel pool has been initialised once after boot), retried after an
// interruption and continued after a short read.
int kernel_random(void* destination, std::size_t length) noexcept;

// The source in use: kernel_random unless a test installed another.
system_random_source current_system_random_source() noexcept;

// Installs `source` (null: kernel_random again) and returns the one in use
// before.
system_random_source install_system_random_source(system_random_source source) noexcept;

// Receives the bytes of one entropy source; `bytes` is valid for the call.
using entropy_sink = void (*)(void* context, const void* bytes, std::size_t length) noexcept;

// Hands every value this platform offers for seeding to `sink`, one call
// per source, always in this order: the process id, the parent's process
// id and the thread id (4 bytes each); the realtime, monotonic, boot-time,
// process-CPU and thread-CPU clocks (16 bytes each: seconds, nanoseconds);
// the process's resource usage (18 64-bit figures); the system's uptime,
// load averages, memory and process counts (11 64-bit figures); 20 bytes of
// the current system random source. A source whose call fails is left out;
// the others still come in their order.
void gather_entropy(entropy_sink sink, void* context) noexcept;

}  // namespace platform
