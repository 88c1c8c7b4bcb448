// The current-context slot, Execution::Context and attaching a context to
// its thread.
#include "basisclient/execution/context.h"

#include "basisclient/diagnose/assert_error.h"
#include "basisclient/diagnose/crash.h"
#include "basisclient/execution/impl/current_slot.h"
#include "platform/os_thread.h"
#include "zqt/base/import.h"

namespace Execution {

namespace {

constinit thread_local Context* t_current = nullptr;

}  // namespace

namespace impl {

Context* currentSlot() noexcept { return t_current; }

void setCurrentSlot(Context* context) noexcept { t_current = context; }

void failDestroyedContext() noexcept {
  t_current = nullptr;
  Diagnose::crashWithReason(zqtc::impl::strip_source_root(__FILE__), __LINE__,
                            "accessing a destroyed Execution::Context");
}

ContextTLSresetter::~ContextTLSresetter() {
  if (slotCleared_) t_current = nullptr;
}

// A context whose owner is already current (or that shares the current
// one's owner) leaves the slot as it is; any other current context is
// released to make room.
void attachContext(Context& context) noexcept {
  if (&context.getState() != &ContextState::Starting) {
    Diagnose::AssertError::triggerAssert("getState() == ContextState::Starting", __FILE__,
                                         __LINE__);
  }
  Context* previous = t_current;
  if (previous == &context) return;
  if (previous != nullptr && previous != destroyedSlot()) {
    if (previous == context.owner_ || previous->owner_ == context.owner_) return;
    previous->release();
  }
  t_current = &context;
}

}  // namespace impl

Context::Context(const char* name, std::int32_t kind) noexcept
    : kind_(kind), acting_(this), owner_(this), state_(&ContextState::Initialized), name_(name) {}

Context::~Context() {
  Context* current = t_current;
  if (current == impl::destroyedSlot()) impl::failDestroyedContext();
  if (current == this) {
    t_current = impl::destroyedSlot();
    slotCleared_ = true;
  }
}

void Context::reinit(const char* name, std::int32_t kind) noexcept {
  setNamePointer(name);
  kind_ = kind;
  acting_ = this;
  owner_ = this;
  setState(ContextState::Initialized);
}

bool Context::changeState(const ContextState& expected, const ContextState& desired) noexcept {
  const ContextState* old = &expected;
  return state_.compare_exchange_strong(old, &desired, std::memory_order_acq_rel);
}

bool Context::isCurrentExecutionContext() const noexcept {
  const Context* current = t_current;
  if (current == nullptr || current == impl::destroyedSlot()) return false;
  return current == this || current->acting_ == this;
}

Context& getCurrentContext() noexcept {
  Context* current = t_current;
  if (current == nullptr) return impl::createSystemContext();
  if (current == impl::destroyedSlot()) impl::failDestroyedContext();
  return current->getActingContext();
}

std::uint32_t getCurrentThreadId() noexcept { return platform::current_os_thread_id(); }

void sleep(std::uint32_t milliseconds) noexcept { platform::sleep_milliseconds(milliseconds); }

}  // namespace Execution
