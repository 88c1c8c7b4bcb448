#include "interfaces/orvex/impl/physicalconnection/connect_budget.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ORVEX {
namespace {

TEST(ConnectBudgetTest, RemainingTimeAndUsedUpFollowStartAndLength) {
  struct Case {
    std::int64_t start, length, now;
    std::int32_t remaining;
    bool usedUp;
  };
  const Case cases[] = {
      {1000, 0, 999999, -1, false},  // unlimited
      {1000, 500, 1000, 500, false}, {1000, 500, 1499, 1, false},
      {1000, 500, 1500, 0, true},                                            // the end itself
      {1000, 500, 9000, 0, true},    {0, 5000000000, 0, 2147483647, false},  // clipped to 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    const ConnectBudget budget{c.start, c.length};
    EXPECT_EQ(budget.remaining(c.now), c.remaining);
    EXPECT_EQ(budget.isUsedUp(c.now), c.usedUp);
  }
}

}  // namespace
}  // namespace ORVEX
