// The budget of one candidate location: the rows of location_budget.h.
#include "interfaces/orvex/impl/logon_settings/location_budget.h"

#include <gtest/gtest.h>

namespace ORVEX {
namespace {

TEST(LocationBudget, FromTheConnectBudgetAndTheNodeTimeout) {
  struct Case {
    std::int64_t total, start, now, node;
    bool granted;
    std::int64_t length;
  };
  const Case cases[] = {
      {0, 1000, 5000, 0, true, 0},            // no limit at all
      {0, 1000, 5000, 60000, true, 60000},    // the node time-out alone
      {5000, 1000, 1000, 60000, true, 5000},  // the first location: what the connect has
      {5000, 1000, 4000, 60000, true, 2000},  // a later one: what is left
      {5000, 1000, 4000, 1500, true, 1500},   // the node time-out when smaller
      {5000, 1000, 4000, 0, true, 2000},      // no node time-out: what is left
      {5000, 1000, 6000, 60000, false, -1},   // nothing left
      {5000, 1000, 7000, 0, false, -1},       // past the end
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.total << " " << k.now << " " << k.node);
    std::int64_t length = -1;
    EXPECT_EQ(locationBudget(k.total, k.start, k.now, k.node, length), k.granted);
    EXPECT_EQ(length, k.length);
  }
}

}  // namespace
}  // namespace ORVEX
