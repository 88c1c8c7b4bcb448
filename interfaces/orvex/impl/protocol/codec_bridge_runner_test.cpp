// The codec bridge runner: a bridge that fails is never taken for one that
// printed nothing.
#include "interfaces/orvex/impl/protocol/testing/codec_bridge_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace Communication::Protocol {
namespace {

TEST(CodecBridgeRunner, ABridgeThatFailsLeavesItsExitCodeInTheText) {
  // Unknown arguments: the bridge prints its usage to stderr and ends with 2.
  EXPECT_EQ(testing::runCodecBridge("no-such-command"), "\nbridge exit 2\n");
  const std::string list = testing::runCodecBridge("reply-list");
  EXPECT_EQ(list.find("bridge exit"), std::string::npos);
  EXPECT_FALSE(list.empty());
}

}  // namespace
}  // namespace Communication::Protocol
