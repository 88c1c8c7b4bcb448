// Synchronization::callOnce: run an initialiser exactly once per flag and
// process, also when several threads arrive at the same time.
//
// All call-once operations share one process-wide SystemMutex, created
// before main and never destroyed; initialisers run under it, so one
// initialiser may call callOnce for another flag (the mutex is recursive),
// but must not wait for a thread that needs it. Once the flag is set, a call
// costs one byte test and takes no lock. An exception from the initialiser
// leaves the flag clear, so the next call runs it again. Lazily created
// process-wide objects are made this way: the initialiser constructs the
// object in static storage and stores its address.
#pragma once

#include <atomic>
#include <cstdint>

namespace Synchronization {

// One byte: 0 until the initialiser has run, then 1. Constant-initialised,
// so a flag in static storage is ready before any code runs.
class CallOnceFlag {
 public:
  constexpr CallOnceFlag() noexcept = default;
  CallOnceFlag(const CallOnceFlag&) = delete;
  CallOnceFlag& operator=(const CallOnceFlag&) = delete;

  bool isSet() const noexcept { return done_.load(std::memory_order_acquire) != 0; }

 private:
  friend void callOnceLocked(void (*)(void*), void*, CallOnceFlag&, bool);
  std::atomic<std::uint8_t> done_{0};
};

// The out-of-line part of callOnce and callOnceGuarded.
void callOnceLocked(void (*initializer)(void*), void* argument, CallOnceFlag& flag, bool guarded);

// Runs initializer(argument) unless `flag` is set, then sets it.
inline void callOnce(void (*initializer)(void*), void* argument, CallOnceFlag& flag) {
  if (!flag.isSet()) callOnceLocked(initializer, argument, flag, false);
}

// The same inside a zqtc::critical_scope: an exception escaping the
// initialiser ends the process as unhandled instead of reaching the caller.
inline void callOnceGuarded(void (*initializer)(void*), void* argument, CallOnceFlag& flag) {
  if (!flag.isSet()) callOnceLocked(initializer, argument, flag, true);
}

}  // namespace Synchronization
