#include "basisclient/synchronization/system_event.h"

#include <mutex>

#include "basisclient/basis_errors.h"
#include "basisclient/synchronization/impl/lock_failures.h"

namespace Synchronization {

void SystemEvent::wait() noexcept {
  const platform::wait_result r = event_.wait(platform::wait_forever);
  if (r.status != platform::wait_status::ready) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_EVENT_LOCK(),
                         "rc != WAIT_FAILED && rc != WAIT_TIMEOUT", r.error);
  }
}

void SimpleSystemEvent::wait() noexcept {
  const std::lock_guard<SystemMutex> guard(lock_);
  while (state_ != 1) condition_.wait(lock_);
  state_ = stateAfterWait_;
}

bool SimpleSystemEvent::isSet() noexcept {
  const std::lock_guard<SystemMutex> guard(lock_);
  return state_ == 1;
}

}  // namespace Synchronization
