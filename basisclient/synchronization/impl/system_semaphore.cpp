#include "basisclient/synchronization/system_semaphore.h"

#include "basisclient/basis_errors.h"
#include "basisclient/diagnose/assert_error.h"
#include "basisclient/synchronization/impl/lock_failures.h"
#include "basisclient/system/clock.h"

namespace Synchronization {

namespace {

// A wait of `micros` in whole milliseconds: at least 1, and never the
// platform's "no limit".
std::uint32_t waitMillis(std::uint64_t micros) noexcept {
  const std::uint64_t millis = micros / 1000;
  if (millis == 0) return 1;
  if (millis >= platform::wait_forever) return platform::wait_forever - 1;
  return static_cast<std::uint32_t>(millis);
}

}  // namespace

SystemSemaphore::SystemSemaphore(std::int32_t initialCount) noexcept
    : semaphore_(initialCount, maximumCount) {
  if (semaphore_.error() != 0) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_SEM_INIT(), nullptr,
                         semaphore_.error());
  }
}

SystemSemaphore::SystemSemaphore(const char*, std::int32_t initialCount) noexcept
    : SystemSemaphore(initialCount) {}

void SystemSemaphore::wait() noexcept {
  const platform::wait_result r = semaphore_.wait(platform::wait_forever);
  if (r.status != platform::wait_status::ready) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_SEM_WAIT(),
                         "rc != WAIT_FAILED && rc != WAIT_TIMEOUT", r.error);
  }
}

bool SystemSemaphore::tryWait() noexcept {
  const platform::wait_result r = semaphore_.wait(0);
  if (r.status == platform::wait_status::failed) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_SEM_WAIT(), "rc != WAIT_FAILED",
                         r.error);
  }
  return r.status == platform::wait_status::ready;
}

bool SystemSemaphore::tryWait(std::int32_t count) noexcept {
  for (std::int32_t taken = 0; taken < count; ++taken) {
    if (!tryWait()) {
      if (taken > 0) signal(taken);
      return false;
    }
  }
  return true;
}

bool SystemSemaphore::timedWait(std::uint64_t micros) noexcept {
  if (micros == 0) {
    wait();
    return false;
  }
  const platform::wait_result r = semaphore_.wait(waitMillis(micros));
  if (r.status == platform::wait_status::failed) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_SEM_WAIT(), "rc != WAIT_FAILED",
                         r.error);
  }
  return r.status == platform::wait_status::timed_out;
}

void SystemSemaphore::wait(std::int32_t count) noexcept { acquire(count, 0); }

bool SystemSemaphore::timedWait(std::uint64_t micros, std::int32_t count) noexcept {
  if (micros == 0) {
    wait(count);
    return false;
  }
  const std::uint64_t deadline = System::currentTimeMicros() + micros;
  for (std::int32_t taken = 0; taken < count; ++taken) {
    const std::uint64_t now = System::currentTimeMicros();
    platform::wait_result r{platform::wait_status::timed_out, 0};
    if (now < deadline) r = semaphore_.wait(waitMillis(deadline - now));
    if (r.status == platform::wait_status::failed) {
      impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_SEM_WAIT(), "rc != WAIT_FAILED",
                           r.error);
    }
    if (r.status == platform::wait_status::timed_out) {
      if (taken > 0) signal(taken);
      return true;
    }
  }
  return false;
}

bool SystemSemaphore::acquire(std::int32_t count, std::uint64_t micros) noexcept {
  if (tryWait(count)) return false;
  if (micros != 0) return timedWait(micros, count);
  for (std::int32_t i = 0; i < count; ++i) wait();
  return false;
}

void SystemSemaphore::signal(std::int32_t count) noexcept {
  if (const int rc = semaphore_.release(count); rc != 0) {
    impl::failSystemCall(__FILE__, __LINE__, Basis::ERR_SYS_SEM_SIGNAL(), "ret != FALSE", rc);
  }
}

void Semaphore::signal(std::int32_t count) noexcept {
  if (count <= 0) Diagnose::AssertError::triggerAssert("count > 0", __FILE__, __LINE__);
  SystemSemaphore::signal(count);
}

}  // namespace Synchronization
