// The per-location time-out of a connect, as the property checks derive it
// from NODECONNECTTIMEOUT and COMMUNICATIONTIMEOUT.
#include <gtest/gtest.h>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"

namespace ORVEX {
namespace {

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
