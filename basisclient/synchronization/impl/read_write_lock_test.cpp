#include "basisclient/synchronization/read_write_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "basisclient/execution/context.h"
#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace Synchronization {
namespace {

using Basis::testing::assertionReport;
using Basis::testing::literal_regex;
using Basis::testing::runBounded;
using Basis::testing::ThreadsafeDeathTest;

constexpr const char* kRwLockSource = "basisclient/synchronization/impl/read_write_lock.cpp";

TEST(ReadWriteLock, SharedHoldersAreCountedInTheLockBits) {
  runBounded([] {
    ReadWriteLock lock("counted");
    lock.lockShared();
    lock.lockShared(1);
    EXPECT_EQ(lock.lockBits(), 2u);
    EXPECT_EQ(lock.exclusiveOwner(), nullptr);
    lock.unlockShared(Execution::getCurrentContext(), 2);
    EXPECT_EQ(lock.lockBits(), 0u);
    lock.lockExclusive();
    EXPECT_EQ(lock.lockBits(), impl::RWL_EXCL_LOCK);
    EXPECT_EQ(lock.exclusiveOwner(), &Execution::getCurrentContext());
    lock.unlockExclusive();
    EXPECT_EQ(lock.lockBits(), 0u);
  });
}

TEST(ReadWriteLock, SharedLockWaitsWhileAnotherContextHoldsItExclusively) {
  runBounded([] {
    ReadWriteLock lock;
    lock.lockExclusive();
    std::atomic<bool> reading{false};
    std::atomic<bool> tried{true};
    std::thread reader([&] {
      tried = lock.tryLockShared(Execution::getCurrentContext(), 1);
      const SharedLockHandle hold(lock);
      reading = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(reading.load());
    lock.unlockExclusive();
    reader.join();
    EXPECT_FALSE(tried.load());
    EXPECT_TRUE(reading.load());
    EXPECT_EQ(lock.lockBits(), 0u);
  });
}

// Writers see no reader and no other writer; readers see no writer.
TEST(ReadWriteLock, ReadersAndWritersUnderContention) {
  ReadWriteLock lock;
  std::atomic<int> readers{0};
  std::atomic<int> writers{0};
  std::atomic<bool> violated{false};
  long written = 0;
  runBounded([&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 3000; ++i) {
          if ((i + t) % 4 == 0) {
            const ExclusiveLockHandle hold(lock);
            if (writers.fetch_add(1) != 0 || readers.load() != 0) violated = true;
            ++written;
            writers.fetch_sub(1);
          } else {
            const SharedLockHandle hold(lock);
            readers.fetch_add(1);
            if (writers.load() != 0) violated = true;
            readers.fetch_sub(1);
          }
        }
      });
    }
    for (std::thread& t : threads) t.join();
  });
  EXPECT_FALSE(violated.load());
  EXPECT_EQ(written, 8 * 3000 / 4);
  EXPECT_EQ(lock.lockBits(), 0u);
}

using ReadWriteLockDeathTest = ThreadsafeDeathTest;

TEST_F(ReadWriteLockDeathTest, SharedCountsOtherThanOneCrash) {
  EXPECT_DEATH(
      {
        ReadWriteLock lock;
        lock.lockShared(2);
      },
      assertionReport(kRwLockSource, "[0-9]+", 1000000, "Assertion failed: lockCount == 1"));
}

TEST_F(ReadWriteLockDeathTest, UnlockingMoreSharedHoldsThanHeldCrashes) {
  EXPECT_DEATH(
      {
        ReadWriteLock lock;
        lock.lockShared();
        lock.unlockShared(Execution::getCurrentContext(), 2);
      },
      assertionReport(kRwLockSource, "[0-9]+", 2010047,
                      literal_regex("Error in RWLock not enough shared locks to unlock; "
                                    "$condition$=old_SharedCount >= lockCount; $context$=<SYSTEM>; "
                                    "$LockBits$=0x1; $unlock_count$=0x2")));
}

TEST_F(ReadWriteLockDeathTest, DestroyingAHeldLockCrashes) {
  EXPECT_DEATH(
      {
        ReadWriteLock lock;
        lock.lockExclusive();
      },
      assertionReport(kRwLockSource, "[0-9]+", 2010046,
                      literal_regex("Error in RWLock destructor: locked unexpected; "
                                    "$condition$=m_LockBits==0 && s_pInvalidContextPtr == "
                                    "firstOwner; $context$=unknown owner; $m_pOwner$=") +
                          "0x[0-9a-f]{16}" + literal_regex("; $m_LockBits$=0x400000000000000")));
}

TEST_F(ReadWriteLockDeathTest, UnlockingAnExclusiveLockOfAnotherContextCrashes) {
  EXPECT_DEATH(
      {
        ReadWriteLock lock;
        lock.lockExclusive();
        std::thread([&] { lock.unlockExclusive(); }).join();
      },
      "rwlock at 0x[0-9a-f]{16} locked by context unkown context at 0x[0-9a-f]{16}, but "
      "expected with 0x[0-9a-f]{16} by context <SYSTEM> at 0x[0-9a-f]{16}");
}

}  // namespace
}  // namespace Synchronization
