#include "platform/thread_local_key.h"

#include <pthread.h>

namespace platform {

static_assert(sizeof(pthread_key_t) <= sizeof(std::uint32_t));

int create_thread_local_key(std::uint32_t* key) noexcept {
  pthread_key_t created;
  const int rc = pthread_key_create(&created, nullptr);
  if (rc == 0) *key = static_cast<std::uint32_t>(created);
  return rc;
}

int set_thread_local_value(std::uint32_t key, void* value) noexcept {
  return pthread_setspecific(static_cast<pthread_key_t>(key), value);
}

void* thread_local_value(std::uint32_t key) noexcept {
  return pthread_getspecific(static_cast<pthread_key_t>(key));
}

int delete_thread_local_key(std::uint32_t key) noexcept {
  return pthread_key_delete(static_cast<pthread_key_t>(key));
}

}  // namespace platform
