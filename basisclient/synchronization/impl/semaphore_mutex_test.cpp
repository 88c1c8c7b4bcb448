#include "basisclient/synchronization/semaphore_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace Synchronization {
namespace {

using Basis::testing::assertionReport;

TEST(SemaphoreMutex, RecursiveAndExclusiveUnderContention) {
  SemaphoreMutex m;
  std::atomic<bool> wrongDepth{false};
  Basis::testing::expectMutualExclusion(
      8, 5000,
      [&](int, int) {
        m.lock();
        m.lock();
        if (m.lockCount() != 2) wrongDepth = true;
      },
      [&](int, int) {
        m.unlock();
        m.unlock();
      });
  EXPECT_FALSE(wrongDepth.load());
  EXPECT_EQ(m.owner(), 0u);
}

using SemaphoreMutexDeathTest = Basis::testing::ThreadsafeDeathTest;

// The "false" condition names no condition: the report has none.
TEST_F(SemaphoreMutexDeathTest, UnlockByAnotherThreadCrashes) {
  SemaphoreMutex m;
  m.lock();
  EXPECT_DEATH(
      std::thread([&] { m.unlock(); }).join(),
      assertionReport("basisclient/synchronization/impl/semaphore_mutex.cpp", "[0-9]+", 2010005,
                      "Error in SystemMutex locked by other thread/task 0x[0-9a-f]{16} 1"));
  m.unlock();
}

}  // namespace
}  // namespace Synchronization
