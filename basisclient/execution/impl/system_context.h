// Execution::impl::SystemContext, the context of a thread the system did
// not start (the main thread, an application's threads), and the pool they
// come from.
//
// The pool keeps every system context ever made: the active ones, attached
// to living threads, and the free ones, ready for the next thread without a
// context. The first four live in static storage, further ones on the
// default allocator; none is ever freed. Each active context holds a handle
// on its thread; a context whose thread has ended goes back to the free list
// when the next context is taken. The pool lock serialises both lists.
#pragma once

#include <cstdint>
#include <optional>

#include "basisclient/execution/context.h"
#include "basisclient/synchronization/system_semaphore.h"

namespace platform {
class ThreadHandle;
}

namespace Execution::impl {

class SystemContext final : public Context {
 public:
  // Kind 0, named "<SYSTEM>", for the thread `threadId`, with a wait
  // semaphore of count 0.
  explicit SystemContext(std::uint32_t threadId) noexcept;
  ~SystemContext() override;

  std::uint32_t getThreadId() const noexcept override { return threadId_; }
  // Back to the pool's free list (state Terminating, then Terminated).
  void release() noexcept override;
  // As for every context, and a new wait semaphore of count 0.
  void reinit(const char* name, std::int32_t kind) noexcept override;
  void wait() noexcept override { semaphore_->wait(); }
  bool timedWait(std::uint64_t micros) noexcept override { return semaphore_->timedWait(micros); }
  void signal() noexcept override { semaphore_->signal(); }

 private:
  friend class SystemContextPool;

  SystemContext* nextFree_ = nullptr;
  SystemContext* nextActive_ = nullptr;
  std::optional<Synchronization::SystemSemaphore> semaphore_;
  platform::ThreadHandle* thread_ = nullptr;  // a handle of its own on the thread
  std::uint32_t threadId_;
};

// For tests: true when `context` is one of the four system contexts in
// static storage.
bool isStaticSystemContext(const Context& context) noexcept;

}  // namespace Execution::impl
