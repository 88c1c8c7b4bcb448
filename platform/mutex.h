// A plain mutex and a condition variable of the platform layer, on pthreads.
//
// Mutex is not recursive and keeps no owner: locking it twice on one thread
// deadlocks, unlocking it on a thread that does not hold it is undefined.
// The recursive, owner-checked locks of the system are built on top of it
// (basisclient/synchronization/). Neither class can be copied or moved; both
// may be used from any thread. Timed waits count on the monotonic clock, so
// setting the wall clock does not shorten or lengthen them.
//
// Rests on pthread_mutex and pthread_cond with CLOCK_MONOTONIC.
#pragma once

#include <pthread.h>

#include <cerrno>
#include <cstdint>

#include "platform/wait.h"

namespace platform {

class Mutex {
 public:
  Mutex() noexcept = default;
  ~Mutex() { pthread_mutex_destroy(&mutex_); }
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() noexcept { pthread_mutex_lock(&mutex_); }
  // True when the mutex was free and is now held; false at once otherwise.
  bool try_lock() noexcept { return pthread_mutex_trylock(&mutex_) == 0; }
  void unlock() noexcept { pthread_mutex_unlock(&mutex_); }

 private:
  friend class ConditionVariable;
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
};

// A point in time on the monotonic clock.
struct deadline {
  timespec at;
};

// The moment `milliseconds` from now.
deadline deadline_after(std::uint32_t milliseconds) noexcept;

class ConditionVariable {
 public:
  ConditionVariable() noexcept;
  ~ConditionVariable() { pthread_cond_destroy(&cond_); }
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;

  // Releases `mutex`, which the caller holds, sleeps until notified (or
  // woken spuriously: callers wait in a loop on their own condition) and
  // takes the mutex again.
  void wait(Mutex& mutex) noexcept { pthread_cond_wait(&cond_, &mutex.mutex_); }
  // As wait, but gives up at `until`: returns 0 when woken, ETIMEDOUT when
  // the time ran out, another error number when the wait failed. The mutex
  // is held again in every case.
  int wait_until(Mutex& mutex, const deadline& until) noexcept;
  // Waits, holding `mutex`, until `ready()` is true, at most `timeout`
  // milliseconds (wait_forever: no limit; 0: only tests). `ready` is called
  // with the mutex held. Reports ready, timed_out, or failed with the error.
  template <class Ready>
  wait_result wait_for(Mutex& mutex, std::uint32_t timeout, Ready ready) noexcept;
  void notify_one() noexcept { pthread_cond_signal(&cond_); }
  void notify_all() noexcept { pthread_cond_broadcast(&cond_); }

 private:
  pthread_cond_t cond_;
};

template <class Ready>
wait_result ConditionVariable::wait_for(Mutex& mutex, std::uint32_t timeout, Ready ready) noexcept {
  if (timeout == wait_forever) {
    while (!ready()) wait(mutex);
    return {wait_status::ready, 0};
  }
  if (!ready() && timeout != 0) {
    const deadline until = deadline_after(timeout);
    while (!ready()) {
      const int rc = wait_until(mutex, until);
      if (rc == ETIMEDOUT) break;
      if (rc != 0) return {wait_status::failed, rc};
    }
  }
  return ready() ? wait_result{wait_status::ready, 0} : wait_result{wait_status::timed_out, 0};
}

}  // namespace platform
