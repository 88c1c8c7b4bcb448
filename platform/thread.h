// The identity of the calling thread and giving up the processor.
//
// A thread id is a number that tells the calling thread apart from every
// other thread alive at the same time; it is never 0, so 0 can stand for "no
// thread". Ids of ended threads may be given to new ones. Both functions may
// be called from any thread and never fail.
//
// Rests on the x86-64 thread register (or pthread_self) and sched_yield.
#pragma once

#include <pthread.h>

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

}  // namespace platform
