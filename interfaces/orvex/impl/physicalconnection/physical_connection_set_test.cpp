// The physical connection set: ids, the anchor, the site map with its
// fallbacks, the superseded and hint-routed roles, and the references it
// releases. The connections are never opened.
#include "interfaces/orvex/impl/physicalconnection/physical_connection_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_locations.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

using Reference = PhysicalConnectionSet::Reference;

constexpr SiteVolumeId onSite(std::uint8_t siteId, std::uint32_t volumeId) {
  return (static_cast<SiteVolumeId>(siteId) << 24) | volumeId;
}

class PhysicalConnectionSetTest : public ::testing::Test {
 protected:
  // Connection `id` to a location of `siteVolumeId` on a site of `siteType`.
  Reference connection(std::int32_t id, SiteVolumeId siteVolumeId, SiteType siteType,
                       bool hintRouted = false) {
    return makeShared<PhysicalConnection>(runtime.getAllocator(), id, runtime, owner,
                                          testing::siteLocation(siteVolumeId, siteType),
                                          hintRouted);
  }

  ClientRuntime runtime{testing::physicalConnectionTestSetup()};
  testing::PhysicalConnectionOwnerDouble owner{&runtime};
};

TEST_F(PhysicalConnectionSetTest, TheSiteMapAndTheRolesDecideWhichConnectionServes) {
  enum class Op { Add, AddHintRouted, AddAgain, Remove };
  struct Step {
    Op op;
    std::int32_t id;
    std::uint32_t volumeId;
    SiteType siteType;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    SiteTypeVolumeId wanted;
    bool multiSite;
    std::int32_t servedBy;
    std::int32_t firstUsable;
  };
  const Case cases[] = {
      {"a second connection to the same site supersedes the first",
       {{Op::Add, 1, 7, 1}, {Op::Add, 2, 7, 1}},
       {7, 1},
       false,
       2,
       2},
      {"an exact entry of a removed connection has no fallback",
       {{Op::Add, 1, 7, 1}, {Op::Add, 2, 7, 0}, {Op::Remove, 1, 0, 0}},
       {7, 1},
       true,
       0,
       2},
      {"multi-site: no site stands in for primary", {{Op::Add, 1, 7, 0}}, {7, 1}, true, 1, 1},
      {"multi-site: primary stands in for no site", {{Op::Add, 1, 7, 1}}, {7, 0}, true, 1, 1},
      {"multi-site: secondary only exact", {{Op::Add, 1, 7, 1}}, {7, 2}, true, 0, 1},
      {"single site: any site type of the volume", {{Op::Add, 1, 7, 1}}, {7, 2}, false, 1, 1},
      {"single site: removed connections are skipped",
       {{Op::Add, 1, 7, 0}, {Op::Add, 2, 7, 1}, {Op::Remove, 1, 0, 0}},
       {7, 2},
       false,
       2,
       2},
      {"another volume is not served", {{Op::Add, 1, 7, 1}}, {8, 1}, false, 0, 1},
      {"only superseded and hint-routed connections: none usable",
       {{Op::Add, 1, 7, 1}, {Op::AddHintRouted, 2, 7, 1}, {Op::AddHintRouted, 3, 9, 1}},
       {7, 1},
       false,
       2,
       0},
      {"a connection added again is not superseded by itself",
       {{Op::Add, 1, 7, 1}, {Op::AddAgain, 1, 7, 1}},
       {7, 1},
       false,
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicalConnectionSet set(runtime, runtime.getAllocator());
    Reference last;
    for (const Step& step : c.steps) {
      switch (step.op) {
        case Op::Add:
        case Op::AddHintRouted:
          last = connection(step.id, onSite(1, step.volumeId), step.siteType,
                            step.op == Op::AddHintRouted);
          set.addConnection(last);
          break;
        case Op::AddAgain:
          set.addConnection(last);
          break;
        case Op::Remove:
          set.removeConnection(step.id);
          break;
      }
    }
    EXPECT_EQ(set.findConnectionIdForSite(c.wanted, c.multiSite), c.servedBy);
    EXPECT_EQ(set.getFirstUsableConnectionId(), c.firstUsable);
  }
}

TEST_F(PhysicalConnectionSetTest, ASupersededConnectionStaysFoundByItsId) {
  PhysicalConnectionSet set(runtime, runtime.getAllocator());
  set.addConnection(connection(1, onSite(1, 7), SITE_TYPE_PRIMARY));
  set.addConnection(connection(2, onSite(1, 7), SITE_TYPE_PRIMARY));
  ASSERT_EQ(set.size(), 2u);
  ASSERT_TRUE(set.findConnection(1));
  EXPECT_TRUE(set.findConnection(1)->isSuperseded());
  EXPECT_FALSE(set.findConnection(2)->isSuperseded());
  EXPECT_FALSE(set.findConnection(3));
}

TEST_F(PhysicalConnectionSetTest, TheSiteAndVolumeOfAConnection) {
  PhysicalConnectionSet set(runtime, runtime.getAllocator());
  set.addConnection(connection(1, onSite(3, 0x123456), SITE_TYPE_SECONDARY));
  set.addConnection(connection(2, NO_SITE_VOLUME_ID, SITE_TYPE_NONE));
  struct Case {
    std::int32_t id;
    std::uint32_t siteId;
    std::uint32_t volumeId;
  };
  const Case cases[] = {{1, 3, 0x123456}, {2, 255, 0xFFFFFF}, {9, 255, 0xFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(set.getSiteIdOfConnection(c.id), c.siteId);
    EXPECT_EQ(set.getVolumeIdOfConnection(c.id), c.volumeId);
  }
}

TEST_F(PhysicalConnectionSetTest, FlagsOnAllConnections) {
  PhysicalConnectionSet set(runtime, runtime.getAllocator());
  const Reference first = connection(1, onSite(1, 1), SITE_TYPE_PRIMARY);
  const Reference second = connection(2, onSite(1, 2), SITE_TYPE_PRIMARY);
  set.addConnection(first);
  set.addConnection(second);
  EXPECT_FALSE(set.isAnyConnected());  // never opened
  EXPECT_FALSE(set.isAnyCompressed());
  second->setCompressionEnabled();
  EXPECT_TRUE(set.isAnyCompressed());
  for (const Reference& c : {first, second}) {
    c->clearSessionContextPending();
    EXPECT_FALSE(c->isClientInfoChanged());
  }
  set.setSessionContextNeededOnAll();
  set.setClientInfoNeededOnAll();
  for (const Reference& c : {first, second}) {
    EXPECT_TRUE(c->isSessionContextPending());
    EXPECT_TRUE(c->isClientInfoChanged());
  }
}

TEST_F(PhysicalConnectionSetTest, DroppingTheLastReferenceDestroysOnlyThatConnection) {
  const Reference kept = connection(2, onSite(1, 2), SITE_TYPE_PRIMARY);
  const WeakReference<PhysicalConnection> keptWeak(kept);
  WeakReference<PhysicalConnection> onlyInSet;
  WeakReference<PhysicalConnection> removed;
  {
    PhysicalConnectionSet set(runtime, runtime.getAllocator());
    Reference made = connection(1, onSite(1, 1), SITE_TYPE_PRIMARY);
    onlyInSet = WeakReference<PhysicalConnection>(made);
    set.addAnchorConnection(made);
    made.release();
    set.addConnection(kept);
    made = connection(3, onSite(1, 3), SITE_TYPE_PRIMARY);
    removed = WeakReference<PhysicalConnection>(made);
    set.addConnection(made);
    made.release();
    set.removeConnection(3);
    EXPECT_TRUE(removed.expired());
    EXPECT_EQ(set.findConnectionIdForSite({3, SITE_TYPE_PRIMARY}, false), 0);
    set.removeConnection(42);  // unknown: nothing
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(kept.useCount(), 2u);
    set.closeAll();
    EXPECT_TRUE(onlyInSet.expired());
    EXPECT_EQ(set.size(), 0u);
    set.addConnection(kept);  // the destructor closes what is left
  }
  EXPECT_FALSE(keptWeak.expired());
  EXPECT_EQ(kept.useCount(), 1u);
}

TEST_F(PhysicalConnectionSetTest, TheAnchorAndItsTraceLines) {
  testing::CapturedTrace trace(runtime, {"DISTRIBUTION"});
  PhysicalConnectionSet set(runtime, runtime.getAllocator());
  set.addAnchorConnection(Reference());  // nothing to add
  set.addConnection(Reference());
  EXPECT_EQ(set.size(), 0u);
  EXPECT_EQ(set.getAnchorConnectionId(), 0);
  set.addAnchorConnection(connection(5, onSite(2, 9), SITE_TYPE_SECONDARY));
  EXPECT_EQ(set.getAnchorConnectionId(), 5);
  EXPECT_EQ(set.getAnchorSiteVolumeId(), onSite(2, 9));
  EXPECT_EQ(set.getAnchorSiteType(), SITE_TYPE_SECONDARY);
  set.addAnchorConnection(connection(6, onSite(1, 4), SITE_TYPE_PRIMARY));
  EXPECT_EQ(set.getAnchorConnectionId(), 6);
  EXPECT_EQ(set.size(), 2u);
  set.closeAll();
  set.closeAll();  // empty: the line all the same
  EXPECT_EQ(set.getAnchorConnectionId(), 0);
  EXPECT_EQ(set.getAnchorSiteVolumeId(), NO_SITE_VOLUME_ID);
  EXPECT_EQ(set.getAnchorSiteType(), SITE_TYPE_NONE);
  const std::string text = trace.text();
  const char* lines[] = {
      "ADDING ANCHOR CONNECTION\n"
      "ADDING PHYSICAL CONNECTION TO PHYSICAL CONNECTION SET\n"
      "  SITE TYPE: SECONDARY\n  SITE: 2\n  VOLUME: 9\n  CLIENT CONNECTION ID: 5\n",
      "INTERNAL ERROR: ADDING ANCHOR CONNECTION; REPLACING EXISTING ANCHOR!\n"
      "ADDING PHYSICAL CONNECTION TO PHYSICAL CONNECTION SET\n"
      "  SITE TYPE: PRIMARY\n  SITE: 1\n  VOLUME: 4\n  CLIENT CONNECTION ID: 6\n",
  };
  for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << text;
  std::size_t closes = 0;
  for (std::size_t at = text.find("::CLOSE ALL PHYSICAL CONNECTIONS 20"); at != std::string::npos;
       at = text.find("::CLOSE ALL PHYSICAL CONNECTIONS 20", at + 1)) {
    ++closes;
  }
  EXPECT_EQ(closes, 2u) << text;
}

TEST_F(PhysicalConnectionSetTest, ClosingHintRoutedKeepsSecondaryEntriesOnlyForASecondaryAnchor) {
  struct Case {
    SiteType anchorSiteType;
    std::int32_t secondaryServedBy;
  };
  const Case cases[] = {{SITE_TYPE_SECONDARY, 2}, {SITE_TYPE_PRIMARY, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchorSiteType);
    testing::CapturedTrace trace(runtime, {"DISTRIBUTION"});
    PhysicalConnectionSet set(runtime, runtime.getAllocator());
    set.addAnchorConnection(connection(1, onSite(1, 1), c.anchorSiteType));
    set.addConnection(connection(2, onSite(2, 2), SITE_TYPE_SECONDARY));
    Reference hinted = connection(3, onSite(1, 3), SITE_TYPE_PRIMARY, true);
    hinted->setServerConnectionId(303);
    const WeakReference<PhysicalConnection> hintedWeak(hinted);
    set.addConnection(hinted);
    hinted.release();
    set.closeAllHintRouted();
    EXPECT_TRUE(hintedWeak.expired());
    EXPECT_FALSE(set.findConnection(3));
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.getAnchorConnectionId(), 1);
    EXPECT_EQ(set.findConnectionIdForSite({2, SITE_TYPE_SECONDARY}, true), c.secondaryServedBy);
    EXPECT_EQ(set.findConnectionIdForSite({1, c.anchorSiteType}, true), 1);
    const std::string text = trace.text();
    EXPECT_NE(text.find("::CLOSE ALL HINT ROUTED PHYSICAL CONNECTIONS 20"), std::string::npos)
        << text;
    EXPECT_NE(text.find("CLOSING SERVER CONNECTION ID: 303\n"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace ORVEX

namespace ORVEX {
namespace {

TEST_F(PhysicalConnectionSetTest, ItsTraceWalksTheConnectionsInAscendingIdOrder) {
  PhysicalConnectionSet set(runtime, runtime.getAllocator());
  EXPECT_EQ(set.nextConnectionId(0), 0);
  set.addAnchorConnection(connection(3, onSite(1, 7), SITE_TYPE_PRIMARY));
  set.addConnection(connection(1, onSite(1, 2), SITE_TYPE_PRIMARY));
  set.addConnection(connection(2, onSite(2, 5), SITE_TYPE_SECONDARY, true));
  std::vector<std::int32_t> ids;
  for (std::int32_t id = set.nextConnectionId(0); id != 0; id = set.nextConnectionId(id)) {
    ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3}));

  zqtc::ostringstream out(runtime.getAllocator());
  set.trace(out);
  const std::string text(out.str().c_str());
  EXPECT_EQ(text.rfind(" PHYSICAL CONNECTION SET TRACE\n  ANCHOR CONNECTION ID: 3\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("  # PHYSICAL CONNS    : 3\n  ------\n  PHYSICAL CONNECTION - ["),
            std::string::npos)
      << text;
  std::vector<std::size_t> at;
  for (const char* line : {"  CLIENT CONNECTION ID: 1\n", "  CLIENT CONNECTION ID: 2\n",
                           "  CLIENT CONNECTION ID: 3\n"}) {
    at.push_back(text.find(line));
    EXPECT_NE(at.back(), std::string::npos) << line << text;
  }
  EXPECT_LT(at[0], at[1]);
  EXPECT_LT(at[1], at[2]);
  EXPECT_NE(text.find("  SITE TYPE           : SECONDARY\n  SITE ID             : 2\n"
                      "  VOLUME ID           : 5\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  HINT ROUTED?        : YES\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace ORVEX
