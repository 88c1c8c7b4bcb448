// The location manager: server lists, the ordering of candidates against a
// known system, the unreachable list, DBSIDs, and its use by several
// threads at once.
#include "interfaces/orvex/impl/routing/location_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "interfaces/orvex/impl/routing/system_info.h"
#include "interfaces/orvex/impl/routing/testing/topology_part_writer.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/trace/testing/method_trace_doubles.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

using testing::ReadTopology;
using testing::TopologyLine;

zqtc::allocator& managerTestHeap() { return zqtc::allocator::get_malloc_allocator(); }

std::string listText(const LocationList& list) {
  zqtc::ostringstream out(managerTestHeap());
  out << list;
  const zqtc::string s = out.str();
  return std::string(s.data(), s.size());
}

HostPort address(const char* host, std::uint16_t port = 30015) {
  return HostPort{zqtc::string(host, managerTestHeap()), port};
}

EncodedString ascii(const std::string& text) {
  return EncodedString(text.data(), static_cast<std::int64_t>(text.size()),
                       ORVEX_StringEncodingType::Ascii, managerTestHeap());
}

TEST(LocationManager, ParsesServerLists) {
  struct Case {
    const char* text;
    bool result;
    const char* locations;
  };
  const Case cases[] = {
      {"host-a:1,host-b:2;host-c:3", true, "host-a:1, host-b:2, host-c:3"},
      {"host-a:1, \thost-b:2 ;\n host-c:3", true, "host-a:1, host-b:2, host-c:3"},
      {";HOST-A:30015", true, "host-a:30015"},
      {"host-a:1,x,host-b:2", true, "host-a:1, host-b:2"},
      {"host-a:1,,host-b:2,  ,", true, "host-a:1, host-b:2"},
      {"[::1]:30015;[FE80::1%eth0]:30017", true, "[::1]:30015, [fe80::1%eth0]:30017"},
      {"10.0.0.1:30015", true, "10.0.0.1:30015"},
      {"host-a:1,host-only,host-b:2", false, "host-a:1"},
      {"host-a:0", false, ""},
      {"host-a:65536", false, ""},
      {"host-a:12x", false, ""},
      {"[::1:30015", false, ""},
      {"ws://host-a:80/path", false, ""},
      {"/tmp/socket:30015", false, ""},
      {"host a:30015", false, ""},
      {"", false, ""},
      {"   ", false, ""},
  };
  for (const Case& c : cases) {
    LocationManager manager(managerTestHeap());
    LocationList list(managerTestHeap());
    EXPECT_EQ(manager.parseLocations(list, c.text, std::char_traits<char>::length(c.text)),
              c.result)
        << c.text;
    EXPECT_EQ(listText(list), c.locations) << c.text;
    for (const LocationHandle& l : list) {
      EXPECT_TRUE(l->isReachable());
      EXPECT_EQ(l->siteVolumeId(), NO_SITE_VOLUME_ID);
      EXPECT_EQ(l->service(), SERVICE_INDEX);
    }
  }
}

TEST(LocationManager, TracesRefusedServerListEntries) {
  testing::StringTraceContext context;
  testing::FakeTraceRuntime runtime(&context);
  runtime.setLevelWord(traceLevelBits(TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR));
  LocationManager manager(managerTestHeap(), &runtime);
  LocationList list(managerTestHeap());
  EXPECT_FALSE(manager.parseLocations(list, ascii("host-only")));
  EXPECT_FALSE(manager.parseLocations(list, ascii("ws://h:1/p")));
  EXPECT_EQ(context.text(),
            "Invalid location address (no port specified):  host-only\n"
            "Invalid location address: ws://h:1/p\n");
}

TopologyLine indexServer(const char* host, std::uint32_t volume, bool master = false) {
  TopologyLine line;
  line.host = host;
  line.port = 30015;
  line.siteVolumeId = (1u << 24) | volume;
  line.master = master;
  line.own = master;
  return line;
}

// A manager that knows one system, reached at host-a:30015.
struct KnownSystem {
  explicit KnownSystem(const std::vector<TopologyLine>& lines) {
    const char entry[] = "host-a";
    index = manager.addSystem(makeLocation(managerTestHeap(), entry, sizeof entry - 1, 30015));
    ReadTopology read(lines);
    EXPECT_EQ(read.refusal, TopologyRefusal::None);
    EXPECT_TRUE(manager.addOrUpdateTopology(index, read.update, {}, nullptr));
  }
  std::string candidates(const char* serverList, DistributionMode mode) {
    LocationList list(managerTestHeap());
    EXPECT_TRUE(manager.getLocationsList(index, ascii(serverList), list, mode));
    return listText(list);
  }
  std::string ordered(const char* serverList, SiteType siteType, bool masterFirst) {
    LocationList list(managerTestHeap());
    manager.parseLocations(list, serverList, std::char_traits<char>::length(serverList));
    manager.withSystem(index, [&](SystemInfo& system) {
      system.getLocations(list, DistributionMode::Off, siteType, masterFirst);
    });
    return listText(list);
  }

  LocationManager manager{managerTestHeap()};
  std::uint32_t index = 0;
};

TEST(LocationManager, OrdersCandidatesOfAKnownSystem) {
  TopologyLine standbyB = indexServer("host-b", 2);
  standbyB.standby = true;
  TopologyLine primaryA = indexServer("host-a", 1, true);
  primaryA.siteType = SITE_TYPE_PRIMARY;
  TopologyLine primaryB = indexServer("host-b", 2);
  primaryB.siteType = SITE_TYPE_PRIMARY;
  TopologyLine secondaryS = indexServer("host-s", 3);
  secondaryS.siteVolumeId = (2u << 24) | 3;
  secondaryS.siteType = SITE_TYPE_SECONDARY;
  const std::vector<TopologyLine> abc = {indexServer("host-a", 1, true), indexServer("host-b", 2),
                                         indexServer("host-c", 3)};
  const std::vector<TopologyLine> twoSites = {primaryA, primaryB, secondaryS};

  struct Case {
    const char* name;
    std::vector<TopologyLine> topology;
    std::vector<const char*> unreachable;
    bool multiSite;
    const char* serverList;
    DistributionMode mode;
    std::vector<const char*> calls;  // the candidates of consecutive calls
  };
  const Case cases[] = {
      {"round robin",
       abc,
       {},
       false,
       "host-a:30015",
       DistributionMode::Connection,
       {"host-a:30015, host-b:30015, host-c:30015", "host-b:30015, host-c:30015, host-a:30015",
        "host-c:30015, host-a:30015, host-b:30015", "host-a:30015, host-b:30015, host-c:30015"}},
      {"a standby stands last and its turn passes on",
       {indexServer("host-a", 1, true), standbyB, indexServer("host-c", 3)},
       {},
       false,
       "host-a:30015",
       DistributionMode::All,
       {"host-a:30015, host-c:30015, host-b:30015", "host-c:30015, host-b:30015, host-a:30015",
        "host-a:30015, host-c:30015, host-b:30015"}},
      {"unreachable candidates go last, before the rotation",
       abc,
       {"host-a"},
       false,
       "host-a:30015",
       DistributionMode::Connection,
       {"host-b:30015, host-c:30015, host-a:30015", "host-c:30015, host-a:30015, host-b:30015"}},
      {"without connection distribution nothing is added or rotated",
       abc,
       {"host-a"},
       false,
       "host-a:30015,host-c:30015",
       DistributionMode::Statement,
       {"host-c:30015, host-a:30015", "host-c:30015, host-a:30015"}},
      {"multi-site with an unknown first host adds nothing",
       twoSites,
       {},
       true,
       "other:30015",
       DistributionMode::Connection,
       {"other:30015"}},
      {"the site type of the first candidate: secondary",
       twoSites,
       {},
       true,
       "host-s:30015",
       DistributionMode::Connection,
       {"host-s:30015"}},
      {"the site type of the first candidate: primary",
       twoSites,
       {},
       true,
       "host-a:30015",
       DistributionMode::Connection,
       {"host-a:30015, host-b:30015", "host-b:30015, host-a:30015"}},
  };
  for (const Case& c : cases) {
    KnownSystem known(c.topology);
    known.manager.setMultiSite(known.index, c.multiSite);
    for (const char* host : c.unreachable) known.manager.addUnreachable(address(host));
    for (std::size_t call = 0; call < c.calls.size(); ++call) {
      EXPECT_EQ(known.candidates(c.serverList, c.mode), c.calls[call]) << c.name << ", " << call;
    }
  }
}

TEST(LocationManager, PutsTheMasterFirstWhenAsked) {
  const std::vector<TopologyLine> masterC = {indexServer("host-c", 3, true),
                                             indexServer("host-a", 1), indexServer("host-b", 2)};
  struct Case {
    const char* name;
    const char* serverList;
    const char* unreachable;
    bool masterFirst;
    const char* expected;
  };
  const Case cases[] = {
      {"a master not named comes first", "host-a:30015,host-b:30015", nullptr, true,
       "host-c:30015, host-a:30015, host-b:30015"},
      {"a named master moves to the front", "host-a:30015,host-c:30015", nullptr, true,
       "host-c:30015, host-a:30015"},
      {"an unreachable master goes last, nothing moves in its place", "host-a:30015,host-c:30015",
       "host-c", true, "host-a:30015, host-c:30015"},
      {"without masterFirst nothing is added", "host-a:30015,host-b:30015", nullptr, false,
       "host-a:30015, host-b:30015"},
  };
  for (const Case& c : cases) {
    KnownSystem known(masterC);
    if (c.unreachable != nullptr) known.manager.addUnreachable(address(c.unreachable));
    EXPECT_EQ(known.ordered(c.serverList, SITE_TYPE_NONE, c.masterFirst), c.expected) << c.name;
  }
}

TEST(LocationManager, KeepsOneUnreachableListForAllConnections) {
  LocationManager manager(managerTestHeap());
  manager.addUnreachable(address("host-b"));
  manager.addUnreachable(address("host-b"));
  manager.addUnreachable(address("host-b", 30017));
  LocationList list(managerTestHeap());
  const char servers[] = "host-a:30015,host-b:30015,host-c:30015";
  ASSERT_TRUE(manager.parseLocations(list, servers, sizeof servers - 1));
  manager.reorderUnreachableLocations(list);
  EXPECT_EQ(listText(list), "host-a:30015, host-c:30015, host-b:30015");
  EXPECT_FALSE(list[2]->isReachable());
  EXPECT_TRUE(list[0]->isReachable());
  zqtc::ostringstream out(managerTestHeap());
  manager.traceUnreachable(out);
  EXPECT_EQ(out.str(), "Unreachable locations: host-b:30015 host-b:30017 \n");
  manager.removeUnreachable(address("host-b"));
  EXPECT_FALSE(manager.isUnreachable(address("host-b")));
  EXPECT_TRUE(manager.isUnreachable(address("host-b", 30017)));
}

TEST(LocationManager, FindsSystemsByAddressAndKeepsTheirDBSID) {
  KnownSystem known({indexServer("host-a", 1, true), indexServer("host-b", 2)});
  LocationList list(managerTestHeap());
  const char servers[] = "unknown:30015,HOST-A:30015";
  ASSERT_TRUE(known.manager.parseLocations(list, servers, sizeof servers - 1));
  EXPECT_EQ(known.manager.getSystemIndex(list), known.index);
  EXPECT_EQ(known.manager.getSystemIndex(LocationList(managerTestHeap())), 0u);
  EXPECT_EQ(known.manager.getMasterSiteVolumeId(known.index),
            (SiteTypeVolumeId{(1u << 24) | 1, SITE_TYPE_NONE}));
  for (const std::uint32_t invalid : {0u, known.index + 1}) {
    EXPECT_EQ(known.manager.getMasterSiteVolumeId(invalid), (SiteTypeVolumeId{}));
    EXPECT_FALSE(
        known.manager.getLocationsList(invalid, ascii("host-a:1"), list, DistributionMode::All));
  }

  const std::uint32_t other = known.manager.addSystem({});
  ReadTopology first({indexServer("host-x", 1, true)});
  const EncodedString one = ascii("ONE");
  const EncodedString two = ascii("TWO");
  EXPECT_TRUE(known.manager.addOrUpdateTopology(other, first.update, {}, &one));
  // Another DBSID empties the system; the next topology refills it.
  EXPECT_TRUE(known.manager.addOrUpdateTopology(other, first.update, {}, &two));
  known.manager.withSystem(other, [](SystemInfo& s) { EXPECT_TRUE(s.locations().empty()); });
  EXPECT_TRUE(known.manager.addOrUpdateTopology(other, first.update, {}, &two));
  known.manager.withSystem(other, [](SystemInfo& s) {
    EXPECT_EQ(s.locations().size(), 1u);
    EXPECT_EQ(std::string(s.dbsid().buffer()), "TWO");
  });
  EXPECT_FALSE(known.manager.addOrUpdateTopology(other, first.update, {}, &two));
}

TEST(LocationManager, ServesSeveralThreadsAtOnce) {
  KnownSystem known(
      {indexServer("host-a", 1, true), indexServer("host-b", 2), indexServer("host-c", 3)});
  constexpr int THREADS = 4;
  constexpr int ROUNDS = 300;
  std::vector<std::thread> threads;
  std::vector<int> failures(THREADS, 0);
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&known, &failures, t] {
      const HostPort own = address(t % 2 == 0 ? "host-b" : "host-c");
      for (int round = 0; round < ROUNDS; ++round) {
        LocationList list(managerTestHeap());
        if (!known.manager.getLocationsList(known.index, ascii("host-a:30015"), list,
                                            DistributionMode::Connection) ||
            list.size() != 3) {
          ++failures[static_cast<std::size_t>(t)];
        }
        known.manager.addUnreachable(own);
        known.manager.reorderUnreachableLocations(list);
        known.manager.removeUnreachable(own);
        ReadTopology read(
            {indexServer("host-a", 1, true), indexServer("host-b", 2), indexServer("host-c", 3)});
        known.manager.addOrUpdateTopology(known.index, read.update, {}, nullptr);
        zqtc::ostringstream out(managerTestHeap());
        known.manager.dumpTopology(out, known.index);
        if (round % 100 == 0) known.manager.addSystem(list.front());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(THREADS, 0));
  EXPECT_FALSE(known.manager.isUnreachable(address("host-b")));
  EXPECT_EQ(known.candidates("host-a:30015", DistributionMode::Off), "host-a:30015");
}

}  // namespace
}  // namespace ORVEX
