// The checks of Synchronization::SystemMutex and the condition variable's
// wait.
#include "basisclient/synchronization/system_mutex.h"

#include "basisclient/diagnose/assert_error.h"
#include "basisclient/synchronization/impl/lock_failures.h"

namespace Synchronization {

void SystemMutex::lockWaiting(std::uint64_t self) noexcept {
  inner_.lock();
  takeOwnership(self);
}

void SystemMutex::failNotOwner() const noexcept {
  impl::failLockedByOther(__FILE__, __LINE__, nullptr, owner(), lockCount());
}

void SystemMutex::failNotFree() noexcept {
  Diagnose::AssertError::triggerAssert("m_pOwner == NULL && m_lockCount == 0", __FILE__, __LINE__);
}

void SystemConditionVariable::wait(SystemMutex& mutex) noexcept {
  const std::uint64_t self = platform::current_thread_id();
  const std::int32_t depth = mutex.lockCount();
  if (depth == 0 || mutex.owner() != self) {
    Diagnose::AssertError::triggerAssert(
        "mutex.m_lockCount != 0 && mutex.m_pOwner == "
        "(reinterpret_cast<void*>(size_t(GetCurrentThreadId())))",
        __FILE__, __LINE__);
  }
  const std::uint32_t seen = notifications_.load(std::memory_order_relaxed);
  mutex.ownership_.clear();
  mutex.inner_.unlock();
  notifications_.wait(seen, std::memory_order_acquire);
  mutex.inner_.lock();
  if (!mutex.ownership_.isFree()) {
    Diagnose::AssertError::triggerAssert("mutex.m_lockCount == 0 && mutex.m_pOwner == 0", __FILE__,
                                         __LINE__);
  }
  mutex.ownership_.take(self, depth);
}

}  // namespace Synchronization
