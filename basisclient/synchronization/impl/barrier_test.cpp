#include "basisclient/synchronization/barrier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "basisclient/execution/context.h"
#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace Synchronization {
namespace {

using Basis::testing::assertionReport;
using Basis::testing::literal_regex;
using Basis::testing::runBounded;
using Basis::testing::ThreadsafeDeathTest;

constexpr const char* kBarrierSource = "basisclient/synchronization/impl/barrier.cpp";

TEST(Barrier, SignalBeforeWaitLetsTheWaitPassAtOnce) {
  runBounded([] {
    Barrier barrier;
    EXPECT_EQ(barrier.state(), Barrier::kFresh);
    barrier.signal();
    EXPECT_EQ(barrier.state(), Barrier::kSignalledBeforeWait);
    barrier.wait();
    EXPECT_EQ(barrier.state(), Barrier::kSignalledAndWaited);
  });
}

TEST(Barrier, WaiterSleepsUntilTheSignalFromAnotherThread) {
  runBounded([] {
    for (int round = 0; round < 200; ++round) {
      Barrier barrier;
      std::atomic<bool> passed{false};
      std::thread waiter([&] {
        barrier.wait();
        passed = true;
      });
      if (round % 2 == 0) {
        // The word becomes the waiter's context just before it sleeps
        // (runBounded ends the run should it never get there); from then on
        // only the signal lets it pass. Odd rounds signal at once and so
        // race the waiter.
        while (barrier.state() == Barrier::kFresh) std::this_thread::yield();
        EXPECT_NE(barrier.state(), Barrier::kSignalledBeforeWait);
        EXPECT_NE(barrier.state(), Barrier::kSignalledAndWaited);
        EXPECT_FALSE(passed.load());
      }
      barrier.signal();
      waiter.join();
      EXPECT_TRUE(passed.load());
      EXPECT_EQ(barrier.state(), Barrier::kSignalledAndWaited);
    }
  });
}

using BarrierDeathTest = ThreadsafeDeathTest;

TEST_F(BarrierDeathTest, SecondSignalCrashes) {
  EXPECT_DEATH(
      {
        Barrier barrier;
        barrier.signal();
        barrier.signal();
      },
      assertionReport(kBarrierSource, "[0-9]+", 1000000,
                      literal_regex("Invalid use of barrier: signaled twice, context "
                                    "0x0000000000000001 (<signal_before_wait>)")));
}

TEST_F(BarrierDeathTest, SecondWaitCrashes) {
  EXPECT_DEATH(
      {
        Barrier barrier;
        barrier.signal();
        barrier.wait();
        barrier.wait();
      },
      assertionReport(kBarrierSource, "[0-9]+", 1000000,
                      literal_regex("Invalid use of barrier: already waited, context "
                                    "0x0000000000000002 (<signal_and_waited>)")));
}

TEST_F(BarrierDeathTest, WakingWithoutTheSignalCrashes) {
  EXPECT_DEATH(
      {
        Barrier barrier;
        Execution::getCurrentContext().signal();  // a stray wake-up
        barrier.wait();
      },
      assertionReport(kBarrierSource, "[0-9]+", 1000000,
                      literal_regex("Invalid use of barrier: not signaled and waited, context ") +
                          "0x[0-9a-f]{16}" + literal_regex(" (<SYSTEM>)")));
}

}  // namespace
}  // namespace Synchronization
