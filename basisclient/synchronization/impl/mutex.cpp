#include "basisclient/synchronization/mutex.h"

#include "basisclient/basis_errors.h"
#include "basisclient/diagnose/assert_error.h"
#include "basisclient/execution/context.h"
#include "basisclient/synchronization/impl/owner_word.h"
#include "zqt/base/msgarg.h"

namespace Synchronization {

namespace {

constexpr impl::OwnerExchangeTexts kMutexOwnerTexts{
    "mutex at $addr$ not locked but expected with $expected$ by context $context$ at "
    "$contextaddr$",
    nullptr,
    "mutex at $addr$ locked but in detached state, but expected with $expected$ by context "
    "$context$ at $contextaddr$",
    "mutex at $addr$ locked by context $owner$ at $owneraddr$, but expected with $expected$ by "
    "context $context$ at $contextaddr$",
    "unknown context",
};

}  // namespace

Mutex::Mutex(const char*) noexcept {}

Mutex::~Mutex() {
  const std::uintptr_t firstOwner =
      owner_.exchange(impl::kDestroyedOwner, std::memory_order_acq_rel);
  const std::int32_t count = lockCount_.load(std::memory_order_relaxed);
  if (count != 0 || firstOwner != impl::kNoOwner) {
    Diagnose::AssertError e(__FILE__, __LINE__, Basis::ERR_MUTEX_LOCKED_UNEXPECTED(),
                            "m_LockCount==0 && s_pInvalidContextPtr == firstOwner");
    e << zqtc::msgarg_int("lockCount", count)
      << zqtc::msgarg_ptr("owner", reinterpret_cast<const void*>(firstOwner))
      << zqtc::msgarg_text("ownerName", impl::ownerName(firstOwner));
    e.raise();
  }
}

void Mutex::lock(Execution::Context& context) noexcept {
  const std::uintptr_t self = impl::ownerWordOf(context);
  std::uintptr_t seen = owner_.load(std::memory_order_acquire);
  if (seen == self) {
    lockCount_.store(lockCount_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return;
  }
  if (seen == impl::kNoOwner && inner_.tryLock()) {
    if (owner_.load(std::memory_order_acquire) == impl::kNoOwner) {
      takeOwnership(context);
      return;
    }
    inner_.unlock();
  }
  for (;;) {
    if (seen == impl::kDestroyedOwner) {
      Diagnose::AssertError::triggerAssert("m_pOwner != s_pDestroyedContextPtr", __FILE__,
                                           __LINE__);
    }
    if (seen == impl::kDetachedOwner) {
      pass_.wait();
      pass_.signal();
    }
    inner_.lock();
    seen = owner_.load(std::memory_order_acquire);
    if (seen == impl::kNoOwner) {
      takeOwnership(context);
      return;
    }
    inner_.unlock();
  }
}

void Mutex::lock() noexcept { lock(Execution::getCurrentContext()); }

void Mutex::takeOwnership(Execution::Context& context) noexcept {
  const std::uintptr_t checked = owner_.load(std::memory_order_acquire);
  const std::int32_t count = lockCount_.load(std::memory_order_relaxed);
  if (checked != impl::kNoOwner || count != 0) {
    Diagnose::AssertError e(__FILE__, __LINE__,
                            "Unexpected error while set owner on mutex at $addr$, $owner$, "
                            "$lockcount$",
                            "s_pInvalidContextPtr == checkPtr && m_LockCount == 0");
    e << zqtc::msgarg_ptr("addr", this)
      << zqtc::msgarg_ptr("owner", reinterpret_cast<const void*>(checked))
      << zqtc::msgarg_int("lockcount", count);
    e.raise();
  }
  impl::exchangeOwner(owner_, this, impl::ownerWordOf(context), impl::kNoOwner, context,
                      kMutexOwnerTexts);
  lockCount_.store(1, std::memory_order_relaxed);
}

std::int32_t Mutex::unlock(Execution::Context& context) noexcept {
  const std::uintptr_t self = impl::ownerWordOf(context);
  const std::uintptr_t owner = owner_.load(std::memory_order_acquire);
  if (owner == self) {
    const std::int32_t count = lockCount_.load(std::memory_order_relaxed) - 1;
    lockCount_.store(count, std::memory_order_relaxed);
    if (count != 0) return count;
    impl::exchangeOwner(owner_, this, impl::kNoOwner, self, context, kMutexOwnerTexts);
    inner_.unlock();
    return 0;
  }
  const char* message =
      owner == impl::kDetachedOwner
          ? "Mutex at $addr$ locked but in detached state, but unlocking by context $context$ at "
            "$contextaddr$"
          : "Mutex at $addr$ not locked when unlocking by context $context$ at $contextaddr$ "
            "ownerId $ownerId$";
  Diagnose::AssertError e(__FILE__, __LINE__, message, nullptr);
  e << zqtc::msgarg_ptr("addr", this) << zqtc::msgarg_text("context", context.getName())
    << zqtc::msgarg_ptr("contextaddr", &context);
  if (owner != impl::kDetachedOwner) {
    e << zqtc::msgarg_ptr("ownerId", reinterpret_cast<const void*>(owner));
  }
  e.raise();
}

std::int32_t Mutex::unlock() noexcept { return unlock(Execution::getCurrentContext()); }

const Execution::Context* Mutex::owner() const noexcept {
  return impl::contextOf(owner_.load(std::memory_order_acquire));
}

}  // namespace Synchronization
