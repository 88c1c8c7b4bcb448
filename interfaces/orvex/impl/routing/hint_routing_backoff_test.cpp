// The hint-routing back-off: its bounds from the connect properties, the
// doubling between them, and the retry decision on a clock the test sets.
#include "interfaces/orvex/impl/routing/hint_routing_backoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

std::atomic<std::uint64_t> g_backoffTestNow{0};
std::uint64_t backoffTestClock() noexcept { return g_backoffTestNow.load(); }

struct BackoffCase {
  const char* minimum;  // null: not set
  const char* maximum;
  std::uint64_t expectedMinimum;
  std::uint64_t expectedMaximum;
  std::vector<std::uint64_t> intervals;  // after consecutive failures
};

TEST(HintRoutingBackoff, DoublesBetweenItsBounds) {
  const BackoffCase cases[] = {
      {nullptr, nullptr, 5, 300, {5, 10, 20, 40, 80, 160, 300, 300}},
      {"10", "60", 10, 60, {10, 20, 40, 60, 60}},
      {"4", nullptr, 5, 300, {5, 10}},
      {nullptr, "4", 5, 300, {5, 10}},
      {"100", "50", 5, 300, {5, 10}},
      {"10", "8", 5, 300, {5, 10}},
      {"abc", "60", 5, 300, {5, 10}},
      {"7", "7", 7, 7, {7, 7}},
  };
  for (const BackoffCase& c : cases) {
    ConnectProperties properties(zqtc::allocator::get_malloc_allocator());
    if (c.minimum != nullptr) properties.setProperty("HINTROUTINGBACKOFFMIN", c.minimum);
    if (c.maximum != nullptr) properties.setProperty("hintRoutingBackoffMax", c.maximum);
    HintRoutingBackoff backoff(properties, &backoffTestClock);
    EXPECT_EQ(backoff.minimumSeconds(), c.expectedMinimum) << c.minimum;
    EXPECT_EQ(backoff.maximumSeconds(), c.expectedMaximum) << c.maximum;
    std::vector<std::uint64_t> intervals;
    for (std::size_t i = 0; i < c.intervals.size(); ++i) {
      backoff.onFailure();
      intervals.push_back(backoff.intervalSeconds());
    }
    EXPECT_EQ(intervals, c.intervals) << c.minimum << " " << c.maximum;
  }
}

TEST(HintRoutingBackoff, AllowsTheRetryOnlyAfterTheInterval) {
  ConnectProperties properties(zqtc::allocator::get_malloc_allocator());
  HintRoutingBackoff backoff(properties, &backoffTestClock);
  g_backoffTestNow = 1'000'000;
  EXPECT_TRUE(backoff.isRetryAllowed());  // no failure yet
  backoff.onFailure();
  struct Step {
    std::uint64_t now;
    bool allowed;
  };
  for (const Step step : {Step{1'000'000, false}, Step{1'005'000, false}, Step{1'005'001, true},
                          Step{999'999, true}}) {  // a clock set backwards
    g_backoffTestNow = step.now;
    EXPECT_EQ(backoff.isRetryAllowed(), step.allowed) << step.now;
  }
  // Three failures, then a success: the next failure waits the minimum.
  backoff.onFailure();
  backoff.onFailure();
  EXPECT_EQ(backoff.intervalSeconds(), 20u);
  backoff.reset();
  EXPECT_TRUE(backoff.isRetryAllowed());
  g_backoffTestNow = 2'000'000;
  backoff.onFailure();
  EXPECT_EQ(backoff.intervalSeconds(), 5u);
  g_backoffTestNow = 2'005'000;
  EXPECT_FALSE(backoff.isRetryAllowed());
}

}  // namespace
}  // namespace ORVEX
