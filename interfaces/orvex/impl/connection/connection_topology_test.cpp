// The connection's topology and its choice of physical connection: what a
// topology update yields or refuses, the site id changes that close the
// hint-routed sessions, the primary connection, the connection for a
// volume and site type with the back-off of the secondary site.
#include "interfaces/orvex/impl/connection/connection_topology.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/connection/testing/connection_topology_owner_double.h"
#include "interfaces/orvex/impl/routing/location_manager.h"
#include "interfaces/orvex/impl/routing/testing/topology_part_writer.h"
#include "interfaces/orvex/impl/text/encoded_string.h"

namespace ORVEX {
namespace {

using testing::ConnectionTopologyOwnerDouble;
using testing::TopologyLine;
using testing::TopologyPartBuffer;

constexpr SiteVolumeId siteVolume(std::uint32_t site, std::uint32_t volume) {
  return (site << 24) | volume;
}

TopologyLine indexServer(std::string host, std::uint32_t site, std::uint32_t volume,
                         bool own = false, std::int32_t port = 30015) {
  TopologyLine line;
  line.host = std::move(host);
  line.port = port;
  line.siteVolumeId = siteVolume(site, volume);
  line.master = own;
  line.own = own;
  return line;
}

std::uint64_t fixedClock() noexcept { return 1'000'000; }

// A connection's topology over the owner double, its location manager, and
// the location of the session a reply arrives on.
struct TopologyFixture {
  explicit TopologyFixture(std::uint16_t connectPort = 30015)
      : session(makeLocation(allocator, "host-a", std::size_t{6}, connectPort)) {
    owner.objects.fields.distributionMode = DISTRIBUTION_STATEMENT;
  }

  std::int32_t update(const std::vector<TopologyLine>& lines) {
    TopologyPartBuffer buffer(lines);
    return topology.updateTopology(buffer.part(), session, indexServerCount, dbsid);
  }
  std::string trace() { return owner.objects.runtime.trace(); }

  zqtc::allocator& allocator = zqtc::allocator::get_default();
  ConnectionTopologyOwnerDouble owner;
  LocationManager manager{allocator};
  ConnectionTopology topology{owner, &manager, allocator, &fixedClock};
  LocationHandle session;
  std::int32_t indexServerCount = 99;
  EncodedString dbsid{allocator};
};

TEST(ConnectionTopology, ReadsOrRefusesTheTopologyOfAReply) {
  struct Row {
    const char* name;
    std::vector<TopologyLine> lines;
    std::uint16_t connectPort = 30015;
    const char* webSocketUrl = nullptr;
    const char* siteType = nullptr;  // SITETYPE
    bool ignoreTopology = false;
    std::int32_t result = 0;
    std::int32_t indexServerCount = 0;
    bool multiSite = false;
    bool disabled = false;     // distribution turned off
    std::int32_t sqlCode = 0;  // of the first error (209: -10725)
    const char* traced = nullptr;
  };
  const Row rows[] = {
      {.name = "a part of 0 lines changes nothing", .lines = {}},
      {.name = "IGNORETOPOLOGY leaves the count alone",
       .lines = {indexServer("host-a", 1, 1, true)},
       .ignoreTopology = true,
       .indexServerCount = 99,
       .disabled = true},
      {.name = "three index servers on two sites",
       .lines = {indexServer("host-a", 1, 1, true), indexServer("host-b", 1, 2),
                 indexServer("host-c", 2, 1)},
       .indexServerCount = 1,
       .multiSite = true},
      {.name = "three index servers on one site",
       .lines = {indexServer("host-a", 1, 1, true), indexServer("host-b", 1, 2),
                 indexServer("host-c", 1, 3)},
       .indexServerCount = 3},
      {.name = "a bracketed IPv6 host with its port",
       .lines = {indexServer("[::1]:30015", 1, 1, true, 0)},
       .indexServerCount = 1},
      {.name = "a host text ending in :0",
       .lines = {indexServer("host-a", 1, 1, true), indexServer("host-b:0", 1, 2)},
       .disabled = true,
       .traced = "IGNORING TOPOLOGY DUE TO INVALID HOST \"host-b:0\" OR PORT"},
      {.name = "a WebSocket host without a path",
       .lines = {indexServer("ws://host-a:443", 1, 1, true)},
       .connectPort = 443,
       .webSocketUrl = "ws://host-a:443/db",
       .disabled = true,
       .traced = " FOR WEBSOCKET CONNECTION"},
      {.name = "a WebSocket host with a path",
       .lines = {indexServer("ws://host-a:443/db", 1, 1, true)},
       .connectPort = 443,
       .webSocketUrl = "ws://host-a:443/db",
       .indexServerCount = 1},
      {.name = "port forwarding",
       .lines = {indexServer("host-a", 1, 1, true, 30041)},
       .connectPort = 443,
       .disabled = true,
       .traced = "FOUND DIFFERENT SERVER PORT (30041) FROM CLIENT PORT (443)"},
      {.name = "port forwarding under SITETYPE=SECONDARY",
       .lines = {indexServer("host-a", 1, 1, true, 30041)},
       .connectPort = 443,
       .siteType = "secondary",
       .result = 1,
       .disabled = true,
       .sqlCode = -10725,
       .traced = "You cannot specify siteType along with: PORT FORWARDING"},
      {.name = "no own server",
       .lines = {indexServer("host-b", 1, 2)},
       .disabled = true,
       .traced = "MISSING OWN TOPOLOGY"},
      {.name = "no own server under SITETYPE=PRIMARY",
       .lines = {indexServer("host-b", 1, 2)},
       .siteType = "Primary",
       .result = 1,
       .disabled = true,
       .sqlCode = -10725,
       .traced = "SERVER INTERNAL ERROR - MISSING OWN TOPOLOGY"},
      {.name = "an own server without a valid id fails the update only",
       .lines = {indexServer("host-a", 1, NO_VOLUME_ID, true)},
       .siteType = "PRIMARY",
       .result = 1},
      {.name = "SITETYPE=TERTIARY does not fail a refused topology",
       .lines = {indexServer("host-a", 1, 1, true, 30041)},
       .siteType = "TERTIARY",
       .disabled = true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TopologyFixture f(row.connectPort);
    f.owner.objects.runtime.setTraceFlags(
        traceLevelBits(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR));
    ConnectionFields& fields = f.owner.objects.fields;
    if (row.webSocketUrl != nullptr)
      ConnectionFields::setText(fields.webSocketUrl, row.webSocketUrl);
    if (row.siteType != nullptr) f.owner.objects.properties.setProperty("SITETYPE", row.siteType);
    fields.ignoreTopology = row.ignoreTopology;

    EXPECT_EQ(f.update(row.lines), row.result);
    EXPECT_EQ(f.indexServerCount, row.indexServerCount);
    EXPECT_EQ(f.topology.isMultiSite(), row.multiSite);
    EXPECT_EQ(fields.ignoreTopology, row.disabled);
    const bool refused = row.disabled && !row.ignoreTopology;
    EXPECT_EQ(fields.distributionMode, refused ? DISTRIBUTION_OFF : DISTRIBUTION_STATEMENT);
    EXPECT_EQ(f.owner.objects.property("IGNORETOPOLOGY"), refused ? "1" : "<absent>");
    EXPECT_EQ(f.owner.objects.property("DISTRIBUTION"), refused ? "OFF" : "<absent>");
    EXPECT_EQ(f.owner.objects.firstErrorCode(), row.sqlCode);
    const std::string trace = f.trace();
    if (row.traced != nullptr) {
      const std::string errorText =
          row.sqlCode != 0 ? std::string(f.owner.objects.error.getErrorText(0)) : trace;
      EXPECT_NE(errorText.find(row.traced), std::string::npos) << errorText;
    }
    if (row.result == 0 && !row.disabled && !row.lines.empty()) {
      EXPECT_EQ(f.topology.indexServerCount(), row.indexServerCount);
      EXPECT_FALSE(f.topology.systemInfo().locations().empty());
    }
  }
}

TEST(ConnectionTopology, AReplyWithoutTopologyChangesNothing) {
  TopologyFixture f;
  EXPECT_EQ(f.topology.updateTopology(nullptr, f.session, f.indexServerCount, f.dbsid), 0);
  EXPECT_EQ(f.indexServerCount, 0);
  EXPECT_TRUE(f.topology.systemInfo().locations().empty());
  EXPECT_FALSE(f.owner.objects.fields.ignoreTopology);
}

TEST(ConnectionTopology, TracesTheRecordsOfAnAcceptedTopology) {
  TopologyFixture f;
  f.owner.objects.runtime.setTraceFlags(traceLevelBits(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO) |
                                        traceLevelBits(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG));
  ASSERT_EQ(f.update({indexServer("host-a", 1, 1, true), indexServer("host-b", 1, 2)}), 0);
  const std::string trace = f.trace();
  EXPECT_NE(trace.find("CONNECTED TO: host-a:30015\n=== UPDATE RECORDS: (2)\n"), std::string::npos)
      << trace;

  f.owner.objects.fields.ignoreTopology = true;
  ASSERT_EQ(f.update({indexServer("host-a", 1, 1, true)}), 0);
  EXPECT_NE(f.trace().find("IGNORING TOPOLOGY UPDATE\n"), std::string::npos);
}

TEST(ConnectionTopology, TakesTheOwnServersLocationForTheSession) {
  TopologyFixture f;
  ASSERT_EQ(f.update({indexServer("[::1]:30015", 3, 1, true, 0), indexServer("host-b", 3, 2)}), 0);
  ASSERT_TRUE(f.session);
  EXPECT_EQ(std::string(f.session->host().c_str()), "::1");
  EXPECT_EQ(f.session->port(), 30015);
  EXPECT_EQ(f.session->siteVolumeId(), siteVolume(3, 1));
  ASSERT_EQ(f.topology.siteTypeMap().size(), 1u);
  EXPECT_EQ(f.topology.siteTypeMap().begin()->first, 3);
}

TEST(ConnectionTopology, RegistersWithTheLocationManagerUnderConnectionDistribution) {
  const struct {
    std::int32_t mode;
    bool registered;
  } rows[] = {{DISTRIBUTION_OFF, false},
              {DISTRIBUTION_CONNECTION, true},
              {DISTRIBUTION_STATEMENT, false},
              {DISTRIBUTION_ALL, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mode);
    TopologyFixture f;
    f.owner.objects.fields.distributionMode = row.mode;
    ASSERT_EQ(f.update({indexServer("host-a", 1, 1, true)}), 0);
    const std::uint32_t id = f.topology.locationManagerSystemId();
    EXPECT_EQ(id != 0, row.registered);
    ASSERT_EQ(f.update({indexServer("host-a", 1, 1, true), indexServer("host-b", 1, 2)}), 0);
    EXPECT_EQ(f.topology.locationManagerSystemId(), id) << "registered once";
    EXPECT_EQ(f.manager.getMasterSiteVolumeId(id).isValid(), row.registered);
  }
}

TEST(ConnectionTopology, ClosesHintRoutedSessionsWhenASiteIdChanges) {
  TopologyFixture f;
  f.owner.objects.runtime.setTraceFlags(traceLevelBits(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO));
  auto secondaryAt = [](std::uint32_t site) {
    TopologyLine line = indexServer("host-s", site, 1);
    line.siteType = SITE_TYPE_SECONDARY;
    return line;
  };
  auto own = [](std::uint32_t site) {
    TopologyLine line = indexServer("host-a", site, 1, true);
    line.siteType = SITE_TYPE_PRIMARY;
    return line;
  };
  struct Step {
    std::vector<TopologyLine> lines;
    std::size_t closes;  // closeAllHintRouted calls so far
    std::uint8_t secondarySiteId;
    const char* traced;
  };
  const Step steps[] = {
      {{own(1)}, 0, NO_SITE_ID, nullptr},
      {{own(1), secondaryAt(2)}, 1, 2, "SITE ID FOR SECONDARY CHANGED FROM 255 TO 2"},
      {{own(1), secondaryAt(2)}, 1, 2, nullptr},
      {{own(1), secondaryAt(4)}, 2, 4, "SITE ID FOR SECONDARY CHANGED FROM 2 TO 4"},
      {{own(3), secondaryAt(4)}, 3, 4, "SITE ID FOR PCONN CHANGED FROM 1 TO 3"},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(f.update(step.lines), 0);
    EXPECT_EQ(f.owner.count("closeAllHintRouted"), step.closes);
    EXPECT_EQ(f.topology.secondarySiteId(), step.secondarySiteId);
    if (step.traced != nullptr) {
      EXPECT_NE(f.trace().find(step.traced), std::string::npos);
    }
  }
}

TEST(ConnectionTopology, ChoosesThePrimaryConnectionOutsideTransactionsOnly) {
  TopologyFixture f;
  f.owner.addSession(1, SITE_TYPE_SECONDARY, true);
  const std::int32_t usable = f.owner.addSession(1, SITE_TYPE_PRIMARY);
  Transaction& record = f.owner.record;

  record.setPrimaryConnectionId(usable);
  record.markReadTransaction(usable);
  record.setPrimaryConnectionId(0);
  EXPECT_EQ(f.topology.getPrimaryConnection(), 0) << "inside a transaction";
  EXPECT_EQ(f.owner.count("sessionContext"), 0u);

  record.end(true);
  EXPECT_EQ(f.topology.getPrimaryConnection(), usable);
  EXPECT_EQ(f.owner.calls, (std::vector<std::string>{"prefetch", "sessionContext"}));
  EXPECT_FALSE(f.topology.updatePrimaryConnection(usable));
  EXPECT_EQ(f.owner.count("sessionContext"), 1u);
  EXPECT_EQ(f.owner.count("prefetch"), 2u);
}

TEST(ConnectionTopology, OpensOrFindsTheConnectionForAVolumeAndSiteType) {
  struct Row {
    const char* name;
    std::uint32_t anchorSiteType;
    SiteTypeVolumeId request;
    bool backingOff;
    bool openSucceeds;
    SiteType openedSiteType;
    std::int32_t result;  // 1 the primary, 2 an existing PRIMARY connection of volume 7
    std::vector<std::string> calls;
  };
  // Connection 1 is the primary on volume 1, 2 serves volume 7 on the
  // PRIMARY site; a new connection gets 3.
  const Row rows[] = {
      {"SECONDARY while backing off falls back to the volume's PRIMARY connection",
       SITE_TYPE_PRIMARY,
       {7, SITE_TYPE_SECONDARY},
       true,
       true,
       SITE_TYPE_SECONDARY,
       2,
       {"join 2"}},
      {"SECONDARY under a SECONDARY anchor ignores the back-off",
       SITE_TYPE_SECONDARY,
       {7, SITE_TYPE_SECONDARY},
       true,
       true,
       SITE_TYPE_SECONDARY,
       3,
       {"open 7/2"}},
      {"PRIMARY is not affected by the back-off",
       SITE_TYPE_PRIMARY,
       {7, SITE_TYPE_PRIMARY},
       true,
       true,
       SITE_TYPE_PRIMARY,
       2,
       {}},
      {"SECONDARY is opened once the back-off allows it",
       SITE_TYPE_PRIMARY,
       {7, SITE_TYPE_SECONDARY},
       false,
       true,
       SITE_TYPE_SECONDARY,
       3,
       {"open 7/2"}},
      {"a new connection of the wrong site type is dropped",
       SITE_TYPE_PRIMARY,
       {8, SITE_TYPE_PRIMARY},
       false,
       true,
       SITE_TYPE_SECONDARY,
       1,
       {"open 8/1", "closeAllHintRouted", "remove 3", "prefetch", "sessionContext"}},
      {"a new SECONDARY connection on another site type is kept",
       SITE_TYPE_PRIMARY,
       {8, SITE_TYPE_SECONDARY},
       false,
       true,
       SITE_TYPE_TERTIARY,
       3,
       {"open 8/2", "closeAllHintRouted"}},
      {"a failed open gives 0 and closes nothing",
       SITE_TYPE_PRIMARY,
       {8, SITE_TYPE_PRIMARY},
       false,
       false,
       SITE_TYPE_PRIMARY,
       0,
       {"open 8/1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TopologyFixture f;
    f.owner.objects.fields.anchorSiteType = row.anchorSiteType;
    f.owner.addSession(1, SITE_TYPE_PRIMARY);
    f.owner.addSession(7, SITE_TYPE_PRIMARY);
    if (row.backingOff) f.topology.backOffHintRouting();
    f.owner.openSucceeds = row.openSucceeds;
    f.owner.openedSiteType = row.openedSiteType;
    EXPECT_EQ(f.topology.getOrOpenConnection(row.request), row.result);
    EXPECT_EQ(f.owner.calls, row.calls);
  }
}

TEST(ConnectionTopology, FindsTheMasterOnceTheTopologyIsKnown) {
  TopologyFixture f;
  f.owner.objects.fields.anchorSiteType = SITE_TYPE_PRIMARY;
  f.owner.openedSiteType = SITE_TYPE_PRIMARY;
  EXPECT_EQ(f.topology.getMasterConnection(), 0);
  EXPECT_TRUE(f.owner.calls.empty());
  TopologyLine master = indexServer("host-m", 2, 5);
  master.master = true;
  master.siteType = SITE_TYPE_PRIMARY;
  TopologyLine own = indexServer("host-a", 2, 1);
  own.own = true;
  own.siteType = SITE_TYPE_PRIMARY;
  ASSERT_EQ(f.update({own, master}), 0);
  EXPECT_EQ(f.topology.getMasterConnection(), 1);
  EXPECT_EQ(f.owner.calls, (std::vector<std::string>{"open 5/1"}));
}

TEST(ConnectionTopology, DoublesTheBackOffWithinItsBounds) {
  TopologyFixture f;
  f.owner.objects.properties.setProperty("HINTROUTINGBACKOFFMIN", "10");
  f.owner.objects.properties.setProperty("HINTROUTINGBACKOFFMAX", "8");
  EXPECT_EQ(f.topology.hintRoutingBackoff(), nullptr);
  f.topology.backOffHintRouting();
  const HintRoutingBackoff* made = f.topology.hintRoutingBackoff();
  ASSERT_NE(made, nullptr);
  const HintRoutingBackoff& backoff = *made;
  std::vector<std::uint64_t> intervals{backoff.intervalSeconds()};
  for (int failure = 1; failure < 9; ++failure) {
    f.topology.backOffHintRouting();
    intervals.push_back(backoff.intervalSeconds());
  }
  EXPECT_EQ(f.topology.hintRoutingBackoff(), made) << "made once";
  EXPECT_EQ(backoff.minimumSeconds(), 5u);
  EXPECT_EQ(backoff.maximumSeconds(), 300u);
  EXPECT_EQ(intervals, (std::vector<std::uint64_t>{5, 10, 20, 40, 80, 160, 300, 300, 300}));
  EXPECT_FALSE(backoff.isRetryAllowed());
}

TEST(ConnectionTopology, ResetForgetsTheSystemButNotTheBackOff) {
  TopologyFixture f;
  f.owner.objects.fields.distributionMode = DISTRIBUTION_ALL;
  ASSERT_EQ(f.update({indexServer("host-a", 1, 1, true), indexServer("host-b", 2, 1)}), 0);
  f.topology.backOffHintRouting();
  ASSERT_NE(f.topology.locationManagerSystemId(), 0u);
  f.topology.resetSessionState();
  EXPECT_TRUE(f.topology.systemInfo().locations().empty());
  EXPECT_EQ(f.topology.locationManagerSystemId(), 0u);
  EXPECT_EQ(f.topology.indexServerCount(), 0);
  EXPECT_NE(f.topology.hintRoutingBackoff(), nullptr);
  EXPECT_EQ(f.topology.getMasterConnection(), 0);
}

}  // namespace
}  // namespace ORVEX
