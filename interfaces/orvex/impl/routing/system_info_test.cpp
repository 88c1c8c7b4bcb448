// Locations and the topology of one system: refreshing a location in
// place, adding and removing servers from accepted topologies, the master
// and location lookups, and the printed forms.
#include "interfaces/orvex/impl/routing/system_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/routing/location_manager.h"
#include "interfaces/orvex/impl/routing/testing/topology_part_writer.h"
#include "interfaces/orvex/impl/trace/testing/method_trace_doubles.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

using testing::ReadTopology;
using testing::TopologyLine;

zqtc::allocator& systemTestHeap() { return zqtc::allocator::get_malloc_allocator(); }

TopologyLine server(std::string host, std::uint32_t id, bool master = false, bool own = false) {
  TopologyLine line;
  line.host = std::move(host);
  line.port = 30015;
  line.siteVolumeId = id;
  line.master = master;
  line.own = own;
  return line;
}

template <class T>
std::string printed(const T& value) {
  zqtc::ostringstream out(systemTestHeap());
  out << value;
  const zqtc::string s = out.str();
  return std::string(s.data(), s.size());
}

std::vector<std::string> hostsOf(const LocationList& list) {
  std::vector<std::string> hosts;
  for (const LocationHandle& l : list) hosts.emplace_back(l->host().data(), l->host().size());
  return hosts;
}

TopologyText view(const char* text) {
  return {text, static_cast<std::uint32_t>(std::char_traits<char>::length(text))};
}

TEST(Location, RefreshTakesWhatChangedAndKeepsItsKey) {
  struct Case {
    const char* name;
    void (*change)(TopologyUpdateRecord&);
    bool changed;
    const char* host;
    bool keepsNetworkHost;
  };
  const Case cases[] = {
      {"nothing", [](TopologyUpdateRecord&) {}, false, "host-a", true},
      {"standby alone", [](TopologyUpdateRecord& r) { r.standby = true; }, false, "host-a", true},
      {"service alone", [](TopologyUpdateRecord& r) { r.service = 1; }, false, "host-a", true},
      {"master", [](TopologyUpdateRecord& r) { r.master = true; }, true, "host-a", true},
      {"host number", [](TopologyUpdateRecord& r) { r.hostNumber = 2.0; }, true, "host-a", true},
      {"host text", [](TopologyUpdateRecord& r) { r.hostText = view("x"); }, true, "host-a", true},
      {"upper case host", [](TopologyUpdateRecord& r) { r.host = view("HOST-A"); }, true, "host-a",
       true},
      {"another host", [](TopologyUpdateRecord& r) { r.host = view("Host-B"); }, true, "host-b",
       false},
      {"another port", [](TopologyUpdateRecord& r) { r.port = 30041; }, true, "host-a", false},
      {"a WebSocket path", [](TopologyUpdateRecord& r) { r.webSocketPath = view("/p"); }, true,
       "host-a", true},
  };
  for (const Case& c : cases) {
    TopologyUpdateRecord record;
    record.host = view("host-a");
    record.port = 30015;
    record.siteVolumeId = 0x01000001;
    LocationHandle location = makeLocation(systemTestHeap(), record);
    location->setNetworkHost(zqtc::string("alias", systemTestHeap()));
    TopologyUpdateRecord refreshed = record;
    c.change(refreshed);
    EXPECT_EQ(location->update(refreshed), c.changed) << c.name;
    EXPECT_EQ(location->host(), c.host) << c.name;
    EXPECT_EQ(location->networkHost().empty(), !c.keepsNetworkHost) << c.name;
    EXPECT_EQ(location->siteVolumeId(), 0x01000001u) << c.name;
    EXPECT_FALSE(location->isStandby() && !c.changed) << c.name;
  }
}

TEST(Location, PrintsAddresses) {
  struct Case {
    const char* host;
    std::uint16_t port;
    const char* text;
  };
  const Case cases[] = {
      {"::1", 30015, "[::1]:30015"},
      {"Host-A", 0, "host-a"},
      {"host-a", 443, "host-a:443"},
  };
  for (const Case& c : cases) {
    LocationHandle location =
        makeLocation(systemTestHeap(), c.host, std::char_traits<char>::length(c.host), c.port);
    EXPECT_EQ(printed(*location), c.text) << c.host;
    EncodedString address(systemTestHeap());
    location->getAddress(address);
    EXPECT_EQ(std::string(address.buffer()), c.text) << c.host;
  }
}

struct SystemFixture {
  LocationManager manager{systemTestHeap()};
  SystemInfo system{&manager, systemTestHeap()};

  bool take(const std::vector<TopologyLine>& lines, const LocationHandle& current = {}) {
    ReadTopology read(lines);
    EXPECT_EQ(read.refusal, TopologyRefusal::None);
    return system.addOrUpdateTopology(read.update, current);
  }
};

TEST(SystemInfo, LearnsRefreshesAndForgetsServers) {
  SystemFixture f;
  TopologyLine standby = server("host-c", 0x01000003);
  standby.standby = true;
  TopologyLine noId = server("host-d", 0);
  noId.siteVolumeId.reset();
  EXPECT_TRUE(f.take(
      {server("host-a", 0x01000001, true, true), server("host-b", 0x01000002), standby, noId}));
  EXPECT_EQ(hostsOf(f.system.locations()),
            (std::vector<std::string>{"host-a", "host-b", "host-c", "host-d"}));
  // A new standby is unreachable at once.
  EXPECT_FALSE(f.system.locations()[2]->isReachable());
  EXPECT_TRUE(f.manager.isUnreachable(f.system.locations()[2]->address()));
  // The same topology again changes nothing.
  EXPECT_FALSE(f.take(
      {server("host-a", 0x01000001, true, true), server("host-b", 0x01000002), standby, noId}));
  // host-b and the standby left; the line without id is never removed.
  EXPECT_TRUE(f.take({server("host-a", 0x01000001, true, true)}));
  EXPECT_EQ(hostsOf(f.system.locations()), (std::vector<std::string>{"host-a", "host-d"}));
}

TEST(SystemInfo, RemovesTheServerThatLeftNotOneSharingItsId) {
  SystemFixture f;
  TopologyLine secondary = server("host-s", 0x01000001, true, true);
  secondary.siteType = SITE_TYPE_SECONDARY;
  TopologyLine primary = server("host-p", 0x01000001);
  primary.siteType = SITE_TYPE_PRIMARY;
  EXPECT_TRUE(f.take({secondary, primary}));
  EXPECT_TRUE(f.take({secondary}));
  EXPECT_EQ(hostsOf(f.system.locations()), (std::vector<std::string>{"host-s"}));
}

TEST(SystemInfo, NamesTheLocationTheClientReachedByItsAddress) {
  SystemFixture f;
  const char entry[] = "HOST-A.example";
  LocationHandle current = makeLocation(systemTestHeap(), entry, sizeof entry - 1, 30015);
  TopologyLine own = server("host-a", 0x01000001, true, true);
  own.siteType = SITE_TYPE_PRIMARY;
  f.take({server("host-b", 0x01000002), own}, current);
  const LocationHandle reached = f.system.findLocationBySiteVolumeId(0x01000001);
  ASSERT_TRUE(reached);
  EXPECT_EQ(reached->networkHost(), "host-a.example");
  EXPECT_TRUE(reached->matchesAddress(current->address()));
  EXPECT_EQ(printed(*reached), "host-a:30015 [host-a.example]");
  EXPECT_EQ(f.system.getSiteTypeFromHost(zqtc::string("HOST-A.EXAMPLE", systemTestHeap())),
            SITE_TYPE_PRIMARY);
  EXPECT_TRUE(f.system.findLocationBySiteVolumeId(0x01000002)->networkHost().empty());
}

TEST(SystemInfo, FindsMastersLocationsAndSiteTypes) {
  SystemFixture f;
  TopologyLine nameMaster = server("Host-N", 0x01000005, true, true);
  nameMaster.service = SERVICE_NAME;
  nameMaster.siteType = SITE_TYPE_PRIMARY;
  TopologyLine secondaryMaster = server("host-s", 0x02000006, true);
  secondaryMaster.siteType = SITE_TYPE_SECONDARY;
  f.take({nameMaster, secondaryMaster, server("host-x", 0x01000007)});
  // The index master on site type 2 comes first in the list, but only
  // without multi-site.
  EXPECT_EQ(f.system.getMasterSiteVolumeId(), (SiteTypeVolumeId{0x02000006, SITE_TYPE_SECONDARY}));
  f.system.setMultiSite(true);
  EXPECT_EQ(f.system.getMasterSiteVolumeId(), (SiteTypeVolumeId{0x01000005, SITE_TYPE_PRIMARY}));
  EXPECT_EQ(f.system.getMasterOfService(4), (SiteTypeVolumeId{NO_SITE_VOLUME_ID, 0}));

  EXPECT_EQ(f.system.findLocation({0x000006, SITE_TYPE_SECONDARY})->host(), "host-s");
  EXPECT_FALSE(f.system.findLocation({0x000006, SITE_TYPE_PRIMARY}));
  EXPECT_EQ(f.system.getSiteTypeFromHost(zqtc::string("HOST-N", systemTestHeap())),
            SITE_TYPE_PRIMARY);
  EXPECT_EQ(f.system.getSiteIdOfSiteType(SITE_TYPE_SECONDARY), 2);
  EXPECT_EQ(f.system.getSiteIdOfSiteType(SITE_TYPE_TERTIARY), NO_SITE_ID);
  EXPECT_EQ(printed(SiteTypeVolumeId{6, SITE_TYPE_SECONDARY}), "SITE TYPE: SECONDARY VOLUME: 6");
}

TEST(SystemInfo, PrintsItsTopologyTable) {
  SystemFixture f;
  TopologyLine noId = server("host-d", 0);
  noId.siteVolumeId.reset();
  f.take({server("host-a", 0x01000001, true, true), noId});
  f.manager.addUnreachable(HostPort{zqtc::string("::1", systemTestHeap()), 30015});
  zqtc::ostringstream out(systemTestHeap());
  f.system.printTopology(out);
  const zqtc::string s = out.str();
  const std::string table(s.data(), s.size());
  const std::string head =
      "\nTOPOLOGY OF SYSTEM \nMirrix SITE VOLUME ID M S SQLPORT SERVICE HOSTNAME (NETWORK HOST)\n" +
      std::string(118, '-') + "\n";
  EXPECT_EQ(table.substr(0, head.size()), head);
  EXPECT_NE(table.find("  N    1         1 X     30015   INDEX host-a 0x"), std::string::npos)
      << table;
  EXPECT_NE(table.find("  N XXXX XXXXXXXXX       30015   INDEX host-d 0x"), std::string::npos)
      << table;
  EXPECT_NE(table.find("Unreachable locations: [::1]:30015 \n\n"), std::string::npos) << table;

  // The trace writes the same table, or that there is none.
  testing::StringTraceContext context;
  testing::FakeTraceRuntime runtime(&context);
  runtime.setLevelWord(traceLevelBits(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR) |
                       traceLevelBits(TRACE_SHIFT_DEBUG, TRACE_LEVEL_ERROR) |
                       traceLevelBits(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO));
  SystemInfo traced(&f.manager, systemTestHeap(), &runtime);
  traced.traceTopology();
  EXPECT_EQ(context.text(), "Connection Topology Not Found\n");
}

}  // namespace
}  // namespace ORVEX
