#include "basisclient/synchronization/call_once.h"

#include <mutex>

#include "basisclient/synchronization/system_mutex.h"
#include "zqt/base/critical_scope.h"
#include "zqt/base/never_destroyed.h"

namespace Synchronization {

namespace {

SystemMutex& callOnceMutex() noexcept {
  static zqtc::impl::never_destroyed<SystemMutex> mutex;
  return mutex.get();
}

// Creates the mutex before main, while the process has one thread.
[[maybe_unused]] const bool g_created = [] {
  callOnceMutex().lock();
  callOnceMutex().unlock();
  return true;
}();

}  // namespace

void callOnceLocked(void (*initializer)(void*), void* argument, CallOnceFlag& flag, bool guarded) {
  const std::lock_guard<SystemMutex> lock(callOnceMutex());
  if (flag.done_.load(std::memory_order_relaxed) != 0) return;
  if (guarded) {
    const zqtc::critical_scope scope;
    initializer(argument);
  } else {
    initializer(argument);
  }
  flag.done_.store(1, std::memory_order_release);
}

}  // namespace Synchronization
