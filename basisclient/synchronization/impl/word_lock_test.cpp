#include "basisclient/synchronization/word_lock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "platform/thread.h"

namespace Synchronization {
namespace {

using Basis::testing::runBounded;

// CPU seconds the calling thread has used.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Threads taking the lock plainly and by tryLock: never two inside at
// once, no increment lost, no waiter left asleep (the run would not end).
TEST(WordLock, ContendedThreadsNeverShareIt) {
  WordLock lock;
  Basis::testing::expectMutualExclusion(
      8, 20000,
      [&](int t, int i) {
        if ((i + t) % 5 == 0) {
          while (!lock.tryLock()) {
          }
        } else {
          lock.lock();
        }
      },
      [&](int, int) { lock.unlock(); });
  EXPECT_TRUE(lock.tryLock());
  lock.unlock();
}

// Threads that find the lock held sleep until it is given back: they use
// next to no processor time however long they wait, and every one of them
// gets it afterwards.
TEST(WordLock, WaitersSleepUntilTheHolderGivesItBack) {
  WordLock lock;
  constexpr int kWaiters = 4;
  constexpr auto kHeld = std::chrono::milliseconds(300);
  std::atomic<int> waiting{0};
  std::atomic<int> through{0};
  std::vector<double> cpu(kWaiters, 0);
  runBounded([&] {
    lock.lock();
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
      waiters.emplace_back([&, i] {
        const double before = threadCpuSeconds();
        waiting.fetch_add(1);
        lock.lock();
        cpu[static_cast<std::size_t>(i)] = threadCpuSeconds() - before;
        through.fetch_add(1);
        lock.unlock();
      });
    }
    while (waiting.load() != kWaiters) std::this_thread::yield();
    const auto until = std::chrono::steady_clock::now() + kHeld;
    while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(kHeld / 10);
    EXPECT_EQ(through.load(), 0);
    EXPECT_FALSE(lock.tryLock());
    lock.unlock();
    for (std::thread& t : waiters) t.join();
  });
  EXPECT_EQ(through.load(), kWaiters);
  // A waiter that spun would have used about the whole time it waited.
  for (const double seconds : cpu) EXPECT_LT(seconds, 0.1);
}

// In a process of one thread (a fresh one: the death test's) the word is
// taken and given back as plainly: held it refuses tryLock, free it takes
// it; and once a second thread was started, the same lock is the atomic one.
using WordLockDeathTest = Basis::testing::ThreadsafeDeathTest;

TEST_F(WordLockDeathTest, OneThreadTakesTheWordPlainlyAndASecondThreadMakesItAtomic) {
  const auto run = [] {
    bool ok = platform::process_single_threaded();
    WordLock lock;
    lock.lock();
    ok = ok && !lock.tryLock();
    lock.unlock();
    ok = ok && lock.tryLock();
    // A second thread, started while the lock is held, waits for it.
    std::atomic<bool> through{false};
    std::thread other([&] {
      lock.lock();
      through = true;
      lock.unlock();
    });
    ok = ok && !platform::process_single_threaded();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ok = ok && !through.load();
    lock.unlock();
    other.join();
    ok = ok && through.load() && lock.tryLock();
    lock.unlock();
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Synchronization
