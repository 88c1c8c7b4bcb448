#include "basisclient/synchronization/semaphore_mutex.h"

#include "basisclient/basis_errors.h"
#include "basisclient/synchronization/impl/lock_failures.h"
#include "platform/thread.h"

namespace Synchronization {

SemaphoreMutex::SemaphoreMutex() noexcept : semaphore_(1, 1) {
  if (semaphore_.error() != 0) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_MTX_LOCK(),
                         "m_MTXobj != NULL && rc != ERROR_ALREADY_EXISTS", semaphore_.error());
  }
}

void SemaphoreMutex::lock() noexcept {
  const std::uint64_t self = platform::current_thread_id();
  if (ownership_.reenter(self)) return;
  const platform::wait_result r = semaphore_.wait(platform::wait_forever);
  if (r.status != platform::wait_status::ready) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_MTX_LOCK(), "ret == WAIT_OBJECT_0",
                         r.error);
  }
  ownership_.take(self);
}

void SemaphoreMutex::unlock() noexcept {
  if (ownership_.owner() != platform::current_thread_id()) {
    impl::failLockedByOther(__FILE__, __LINE__, "false", owner(), lockCount());
  }
  if (!ownership_.leave()) return;
  if (const int rc = semaphore_.release(1); rc != 0) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_MTX_LOCK(), "ret != FALSE", rc);
  }
}

}  // namespace Synchronization
