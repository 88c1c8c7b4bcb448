// ORVEX::IdleThread, the worker thread of an environment: it runs the
// periodic work items (work.h) handed to it, each when it is due, and
// drops the items that became obsolete.
//
// Rules this class keeps:
// * The thread starts with the first addWork and runs until the object is
//   destroyed (when it cannot be started, that addWork raises and adds
//   nothing, and the next one tries again); the destructor stops and joins it. Without work it
//   sleeps until work is added or it is told to stop.
// * Items added by addWork wait in the pending list (under the mutex) and
//   join the active list at the end of the worker's next turn; the active
//   list is touched by the worker thread alone. Both lists take their
//   nodes from the allocator given at construction.
// * One turn: run every item that is due and not obsolete, in order
//   (an exception of the library's family from an item is dropped), drop
//   the obsolete items, take over the pending ones, then wait for the
//   smallest time until an item is due (at least 1 microsecond, counted in
//   whole milliseconds) or until signalled.
#pragma once

#include <atomic>
#include <cstdint>

#include "basisclient/execution/thread.h"
#include "basisclient/synchronization/system_mutex.h"
#include "basisclient/synchronization/system_semaphore.h"
#include "interfaces/orvex/impl/transport/work.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class IdleThread final : public WorkerThread, public Execution::Thread {
 public:
  static constexpr const char* THREAD_NAME = "IdleThread";

  // A worker, not started; `allocator` outlives it.
  explicit IdleThread(zqtc::allocator& allocator) noexcept;
  // Stops the thread (when it was started), waits for it to end and drops
  // every item it holds.
  ~IdleThread() override;

  void addWork(const WorkHandle& work) override;

 protected:
  bool run(std::uint32_t& exitCode) override;

 private:
  struct Node;
  // A doubly linked list of nodes, each holding one reference.
  struct List {
    Node* first = nullptr;
    Node* last = nullptr;
  };

  void append(List& list, Node* node) noexcept;
  void unlink(List& list, Node* node) noexcept;
  void destroy(Node* node) noexcept;
  void clear(List& list) noexcept;
  // One turn's work before the wait: runs, drops, takes over.
  void turn() noexcept;

  zqtc::allocator& allocator_;  // not owned; the nodes come from it
  List active_;                 // worker thread only
  List pending_;                // under mutex_
  mutable Synchronization::SystemMutex mutex_;
  Synchronization::SystemSemaphore wakeUp_{0};
  std::atomic<bool> stop_{false};
  bool started_ = false;  // under mutex_
};

}  // namespace ORVEX
