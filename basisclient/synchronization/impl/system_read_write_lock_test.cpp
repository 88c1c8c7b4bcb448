#include "basisclient/synchronization/system_read_write_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace Synchronization {
namespace {

using Basis::testing::assertionReport;
using Basis::testing::literal_regex;
using Basis::testing::runBounded;

constexpr const char* kSystemRwLockSource =
    "basisclient/synchronization/impl/system_read_write_lock.cpp";

// The last reader to leave is another thread than the first one to come:
// the writer gets in only after both have left.
TEST(SystemReadWriteLock, WriterWaitsForEveryReader) {
  SystemReadWriteLock lock;
  std::atomic<int> step{0};
  std::atomic<bool> written{false};
  runBounded([&] {
    std::thread first([&] {
      lock.lockShared();
      step = 1;
      while (step.load() < 3) std::this_thread::yield();
      lock.unlockShared();
      step = 4;
    });
    while (step.load() < 1) std::this_thread::yield();
    std::thread second([&] {
      lock.lockShared();
      step = 2;
      while (step.load() < 4) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_FALSE(written.load());
      lock.unlockShared();
    });
    while (step.load() < 2) std::this_thread::yield();
    std::thread writer([&] {
      lock.lockExclusive();
      written = true;
      lock.unlockExclusive();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written.load());
    step = 3;
    first.join();
    second.join();
    writer.join();
  });
  EXPECT_TRUE(written.load());
}

TEST(SystemReadWriteLock, TryLockSharedFailsWhileWritten) {
  SystemReadWriteLock lock;
  lock.lockExclusive();
  bool taken = true;
  std::thread([&] { taken = lock.tryLockShared(); }).join();
  EXPECT_FALSE(taken);
  lock.unlockExclusive();
  EXPECT_TRUE(lock.tryLockShared());
  EXPECT_TRUE(lock.tryLockShared());
  lock.unlockShared();
  lock.unlockShared();
}

// Writers and readers on many threads: a writer is always alone, readers
// overlap only with readers, and every write is seen.
TEST(SystemReadWriteLock, WritersAreAloneUnderContention) {
  SystemReadWriteLock lock;
  constexpr int kWriters = 3;
  constexpr int kReaders = 6;
  constexpr int kRounds = 3000;
  std::atomic<int> writers{0};
  std::atomic<int> readers{0};
  std::atomic<bool> violated{false};
  long value = 0;
  runBounded([&] {
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
      threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
          lock.lockExclusive();
          if (writers.fetch_add(1) != 0 || readers.load() != 0) violated = true;
          ++value;
          writers.fetch_sub(1);
          lock.unlockExclusive();
        }
      });
    }
    for (int r = 0; r < kReaders; ++r) {
      threads.emplace_back([&, r] {
        long last = 0;
        for (int i = 0; i < kRounds; ++i) {
          if (r % 2 == 0) {
            lock.lockShared();
          } else {
            while (!lock.tryLockShared()) std::this_thread::yield();
          }
          readers.fetch_add(1);
          if (writers.load() != 0 || value < last) violated = true;
          last = value;
          readers.fetch_sub(1);
          lock.unlockShared();
        }
      });
    }
    for (std::thread& t : threads) t.join();
  });
  EXPECT_FALSE(violated.load());
  EXPECT_EQ(value, long{kWriters} * kRounds);
}

TEST(SystemReadWriteLockDeathTest, UnlockSharedOfAFreeLockCrashes) {
  SystemReadWriteLock lock;
  EXPECT_DEATH(lock.unlockShared(),
               assertionReport(kSystemRwLockSource, "[0-9]+", 2010081,
                               literal_regex("Error in SystemReadWriteLock locked unexpected "
                                             "0x0000000000000000 0; $condition$=m_pOwner == "
                                             "NULL && m_Counter > 0")));
}

TEST(SystemReadWriteLockDeathTest, DestroyingALockWithAReaderCrashes) {
  EXPECT_DEATH(
      {
        auto lock = std::make_unique<SystemReadWriteLock>();
        lock->lockShared();
        lock.reset();
      },
      assertionReport(kSystemRwLockSource, "[0-9]+", 2010081,
                      literal_regex("Error in SystemReadWriteLock locked unexpected "
                                    "0x0000000000000000 1; $condition$=m_pOwner == NULL && "
                                    "m_Counter == 0")));
}

TEST(SystemReadWriteLockDeathTest, UnlockExclusiveByAReaderCrashes) {
  SystemReadWriteLock lock;
  lock.lockShared();
  EXPECT_DEATH(lock.unlockExclusive(),
               assertionReport(kSystemRwLockSource, "[0-9]+", 2010081,
                               literal_regex("Error in SystemReadWriteLock locked unexpected "
                                             "0x0000000000000000 1; $condition$=m_pOwner == "
                                             "CURRENT_THREAD && m_Counter == -1")));
  lock.unlockShared();
}

}  // namespace
}  // namespace Synchronization
