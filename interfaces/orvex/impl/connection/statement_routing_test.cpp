#include "interfaces/orvex/impl/connection/statement_routing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/error/testing/error_entries.h"
#include "interfaces/orvex/impl/connection/testing/statement_routing_owner_double.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"

namespace ORVEX {
namespace {

using testing::StatementRoutingOwnerDouble;
using Words = std::vector<std::string>;
using Codes = std::vector<std::int32_t>;
using Locations = std::vector<SiteTypeVolumeId>;
// A physical connection by location; ids are site type * 100 + volume.
using Connections = std::vector<SiteTypeVolumeId>;

constexpr SiteTypeVolumeId Pri(std::uint32_t volume) { return {volume, SITE_TYPE_PRIMARY}; }
constexpr SiteTypeVolumeId Sec(std::uint32_t volume) { return {volume, SITE_TYPE_SECONDARY}; }
std::int32_t idOf(SiteTypeVolumeId location) {
  return static_cast<std::int32_t>(location.siteType * 100 + volumeIdOf(location.volumeId));
}

// The connection every case starts from: primary 1 (the anchor, on the
// primary site), in a write transaction when asked.
struct Setting {
  std::int32_t distribution = DISTRIBUTION_STATEMENT;
  std::int32_t replication = 2;
  std::int32_t strategy = PARTITION_SELECT_ROUND_ROBIN;
  std::int32_t isolation = 1;
  bool writeTransaction = false;
  SiteType anchorSite = SITE_TYPE_PRIMARY;
};

void prepare(StatementRoutingOwnerDouble& c, const Setting& s, const Connections& open,
             const Connections& openable) {
  c.distribution = s.distribution;
  c.replication = s.replication;
  c.strategy = s.strategy;
  c.isolation = s.isolation;
  c.anchorSite = s.anchorSite;
  c.record.setPrimaryConnectionId(1);
  if (s.writeTransaction) c.record.markWriteTransaction(1);
  for (const SiteTypeVolumeId l : open) c.open[StatementRoutingOwnerDouble::keyOf(l)] = idOf(l);
  for (const SiteTypeVolumeId l : openable) {
    c.openable[StatementRoutingOwnerDouble::keyOf(l)] = idOf(l);
  }
}

struct ChoiceCase {
  const char* name;
  Setting setting;
  Locations locations;
  std::uint32_t indexIn;
  Connections open;
  Connections openable;
  std::int32_t result;
  std::uint32_t indexOut;
  Words calls;
  bool isUpdate = false;
  std::set<std::int32_t> joinFails = {};
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

constexpr Setting OFF_NO_ACTIVE_ACTIVE{DISTRIBUTION_OFF, 0};
constexpr Setting OFF_ACTIVE_ACTIVE{DISTRIBUTION_OFF, 2};
constexpr Setting OFF_ACTIVE_ACTIVE_WRITE{DISTRIBUTION_OFF, 2, 2, 1, true};
constexpr Setting ROUND_ROBIN{};
constexpr Setting SELECT_ONE{DISTRIBUTION_STATEMENT, 2, PARTITION_SELECT_ONE};
constexpr Setting FIRST_FIT{DISTRIBUTION_STATEMENT, 2, PARTITION_SELECT_FIRST_FIT};
constexpr Setting WRITE{DISTRIBUTION_STATEMENT, 2, 2, 1, true};
constexpr Setting REPEATABLE_READ{DISTRIBUTION_STATEMENT, 2, 2, 2};
constexpr Setting NO_ACTIVE_ACTIVE{DISTRIBUTION_STATEMENT, 0};
constexpr Setting ANCHOR_ON_SECONDARY_WRITE{DISTRIBUTION_STATEMENT, 2, 2, 1, true,
                                            SITE_TYPE_SECONDARY};

// name, setting, locations, index, open, openable -> id, index, calls [, update, failing joins]
// clang-format off
const ChoiceCase CHOICE_CASES[] = {
    {"OffWithoutActiveActiveTakesThePrimary", OFF_NO_ACTIVE_ACTIVE, {Sec(10), Pri(11)}, 0, {Sec(10), Pri(11)}, {}, 1, 0, {}},
    {"EmptyLocationSetTakesThePrimary", ROUND_ROBIN, {}, 0, {Pri(10)}, {}, 1, 0, {}},
    {"OffWithActiveActiveRoutesASecondaryFirstLocation", OFF_ACTIVE_ACTIVE, {Sec(10)}, 0, {Sec(10)}, {}, 210, 0, {"join 210 read"}},
    {"OffWithActiveActiveKeepsOtherLocationsOnThePrimary", OFF_ACTIVE_ACTIVE, {Pri(10), Sec(11)}, 0, {Pri(10), Sec(11)}, {}, 1, 0, {}},
    {"RoundRobinTakesTheIndexAndAdvances", ROUND_ROBIN, {Pri(10), Pri(11), Pri(12)}, 1, {Pri(10), Pri(11), Pri(12)}, {}, 111, 2, {"join 111 read"}},
    {"RoundRobinWrapsAfterTheLast", ROUND_ROBIN, {Pri(10), Pri(11), Pri(12)}, 2, {Pri(10), Pri(11), Pri(12)}, {}, 112, 0, {"join 112 read"}},
    {"RoundRobinIndexOfALargerSetStartsOver", ROUND_ROBIN, {Pri(10), Pri(11), Pri(12)}, 5, {Pri(10), Pri(11), Pri(12)}, {}, 110, 1, {"join 110 read"}},
    {"SelectOneKeepsItsIndex", SELECT_ONE, {Pri(10), Pri(11), Pri(12)}, 1, {Pri(10), Pri(11), Pri(12)}, {}, 111, 1, {"join 111 read"}},
    {"FirstFitPrefersAnOpenConnectionOverEarlierLocations", FIRST_FIT, {Pri(10), Pri(11)}, 0, {Pri(11)}, {Pri(10)}, 111, 0, {"join 111 read"}},
    {"FirstFitOpensTheFirstLocationThatOpens", FIRST_FIT, {Pri(10), Pri(11)}, 0, {}, {Pri(11)}, 111, 0, {"open 1/10", "open 1/11", "join 111 read"}},
    {"FirstFitWithNothingToOpenTakesThePrimary", FIRST_FIT, {Pri(10), Pri(11)}, 0, {}, {}, 1, 0, {"open 1/10", "open 1/11"}},
    {"SecondaryInAWriteTransactionRunsOnItsPrimarySiteVolume", WRITE, {Sec(10)}, 0, {Sec(10), Pri(10)}, {}, 110, 0, {"join 110 write"}, true},
    {"SecondaryAtRepeatableReadRunsOnItsPrimarySiteVolume", REPEATABLE_READ, {Sec(10)}, 0, {Sec(10), Pri(10)}, {}, 110, 0, {"join 110 read"}},
    {"SecondaryWithoutActiveActiveRunsOnItsPrimarySiteVolume", NO_ACTIVE_ACTIVE, {Sec(10)}, 0, {Sec(10), Pri(10)}, {}, 110, 0, {"join 110 read"}},
    {"SecondaryFirstInAWriteTransactionWithDistributionOffTakesThePrimary", OFF_ACTIVE_ACTIVE_WRITE, {Sec(10)}, 0, {Sec(10), Pri(10)}, {}, 1, 0, {}},
    {"LaterSecondaryInAWriteTransactionAsksForItsVolume", WRITE, {Pri(10), Sec(11)}, 1, {Sec(11), Pri(11)}, {}, 111, 0, {"volume 11", "join 111 read"}, true},
    {"AnchorOnTheSecondarySiteUsesSecondaryLocationsInAWriteTransaction", ANCHOR_ON_SECONDARY_WRITE, {Sec(10)}, 0, {Sec(10), Pri(10)}, {}, 210, 0, {"join 210 write"}, true},
    {"InvalidLocationTakesThePrimary", ROUND_ROBIN, {{NO_VOLUME_ID, SITE_TYPE_PRIMARY}}, 0, {}, {}, 1, 0, {}},
    {"InvalidVolumeBitsWithASiteByteTakeThePrimary", ROUND_ROBIN, {{0x01000000u | NO_VOLUME_ID, SITE_TYPE_PRIMARY}}, 0, {}, {}, 1, 0, {}},
    {"LocationThatCannotBeOpenedTakesThePrimary", ROUND_ROBIN, {Pri(10)}, 0, {}, {}, 1, 0, {"open 1/10"}},
    {"FailedJoinGivesNoConnection", ROUND_ROBIN, {Pri(10)}, 0, {Pri(10)}, {}, 0, 0, {"join 110 read"}, false, {110}},
};
// clang-format on

class StatementRoutingChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(StatementRoutingChoice, TakesTheConnectionTheRulesGive) {
  const ChoiceCase& c = GetParam();
  StatementRoutingOwnerDouble connection;
  prepare(connection, c.setting, c.open, c.openable);
  connection.joinFails = c.joinFails;
  std::uint32_t index = c.indexIn;

  EXPECT_EQ(
      selectPhysicalConnection(connection, c.locations, index, c.isUpdate, connection.ownError),
      c.result);
  EXPECT_EQ(index, c.indexOut);
  EXPECT_EQ(connection.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatementRoutingChoice, ::testing::ValuesIn(CHOICE_CASES),
                         [](const auto& param) { return std::string(param.param.name); });

// The draws are checked against a second generator with the same seed.
TEST(StatementRoutingDraw, RoundRobinStartsAtARandomPositionThenFollowsAndWraps) {
  StatementRoutingOwnerDouble connection;
  const Locations locations{Pri(10), Pri(11), Pri(12)};
  prepare(connection, ROUND_ROBIN, locations, {});
  zqtc::mt19937 reference;
  reference.seed(StatementRoutingOwnerDouble::GENERATOR_SEED);
  const std::uint32_t start = reference() % 3;

  std::uint32_t index = NO_LOCATION_INDEX;
  std::vector<std::int32_t> chosen;
  for (int i = 0; i < 4; ++i) {
    chosen.push_back(
        selectPhysicalConnection(connection, locations, index, false, connection.ownError));
  }
  std::vector<std::int32_t> expected;
  for (std::uint32_t i = 0; i < 4; ++i) expected.push_back(idOf(locations[(start + i) % 3]));
  EXPECT_EQ(chosen, expected);
}

TEST(StatementRoutingDraw, SelectOneKeepsItsLocationUntilTheSetShrinksBelowIt) {
  StatementRoutingOwnerDouble connection;
  const Locations locations{Pri(10), Pri(11), Pri(12), Pri(13), Pri(14)};
  prepare(connection, SELECT_ONE, locations, {});
  zqtc::mt19937 reference;
  reference.seed(StatementRoutingOwnerDouble::GENERATOR_SEED);
  std::uint32_t expected = reference() % 5;
  std::uint32_t index = NO_LOCATION_INDEX;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(selectPhysicalConnection(connection, locations, index, false, connection.ownError),
              idOf(locations[expected]));
    EXPECT_EQ(index, expected);
  }
  const Locations shrunk{Pri(20), Pri(21)};
  connection.open[StatementRoutingOwnerDouble::keyOf(Pri(20))] = idOf(Pri(20));
  connection.open[StatementRoutingOwnerDouble::keyOf(Pri(21))] = idOf(Pri(21));
  index = 2;  // as a set of five left it
  expected = reference() % 2;
  EXPECT_EQ(selectPhysicalConnection(connection, shrunk, index, false, connection.ownError),
            idOf(shrunk[expected]));
  EXPECT_EQ(index, expected);
}

struct ForcedCase {
  const char* name;
  Setting setting;
  std::uint8_t siteId;
  Connections open;
  Connections openable;
  std::int32_t result;
  Codes errors;
  Words calls;
  // Where the opened connection lies (site id of the site/volume id).
  std::uint32_t openedSiteVolumeId = 0x02000000u | 10;
};

void PrintTo(const ForcedCase& c, std::ostream* out) { *out << c.name; }

constexpr Setting WRITE_REPEATABLE_READ{DISTRIBUTION_STATEMENT, 2, 2, 2, true};
constexpr Setting ANCHOR_ON_SECONDARY{DISTRIBUTION_STATEMENT, 2, 2, 1, false, SITE_TYPE_SECONDARY};

// The site map: site 1 primary, site 2 secondary, site 3 tertiary. The
// primary connection 1 lies on site 1, volume 10.
// name, setting, site, open, openable -> id, errors, calls [, where an open lands]
// clang-format off
const ForcedCase FORCED_CASES[] = {
    {"WithoutActiveActiveIsRefused", NO_ACTIVE_ACTIVE, 2, {Sec(10)}, {}, 0, {-10723}, {}},
    {"InAWriteTransactionIsRefused", WRITE, 2, {Sec(10)}, {}, 0, {-10721}, {}},
    {"WriteTransactionIsReportedBeforeTheIsolationLevel", WRITE_REPEATABLE_READ, 2, {Sec(10)}, {}, 0, {-10721}, {}},
    {"AtRepeatableReadIsRefused", REPEATABLE_READ, 2, {Sec(10)}, {}, 0, {-10722}, {}},
    {"ToASiteTheTopologyDoesNotNameIsRefused", ROUND_ROBIN, 9, {Sec(10)}, {}, 0, {-10711}, {"refresh"}},
    {"ToTheAnchorsOwnSiteTakesThePrimaryWithoutOpening", ROUND_ROBIN, 1, {}, {}, 1, {}, {"refresh"}},
    {"ToTheAnchorsOwnSecondarySiteTakesThePrimary", ANCHOR_ON_SECONDARY, 2, {}, {}, 1, {}, {"refresh"}},
    {"TakesAnOpenConnectionOnTheSite", ROUND_ROBIN, 2, {Sec(10)}, {}, 210, {}, {"refresh"}},
    {"OpensAForceRoutedConnectionOnTheSite", ROUND_ROBIN, 2, {}, {Sec(10)}, 210, {}, {"refresh", "open 2/10 forced"}},
    {"AnOpenThatLandsOnAnotherSiteIsRefused", ROUND_ROBIN, 2, {}, {Sec(10)}, 0, {-10711}, {"refresh", "open 2/10 forced"}, 0x03000000u | 10},
    {"AFailedOpenLeavesOnlyTheRefusal", ROUND_ROBIN, 3, {}, {}, 0, {-10711}, {"refresh", "open 3/10 forced"}},
};
// clang-format on

class StatementRoutingForced : public ::testing::TestWithParam<ForcedCase> {};

TEST_P(StatementRoutingForced, TakesTheSiteOrRefusesWithOneError) {
  const ForcedCase& c = GetParam();
  StatementRoutingOwnerDouble connection;
  prepare(connection, c.setting, c.open, c.openable);
  connection.siteMap = {{1, SITE_TYPE_PRIMARY}, {2, SITE_TYPE_SECONDARY}, {3, SITE_TYPE_TERTIARY}};
  connection.siteVolumeOf[1] = 0x01000000u | 10;
  for (const SiteTypeVolumeId l : c.openable)
    connection.siteVolumeOf[idOf(l)] = c.openedSiteVolumeId;
  Error error(zqtc::allocator::get_default());

  EXPECT_EQ(selectPhysicalConnectionForceRouted(connection, error, c.siteId), c.result);
  EXPECT_EQ(testing::errorCodesOf(error), c.errors);
  EXPECT_EQ(connection.calls, c.calls);
  // Forced routing adds nothing to the transaction.
  EXPECT_TRUE(connection.record.getReadMembers().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, StatementRoutingForced, ::testing::ValuesIn(FORCED_CASES),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(StatementRoutingForcedTrace, WritesTheChoiceIntoTheDistributionTrace) {
  StatementRoutingOwnerDouble connection;
  prepare(connection, ROUND_ROBIN, {Sec(10)}, {});
  connection.siteMap = {{2, SITE_TYPE_SECONDARY}};
  connection.siteVolumeOf[1] = 0x01000000u | 10;
  connection.runtime.setTraceFlags(traceLevelBits(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO));
  Error error(zqtc::allocator::get_default());

  EXPECT_EQ(selectPhysicalConnectionForceRouted(connection, error, 2), 210);
  connection.runtime.setTraceFlags(0);
  EXPECT_EQ(connection.runtime.trace(),
            "  CONNECTION FOR FORCE ROUTED: \n"
            "  SITE ID             : 2\n"
            "  SITE TYPE VOLUME ID : SITE TYPE: SECONDARY VOLUME: 10\n"
            "  CONNECTION ID       : 210\n");
}

struct AllCase {
  const char* name;
  Setting setting;
  Locations locations;
  Connections open;
  bool result;
  std::vector<std::int32_t> ids;
  Words calls;
  bool xaStartSucceeds = true;
  std::set<std::int32_t> joinFails = {};
};

void PrintTo(const AllCase& c, std::ostream* out) { *out << c.name; }

constexpr Setting CONNECTION_DISTRIBUTION{DISTRIBUTION_CONNECTION, 2};

// name, setting, locations, open -> result, ids, calls [, XA start succeeds, failing joins]
// clang-format off
const AllCase ALL_CASES[] = {
    {"ConnectionDistributionTakesThePrimaryOnly", CONNECTION_DISTRIBUTION, {Pri(10), Pri(11)}, {Pri(10), Pri(11)}, true, {1}, {}},
    {"EmptyLocationSetTakesThePrimaryOnly", ROUND_ROBIN, {}, {}, true, {1}, {}},
    {"OneLocationStartsNoDistributedTransaction", ROUND_ROBIN, {Pri(10)}, {Pri(10)}, true, {110}, {"prefetch", "join 110 write"}},
    {"TwoLocationsStartADistributedTransaction", ROUND_ROBIN, {Pri(10), Pri(11)}, {Pri(10), Pri(11)}, true, {110, 111}, {"prefetch", "join 110 write", "xastart", "join 111 write"}},
    {"EqualConnectionsCollapse", ROUND_ROBIN, {Pri(10), Pri(10)}, {Pri(10)}, true, {110}, {"prefetch", "join 110 write", "xastart", "join 110 write"}},
    {"AFailedStartGivesNothing", ROUND_ROBIN, {Pri(10), Pri(11)}, {Pri(10), Pri(11)}, false, {}, {"prefetch", "join 110 write", "xastart"}, false},
    {"AFailedFirstLocationGivesNothing", ROUND_ROBIN, {Pri(10), Pri(11)}, {Pri(10), Pri(11)}, false, {}, {"prefetch", "join 110 write"}, true, {110}},
    {"AFailedLaterLocationGivesNothing", ROUND_ROBIN, {Pri(10), Pri(11)}, {Pri(10), Pri(11)}, false, {}, {"prefetch", "join 110 write", "xastart", "join 111 write"}, true, {111}},
};
// clang-format on

class StatementRoutingAll : public ::testing::TestWithParam<AllCase> {};

TEST_P(StatementRoutingAll, CollectsEveryConnectionOrNone) {
  const AllCase& c = GetParam();
  StatementRoutingOwnerDouble connection;
  prepare(connection, c.setting, c.open, {});
  connection.xaStartSucceeds = c.xaStartSucceeds;
  connection.joinFails = c.joinFails;
  ConnectionIdSet ids(zqtc::allocator::get_default());
  ids.insert(99);  // left from an earlier call

  EXPECT_EQ(getAllPhysicalConnections(connection, ids, c.locations, true, connection.ownError),
            c.result);
  EXPECT_EQ(std::vector<std::int32_t>(ids.begin(), ids.end()), c.ids);
  EXPECT_EQ(connection.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatementRoutingAll, ::testing::ValuesIn(ALL_CASES),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(StatementRoutingFallback, ALostPrimaryHandsThePrimaryBackToTheAnchor) {
  const struct {
    std::int32_t failed;
    std::int32_t result;
    Words calls;
  } cases[] = {
      {7, 1, {"primary 1", "join 1 read"}},
      {3, 7, {"join 7 read"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failed);
    StatementRoutingOwnerDouble connection;
    connection.record.setPrimaryConnectionId(7);
    EXPECT_EQ(getOrUpdatePrimaryConnection(connection, c.failed, connection.ownError), c.result);
    EXPECT_EQ(connection.calls, c.calls);
  }
}

}  // namespace
}  // namespace ORVEX
