#include "basisclient/synchronization/system_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace Synchronization {
namespace {

using Basis::testing::runBounded;

// Two threads hand the turn over through two auto-reset events; a lost
// set would leave both waiting.
TEST(SystemEvent, AutoResetHandsOverWithoutLosingASet) {
  SystemEvent ping(true, false);
  SystemEvent pong(true, false);
  constexpr int kRounds = 20000;
  int rounds = 0;
  runBounded([&] {
    std::thread partner([&] {
      for (int i = 0; i < kRounds; ++i) {
        ping.wait();
        pong.set();
      }
    });
    for (int i = 0; i < kRounds; ++i) {
      ping.set();
      pong.wait();
      ++rounds;
    }
    partner.join();
  });
  EXPECT_EQ(rounds, kRounds);
}

// Starts `count` threads that wait for `event` and then count themselves.
std::vector<std::thread> startWaiters(int count, SystemEvent& event, std::atomic<int>& through) {
  std::vector<std::thread> waiters;
  for (int i = 0; i < count; ++i) {
    waiters.emplace_back([&] {
      event.wait();
      through.fetch_add(1);
    });
  }
  return waiters;
}

// One set of an auto-reset event lets exactly one of many waiters through.
TEST(SystemEvent, AutoResetLetsOneWaiterThroughPerSet) {
  SystemEvent event(true, false);
  constexpr int kWaiters = 6;
  std::atomic<int> through{0};
  runBounded([&] {
    std::vector<std::thread> waiters = startWaiters(kWaiters, event, through);
    for (int i = 1; i <= kWaiters; ++i) {
      event.set();
      while (through.load() < i) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      EXPECT_EQ(through.load(), i);
    }
    for (std::thread& t : waiters) t.join();
  });
}

TEST(SystemEvent, ManualResetLetsEveryWaiterThroughUntilReset) {
  SystemEvent event(false, false);
  constexpr int kWaiters = 6;
  std::atomic<int> through{0};
  runBounded([&] {
    std::vector<std::thread> waiters = startWaiters(kWaiters, event, through);
    event.set();
    for (std::thread& t : waiters) t.join();
    event.wait();  // still set
  });
  EXPECT_EQ(through.load(), kWaiters);
  event.reset();
  bool passed = false;
  std::thread late([&] {
    event.wait();
    passed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(passed);
  event.set();
  late.join();
  EXPECT_TRUE(passed);
}

TEST(SimpleSystemEvent, WaitOnASetEventReturnsAndResetsOnlyAnAutoResetOne) {
  SimpleSystemEvent manual(false, true);
  runBounded([&] {
    manual.wait();
    manual.wait();
  });
  EXPECT_TRUE(manual.isSet());

  SimpleSystemEvent automatic(true, true);
  EXPECT_TRUE(automatic.isSet());
  runBounded([&] { automatic.wait(); });
  EXPECT_FALSE(automatic.isSet());
  EXPECT_FALSE(SimpleSystemEvent(true, false).isSet());
}

}  // namespace
}  // namespace Synchronization
