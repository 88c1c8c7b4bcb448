// Execution::Context: the identity of a thread for the basis services: it
// owns context-owned locks (basisclient/synchronization/mutex.h), is what
// the thread waits on and is signalled through, and holds the thread's name
// and life state.
//
// Rules this file keeps:
// * Every thread has at most one current context, kept in one thread-local
//   slot. Threads the system starts are Execution::Thread objects
//   (basisclient/execution/thread.h) and are their own context; any other
//   thread gets a pooled system context named "<SYSTEM>" the first time it
//   asks for its current context. System contexts are never freed; once
//   their thread has ended, the next thread without a context reuses them.
// * Context states are process-wide objects compared by identity:
//   Initialized -> Starting -> Running -> Terminating -> Terminated.
// * A context may be destroyed on its own thread while it is current: the
//   slot reads "destroyed" meanwhile (asking for the current context then
//   ends the process) and empty afterwards.
// * Misuse (wrong state, wrong thread) is an assertion failure that ends
//   the process with a crash report (basisclient/diagnose/assert_error.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "zqt/base/noncopyable.h"

namespace Execution {

class ContextState {
 public:
  ContextState(const ContextState&) = delete;
  ContextState& operator=(const ContextState&) = delete;

  const char* getName() const noexcept { return name_; }

  static const ContextState Initialized;
  static const ContextState Starting;
  static const ContextState Running;
  static const ContextState Suspended;  // tested, never entered by this system
  static const ContextState Terminating;
  static const ContextState Terminated;

 private:
  constexpr explicit ContextState(const char* name) noexcept : name_(name) {}
  const char* name_;
};

inline constexpr ContextState ContextState::Initialized{"Initialized"};
inline constexpr ContextState ContextState::Starting{"Starting"};
inline constexpr ContextState ContextState::Running{"Running"};
inline constexpr ContextState ContextState::Suspended{"Suspended"};
inline constexpr ContextState ContextState::Terminating{"Terminating"};
inline constexpr ContextState ContextState::Terminated{"Terminated"};

class Context;

namespace impl {

// Clears the thread's slot after a context that was current on the
// destroying thread has been destroyed completely (the derived parts run
// with the slot reading "destroyed").
class ContextTLSresetter {
 protected:
  ContextTLSresetter() noexcept = default;
  ~ContextTLSresetter();

  bool slotCleared_ = false;  // set by ~Context when the context was current
};

// Makes `context`, which must be in state Starting, the current context of
// the calling thread (see the source for the rules).
void attachContext(Context& context) noexcept;

}  // namespace impl

class Context : public impl::ContextTLSresetter,
                public zqtc::non_copyable,
                public zqtc::non_copyconstructible {
 public:
  // The kinds of context.
  static constexpr std::int32_t kSystemContext = 0;
  static constexpr std::int32_t kThread = 1;

  // The operating-system id of the context's thread.
  virtual std::uint32_t getThreadId() const noexcept = 0;
  virtual ~Context();
  // Called when another context takes over the context's thread.
  virtual void release() noexcept {}
  // Name, kind, acting and owner context := the context itself, state :=
  // Initialized.
  virtual void reinit(const char* name, std::int32_t kind) noexcept;
  // Blocks until the context is signalled (each signal lets one wait
  // through, also one that comes later).
  virtual void wait() noexcept = 0;
  // The same, for at most `micros` microseconds (0: no limit); true when
  // the time ran out.
  virtual bool timedWait(std::uint64_t micros) noexcept = 0;
  virtual void signal() noexcept = 0;

  // True when this context is the calling thread's current one (or the one
  // it acts for).
  bool isCurrentExecutionContext() const noexcept;

  const char* getName() const noexcept { return name_.load(std::memory_order_acquire); }
  // Replaces the name pointer; the text is not copied and must outlive its
  // use.
  void setNamePointer(const char* name) noexcept { name_.store(name, std::memory_order_release); }
  const ContextState& getState() const noexcept { return *state_.load(std::memory_order_acquire); }
  std::int32_t getKind() const noexcept { return kind_; }
  // The context reported as current while this one is installed, and the
  // context whose thread this one belongs to: both the context itself.
  Context& getActingContext() const noexcept { return *acting_; }
  Context& getOwnerContext() const noexcept { return *owner_; }

 protected:
  // State Initialized, acting and owner context the context itself.
  Context(const char* name, std::int32_t kind) noexcept;

  void setState(const ContextState& state) noexcept {
    state_.store(&state, std::memory_order_release);
  }
  // Changes the state from `expected` to `desired`; false (changing
  // nothing) when the state was another one.
  bool changeState(const ContextState& expected, const ContextState& desired) noexcept;

 private:
  friend void impl::attachContext(Context& context) noexcept;

  std::int32_t kind_;
  Context* acting_;
  Context* owner_;
  std::atomic<const ContextState*> state_;
  std::atomic<const char*> name_;  // not owned
};

// The calling thread's current context; a thread without one gets a system
// context first. Ends the process ("accessing a destroyed
// Execution::Context") while the thread's current context is being
// destroyed.
Context& getCurrentContext() noexcept;

// The operating-system id of the calling thread.
std::uint32_t getCurrentThreadId() noexcept;

// Suspends the calling thread for `milliseconds`.
void sleep(std::uint32_t milliseconds) noexcept;

}  // namespace Execution
