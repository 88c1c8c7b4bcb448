// What connect keeps of its anchor, against the test server system: the
// physical connection set records the anchor with the site, volume and site
// type that the logon's topology names for the anchor's server (none when
// the topology is ignored), so that the anchor serves its own volume; and a
// connect called as a reconnect asks for the recorded site type in place
// of SITETYPE and keeps the current session-variable map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"

namespace ORVEX {
namespace {

using testing::connectAsSystemUser;
using testing::kSystemPassword;
using testing::kSystemUser;
using testing::SessionRuntime;
using testing::TestServerSystem;

TEST(ConnectAnchorAgainstSystem, TheSetRecordsTheAnchorAsTheTopologyNamesIt) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  struct Case {
    const char* name;
    const char* ignoreTopology;
    SiteVolumeId siteVolumeId;  // recorded for the anchor
    SiteType siteType;
    bool master;
  };
  const Case cases[] = {
      {"TopologyTaken", "0", (3u << 24) | 5u, SITE_TYPE_SECONDARY, true},
      {"TopologyIgnored", "1", NO_SITE_VOLUME_ID, SITE_TYPE_NONE, false},
  };
  TestServerSystem system({"p,master,volume=5", "a,master,site=3,volume=5,site_type=2"});
  ASSERT_TRUE(system.started()) << system.output();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SessionRuntime s;
    Session::Connection& c = s.connection();
    ConnectProperties properties(c.getAllocator());
    properties.setProperty("IGNORETOPOLOGY", k.ignoreTopology);
    ASSERT_EQ(connectAsSystemUser(c, system.hostList({"a"}), properties), ORVEX_OK)
        << c.error().getErrorText();
    const PhysicalConnectionSet& set = c.physicalConnections();
    const std::int32_t anchor = set.getAnchorConnectionId();
    EXPECT_EQ(set.getAnchorSiteVolumeId(), k.siteVolumeId);
    EXPECT_EQ(set.getAnchorSiteType(), k.siteType);
    EXPECT_EQ(c.fields().anchorSiteVolumeId, k.siteVolumeId);
    EXPECT_EQ(c.fields().anchorSiteType, static_cast<std::uint32_t>(k.siteType));
    EXPECT_EQ(set.getSiteIdOfConnection(anchor), k.siteVolumeId >> 24);
    ASSERT_TRUE(c.anchor());
    EXPECT_EQ(c.anchor()->getLocation()->isMaster(), k.master);
    // The anchor serves the volume and site type it was recorded with.
    EXPECT_EQ(c.physicalConnections().findConnectionIdForSite(
                  {volumeIdOf(k.siteVolumeId), k.siteType}, false),
              anchor);
    s.release(c);
  }
}

// A connect with isReconnect true (as the reconnect calls it) after a
// connect to a SECONDARY server, without SITETYPE, to a server list of
// primary servers only.
TEST(ConnectAnchorAgainstSystem, AReconnectAsksForTheRecordedSiteTypeAndKeepsTheVariables) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  struct Case {
    const char* name;
    bool isReconnect;
    ORVEX_Retcode result;
    const char* text;  // in the error text when the connect fails
    bool sameVariableMap;
  };
  const Case cases[] = {
      {"AConnect", false, ORVEX_OK, nullptr, false},
      {"AReconnect", true, ORVEX_NOT_OK, "requested siteType: SECONDARY", true},
  };
  TestServerSystem system({"a,master,volume=1", "b,master,site=2,volume=1,site_type=2"});
  ASSERT_TRUE(system.started()) << system.output();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SessionRuntime s;
    Session::Connection& c = s.connection();
    ConnectProperties none(c.getAllocator());
    ASSERT_EQ(connectAsSystemUser(c, system.hostList({"b"}), none), ORVEX_OK)
        << c.error().getErrorText();
    ASSERT_EQ(c.physicalConnections().getAnchorSiteType(), SITE_TYPE_SECONDARY);
    const SessionVariableMap* before = c.currentSessionVariableMap().get();

    const std::string primaries = system.hostList({"a"});
    std::int32_t anchorId = 0;
    EXPECT_EQ(c.connect(primaries.c_str(), EncodedString::NTS, kSystemUser, EncodedString::NTS,
                        kSystemPassword, EncodedString::NTS, ORVEX_StringEncodingType::Ascii, none,
                        k.isReconnect, &anchorId),
              k.result)
        << c.error().getErrorText();
    if (k.text != nullptr) {
      EXPECT_EQ(c.error().getErrorCode(), -10724);
      EXPECT_NE(std::string(c.error().getErrorText()).find(k.text), std::string::npos)
          << c.error().getErrorText();
      EXPECT_FALSE(c.isConnected());
      EXPECT_EQ(anchorId, 0);
    } else {
      EXPECT_EQ(anchorId, c.getAnchorConnectionId());
      EXPECT_EQ(c.physicalConnections().getAnchorSiteType(), SITE_TYPE_PRIMARY);
    }
    EXPECT_EQ(c.currentSessionVariableMap().get() == before, k.sameVariableMap);
    s.release(c);
  }
}

}  // namespace
}  // namespace ORVEX
