#include "basisclient/synchronization/spin_lock.h"

#include <gtest/gtest.h>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace Synchronization {
namespace {

using Basis::testing::assertionReport;

// More threads than processors, so that holders are preempted and waiters
// must yield to let them finish.
TEST(SpinLock, ContendedThreadsNeverShareIt) {
  SpinLock lock;
  Basis::testing::expectMutualExclusion(
      16, 5000, [&](int, int) { lock.lock(); }, [&](int, int) { lock.unlock(); });
}

// Unlocking a free lock would retry forever; it ends the process instead.
TEST(SpinLockDeathTest, UnlockOfAFreeLockCrashes) {
  SpinLock lock;
  lock.lock();
  lock.unlock();
  EXPECT_DEATH(lock.unlock(), assertionReport("basisclient/synchronization/impl/spin_lock.cpp",
                                              "[0-9]+", 1000000, "Assertion failed: m_lock == 1"));
}

}  // namespace
}  // namespace Synchronization
