// The identity of the calling thread, giving up the processor, and whether
// the process has one thread only.
//
// A thread id is a number that tells the calling thread apart from every
// other thread alive at the same time; it is never 0, so 0 can stand for "no
// thread". Ids of ended threads may be given to new ones. The functions may
// be called from any thread and never fail.
//
// Rests on the x86-64 thread register (or pthread_self), sched_yield and the
// C library's record of whether a second thread was ever started.
#pragma once

#include <pthread.h>
#include <sys/single_threaded.h>

#include <cstdint>

namespace platform {

// The id of the calling thread (never 0). The locks ask for it on every
// lock and unlock, so it is read inline: on x86-64 it is the address of the
// thread's control block, which the thread register points to (the value
// pthread_self also returns); elsewhere pthread_self.
inline std::uint64_t current_thread_id() noexcept {
#if defined(__x86_64__)
  std::uint64_t self;
  asm("movq %%fs:0, %0" : "=r"(self));
  return self;
#else
  return static_cast<std::uint64_t>(pthread_self());
#endif
}

// Lets other runnable threads use the processor before the caller goes on.
void yield_processor() noexcept;

// True while the process has never had a second thread: what the calling
// thread reads or writes then no other thread can see at the same time, so
// a lock may take and give back its word without atomic read-modify-write.
// Only the calling thread can make it false (by starting a thread), never
// between its reading of it and what it does next.
inline bool process_single_threaded() noexcept { return __libc_single_threaded != 0; }

}  // namespace platform
