#include "platform/recursive_mutex.h"

namespace platform {

int init_recursive_mutex(recursive_mutex* mutex) noexcept {
  pthread_mutexattr_t attributes;
  int rc = pthread_mutexattr_init(&attributes);
  if (rc != 0) return rc;
  rc = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  if (rc == 0) rc = pthread_mutex_init(&mutex->native, &attributes);
  pthread_mutexattr_destroy(&attributes);
  return rc;
}

void destroy_recursive_mutex(recursive_mutex* mutex) noexcept {
  pthread_mutex_destroy(&mutex->native);
}

}  // namespace platform
