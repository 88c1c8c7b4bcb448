// Execution::Thread: a thread the system starts, which is its own execution
// context (basisclient/execution/context.h). A subclass supplies run, the
// thread's body.
//
// Life of a thread object: constructed (state Initialized, no thread) ->
// start creates the operating-system thread -> run -> the thread function
// ends (state Terminated) -> join waits for it and reads its exit code, or
// a detached thread cleans up after itself. A thread object must not be
// destroyed while it still holds a thread (started and neither joined nor
// detached): that is an assertion failure. Starting again needs reinit.
//
// Thread safety: start, join and the destructor belong to the thread that
// owns the object; signal may come from any thread. An exception that
// leaves run ends the process with a crash report. Operating-system
// failures at start and join are trace entries on TRACE_BASIS at level 1
// and a false result; programming errors (wrong state, joining a detached
// thread or oneself) are assertion failures.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "basisclient/execution/context.h"
#include "basisclient/synchronization/system_mutex.h"
#include "basisclient/synchronization/system_semaphore.h"

namespace platform {
class ThreadHandle;
}

namespace Execution {

class Thread : public Context {
 public:
  // Flags of start.
  static constexpr std::uint32_t kDeferred = 0x1;  // run begins only after signal
  static constexpr std::uint32_t kDetached = 0x2;  // nobody will join the thread

  // Longest name kept; longer names are cut.
  static constexpr std::size_t kMaxNameLength = 31;

  // A thread named `name` (at most kMaxNameLength characters are kept;
  // null: "unnamed-Thread"), kind 1, not started.
  explicit Thread(const char* name = nullptr) noexcept;
  // Assertion failure while the object still holds a thread.
  ~Thread() override;

  std::uint32_t getThreadId() const noexcept override { return threadId_; }
  void wait() noexcept override { semaphore_.wait(); }
  bool timedWait(std::uint64_t micros) noexcept override { return semaphore_.timedWait(micros); }
  void signal() noexcept override { semaphore_.signal(); }

  // Creates the operating-system thread and lets it run (with kDeferred:
  // up to the start of run, which waits for signal). False when the thread
  // is already running (a trace entry "Thread '<name>' already running"),
  // when the state is Suspended, or when the system could not create the
  // thread (a trace entry "Thread: <name> creation error: <code> (<text>)";
  // the state is Terminated then). A state other than Initialized is an
  // assertion failure.
  bool start(std::uint32_t flags = 0);

  // Waits for the thread to end and stores its exit code in `exitCode`
  // (0 when run returned true, else what run stored). Without a thread (never
  // started, or joined already) the code is 0 and the result true. Joining
  // a detached thread or joining from the thread itself is an assertion
  // failure (ERR_EXEC_THREAD_JOIN_ERR). When the exit code cannot be read
  // the thread becomes detached and the result is false.
  bool join(std::uint32_t& exitCode);

  // Keeps at most kMaxNameLength characters of `text` as the name when
  // they differ from the current one. The system's thread list is not told
  // again.
  virtual void setName(const char* text) noexcept;

  // Shows the name (its first 15 characters) in the system's thread lists
  // and debuggers while the thread runs.
  void announceName() noexcept;

 protected:
  // The thread's body. `exitCode` starts with all bits set; a true result
  // makes it 0.
  virtual bool run(std::uint32_t& exitCode) = 0;
  // Hook after the thread has ended (joined, or a detached thread at its
  // end, on that thread); a detached thread may delete itself here. No
  // effect in this class.
  virtual void onTerminated() noexcept {}
  virtual void notifyTerminated() noexcept { onTerminated(); }

 private:
  static std::uint32_t threadMain(void* self) noexcept;
  std::uint32_t runOnThisThread() noexcept;
  std::uint32_t runGuarded() noexcept;
  void copyName(const char* text) noexcept;
  void failJoin(const char* condition, const char* reason) const noexcept;

  Synchronization::SystemMutex lock_;  // guards the end of the thread against join's detach
  std::atomic<platform::ThreadHandle*> handle_{nullptr};
  char name_[kMaxNameLength + 1];
  bool finished_ = false;  // the thread function ended and the thread was not detached
  bool deferred_ = false;  // run waits for signal
  std::atomic<std::uint32_t> detached_{0};
  std::uint32_t threadId_ = 0;
  Synchronization::SystemSemaphore semaphore_{0};
};

}  // namespace Execution
