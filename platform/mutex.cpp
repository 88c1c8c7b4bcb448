#include "platform/mutex.h"

#include <time.h>

namespace platform {

deadline deadline_after(std::uint32_t milliseconds) noexcept {
  deadline d{};
  clock_gettime(CLOCK_MONOTONIC, &d.at);
  d.at.tv_sec += static_cast<time_t>(milliseconds / 1000);
  d.at.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (d.at.tv_nsec >= 1000000000L) {
    d.at.tv_nsec -= 1000000000L;
    ++d.at.tv_sec;
  }
  return d;
}

ConditionVariable::ConditionVariable() noexcept {
  // Setting the clock of a fresh attribute object cannot fail for
  // CLOCK_MONOTONIC, nor can initialising with it.
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(&cond_, &attributes);
  pthread_condattr_destroy(&attributes);
}

int ConditionVariable::wait_until(Mutex& mutex, const deadline& until) noexcept {
  return pthread_cond_timedwait(&cond_, &mutex.mutex_, &until.at);
}

}  // namespace platform
