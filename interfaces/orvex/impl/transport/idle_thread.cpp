#include "interfaces/orvex/impl/transport/idle_thread.h"

#include <mutex>

#include "zqt/base/allocator.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/exception.h"

namespace ORVEX {

struct IdleThread::Node {
  explicit Node(const WorkHandle& item) noexcept : work(item) {}
  Node* previous = nullptr;
  Node* next = nullptr;
  WorkHandle work;
};

IdleThread::IdleThread(zqtc::allocator& allocator) noexcept
    : Execution::Thread(THREAD_NAME), allocator_(allocator) {}

IdleThread::~IdleThread() {
  stop_.store(true, std::memory_order_release);
  wakeUp_.signal();
  bool started;
  {
    const std::lock_guard<Synchronization::SystemMutex> hold(mutex_);
    started = started_;
  }
  if (started) {
    std::uint32_t exitCode = 0;
    join(exitCode);
  }
  clear(active_);
  clear(pending_);
}

void IdleThread::append(List& list, Node* node) noexcept {
  node->previous = list.last;
  node->next = nullptr;
  if (list.last != nullptr) {
    list.last->next = node;
  } else {
    list.first = node;
  }
  list.last = node;
}

void IdleThread::unlink(List& list, Node* node) noexcept {
  (node->previous != nullptr ? node->previous->next : list.first) = node->next;
  (node->next != nullptr ? node->next->previous : list.last) = node->previous;
  node->previous = node->next = nullptr;
}

void IdleThread::destroy(Node* node) noexcept {
  node->~Node();  // drops the reference, which may destroy the item
  zqtc::allocator::deallocate(allocator_, node);
}

void IdleThread::clear(List& list) noexcept {
  while (Node* node = list.first) {
    unlink(list, node);
    destroy(node);
  }
}

void IdleThread::addWork(const WorkHandle& work) {
  Node* node = zqtc::new_object<Node>(allocator_, work);
  bool signal = false;
  bool added = true;
  {
    // The thread is started under the mutex: another addWork meanwhile
    // either finds it started or tries to start it itself.
    const std::lock_guard<Synchronization::SystemMutex> hold(mutex_);
    if (started_) {
      signal = true;
    } else if (Execution::Thread::start()) {
      started_ = true;
    } else {
      reinit(getName(), Execution::Context::kThread);  // the next addWork tries again
      added = false;
    }
    if (added) append(pending_, node);
  }
  if (!added) {
    destroy(node);
    zqtc::throw_bad_alloc(__FILE__, __LINE__);
  }
  if (signal) wakeUp_.signal();
}

void IdleThread::turn() noexcept {
  for (Node* node = active_.first; node != nullptr; node = node->next) {
    Work& work = *node->work;
    if (work.isObsolete() || work.getTimeUntilDue() != 0) continue;
    try {
      work.run();
    } catch (const zqtc::exception&) {
      // A failing item fails alone; it runs again when next due.
    }
  }
  for (Node* node = active_.first; node != nullptr;) {
    Node* next = node->next;
    if (node->work->isObsolete()) {
      unlink(active_, node);
      destroy(node);
    }
    node = next;
  }
  const std::lock_guard<Synchronization::SystemMutex> hold(mutex_);
  if (pending_.first != nullptr) {
    // Both lists share the allocator: the nodes move as they are.
    pending_.first->previous = active_.last;
    (active_.last != nullptr ? active_.last->next : active_.first) = pending_.first;
    active_.last = pending_.last;
    pending_ = List();
  }
}

bool IdleThread::run(std::uint32_t& exitCode) {
  exitCode = 0;
  while (!stop_.load(std::memory_order_acquire)) {
    turn();
    std::uint32_t wait = Work::NOT_DUE;
    for (Node* node = active_.first; node != nullptr; node = node->next) {
      const std::uint32_t due = node->work->getTimeUntilDue();
      if (due < wait) wait = due;
    }
    wakeUp_.timedWait(wait == 0 ? 1 : wait);
  }
  return true;
}

}  // namespace ORVEX
