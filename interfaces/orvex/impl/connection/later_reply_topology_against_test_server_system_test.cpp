// A topology that a later reply carries, against a system of two test
// servers: the connection takes it as it takes the topology of its logon.
// The master the system information names moves with the reply, a member
// the reply leaves out no longer counts as an index server, and the reply
// after the armed one (the system as it was) brings both back; the session
// that answers takes its own location from every such reply, so that a
// change of its site is seen against the site it last had.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"

namespace ORVEX {
namespace {

constexpr std::uint32_t kVolumeOfA = 0x01000001;  // site 1, volume 1
constexpr std::uint32_t kVolumeOfB = 0x01000002;  // site 1, volume 2

TEST(LaterReplyTopologyAgainstSystem, AReplyMovesTheMasterAndTheIndexServerCount) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t({}, {}, {"a,master,volume=1", "b,volume=2"});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  const ConnectionTopology& topology = t.c.topology();
  ASSERT_EQ(topology.systemInfo().getMasterSiteVolumeId().volumeId, kVolumeOfA);
  ASSERT_EQ(topology.indexServerCount(), 2);

  struct Step {
    const char* name;
    const char* armed;  // an ARM TOPOLOGY before the PING, or null
    std::uint32_t master;
    std::int32_t indexServers;
  };
  const Step steps[] = {
      {"the master moved to b", "ARM TOPOLOGY MASTER=b", kVolumeOfB, 2},
      {"the system as it was", nullptr, kVolumeOfA, 2},
      {"b left out", "ARM TOPOLOGY WITHOUT=b", kVolumeOfA, 1},
      {"b back again", nullptr, kVolumeOfA, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.armed != nullptr) {
      ASSERT_EQ(t.execute(step.armed), ORVEX_OK) << t.error.getErrorText();
    }
    ASSERT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
    EXPECT_EQ(topology.systemInfo().getMasterSiteVolumeId().volumeId, step.master);
    EXPECT_EQ(topology.indexServerCount(), step.indexServers);
  }
  EXPECT_TRUE(t.c.isConnected());
}

std::ptrdiff_t count(const std::string& text, const std::string& line) {
  std::ptrdiff_t n = 0;
  for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST(LaterReplyTopologyAgainstSystem, TheAnsweringSessionTakesItsLocationFromEachReply) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t({}, {}, {"a,master,volume=1", "b,volume=2"});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  testing::CapturedTrace trace(t.runtime(), {"DISTRIBUTION"});
  const Session::Connection::Handle session = t.c.anchor();
  ASSERT_TRUE(session);
  ASSERT_EQ(session->getSiteVolumeId(), static_cast<std::int32_t>(kVolumeOfA));

  struct Step {
    const char* name;
    const char* armed;
    std::uint32_t siteVolumeId;  // of the session afterwards
    const char* changed;         // the line of this reply, or null for none
  };
  const Step steps[] = {
      {"a moved to site 2", "ARM TOPOLOGY SITE=a:2", 0x02000001,
       "SITE ID FOR PCONN CHANGED FROM 1 TO 2 - CLOSE ALL HINT ROUTED"},
      {"a back on site 1", nullptr, kVolumeOfA,
       "SITE ID FOR PCONN CHANGED FROM 2 TO 1 - CLOSE ALL HINT ROUTED"},
      {"a where it is", nullptr, kVolumeOfA, nullptr},
  };
  std::ptrdiff_t lines = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.armed != nullptr) {
      ASSERT_EQ(t.execute(step.armed), ORVEX_OK) << t.error.getErrorText();
    }
    ASSERT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
    EXPECT_EQ(session->getSiteVolumeId(), static_cast<std::int32_t>(step.siteVolumeId));
    const std::string text = trace.text();
    if (step.changed != nullptr) {
      EXPECT_EQ(count(text, step.changed), 1) << text;
      ++lines;
    }
    EXPECT_EQ(count(text, "SITE ID FOR PCONN CHANGED"), lines) << text;
  }
}

}  // namespace
}  // namespace ORVEX
