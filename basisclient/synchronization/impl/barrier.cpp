#include "basisclient/synchronization/barrier.h"

#include "basisclient/diagnose/assert_error.h"
#include "basisclient/execution/context.h"
#include "zqt/base/msgarg.h"

namespace Synchronization {

void Barrier::wait(Execution::Context& context) noexcept {
  const auto self = reinterpret_cast<std::uintptr_t>(&context);
  std::uintptr_t old = word_.load(std::memory_order_acquire);
  while (old == kFresh || old == kSignalledBeforeWait) {
    const std::uintptr_t desired = old == kSignalledBeforeWait ? kSignalledAndWaited : self;
    if (!word_.compare_exchange_weak(old, desired, std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
      continue;
    }
    std::uintptr_t final = desired;
    if (old == kFresh) {
      context.wait();
      final = word_.load(std::memory_order_acquire);
    }
    if (final != kSignalledAndWaited) impl::failBarrierUse(final, "not signaled and waited");
    return;
  }
  impl::failBarrierUse(old, "already waited");
}

void Barrier::wait() noexcept { wait(Execution::getCurrentContext()); }

void Barrier::signal() noexcept {
  std::uintptr_t old = word_.load(std::memory_order_acquire);
  while (old != kSignalledBeforeWait && old != kSignalledAndWaited) {
    const std::uintptr_t desired = old == kFresh ? kSignalledBeforeWait : kSignalledAndWaited;
    if (word_.compare_exchange_weak(old, desired, std::memory_order_acq_rel,
                                    std::memory_order_acquire)) {
      // The waiter cannot leave before this signal, so its context is alive.
      if (old != kFresh) reinterpret_cast<Execution::Context*>(old)->signal();
      return;
    }
  }
  impl::failBarrierUse(old, "signaled twice");
}

namespace impl {

void failBarrierUse(std::uintptr_t word, const char* message) noexcept {
  const char* name;
  switch (word) {
    case Barrier::kFresh:
      name = "<null>";
      break;
    case Barrier::kSignalledBeforeWait:
      name = "<signal_before_wait>";
      break;
    case Barrier::kSignalledAndWaited:
      name = "<signal_and_waited>";
      break;
    default:
      name = reinterpret_cast<const Execution::Context*>(word)->getName();
      break;
  }
  Diagnose::AssertError e(__FILE__, __LINE__,
                          "Invalid use of barrier: $msg$, context $ctx$ ($name$)", nullptr);
  e << zqtc::msgarg_text(
           "msg", message != nullptr ? message : "signal without wait or use in wrong thread")
    << zqtc::msgarg_ptr("ctx", reinterpret_cast<const void*>(word))
    << zqtc::msgarg_text("name", name);
  e.raise();
}

}  // namespace impl

}  // namespace Synchronization
