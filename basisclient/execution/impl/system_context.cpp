// System contexts, their pool and the creation of a thread's system
// context.
#include "basisclient/execution/impl/system_context.h"

#include <atomic>
#include <mutex>
#include <new>

#include "basisclient/diagnose/assert_error.h"
#include "basisclient/execution/impl/current_slot.h"
#include "basisclient/synchronization/system_mutex.h"
#include "platform/os_thread.h"
#include "zqt/base/allocator.h"
#include "zqt/base/never_destroyed.h"

namespace Execution::impl {

namespace {

constexpr std::uint32_t kStaticContexts = 4;

alignas(SystemContext) unsigned char g_staticContexts[kStaticContexts][sizeof(SystemContext)];
std::atomic<std::uint32_t> g_staticContextsInUse{0};

}  // namespace

class SystemContextPool {
 public:
  static SystemContextPool& instance() noexcept {
    static zqtc::impl::never_destroyed<SystemContextPool> pool;
    return pool.get();
  }

  // The context createSystemContext installs: one from the free list (the
  // ended ones swept onto it first) or a new one, bound to the calling
  // thread and put on the active list. The thread's slot reads "destroyed"
  // meanwhile.
  SystemContext& take() noexcept {
    SystemContext* context = nullptr;
    {
      const std::lock_guard<Synchronization::SystemMutex> hold(lock_);
      sweepEnded();
      context = free_;
      if (context != nullptr) {
        free_ = context->nextFree_;
        context->nextFree_ = nullptr;
      }
    }
    const std::uint32_t self = platform::current_os_thread_id();
    if (context != nullptr) {
      context->reinit(context->getName(), Context::kSystemContext);
      context->threadId_ = self;
    } else {
      context = makeContext(self);
    }
    // Without memory for a handle the context stays active for good: it is
    // never handed to another thread, which is all that matters.
    context->thread_ = platform::open_current_thread();
    const std::lock_guard<Synchronization::SystemMutex> hold(lock_);
    context->nextActive_ = active_;
    active_ = context;
    return *context;
  }

  void giveBack(SystemContext& context) noexcept {
    context.setState(ContextState::Terminating);
    const std::lock_guard<Synchronization::SystemMutex> hold(lock_);
    context.setState(ContextState::Terminated);
    unlinkActive(context);
    retire(context);
  }

  // Makes `context` the calling thread's current context (createSystemContext).
  static Context& install(SystemContext& context) noexcept {
    context.setState(ContextState::Starting);
    setCurrentSlot(&context);
    attachContext(context);
    if (!context.isCurrentExecutionContext()) {
      Diagnose::AssertError::triggerAssert("context->isCurrentExecutionContext()", __FILE__,
                                           __LINE__);
    }
    context.setState(ContextState::Running);
    return context;
  }

 private:
  // A new context: one of the static places while there are any, else one
  // on the default allocator.
  static SystemContext* makeContext(std::uint32_t threadId) noexcept {
    std::uint32_t used = g_staticContextsInUse.load(std::memory_order_relaxed);
    while (used < kStaticContexts) {
      if (g_staticContextsInUse.compare_exchange_weak(used, used + 1, std::memory_order_relaxed)) {
        return ::new (static_cast<void*>(g_staticContexts[used])) SystemContext(threadId);
      }
    }
    void* space =
        zqtc::allocator::allocate_no_throw(zqtc::allocator::get_default(), sizeof(SystemContext));
    if (space == nullptr) Diagnose::AssertError::triggerAssert("space", __FILE__, __LINE__);
    return ::new (space) SystemContext(threadId);
  }

  // Under the lock: every active context whose thread has ended goes to
  // the free list.
  void sweepEnded() noexcept {
    SystemContext** link = &active_;
    while (SystemContext* context = *link) {
      if (context->thread_ != nullptr &&
          platform::wait_thread(context->thread_, 0).status == platform::wait_status::ready) {
        *link = context->nextActive_;
        context->nextActive_ = nullptr;
        retire(*context);
      } else {
        link = &context->nextActive_;
      }
    }
  }

  void unlinkActive(SystemContext& context) noexcept {
    for (SystemContext** link = &active_; *link != nullptr; link = &(*link)->nextActive_) {
      if (*link == &context) {
        *link = context.nextActive_;
        context.nextActive_ = nullptr;
        return;
      }
    }
  }

  // Under the lock: closes the context's thread handle and pushes it onto
  // the free list.
  void retire(SystemContext& context) noexcept {
    platform::close_thread(context.thread_);
    context.thread_ = nullptr;
    context.nextFree_ = free_;
    free_ = &context;
  }

  Synchronization::SystemMutex lock_;
  SystemContext* active_ = nullptr;
  SystemContext* free_ = nullptr;
};

SystemContext::SystemContext(std::uint32_t threadId) noexcept
    : Context("<SYSTEM>", kSystemContext), threadId_(threadId) {
  semaphore_.emplace(0);
}

SystemContext::~SystemContext() { platform::close_thread(thread_); }

void SystemContext::release() noexcept { SystemContextPool::instance().giveBack(*this); }

void SystemContext::reinit(const char* name, std::int32_t kind) noexcept {
  Context::reinit(name, kind);
  semaphore_.emplace(0);
}

bool isStaticSystemContext(const Context& context) noexcept {
  const auto address = reinterpret_cast<std::uintptr_t>(&context);
  const auto first = reinterpret_cast<std::uintptr_t>(&g_staticContexts[0][0]);
  return address >= first && address < first + sizeof g_staticContexts;
}

Context& createSystemContext() noexcept {
  setCurrentSlot(destroyedSlot());
  return SystemContextPool::install(SystemContextPool::instance().take());
}

}  // namespace Execution::impl
