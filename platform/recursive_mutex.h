// A recursive mutex in plain storage, for records that initialise their
// lock on first use rather than by a constructor (the secure store's
// critical sections, which live in zero-filled static memory).
//
// init_recursive_mutex makes the storage a mutex that the holding thread
// may lock again; each lock needs one unlock. destroy_recursive_mutex ends
// it; the storage may then be initialised again. Locking and unlocking may
// be called from any thread; init and destroy only while no thread uses
// the mutex.
#pragma once

#include <pthread.h>

namespace platform {

struct recursive_mutex {
  pthread_mutex_t native;
};

// 0 or the system's error number.
int init_recursive_mutex(recursive_mutex* mutex) noexcept;
void destroy_recursive_mutex(recursive_mutex* mutex) noexcept;

inline void lock_recursive_mutex(recursive_mutex* mutex) noexcept {
  pthread_mutex_lock(&mutex->native);
}
inline void unlock_recursive_mutex(recursive_mutex* mutex) noexcept {
  pthread_mutex_unlock(&mutex->native);
}

}  // namespace platform
