#include "basisclient/synchronization/safe_pointer.h"

#include "basisclient/diagnose/assert_error.h"
#include "basisclient/execution/context.h"
#include "basisclient/synchronization/barrier.h"
#include "zqt/base/msgarg.h"

namespace Synchronization::impl {

namespace {

constexpr std::uint64_t kUserMask = 0x7FFFFFFFu;
constexpr std::uintptr_t kNoWaiter = 0;
constexpr std::uintptr_t kLastUserLeft = 1;

[[noreturn]] void failDestroyed(const char* condition) noexcept {
  const Diagnose::AssertError e(__FILE__, __LINE__,
                                "trying to access already destroyed SafePointerHolder", condition);
  e.raise();
}

}  // namespace

void* SafePointerHolderBase::acquireObject() noexcept {
  std::uint64_t old = refCount_.load(std::memory_order_acquire);
  for (;;) {
    if (old == INVALID_PATTERN) {
      Diagnose::AssertError::triggerAssert("oldValue != INVALID_PATTERN", __FILE__, __LINE__);
    }
    if ((old & RESET_BIT) != 0 || object_.load(std::memory_order_acquire) == nullptr) {
      return nullptr;
    }
    if (refCount_.compare_exchange_weak(old, old + 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
      break;
    }
  }
  // A reset may have taken the object out before this user was counted in.
  void* object = object_.load(std::memory_order_acquire);
  if (object == nullptr) releaseObject();
  return object;
}

void SafePointerHolderBase::releaseObject() noexcept {
  std::uint64_t old = refCount_.load(std::memory_order_acquire);
  for (;;) {
    if (old == INVALID_PATTERN) {
      Diagnose::AssertError::triggerAssert("oldRefCount != INVALID_PATTERN", __FILE__, __LINE__);
    }
    if ((old & kUserMask) == 0) {
      Diagnose::AssertError::triggerAssert("oldRefCount > 0", __FILE__, __LINE__);
    }
    if (refCount_.compare_exchange_weak(old, old - 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
      break;
    }
  }
  if (old != RESET_BIT + 1) return;
  // The last user leaves a reset: wake it, or tell it not to wait.
  const std::uintptr_t waiter = barrier_.exchange(kLastUserLeft, std::memory_order_acq_rel);
  if (waiter == kNoWaiter) return;
  if (waiter == kLastUserLeft) {
    Diagnose::AssertError::triggerAssert("oldBarrier != (Synchronization::Barrier*)0x01", __FILE__,
                                         __LINE__);
  }
  reinterpret_cast<Barrier*>(waiter)->signal();
}

void* SafePointerHolderBase::resetObject() noexcept {
  if (object_.load(std::memory_order_acquire) == nullptr) {
    if (isDestroyed()) failDestroyed("m_RefCount != INVALID_PATTERN");
    return nullptr;
  }
  std::uint64_t old = refCount_.load(std::memory_order_acquire);
  for (;;) {
    if (old == INVALID_PATTERN) failDestroyed("oldValue != INVALID_PATTERN");
    if ((old & RESET_BIT) != 0) {
      Diagnose::AssertError::triggerAssert("(oldValue & RESET_BIT) == 0", __FILE__, __LINE__);
    }
    if (refCount_.compare_exchange_weak(old, old | RESET_BIT, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
      break;
    }
  }
  if ((old & kUserMask) != 0) {
    Barrier barrier;
    std::uintptr_t slot = kNoWaiter;
    if (barrier_.compare_exchange_strong(slot, reinterpret_cast<std::uintptr_t>(&barrier),
                                         std::memory_order_acq_rel)) {
      barrier.wait(Execution::getCurrentContext());
    } else if (slot != kLastUserLeft) {
      Diagnose::AssertError e(
          __FILE__, __LINE__,
          "this: $this$, oldPtr: $oldPtr$, m_RefCount: $m_RefCount$,  m_pObject: $m_pObject$ ",
          "oldPtr == 0");
      e << zqtc::msgarg_ptr("this", this)
        << zqtc::msgarg_ptr("oldPtr", reinterpret_cast<const void*>(slot))
        << zqtc::msgarg_uint64("m_RefCount", refCount_.load(std::memory_order_relaxed), true)
        << zqtc::msgarg_ptr("m_pObject", object_.load(std::memory_order_relaxed));
      e.raise();
    }
    barrier_.store(kNoWaiter, std::memory_order_release);
    const std::uintptr_t state = barrier.state();
    if (state != Barrier::kFresh && state != Barrier::kSignalledAndWaited) {
      failBarrierUse(state, "not signaled and waited in destructor");
    }
  }
  void* object = object_.exchange(nullptr, std::memory_order_acq_rel);
  refCount_.store(0, std::memory_order_release);
  return object;
}

SafePointerHolderBase::~SafePointerHolderBase() {
  resetObject();
  std::uint64_t expected = 0;
  if (!refCount_.compare_exchange_strong(expected, INVALID_PATTERN, std::memory_order_acq_rel)) {
    Diagnose::AssertError e(
        __FILE__, __LINE__,
        "destroying SafePointerHolder, but reference counter is non-zero: ", nullptr);
    e << zqtc::msgarg_uint64("ref_count", expected);
    e.raise();
  }
}

}  // namespace Synchronization::impl
