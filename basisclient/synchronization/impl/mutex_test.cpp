#include "basisclient/synchronization/mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "basisclient/execution/context.h"
#include "basisclient/execution/thread.h"
#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace Synchronization {
namespace {

using Basis::testing::assertionReport;
using Basis::testing::literal_regex;
using Basis::testing::runBounded;
using Basis::testing::ThreadsafeDeathTest;

constexpr const char* kPointer = "0x[0-9a-f]{16}";

TEST(Mutex, RecursiveLockingByOneContextCountsUpAndDown) {
  runBounded([] {
    Mutex m("recursive");
    m.lock();
    m.lock();
    EXPECT_EQ(m.owner(), &Execution::getCurrentContext());
    EXPECT_EQ(m.lockCount(), 2);
    EXPECT_EQ(m.unlock(), 1);
    EXPECT_EQ(m.unlock(), 0);
    EXPECT_EQ(m.owner(), nullptr);
    EXPECT_EQ(m.lockCount(), 0);
    // Free again: another thread takes it at once.
    bool taken = false;
    std::thread([&] {
      m.lock();
      taken = m.owner() == &Execution::getCurrentContext();
      m.unlock();
    }).join();
    EXPECT_TRUE(taken);
  });
}

TEST(Mutex, AThreadWithoutContextGetsASystemContextOnItsFirstLock) {
  runBounded([] {
    Mutex m;
    const Execution::Context* owner = nullptr;
    std::thread([&] {
      const std::lock_guard<Mutex> hold(m);
      owner = m.owner();
      EXPECT_STREQ(owner->getName(), "<SYSTEM>");
    }).join();
    EXPECT_NE(owner, nullptr);
    EXPECT_EQ(m.owner(), nullptr);
  });
}

TEST(Mutex, ASecondContextWaitsForTheOwner) {
  runBounded([] {
    Mutex m;
    m.lock();
    std::atomic<bool> got{false};
    std::thread waiter([&] {
      m.lock();
      got = true;
      m.unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    m.unlock();
    waiter.join();
    EXPECT_TRUE(got.load());
  });
}

// Foreign threads and Execution::Thread objects lock one mutex, partly
// recursively: never two inside at once, no count lost.
TEST(Mutex, ContendedContextsNeverShareIt) {
  Mutex m;
  Basis::testing::expectMutualExclusion(
      8, 20000,
      [&](int t, int i) {
        m.lock();
        if ((t + i) % 5 == 0) m.lock();
      },
      [&](int t, int i) {
        if ((t + i) % 5 == 0) {
          EXPECT_EQ(m.unlock(), 1);
        }
        EXPECT_EQ(m.unlock(), 0);
      });

  class Locker : public Execution::Thread {
   public:
    Locker(Mutex& mutex, long& counter) : Thread("locker"), mutex_(mutex), counter_(counter) {}

   protected:
    bool run(std::uint32_t&) override {
      for (int i = 0; i < 5000; ++i) {
        mutex_.lock(*this);
        ++counter_;
        mutex_.unlock(*this);
      }
      return true;
    }

   private:
    Mutex& mutex_;
    long& counter_;
  };
  long counter = 0;
  runBounded([&] {
    std::vector<std::unique_ptr<Locker>> lockers;
    for (int i = 0; i < 6; ++i) lockers.push_back(std::make_unique<Locker>(m, counter));
    for (auto& l : lockers) ASSERT_TRUE(l->start());
    std::uint32_t code = 1;
    for (auto& l : lockers) ASSERT_TRUE(l->join(code));
  });
  EXPECT_EQ(counter, 6 * 5000);
}

using MutexDeathTest = ThreadsafeDeathTest;

TEST_F(MutexDeathTest, UnlockingAMutexOfAnotherContextCrashes) {
  EXPECT_DEATH(
      {
        Mutex m;
        m.lock();
        std::thread([&] { m.unlock(); }).join();
      },
      assertionReport("basisclient/synchronization/impl/mutex.cpp", "[0-9]+", 1000000,
                      "Mutex at " + std::string(kPointer) +
                          literal_regex(" not locked when unlocking by context <SYSTEM> at ") +
                          kPointer + " ownerId " + kPointer));
}

TEST_F(MutexDeathTest, DestroyingALockedMutexCrashes) {
  EXPECT_DEATH(
      {
        Mutex m;
        m.lock();
      },
      assertionReport("basisclient/synchronization/impl/mutex.cpp", "[0-9]+", 2010025,
                      literal_regex("Error in Mutex destructor: locked unexpected lockCount=1 "
                                    "owner=") +
                          kPointer +
                          literal_regex(" ownerName=unknown owner; $condition$=m_LockCount==0 && "
                                        "s_pInvalidContextPtr == firstOwner")));
}

TEST_F(MutexDeathTest, LockingADestroyedMutexCrashes) {
  EXPECT_DEATH(
      {
        alignas(Mutex) unsigned char storage[sizeof(Mutex)];
        Mutex* m = ::new (static_cast<void*>(storage)) Mutex;
        m->~Mutex();
        m->lock();
      },
      "m_pOwner != s_pDestroyedContextPtr");
}

}  // namespace
}  // namespace Synchronization
