#include "basisclient/synchronization/read_write_lock.h"

#include "basisclient/basis_errors.h"
#include "basisclient/diagnose/assert_error.h"
#include "basisclient/execution/context.h"
#include "basisclient/synchronization/impl/owner_word.h"
#include "zqt/base/msgarg.h"

namespace Synchronization {

namespace {

constexpr impl::OwnerExchangeTexts kRwLockOwnerTexts{
    "rwlock at $addr$ not locked but expected with $expected$ by context $context$ at "
    "$contextaddr$",
    "rwlock at $addr$ in destroyed state, but expected with $expected$ by context $context$ at "
    "$contextaddr$",
    "rwlock at $addr$ locked but in detached state, but expected with $expected$ by context "
    "$context$ at $contextaddr$",
    "rwlock at $addr$ locked by context $owner$ at $owneraddr$, but expected with $expected$ by "
    "context $context$ at $contextaddr$",
    "unkown context",
};

constexpr std::uint64_t kSharedAndIntent = impl::RWL_SHRD_MASK | impl::RWL_INTD_LOCK;

void checkSingleCount(std::int32_t count) noexcept {
  if (count != 1) Diagnose::AssertError::triggerAssert("lockCount == 1", __FILE__, __LINE__);
}

}  // namespace

ReadWriteLock::ReadWriteLock(const char*) noexcept {}

ReadWriteLock::~ReadWriteLock() {
  const std::uintptr_t firstOwner =
      owner_.exchange(impl::kDestroyedOwner, std::memory_order_acq_rel);
  const std::uint64_t bits = lockBits_.load(std::memory_order_acquire);
  if (bits != 0 || firstOwner != impl::kNoOwner) {
    Diagnose::AssertError e(__FILE__, __LINE__, Basis::ERR_RWLOCK_LOCKED_UNEXPECTED(),
                            "m_LockBits==0 && s_pInvalidContextPtr == firstOwner");
    e << zqtc::msgarg_text("context", impl::ownerName(firstOwner))
      << zqtc::msgarg_ptr("m_pOwner", reinterpret_cast<const void*>(firstOwner))
      << zqtc::msgarg_uint64("m_LockBits", bits, true);
    e.raise();
  }
  if (!promotionEvent_.isSet()) {
    Diagnose::AssertError::triggerAssert("m_LLPromoEvent.isSet() == true", __FILE__, __LINE__);
  }
}

void ReadWriteLock::lockExclusive(Execution::Context& context) noexcept {
  exclusiveMutex_.lock();
  systemLock_.lockExclusive();
  if (lockBits_.load(std::memory_order_acquire) != 0) {
    Diagnose::AssertError::triggerAssert("m_LockBits == 0", __FILE__, __LINE__);
  }
  lockBits_.store(impl::RWL_EXCL_LOCK, std::memory_order_release);
  impl::exchangeOwner(owner_, this, impl::ownerWordOf(context), impl::kNoOwner, context,
                      kRwLockOwnerTexts);
}

void ReadWriteLock::lockExclusive() noexcept { lockExclusive(Execution::getCurrentContext()); }

void ReadWriteLock::unlockExclusive(Execution::Context& context) noexcept {
  if ((lockBits_.load(std::memory_order_acquire) & impl::RWL_EXCL_LOCK) == 0) {
    Diagnose::AssertError::triggerAssert("m_LockBits & impl::RWL_EXCL_LOCK", __FILE__, __LINE__);
  }
  impl::exchangeOwner(owner_, this, impl::kNoOwner, impl::ownerWordOf(context), context,
                      kRwLockOwnerTexts);
  lockBits_.store(0, std::memory_order_release);
  systemLock_.unlockExclusive();
  exclusiveMutex_.unlock();
}

void ReadWriteLock::unlockExclusive() noexcept { unlockExclusive(Execution::getCurrentContext()); }

bool ReadWriteLock::tryLockShared(Execution::Context&, std::int32_t count) noexcept {
  checkSingleCount(count);
  if (!promotionEvent_.isSet() || !systemLock_.tryLockShared()) return false;
  addSharedHolder();
  return true;
}

void ReadWriteLock::lockShared(Execution::Context&, std::int32_t count) noexcept {
  checkSingleCount(count);
  if (!promotionEvent_.isSet()) promotionEvent_.wait();
  systemLock_.lockShared();
  addSharedHolder();
}

void ReadWriteLock::lockShared(std::int32_t count) noexcept {
  Execution::Context& context = Execution::getCurrentContext();
  if (!tryLockShared(context, count)) lockShared(context, count);
}

void ReadWriteLock::addSharedHolder() noexcept {
  std::uint64_t old = lockBits_.load(std::memory_order_acquire);
  for (;;) {
    const std::uint64_t newCount = (old & impl::RWL_SHRD_MASK) + 1;
    if (newCount != (newCount & impl::RWL_SHRD_MASK)) {
      Diagnose::AssertError e(__FILE__, __LINE__, Basis::ERR_RWLOCK_TOOMANY_SHARED(),
                              "new_LockCount == (new_LockCount & impl::RWL_SHRD_MASK)");
      e << zqtc::msgarg_uint64("LockBits", old, true)
        << zqtc::msgarg_uint64("new_LockCount", newCount, true)
        << zqtc::msgarg_uint64("lockCount", 1, true);
      e.raise();
    }
    // Only the shared and intent parts may be set; the exchange fails
    // otherwise and shows what else there was.
    std::uint64_t expected = old & kSharedAndIntent;
    if (lockBits_.compare_exchange_weak(expected, expected + 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
      return;
    }
    if (expected != (expected & kSharedAndIntent)) {
      Diagnose::AssertError e(__FILE__, __LINE__, "oldLockBits = $old$",
                              "old_LockBits == (old_LockBits & (impl::RWL_SHRD_MASK | "
                              "impl::RWL_INTD_LOCK))");
      e << zqtc::msgarg_uint64("old", expected, true);
      e.raise();
    }
    old = expected;
  }
}

void ReadWriteLock::unlockShared(Execution::Context& context, std::int32_t count) noexcept {
  std::uint64_t old = lockBits_.load(std::memory_order_acquire);
  for (;;) {
    const std::uint64_t shared = old & impl::RWL_SHRD_MASK;
    if (count < 0 || shared < static_cast<std::uint64_t>(count)) {
      Diagnose::AssertError e(__FILE__, __LINE__, Basis::ERR_RWLOCK_NOTENOUGH_SHARED(),
                              "old_SharedCount >= lockCount");
      e << zqtc::msgarg_text("context", context.getName())
        << zqtc::msgarg_uint64("LockBits", old, true)
        << zqtc::msgarg_int("unlock_count", count, true);
      e.raise();
    }
    const std::uint64_t desired =
        (old & impl::RWL_INTD_LOCK) | (shared - static_cast<std::uint64_t>(count));
    if (lockBits_.compare_exchange_weak(old, desired, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
      break;
    }
  }
  for (std::int32_t i = 0; i < count; ++i) systemLock_.unlockShared();
}

void ReadWriteLock::unlockShared(std::int32_t count) noexcept {
  unlockShared(Execution::getCurrentContext(), count);
}

const Execution::Context* ReadWriteLock::exclusiveOwner() const noexcept {
  return impl::contextOf(owner_.load(std::memory_order_acquire));
}

}  // namespace Synchronization
