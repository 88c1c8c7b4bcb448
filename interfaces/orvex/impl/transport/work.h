// ORVEX::Work and ORVEX::WorkerThread: periodic work items and the
// background thread of an environment that runs them (idle_thread.h).
//
// Rules every work item keeps:
// * It is held through shared references (shared_reference.h); the worker
//   keeps one while the item is in its lists.
// * isObsolete and getTimeUntilDue are cheap and never raise; run may raise
//   an exception of the library's family (zqtc::exception), which the
//   worker drops.
// * All three are called on the worker thread only.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/shared_reference.h"

namespace ORVEX {

class Work {
 public:
  // The largest wait getTimeUntilDue can ask for.
  static constexpr std::uint32_t NOT_DUE = 0xFFFFFFFF;

  virtual ~Work() = default;
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

  // Does the item's work once; called when the item is due.
  virtual void run() = 0;
  // True when the item can be dropped.
  virtual bool isObsolete() noexcept = 0;
  // Microseconds until the item is due (0: due now), at most NOT_DUE.
  virtual std::uint32_t getTimeUntilDue() noexcept = 0;

 protected:
  Work() = default;
};

using WorkHandle = SharedReference<Work>;

class WorkerThread {
 public:
  virtual ~WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Hands `work` (not empty) to the worker, which keeps a reference of its
  // own; the caller keeps its reference. May be called from any thread.
  // Raises zqtc::bad_alloc when the worker's allocator has no memory for
  // it or its thread cannot be started (nothing is added then; a later
  // call tries to start the thread again).
  virtual void addWork(const WorkHandle& work) = 0;

 protected:
  WorkerThread() = default;
};

}  // namespace ORVEX
