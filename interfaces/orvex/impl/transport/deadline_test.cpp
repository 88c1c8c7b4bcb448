// Deadlines with and without a budget: no budget never passes and has no
// remaining time; a budget's time left is at most the budget and the part
// of a millisecond the start was rounded up by, and clips to the int32 range
// as a stream time-out.
#include "interfaces/orvex/impl/transport/deadline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace Network {
namespace {

TEST(Deadline, WhatABudgetLeaves) {
  constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::int64_t budget;
    bool hasBudget;
    std::int64_t remainingAtLeast;
    std::int64_t remainingAtMost;
    std::int32_t streamTimeoutAtLeast;
  };
  const Case cases[] = {
      {-1, false, -1, -1, -1},
      {0, true, 0, 1, 0},
      {60'000, true, 59'000, 60'001, 59'000},
      {std::int64_t{kInt32Max} * 4, true, std::int64_t{kInt32Max} * 4 - 1'000,
       std::int64_t{kInt32Max} * 4 + 1, kInt32Max},
  };
  for (const Case& c : cases) {
    const Deadline deadline(c.budget);
    SCOPED_TRACE(c.budget);
    EXPECT_EQ(deadline.hasBudget(), c.hasBudget);
    EXPECT_EQ(deadline.budget(), c.budget);
    if (c.budget != 0) {
      EXPECT_FALSE(deadline.passed());
    }
    EXPECT_GE(deadline.remaining(), c.remainingAtLeast);
    EXPECT_LE(deadline.remaining(), c.remainingAtMost);
    EXPECT_GE(deadline.streamTimeout(), c.streamTimeoutAtLeast);
  }
}

// The start rounds up to the next millisecond: a budget never ends before
// its full time has gone by, so a deadline of 2 ms has not passed 1 ms
// after it was made (the monotonic clock read on both sides of the wait).
TEST(Deadline, ABudgetRunsItsFullTime) {
  const std::int64_t made = monotonicMicros();
  const Deadline deadline(2);
  while (monotonicMicros() < made + 1000) {
  }
  if (monotonicMicros() < made + 2000) {
    EXPECT_FALSE(deadline.passed());
  }
  while (!deadline.passed()) {
  }
  EXPECT_GE(monotonicMicros(), made + 2000);
}

}  // namespace
}  // namespace Network
