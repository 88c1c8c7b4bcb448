#include "basisclient/synchronization/impl/owner_word.h"

#include "basisclient/diagnose/assert_error.h"
#include "basisclient/execution/context.h"
#include "zqt/base/msgarg.h"

namespace Synchronization::impl {

const char* ownerName(std::uintptr_t owner) noexcept {
  switch (owner) {
    case kNoOwner:
      return "no owner";
    case kDetachedOwner:
      return "owner detached";
    case kDestroyedOwner:
      return "already destroyed";
    default:
      return "unknown owner";
  }
}

void exchangeOwner(std::atomic<std::uintptr_t>& owner, const void* lock, std::uintptr_t desired,
                   std::uintptr_t expected, const Execution::Context& acting,
                   const OwnerExchangeTexts& texts) noexcept {
  const std::uintptr_t old = owner.exchange(desired, std::memory_order_acq_rel);
  if (old == expected) return;
  const char* message = texts.lockedByOther;
  if (old == kNoOwner) {
    message = texts.notLocked;
  } else if (old == kDetachedOwner) {
    message = texts.detached;
  } else if (old == kDestroyedOwner && texts.destroyed != nullptr) {
    message = texts.destroyed;
  }
  Diagnose::AssertError e(__FILE__, __LINE__, message, nullptr);
  e << zqtc::msgarg_ptr("addr", lock)
    << zqtc::msgarg_ptr("expected", reinterpret_cast<const void*>(expected))
    << zqtc::msgarg_text("context", acting.getName()) << zqtc::msgarg_ptr("contextaddr", &acting);
  if (message == texts.lockedByOther) {
    e << zqtc::msgarg_text("owner", texts.otherOwnerName)
      << zqtc::msgarg_ptr("owneraddr", reinterpret_cast<const void*>(old));
  }
  e.raise();
}

}  // namespace Synchronization::impl
