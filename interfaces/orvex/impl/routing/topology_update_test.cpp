// Reading and checking TOPOLOGY INFORMATION parts: what an accepted line
// yields, and every reason a topology is refused whole with its trace line.
#include "interfaces/orvex/impl/routing/topology_update.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/routing/testing/topology_part_writer.h"
#include "interfaces/orvex/impl/trace/testing/method_trace_doubles.h"

namespace ORVEX {
namespace {

using testing::ReadTopology;
using testing::TopologyLine;

constexpr SiteVolumeId siteVolume(std::uint32_t site, std::uint32_t volume) {
  return (site << 24) | volume;
}

// The own master index server on port 30015 and a second index server.
TopologyLine ownMaster(std::string host = "host-a") {
  TopologyLine line;
  line.host = std::move(host);
  line.port = 30015;
  line.siteVolumeId = siteVolume(1, 1);
  line.master = true;
  line.own = true;
  return line;
}
TopologyLine worker(std::uint32_t volume, std::string host = "host-b") {
  TopologyLine line;
  line.host = std::move(host);
  line.port = 30015;
  line.siteVolumeId = siteVolume(1, volume);
  return line;
}

std::string text(const TopologyText& t) { return std::string(t.data, t.length); }

// A runtime whose DISTRIBUTION trace is at ERROR, writing into a string.
struct DistributionTrace {
  DistributionTrace() {
    context.runtime = &runtime;
    runtime.setWriter(&context);
    runtime.setLevelWord(traceLevelBits(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR));
  }
  testing::StringTraceContext context;
  testing::FakeTraceRuntime runtime;
};

TEST(TopologyUpdate, ReadsEveryOptionOfALine) {
  TopologyLine line = worker(7, "[FE80::1]:30017");
  line.port = 1;  // replaced by the port in the host text
  line.service = 1;
  line.siteType = 2;
  line.standby = true;
  line.hostNumber = 2.5;
  line.hostText = "text";
  line.otherIds = {9, 11, 12, 99};
  DistributionTrace trace;
  trace.runtime.setLevelWord(traceLevelBits(TRACE_SHIFT_DEBUG, TRACE_LEVEL_WARNING) |
                             traceLevelBits(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO));
  ReadTopology read({ownMaster(), line}, 30015, &trace.runtime);
  ASSERT_EQ(read.refusal, TopologyRefusal::None);
  ASSERT_EQ(read.update.records().size(), 2u);
  const TopologyUpdateRecord& r = read.update.records()[1];
  EXPECT_EQ(text(r.host), "FE80::1");
  EXPECT_EQ(r.port, 30017);
  EXPECT_EQ(r.siteVolumeId, siteVolume(1, 7));
  EXPECT_EQ(r.service, 1);
  EXPECT_EQ(r.siteType, 2);
  EXPECT_TRUE(r.standby);
  EXPECT_FALSE(r.master);
  EXPECT_FALSE(r.own);
  EXPECT_EQ(r.hostNumber, 2.5);
  EXPECT_EQ(text(r.hostText), "text");
  EXPECT_EQ(text(r.webSocketPath), "");
  EXPECT_EQ(read.update.ownSiteVolumeId(), siteVolume(1, 1));
  const std::string lines = trace.context.text();
  for (const char* id : {"9", "11", "12", "99"}) {
    EXPECT_NE(lines.find(std::string("Unknown topology option: ") + id + "\n"), std::string::npos)
        << id;
  }
}

TEST(TopologyUpdate, SplitsWebSocketAddresses) {
  TopologyLine own = ownMaster("ws://Host-A:443/db/path");
  ReadTopology read({own}, 443, nullptr, true);
  ASSERT_EQ(read.refusal, TopologyRefusal::None);
  const TopologyUpdateRecord& r = read.update.records()[0];
  EXPECT_EQ(text(r.host), "Host-A");
  EXPECT_EQ(r.port, 443);
  EXPECT_EQ(text(r.webSocketPath), "/db/path");
}

TEST(TopologyUpdate, CountsIndexServersPerSite) {
  struct Case {
    const char* name;
    std::vector<TopologyLine> lines;
    bool multiSite;
    std::int32_t indexServers;
  };
  TopologyLine otherSite = worker(3);
  otherSite.siteVolumeId = siteVolume(2, 3);
  TopologyLine statistics = worker(4);
  statistics.service = 4;
  TopologyLine noId = worker(5);
  noId.siteVolumeId.reset();
  const Case cases[] = {
      {"one site", {ownMaster(), worker(2), worker(3)}, false, 3},
      {"two sites", {ownMaster(), worker(2), otherSite}, true, 1},
      {"other services and lines without id do not count",
       {ownMaster(), statistics, noId},
       false,
       1},
  };
  for (const Case& c : cases) {
    ReadTopology read(c.lines);
    ASSERT_EQ(read.refusal, TopologyRefusal::None) << c.name;
    EXPECT_EQ(read.update.isMultiSite(), c.multiSite) << c.name;
    EXPECT_EQ(read.update.indexServerCount(), c.indexServers) << c.name;
  }
}

TEST(TopologyUpdate, EmptyPartsChangeNothing) {
  ReadTopology none({});
  EXPECT_EQ(none.refusal, TopologyRefusal::None);
  EXPECT_TRUE(none.update.empty());
  TopologyUpdate update(zqtc::allocator::get_malloc_allocator());
  EXPECT_EQ(update.read(Communication::Protocol::Part(), TopologyReceipt{}), TopologyRefusal::None);
  EXPECT_TRUE(update.empty());
}

TEST(TopologyUpdate, RefusesATopologyThatCannotBeFollowed) {
  struct Case {
    const char* name;
    std::vector<TopologyLine> lines;
    bool webSocket;
    TopologyRefusal refusal;
    const char* line;  // the trace line before "DISABLING DISTRIBUTION"
  };
  TopologyLine noHost = worker(2);
  noHost.host.reset();
  TopologyLine badPort = worker(2);
  badPort.port = 70000;
  TopologyLine noPort = worker(2);
  noPort.port.reset();
  TopologyLine forwarded = ownMaster();
  forwarded.port = 30041;
  TopologyLine ownWithoutId = ownMaster();
  ownWithoutId.siteVolumeId.reset();
  TopologyLine notOwn = ownMaster();
  notOwn.own = false;
  TopologyLine notMaster = ownMaster();
  notMaster.master = false;
  TopologyLine statisticsMaster = notMaster;
  statisticsMaster.master = true;
  statisticsMaster.service = 4;
  TopologyLine otherSiteType = worker(1);
  otherSiteType.siteType = 2;
  const Case cases[] = {
      {"no host",
       {ownMaster(), noHost},
       false,
       TopologyRefusal::InvalidHostOrPort,
       "IGNORING TOPOLOGY DUE TO INVALID HOST \"\" OR PORT 30015"},
      {"a blank in the host",
       {ownMaster(), worker(2, "host b")},
       false,
       TopologyRefusal::InvalidHostOrPort,
       "IGNORING TOPOLOGY DUE TO INVALID HOST \"host b\" OR PORT 30015"},
      {"port 0 in the host text",
       {ownMaster(), worker(2, "host-b:0")},
       false,
       TopologyRefusal::InvalidHostOrPort,
       "IGNORING TOPOLOGY DUE TO INVALID HOST \"host-b:0\" OR PORT 30015"},
      {"a port above 65535",
       {ownMaster(), badPort},
       false,
       TopologyRefusal::InvalidHostOrPort,
       "IGNORING TOPOLOGY DUE TO INVALID HOST \"host-b\" OR PORT 70000"},
      {"no port at all",
       {ownMaster(), noPort},
       false,
       TopologyRefusal::InvalidHostOrPort,
       "IGNORING TOPOLOGY DUE TO INVALID HOST \"host-b\" OR PORT 0"},
      {"an unclosed IPv6 bracket",
       {ownMaster(), worker(2, "[::1:30015")},
       false,
       TopologyRefusal::InvalidHostOrPort,
       "IGNORING TOPOLOGY DUE TO INVALID HOST \"[::1:30015\" OR PORT 30015"},
      {"a WebSocket address without path",
       {ownMaster("ws://host-a:30015")},
       true,
       TopologyRefusal::InvalidHostOrPort,
       "IGNORING TOPOLOGY DUE TO INVALID HOST \"ws://host-a:30015\" OR PORT 30015 FOR WEBSOCKET "
       "CONNECTION"},
      {"a plain host on a WebSocket connection",
       {ownMaster()},
       true,
       TopologyRefusal::InvalidHostOrPort,
       "IGNORING TOPOLOGY DUE TO INVALID HOST \"host-a\" OR PORT 30015 FOR WEBSOCKET CONNECTION"},
      {"port forwarding",
       {forwarded},
       false,
       TopologyRefusal::PortForwarding,
       "IGNORING TOPOLOGY UPDATE IN PORT FORWARDING ENVIRONMENT - FOUND DIFFERENT SERVER PORT "
       "(30041) FROM CLIENT PORT (30015) UPON CONNECT"},
      {"own line without id",
       {ownWithoutId},
       false,
       TopologyRefusal::InvalidOwnId,
       "IGNORING TOPOLOGY UPDATE DUE TO INVALID OWN SITE/VOLUME ID"},
      {"no own line",
       {notOwn, worker(2)},
       false,
       TopologyRefusal::MissingOwnTopology,
       "IGNORING TOPOLOGY UPDATE DUE TO SERVER INTERNAL ERROR - MISSING OWN TOPOLOGY"},
      {"a duplicate id",
       {ownMaster(), worker(2), worker(2, "host-c")},
       false,
       TopologyRefusal::DuplicateId,
       "IGNORING TOPOLOGY UPDATE DUE TO DUPLICATE SITE/VOLUME ID 16777218 OF SITE TYPE "
       "[NO SITE]"},
      {"no master",
       {notMaster, worker(2)},
       false,
       TopologyRefusal::NoMaster,
       "IGNORING TOPOLOGY UPDATE WITHOUT A MASTER OF THE SYSTEM"},
      {"a master of another service only",
       {statisticsMaster},
       false,
       TopologyRefusal::NoMaster,
       "IGNORING TOPOLOGY UPDATE WITHOUT A MASTER OF THE SYSTEM"},
  };
  for (const Case& c : cases) {
    DistributionTrace trace;
    ReadTopology read(c.lines, 30015, &trace.runtime, c.webSocket);
    EXPECT_EQ(read.refusal, c.refusal) << c.name;
    EXPECT_TRUE(read.update.empty()) << c.name;
    EXPECT_NE(topologyRefusalReason(c.refusal)[0], '\0') << c.name;
    const std::string lines = trace.context.text();
    EXPECT_NE(lines.find(std::string(c.line) + "\nDISABLING DISTRIBUTION"), std::string::npos)
        << c.name << ": " << lines;
  }
  // The same id on another site type is another server.
  ReadTopology twoSites({ownMaster(), otherSiteType});
  EXPECT_EQ(twoSites.refusal, TopologyRefusal::None);
}

TEST(TopologyUpdate, RefusesAPartCutShort) {
  testing::TopologyPartBuffer buffer({ownMaster(), worker(2)});
  const std::size_t whole = buffer.length();
  for (std::size_t cut = 1; cut < whole; ++cut) {
    buffer.setLength(whole - cut);
    TopologyUpdate update(zqtc::allocator::get_malloc_allocator());
    TopologyReceipt receipt;
    receipt.connectPort = 30015;
    const TopologyRefusal refusal = update.read(buffer.part(), receipt);
    EXPECT_NE(refusal, TopologyRefusal::None) << cut;
    EXPECT_TRUE(update.empty()) << cut;
  }
}

}  // namespace
}  // namespace ORVEX
