// The budget of one candidate location: the rows of location_budget.h, and
// the per-location time-out as the property checks derive it from
// NODECONNECTTIMEOUT and COMMUNICATIONTIMEOUT.
#include "interfaces/orvex/impl/connection/location_budget.h"

#include <gtest/gtest.h>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"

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

// The node time-out a connect's properties leave for each location.
TEST(LocationBudget, NodeTimeoutFromTheProperties) {
  struct Case {
    const char* node;           // NODECONNECTTIMEOUT, null: not given
    const char* communication;  // COMMUNICATIONTIMEOUT, null: not given
    std::uint32_t expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, 60000}, {"0", "0", 0},         {nullptr, "10000", 10000},
      {"5000", "10000", 5000},   {"0", "10000", 10000},
  };
  testing::SessionRuntime s;
  for (const Case& k : cases) {
    Session::Connection& c = s.connection();
    ConnectProperties properties(c.getAllocator());
    if (k.node != nullptr) properties.setProperty("NODECONNECTTIMEOUT", k.node);
    if (k.communication != nullptr) properties.setProperty("COMMUNICATIONTIMEOUT", k.communication);
    // No server list: the connect stops after reading its properties.
    c.connect(nullptr, 0, nullptr, 0, nullptr, 0, ORVEX_StringEncodingType::Ascii, properties);
    EXPECT_EQ(c.fields().nodeConnectTimeout, k.expected)
        << (k.node ? k.node : "-") << " " << (k.communication ? k.communication : "-");
    s.release(c);
  }
}

}  // namespace
}  // namespace ORVEX
