// A reply of a hint-routed session to the secondary site, against the test
// server system: answered for a hint-routed request, it shows the site is
// reachable again, and the back-off that another secondary session's
// failure started ends; a reply to a request not routed by hint leaves the
// back-off running.
#include <gtest/gtest.h>

#include "interfaces/orvex/impl/connection/request_flags.h"
#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_commands.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"

namespace ORVEX {
namespace {

using testing::connectAsSystemUser;
using testing::SessionRuntime;
using testing::TestServerSystem;

TEST(HintRoutedReplyAgainstSystem, EndsTheBackOffOnlyForAHintRoutedRequest) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master,volume=1", "b,site=2,volume=1,site_type=2",
                           "c,site=2,volume=2,site_type=2,mode=down"},
                          {"--reply-option", "ClientDistributionMode:INT:2"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Session::Connection& c = s.connection();
  ASSERT_EQ(connectAsSystemUser(c, system.hostList({"a"}), ConnectProperties(c.getAllocator())),
            ORVEX_OK)
      << c.error().getErrorText();
  const std::int32_t anchor = c.getAnchorConnectionId();
  const std::int32_t secondary =
      c.openConnection(SiteTypeVolumeId{1, SITE_TYPE_SECONDARY}, c.error(), false);
  ASSERT_NE(secondary, anchor) << c.error().getErrorText();
  ASSERT_TRUE(c.physicalConnections().findConnection(secondary)->isHintRouted());

  struct Case {
    const char* name;
    std::uint32_t flags;
    bool backOffEnds;
  };
  const Case cases[] = {
      {"not routed by hint", 0, false},
      {"routed by hint", REQUEST_HINT_ROUTED, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The unreachable secondary volume starts (or keeps) the back-off.
    c.clearError();
    EXPECT_EQ(c.openConnection(SiteTypeVolumeId{2, SITE_TYPE_SECONDARY}, c.error(), false), anchor);
    const HintRoutingBackoff* backoff = c.topology().hintRoutingBackoff();
    ASSERT_NE(backoff, nullptr);
    ASSERT_FALSE(backoff->isRetryAllowed());

    Error error(c.getAllocator());
    RequestPacket request(nullptr, c.getAllocator());
    ASSERT_TRUE(testing::buildCommandRequest(c, request, error, "PING"));
    ReplyPacket reply;
    ASSERT_EQ(c.sqlaexecute(secondary, request, reply, k.flags, error, false, false), ORVEX_OK)
        << error.getErrorText();
    reply.release();
    EXPECT_EQ(backoff->isRetryAllowed(), k.backOffEnds);
    EXPECT_EQ(backoff->intervalSeconds() == 0, k.backOffEnds);
  }
  s.release(c);
}

}  // namespace
}  // namespace ORVEX
