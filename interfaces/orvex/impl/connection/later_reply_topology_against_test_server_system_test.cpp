// A topology that a later reply carries, against a system of two test
// servers: the connection takes it as it takes the topology of its logon.
// The master the system information names moves with the reply, a member
// the reply leaves out no longer counts as an index server, and the reply
// after the armed one (the system as it was) brings both back.
#include <gtest/gtest.h>

#include <cstdint>

#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"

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

}  // namespace
}  // namespace ORVEX
