// A reply of a hint-routed session to the secondary site, against the test
// server system: answered for a hint-routed request, it shows the site is
// reachable again, and the back-off that another secondary session's
// failure started ends; a reply to a request not routed by hint leaves the
// back-off running. A hint-routed session's reply never moves the
// transaction.
#include <gtest/gtest.h>

#include "interfaces/orvex/impl/connection/request_flags.h"
#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"

namespace ORVEX {
namespace {

TEST(HintRoutedReplyAgainstSystem, EndsTheBackOffOnlyForAHintRoutedRequest) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t({},
                                       {"--reply-option", "ClientDistributionMode:INT:2",
                                        "--reply-option", "ActiveActiveProtocolVersion:INT:2"},
                                       {"a,master,volume=1", "b,site=2,volume=1,site_type=2",
                                        "c,site=2,volume=2,site_type=2,mode=down"});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  Session::Connection& c = t.c;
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

    ASSERT_EQ(t.execute("PING", k.flags, secondary), ORVEX_OK) << t.error.getErrorText();
    EXPECT_EQ(backoff->isRetryAllowed(), k.backOffEnds);
    EXPECT_EQ(backoff->intervalSeconds() == 0, k.backOffEnds);
  }

  ASSERT_EQ(t.execute("ARM FLAGS WRITE-STARTED", 0, secondary), ORVEX_OK);
  EXPECT_EQ(t.execute("STATE", REQUEST_HINT_ROUTED, secondary), ORVEX_OK) << t.error.getErrorText();
  EXPECT_EQ(c.transaction().getState(), TransactionState::NONE);
  EXPECT_FALSE(c.transaction().isMember(secondary));
}

}  // namespace
}  // namespace ORVEX
