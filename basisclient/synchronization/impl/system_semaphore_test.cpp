#include "basisclient/synchronization/system_semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"

namespace Synchronization {
namespace {

using Basis::testing::assertionReport;
using Basis::testing::literal_regex;
using Basis::testing::runBounded;
using std::chrono::steady_clock;

constexpr const char* kSystemSemaphoreSource =
    "basisclient/synchronization/impl/system_semaphore.cpp";

// The units a semaphore holds, counted by taking them all, then given back.
std::int32_t unitsOf(SystemSemaphore& s) {
  std::int32_t n = 0;
  while (s.tryWait()) ++n;
  if (n > 0) s.signal(n);
  return n;
}

TEST(SystemSemaphore, TimedWaitOfZeroWaitsForTheUnit) {
  SystemSemaphore s(0);
  runBounded([&] {
    std::thread signaller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      s.signal();
    });
    EXPECT_FALSE(s.timedWait(0));
    signaller.join();
  });
  EXPECT_EQ(unitsOf(s), 0);
}

// Below a millisecond the wait still lasts one.
TEST(SystemSemaphore, ShortTimedWaitOnAnEmptySemaphoreTimesOut) {
  SystemSemaphore s(0);
  const auto start = steady_clock::now();
  EXPECT_TRUE(s.timedWait(500));
  const auto waited = steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1));
  EXPECT_LT(waited, std::chrono::seconds(5));
  s.signal();
  EXPECT_FALSE(s.timedWait(500));
}

TEST(SystemSemaphore, WaitsForSeveralUnitsGiveBackWhatTheyTookOnFailure) {
  SystemSemaphore s(2);
  EXPECT_FALSE(s.tryWait(3));
  EXPECT_EQ(unitsOf(s), 2);
  EXPECT_TRUE(s.timedWait(20000, 3));  // two taken, the third never comes
  EXPECT_EQ(unitsOf(s), 2);
  EXPECT_TRUE(s.acquire(3, 20000));
  EXPECT_EQ(unitsOf(s), 2);
  EXPECT_TRUE(s.tryWait(2));
  EXPECT_EQ(unitsOf(s), 0);
}

TEST(SystemSemaphore, WaitsForSeveralUnitsSucceedWhenTheyArrive) {
  SystemSemaphore s(1);
  runBounded([&] {
    std::thread signaller([&] {
      for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        s.signal();
      }
    });
    EXPECT_FALSE(s.timedWait(30000000, 3));  // the 1 there and 2 that arrive
    s.wait(2);                               // the other 2
    signaller.join();
  });
  EXPECT_EQ(unitsOf(s), 0);
  s.signal(3);
  EXPECT_FALSE(s.acquire(3, 0));
  EXPECT_EQ(unitsOf(s), 0);
}

// Producers and consumers on many threads: every unit signalled is taken
// exactly once, and no consumer sleeps through a signal.
TEST(SystemSemaphore, NoUnitIsLostOrTakenTwiceUnderContention) {
  Semaphore s(0);
  constexpr int kProducers = 4;
  constexpr int kConsumers = 6;
  constexpr int kUnitsPerProducer = 6000;
  constexpr int kTotal = kProducers * kUnitsPerProducer;
  std::atomic<int> consumed{0};
  runBounded([&] {
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
      threads.emplace_back([&, p] {
        for (int i = 0; i < kUnitsPerProducer; i += 3) {
          if (p % 2 == 0) {
            s.signal(3);
          } else {
            s.signal();
            s.signal();
            s.signal();
          }
        }
      });
    }
    for (int c = 0; c < kConsumers; ++c) {
      threads.emplace_back([&, c] {
        for (;;) {
          const int taken = consumed.fetch_add(1);
          if (taken >= kTotal) return;
          switch (c % 3) {
            case 0:
              s.wait();
              break;
            case 1:
              while (s.timedWait(1000)) {
              }
              break;
            default:
              while (!s.tryWait()) std::this_thread::yield();
          }
        }
      });
    }
    for (std::thread& t : threads) t.join();
  });
  EXPECT_EQ(unitsOf(s), 0);
}

std::string systemText(int code) {
  std::string text = std::strerror(code);
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

TEST(SystemSemaphoreDeathTest, ReleasePastTheMaximumCrashes) {
  SystemSemaphore s(SystemSemaphore::maximumCount);
  EXPECT_DEATH(
      s.signal(),
      assertionReport(
          kSystemSemaphoreSource, "[0-9]+", 2010015,
          literal_regex("Error in SystemSemaphore signal: rc=" + std::to_string(EOVERFLOW) + ": " +
                        systemText(EOVERFLOW) + "; $condition$=ret != FALSE")));
}

TEST(SystemSemaphoreDeathTest, InvalidInitialCountCrashes) {
  EXPECT_DEATH(SystemSemaphore(-1),
               assertionReport(kSystemSemaphoreSource, "[0-9]+", 2010012,
                               literal_regex("Error in SystemSemaphore init: rc=" +
                                             std::to_string(EINVAL) + ": " + systemText(EINVAL))));
}

TEST(SemaphoreDeathTest, SignalOfZeroCrashes) {
  Semaphore s(0);
  EXPECT_DEATH(s.signal(0), assertionReport(kSystemSemaphoreSource, "[0-9]+", 1000000,
                                            "Assertion failed: count > 0"));
}

}  // namespace
}  // namespace Synchronization
