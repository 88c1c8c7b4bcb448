// Where a failed transfer ends, against the test server system with a
// hint-routed session to the secondary site and a session to a second
// volume: a force-routed request fails with runtime error 170 and a
// hint-routed one with 161, both closing the hint-routed sessions; a
// failed secondary session that may fall back is dropped from the set
// with runtime error 177 while the anchor stays; without the server's
// fallback the general error handling runs and reconnects. The transfer
// fails at the send: the physical connection is given a communication
// error first.
#include <gtest/gtest.h>

#include <cstring>

#include "interfaces/orvex/impl/connection/request_flags.h"
#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"

namespace ORVEX {
namespace {

enum class Target { HINT_ROUTED, SECOND_VOLUME };
// The profile counter of the fallbacks from a secondary session.
constexpr int kSecondaryFallbacks = 40;

TEST(RoutingFallbacksAgainstSystem, AFailedSendEndsInTheFallbackItsRequestAllows) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  struct Case {
    const char* name;
    const char* fallback;  // the secondarySessionFallback property
    Target target;
    std::uint32_t flags;
    std::int32_t code;
    bool hintRoutedLeft;    // the hint-routed session is still in the set
    bool secondVolumeLeft;  // the second volume's session is still in the set
  };
  const Case cases[] = {
      {"force-routed", "1", Target::SECOND_VOLUME, REQUEST_FORCE_ROUTED, -10720, false, true},
      {"routed by hint", "1", Target::HINT_ROUTED, REQUEST_HINT_ROUTED, -10710, false, true},
      {"hint-routed session, no hint", "1", Target::HINT_ROUTED, 0, -10729, false, true},
      {"second volume", "1", Target::SECOND_VOLUME, 0, -10729, true, false},
      // The old-server rule reconnects: every session of before is gone.
      {"second volume, no fallback", "0", Target::SECOND_VOLUME, 0, -10108, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testing::ConnectedSystemConnection t(
        {{"secondarySessionFallback", k.fallback}},
        {"--reply-option", "ClientDistributionMode:INT:2", "--reply-option",
         "ActiveActiveProtocolVersion:INT:2"},
        {"a,master,volume=1", "b,site=2,volume=1,site_type=2", "c,volume=2"});
    ASSERT_TRUE(t.system().started()) << t.system().output();
    ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
    const std::int32_t anchor = t.c.getAnchorConnectionId();
    const std::int32_t hintRouted =
        t.c.openConnection(SiteTypeVolumeId{1, SITE_TYPE_SECONDARY}, t.error, false);
    const std::int32_t secondVolume =
        t.c.openConnection(SiteTypeVolumeId{2, SITE_TYPE_PRIMARY}, t.error, false);
    ASSERT_NE(hintRouted, anchor) << t.error.getErrorText();
    ASSERT_NE(secondVolume, 0) << t.error.getErrorText();
    const std::int32_t failing = k.target == Target::HINT_ROUTED ? hintRouted : secondVolume;
    RuntimeErrorRecord broken;
    const char text[] = "broken on purpose";
    broken.set(-10807, text, std::strlen(text));
    t.c.physicalConnections().findConnection(failing)->setCommunicationError(broken);

    const std::uint64_t fallbacks = t.c.getCounter(kSecondaryFallbacks);
    EXPECT_EQ(t.execute("PING", k.flags, failing), ORVEX_NOT_OK);
    EXPECT_EQ(t.c.getCounter(kSecondaryFallbacks) - fallbacks, k.code == -10729 ? 1u : 0u);
    EXPECT_EQ(t.error.getErrorCode(), k.code) << t.error.getErrorText();
    EXPECT_EQ(t.c.error().getErrorCode(), k.code) << "copied into the connection's list";
    const PhysicalConnectionSet& set = t.c.physicalConnections();
    EXPECT_EQ(static_cast<bool>(set.findConnection(hintRouted)), k.hintRoutedLeft);
    EXPECT_EQ(static_cast<bool>(set.findConnection(secondVolume)), k.secondVolumeLeft);
    EXPECT_TRUE(t.c.isConnected());
    if (k.code != -10108) {
      EXPECT_EQ(t.c.getAnchorConnectionId(), anchor) << "no reconnect";
    }
  }
}

}  // namespace
}  // namespace ORVEX
