#include "basisclient/synchronization/call_once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace Synchronization {
namespace {

using Basis::testing::runBounded;

std::atomic<int> g_runs{0};

void countRun(void* argument) {
  // Slow enough that the other threads arrive while it runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  g_runs.fetch_add(1);
  *static_cast<int*>(argument) = 42;
}

TEST(CallOnce, ConcurrentFirstCallsRunTheInitialiserOnce) {
  static CallOnceFlag flag;
  int value = 0;
  runBounded([&] {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&] {
        callOnce(countRun, &value, flag);
        EXPECT_EQ(value, 42);  // every caller sees the initialised value
      });
    }
    for (std::thread& t : threads) t.join();
  });
  EXPECT_EQ(g_runs.load(), 1);
  EXPECT_TRUE(flag.isSet());
  callOnceGuarded(countRun, &value, flag);
  EXPECT_EQ(g_runs.load(), 1);
}

void failFirstTime(void* argument) {
  int& calls = *static_cast<int*>(argument);
  if (++calls == 1) throw std::runtime_error("first call fails");
}

TEST(CallOnce, AThrowingInitialiserRunsAgainNextTime) {
  CallOnceFlag flag;
  int calls = 0;
  EXPECT_THROW(callOnce(failFirstTime, &calls, flag), std::runtime_error);
  EXPECT_FALSE(flag.isSet());
  callOnce(failFirstTime, &calls, flag);
  EXPECT_TRUE(flag.isSet());
  callOnce(failFirstTime, &calls, flag);
  EXPECT_EQ(calls, 2);
}

void callNested(void* argument) {
  static CallOnceFlag inner;
  callOnce([](void* a) { ++*static_cast<int*>(a); }, argument, inner);
}

// The shared mutex is recursive: an initialiser may use callOnce itself.
TEST(CallOnce, InitialisersMayNest) {
  CallOnceFlag outer;
  int calls = 0;
  runBounded([&] { callOnce(callNested, &calls, outer); });
  EXPECT_EQ(calls, 1);
}

TEST(CallOnceDeathTest, GuardedInitialiserMustNotThrow) {
  CallOnceFlag flag;
  int calls = 0;
  EXPECT_DEATH(callOnceGuarded(failFirstTime, &calls, flag),
               "ABORT\\[.*\\]: Unknown unhandled exception in critical scope detected: 0xf4241\n");
}

}  // namespace
}  // namespace Synchronization
