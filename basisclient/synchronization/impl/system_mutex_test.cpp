#include "basisclient/synchronization/system_mutex.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace Synchronization {
namespace {

using Basis::testing::assertionReport;
using Basis::testing::literal_regex;
using Basis::testing::runBounded;

constexpr const char* kSystemMutexSource = "basisclient/synchronization/impl/system_mutex.cpp";

TEST(SystemMutex, RecursiveLocksCountUpAndTheLastUnlockFrees) {
  SystemMutex m;
  for (int i = 0; i < 3; ++i) m.lock();
  EXPECT_EQ(m.lockCount(), 3);
  EXPECT_EQ(m.owner(), platform::current_thread_id());
  EXPECT_TRUE(m.tryLock());  // the owner's try only counts up
  EXPECT_EQ(m.lockCount(), 4);
  for (int i = 0; i < 4; ++i) m.unlock();
  EXPECT_EQ(m.lockCount(), 0);
  EXPECT_EQ(m.owner(), 0u);
  bool taken = false;
  std::thread([&] {
    taken = m.tryLock();
    if (taken) m.unlock();
  }).join();
  EXPECT_TRUE(taken);
}

TEST(SystemMutex, TryLockOfAnotherThreadFailsAtOnce) {
  SystemMutex m;
  m.lock();
  runBounded([&] {
    bool taken = true;
    std::thread([&] { taken = m.tryLock(); }).join();
    EXPECT_FALSE(taken);
  });
  EXPECT_EQ(m.lockCount(), 1);
  m.unlock();
}

// Many threads, each locking recursively and by tryLock: at no moment do
// two threads hold the mutex, and no increment is lost.
TEST(SystemMutex, ContendedThreadsNeverShareIt) {
  SystemMutex m;
  Basis::testing::expectMutualExclusion(
      8, 20000,
      [&](int t, int i) {
        if ((i + t) % 7 == 0) {
          while (!m.tryLock()) {
          }
        } else {
          m.lock();
        }
        m.lock();
      },
      [&](int, int) {
        m.unlock();
        m.unlock();
      });
  EXPECT_EQ(m.lockCount(), 0);
}

using SystemMutexDeathTest = Basis::testing::ThreadsafeDeathTest;

TEST_F(SystemMutexDeathTest, UnlockByAnotherThreadCrashes) {
  SystemMutex m;
  m.lock();
  m.lock();
  EXPECT_DEATH(
      std::thread([&] { m.unlock(); }).join(),
      assertionReport(kSystemMutexSource, "[0-9]+", 2010005,
                      "Error in SystemMutex locked by other thread/task 0x[0-9a-f]{16} 2"));
  m.unlock();
  m.unlock();
}

TEST(SystemConditionVariable, WaitReleasesAllLevelsAndRestoresThem) {
  SystemMutex m;
  SystemConditionVariable cv;
  bool ready = false;
  runBounded([&] {
    m.lock();
    m.lock();
    std::thread notifier([&] {
      // Taking the mutex is possible only while the waiter has released
      // both of its levels.
      const std::lock_guard<SystemMutex> guard(m);
      ready = true;
      cv.notifyOne();
    });
    while (!ready) cv.wait(m);
    EXPECT_EQ(m.lockCount(), 2);
    EXPECT_EQ(m.owner(), platform::current_thread_id());
    m.unlock();
    m.unlock();
    notifier.join();
  });
}

// A consumer and a producer hand a token back and forth; a lost wake-up
// would leave both asleep. Each hand-off waits for the other thread to be
// scheduled: on cores shared with a compile that can take a time slice, so
// the rounds are as many as finish well within the bound there too.
TEST(SystemConditionVariable, NoWakeUpIsLost) {
  SystemMutex m;
  SystemConditionVariable cv;
  int turn = 0;  // even: producer, odd: consumer
  constexpr int kRounds = 2000;
  runBounded([&] {
    auto player = [&](int parity) {
      for (int i = 0; i < kRounds; ++i) {
        const std::lock_guard<SystemMutex> guard(m);
        while (turn % 2 != parity) cv.wait(m);
        ++turn;
        cv.notifyAll();
      }
    };
    std::thread producer(player, 0);
    std::thread consumer(player, 1);
    producer.join();
    consumer.join();
  });
  EXPECT_EQ(turn, 2 * kRounds);
}

TEST(SystemConditionVariableDeathTest, WaitWithoutOwningTheMutexCrashes) {
  SystemMutex m;
  SystemConditionVariable cv;
  EXPECT_DEATH(cv.wait(m),
               assertionReport(kSystemMutexSource, "[0-9]+", 1000000,
                               literal_regex("Assertion failed: mutex.m_lockCount != 0 && "
                                             "mutex.m_pOwner == (reinterpret_cast<void*>(size_t("
                                             "GetCurrentThreadId())))")));
}

}  // namespace
}  // namespace Synchronization
