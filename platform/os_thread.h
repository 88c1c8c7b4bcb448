// Operating-system threads as the execution contexts of the basis services
// need them: a thread started held at a gate, a handle that is signalled
// once its thread has ended, the thread's exit code, its name, its
// operating-system id, and sleeping.
//
// Rules this file keeps:
// * A handle counts references: create_held_thread and open_current_thread
//   each hand out one, close_thread gives it back. The thread itself keeps
//   one until it has ended, so closing a handle never affects the thread.
// * A thread has ended once its thread-local storage has been torn down at
//   its exit; from then on its handle is signalled. This holds for threads
//   started here and for threads the process started any other way
//   (open_current_thread): no thread needs to be joined.
// * Every function may be called from any thread and never throws.
//
// Thread names hold at most 15 characters. Rests on pthread_create, a
// thread-local exit watch, pthread_setname_np, gettid and nanosleep.
#pragma once

#include <cstdint>

#include "platform/wait.h"

namespace platform {

class ThreadHandle;

// What a thread started here runs; the result is its exit code.
using thread_body = std::uint32_t (*)(void* argument) noexcept;

// Starts a thread with the default stack size that runs body(argument)
// once resume_thread opens its gate; until then it only waits there. On
// success returns 0 with the handle in `*handle` and the thread's
// operating-system id in `*id`, both set before the thread passes the gate.
// Otherwise returns the system's error number and sets neither.
int create_held_thread(thread_body body, void* argument, ThreadHandle** handle,
                       std::uint32_t* id) noexcept;

// Opens the gate of a thread from create_held_thread (once; later calls do
// nothing).
void resume_thread(ThreadHandle* handle) noexcept;

// A handle on the calling thread; null when no memory is left for one.
ThreadHandle* open_current_thread() noexcept;

// Waits at most `timeout` milliseconds (wait_forever: no limit; 0: only
// tests) for the thread of `handle` to end.
wait_result wait_thread(ThreadHandle* handle, std::uint32_t timeout) noexcept;

// Stores the exit code of the ended thread of `handle` in `*code` and
// returns 0; returns EBUSY, storing nothing, while the thread runs. A
// thread not started here ends with the code 0.
int thread_exit_code(ThreadHandle* handle, std::uint32_t* code) noexcept;

// Gives back the reference of `handle` (null does nothing).
void close_thread(ThreadHandle* handle) noexcept;

// Shows `name` as the thread's name in the system's thread lists and in
// debuggers; only its first 15 bytes are kept there. Returns 0 or the
// system's error number.
int set_thread_name(ThreadHandle* handle, const char* name) noexcept;

// The operating-system id of the calling thread (the kernel's task id):
// unique among the threads alive at the same time, never 0.
std::uint32_t current_os_thread_id() noexcept;

// Suspends the calling thread for `milliseconds`; interruptions by signals
// do not shorten the sleep.
void sleep_milliseconds(std::uint32_t milliseconds) noexcept;

}  // namespace platform
