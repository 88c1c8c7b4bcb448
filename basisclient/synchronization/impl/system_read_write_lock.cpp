#include "basisclient/synchronization/system_read_write_lock.h"

#include <limits>

#include "basisclient/basis_errors.h"
#include "basisclient/diagnose/assert_error.h"
#include "basisclient/synchronization/impl/lock_failures.h"
#include "platform/thread.h"
#include "zqt/base/msgarg.h"

namespace Synchronization {

namespace {

constexpr const char* kWaitCondition = "rc != WAIT_FAILED && rc != WAIT_TIMEOUT";

}  // namespace

SystemReadWriteLock::SystemReadWriteLock() noexcept : noReaders_(false, true), writerMutex_(1, 1) {
  if (writerMutex_.error() != 0) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_RW_LOCK(), "m_WriterMutex != NULL",
                         writerMutex_.error());
  }
}

SystemReadWriteLock::~SystemReadWriteLock() {
  const std::int64_t counter = counter_.load(std::memory_order_acquire);
  if (owner_.load(std::memory_order_relaxed) != 0 || counter != 0) {
    failUnexpected(__LINE__, "m_pOwner == NULL && m_Counter == 0", counter);
  }
}

void SystemReadWriteLock::failUnexpected(std::int32_t line, const char* condition,
                                         std::int64_t counter) const noexcept {
  Diagnose::AssertError e(__FILE__, line, Basis::ERR_SYS_RW_LOCKED_UNEXPECTED(), condition,
                          __builtin_return_address(0));
  e << zqtc::msgarg_ptr("m_pOwner",
                        reinterpret_cast<const void*>(owner_.load(std::memory_order_relaxed)))
    << zqtc::msgarg_int64("m_Counter", counter);
  e.raise();
}

void SystemReadWriteLock::lockExclusive() noexcept {
  platform::wait_result r = writerMutex_.wait(platform::wait_forever);
  if (r.status != platform::wait_status::ready) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_RW_LOCK(), kWaitCondition, r.error);
  }
  std::int64_t counter = counter_.load(std::memory_order_acquire);
  if (owner_.load(std::memory_order_relaxed) != 0 || counter < 0) {
    failUnexpected(__LINE__, "m_pOwner == NULL && m_Counter >= 0", counter);
  }
  r = noReaders_.wait(platform::wait_forever);
  if (r.status != platform::wait_status::ready) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_RW_LOCK(), kWaitCondition, r.error);
  }
  counter = counter_.load(std::memory_order_acquire);
  if (owner_.load(std::memory_order_relaxed) != 0 || counter != 0) {
    failUnexpected(__LINE__, "m_pOwner == NULL && m_Counter == 0", counter);
  }
  counter_.store(-1, std::memory_order_relaxed);
  owner_.store(platform::current_thread_id(), std::memory_order_relaxed);
}

void SystemReadWriteLock::unlockExclusive() noexcept {
  const std::int64_t counter = counter_.load(std::memory_order_relaxed);
  if (owner_.load(std::memory_order_relaxed) != platform::current_thread_id() || counter != -1) {
    failUnexpected(__LINE__, "m_pOwner == CURRENT_THREAD && m_Counter == -1", counter);
  }
  owner_.store(0, std::memory_order_relaxed);
  counter_.store(0, std::memory_order_release);
  noReaders_.set();
  if (const int rc = writerMutex_.release(1); rc != 0) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_RW_LOCK(), "ret != FALSE", rc);
  }
}

void SystemReadWriteLock::joinReaders(const char* eventCondition) noexcept {
  const std::int64_t counter = counter_.load(std::memory_order_acquire);
  if (owner_.load(std::memory_order_relaxed) != 0 || counter < 0) {
    failUnexpected(__LINE__, "m_pOwner == NULL && m_Counter >= 0", counter);
  }
  const std::int64_t old = counter_.fetch_add(1, std::memory_order_acq_rel);
  if (old == 0) {
    // The first reader takes the event away from writers for the group.
    const platform::wait_result r = noReaders_.wait(platform::wait_forever);
    if (r.status != platform::wait_status::ready) {
      impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_RW_LOCK(), eventCondition, r.error);
    }
  }
  if (const int rc = writerMutex_.release(1); rc != 0) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_RW_LOCK(), "ret != FALSE", rc);
  }
  if (owner_.load(std::memory_order_relaxed) != 0 ||
      old == std::numeric_limits<std::int64_t>::max()) {
    failUnexpected(__LINE__, "m_pOwner == NULL && count > 0", old + 1);
  }
}

void SystemReadWriteLock::lockShared() noexcept {
  const platform::wait_result r = writerMutex_.wait(platform::wait_forever);
  if (r.status != platform::wait_status::ready) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_RW_LOCK(), kWaitCondition, r.error);
  }
  joinReaders(kWaitCondition);
}

bool SystemReadWriteLock::tryLockShared() noexcept {
  const platform::wait_result r = writerMutex_.wait(0);
  if (r.status == platform::wait_status::timed_out) return false;
  if (r.status == platform::wait_status::failed) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_RW_LOCK(), "r != WAIT_FAILED", r.error);
  }
  joinReaders("r != WAIT_FAILED && r != WAIT_TIMEOUT");
  return true;
}

void SystemReadWriteLock::unlockShared() noexcept {
  // Checked and counted down in one step, so that two unlocks racing for
  // the last reader cannot both pass the check.
  std::int64_t counter = counter_.load(std::memory_order_acquire);
  do {
    if (owner_.load(std::memory_order_relaxed) != 0 || counter <= 0) {
      failUnexpected(__LINE__, "m_pOwner == NULL && m_Counter > 0", counter);
    }
  } while (!counter_.compare_exchange_weak(counter, counter - 1, std::memory_order_acq_rel,
                                           std::memory_order_acquire));
  if (counter == 1) noReaders_.set();
}

}  // namespace Synchronization
