// Execution::Thread: start, the thread function, join and naming.
#include "basisclient/execution/thread.h"

#include <exception>
#include <mutex>

#include "basisclient/basis_errors.h"
#include "basisclient/diagnose/assert_error.h"
#include "basisclient/diagnose/crash.h"
#include "basisclient/diagnose/trace_stream.h"
#include "basisclient/execution/impl/current_slot.h"
#include "basisclient/system/system_error.h"
#include "platform/os_thread.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/critical_scope.h"
#include "zqt/base/exception.h"
#include "zqt/base/import.h"
#include "zqt/base/msgarg.h"

namespace Execution {

namespace {

constexpr char kUnnamed[] = "unnamed-Thread";

}  // namespace

Thread::Thread(const char* name) noexcept : Context(nullptr, kThread) {
  copyName(name != nullptr ? name : kUnnamed);
}

Thread::~Thread() {
  if (platform::ThreadHandle* handle = handle_.load(std::memory_order_acquire); handle != nullptr) {
    Diagnose::AssertError e(__FILE__, __LINE__, "Thread handle is not null $(hnd)",
                            "m_thrHnd == 0");
    e << zqtc::msgarg_ptr("hnd", handle);
    e.raise();
  }
}

void Thread::copyName(const char* text) noexcept {
  std::size_t length = 0;
  while (length < kMaxNameLength && text[length] != '\0') ++length;
  for (std::size_t i = 0; i < length; ++i) name_[i] = text[i];
  name_[length] = '\0';
  setNamePointer(name_);
}

void Thread::setName(const char* text) noexcept {
  // Compared over the whole buffer as a fixed-size field: equal texts up to
  // its size leave the name alone.
  bool same = true;
  for (std::size_t i = 0; i <= kMaxNameLength; ++i) {
    if (name_[i] != text[i]) {
      same = false;
      break;
    }
    if (text[i] == '\0') break;
  }
  if (!same) copyName(text);
  setNamePointer(name_);
}

void Thread::announceName() noexcept {
  if (platform::ThreadHandle* handle = handle_.load(std::memory_order_acquire); handle != nullptr) {
    platform::set_thread_name(handle, name_);
  }
}

bool Thread::start(std::uint32_t flags) {
  if (handle_.load(std::memory_order_acquire) != nullptr) {
    DIAGNOSE_TRACE(TRACE_BASIS, Diagnose::TraceTopic::Error)
        << "Thread '" << getName() << "' already running";
    return false;
  }
  deferred_ = (flags & kDeferred) != 0;
  detached_.store((flags & kDetached) != 0 ? 1 : 0, std::memory_order_relaxed);
  finished_ = false;
  const ContextState& state = getState();
  if (&state == &ContextState::Suspended) return false;
  if (&state != &ContextState::Initialized) {
    Diagnose::AssertError e(__FILE__, __LINE__,
                            "Context state should be initialized or terminated but is $state$.",
                            "state == ContextState::Initialized");
    e << zqtc::msgarg_text("state", state.getName());
    e.raise();
  }
  setState(ContextState::Starting);
  platform::ThreadHandle* handle = nullptr;
  if (const int rc = platform::create_held_thread(&Thread::threadMain, this, &handle, &threadId_);
      rc != 0) {
    setState(ContextState::Terminated);
    DIAGNOSE_TRACE(TRACE_BASIS, Diagnose::TraceTopic::Error)
        << "Thread: " << getName() << " creation error: " << System::SystemErrorCode{rc};
    return false;
  }
  handle_.store(handle, std::memory_order_release);
  // Named while it waits at its gate: once released, a detached thread may
  // end and delete its object before this function could touch it again.
  announceName();
  platform::resume_thread(handle);
  return true;
}

std::uint32_t Thread::threadMain(void* self) noexcept {
  return static_cast<Thread*>(self)->runOnThisThread();
}

std::uint32_t Thread::runOnThisThread() noexcept {
  if (threadId_ != getCurrentThreadId()) {
    Diagnose::AssertError::triggerAssert("pThis->m_threadID == ::GetCurrentThreadId()", __FILE__,
                                         __LINE__);
  }
  Context* me = impl::currentSlot();
  if (me == impl::destroyedSlot()) impl::failDestroyedContext();
  const ContextState& previous = getState();
  if (me != nullptr ||
      (&previous != &ContextState::Starting && &previous != &ContextState::Suspended)) {
    Diagnose::AssertError e(
        __FILE__, __LINE__,
        "Context self should be NULL but is $self$ for thread $thread$ state: $state$ ",
        "me == NULL && (prevState == &ContextState::Starting || prevState == "
        "&ContextState::Suspended)");
    e << zqtc::msgarg_ptr("self", me) << zqtc::msgarg_text("thread", getName())
      << zqtc::msgarg_text("state", previous.getName());
    e.raise();
  }
  impl::setCurrentSlot(this);
  if (!isCurrentExecutionContext()) {
    Diagnose::AssertError::triggerAssert("pThis->isCurrentExecutionContext() == true", __FILE__,
                                         __LINE__);
  }
  impl::attachContext(*this);
  announceName();
  if (deferred_) {
    wait();
    if (!isCurrentExecutionContext()) {
      Diagnose::AssertError::triggerAssert("pThis->isCurrentExecutionContext() == true", __FILE__,
                                           __LINE__);
    }
  }
  changeState(ContextState::Starting, ContextState::Running);

  const std::uint32_t exitCode = runGuarded();

  {
    const std::lock_guard<Synchronization::SystemMutex> hold(lock_);
    setState(ContextState::Terminating);
  }
  bool detached;
  {
    const std::lock_guard<Synchronization::SystemMutex> hold(lock_);
    detached = detached_.load(std::memory_order_acquire) != 0;
    if (!detached) finished_ = true;
    setState(ContextState::Terminated);
  }
  // Nothing of this object is touched after the thread has ended; a
  // detached one may be deleted by its own notifyTerminated.
  impl::setCurrentSlot(nullptr);
  if (detached) {
    if (deferred_ && detached_.load(std::memory_order_relaxed) != 1) {
      Diagnose::AssertError::triggerAssert("!deferred || m_detached == 1", __FILE__, __LINE__);
    }
    platform::close_thread(handle_.exchange(nullptr, std::memory_order_acq_rel));
    notifyTerminated();
  }
  return exitCode;
}

// run with all bits of the exit code set first; an exception that leaves it
// ends the process.
std::uint32_t Thread::runGuarded() noexcept {
  // The crash site as the reports name every source position.
  const char* const here = zqtc::impl::strip_source_root(__FILE__);
  std::uint32_t exitCode = ~std::uint32_t{0};
  const zqtc::critical_scope scope;
  try {
    if (run(exitCode)) exitCode = 0;
  } catch (const zqtc::bad_alloc& e) {
    scope.check(true);
    Diagnose::crashWithDetail(here, __LINE__, "Unhandled bad_alloc", e);
  } catch (const zqtc::exception& e) {
    scope.check(true);
    Diagnose::crash(here, __LINE__, e);
  } catch (const std::exception& e) {
    scope.check(true);
    Diagnose::crashForeign(here, __LINE__, e);
  } catch (...) {
    scope.check(true);
    Diagnose::crashWithReason(here, __LINE__, "Unhandled unknown exception");
  }
  return exitCode;
}

void Thread::failJoin(const char* condition, const char* reason) const noexcept {
  Diagnose::AssertError e(__FILE__, __LINE__, Basis::ERR_EXEC_THREAD_JOIN_ERR(), condition);
  e << zqtc::msgarg_text("reason", reason);
  e.raise();
}

bool Thread::join(std::uint32_t& exitCode) {
  exitCode = 0;
  platform::ThreadHandle* handle = handle_.load(std::memory_order_acquire);
  if (handle == nullptr) {
    notifyTerminated();
    return true;
  }
  if (detached_.load(std::memory_order_acquire) != 0) {
    failJoin("m_detached == 0", "thread is detached");
  }
  if (getCurrentThreadId() == threadId_) {
    failJoin("getCurrentThreadID() != m_threadID", "possible deadlock");
  }
  if (platform::wait_thread(handle, platform::wait_forever).status !=
      platform::wait_status::ready) {
    return false;
  }
  const int rc = platform::thread_exit_code(handle, &exitCode);
  if (rc != 0) {
    DIAGNOSE_TRACE(TRACE_BASIS, Diagnose::TraceTopic::Error)
        << "Thread: " << getName() << " joining thread is active: " << System::SystemErrorCode{rc};
  }
  platform::close_thread(handle_.exchange(nullptr, std::memory_order_acq_rel));
  if (rc == 0) {
    notifyTerminated();
    return true;
  }
  DIAGNOSE_TRACE(TRACE_BASIS, Diagnose::TraceTopic::Error)
      << "Thread: " << getName() << " error terminating thread - make it detached";
  bool finished;
  {
    const std::lock_guard<Synchronization::SystemMutex> hold(lock_);
    std::uint32_t expected = 0;
    if (!detached_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
      Diagnose::AssertError e(__FILE__, __LINE__,
                              "Thread $name$ was already detached, probably parallel forget calls",
                              "rc");
      e << zqtc::msgarg_text("name", getName());
      e.raise();
    }
    finished = finished_;
  }
  if (finished) notifyTerminated();
  return false;
}

}  // namespace Execution
