#include "interfaces/orvex/impl/partitioning/partitioning_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/partitioning/key_hash.h"
#include "interfaces/orvex/impl/partitioning/testing/partition_info_writer.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

using testing::FakePartitioningStatement;
using testing::KeyEntry;
using testing::PartitionEntry;
using testing::PartitionInfoWriter;

constexpr std::uint32_t A = 0x00000011;  // site 0, volume 0x11
constexpr std::uint32_t B = 0x01000022;  // site 1 (secondary), volume 0x22

SiteTypeVolumeId site(std::uint32_t wire) {
  return {wire & 0xFFFFFF, (wire >> 24) == 1 ? SITE_TYPE_SECONDARY : SITE_TYPE_NONE};
}

// A tree of the given parts over a statement with INT4 parameters 1 and 2
// bound column-wise to `values`.
struct TreeFixture {
  explicit TreeFixture(std::int32_t parameters = 2) : statement(parameters) {
    for (std::int32_t i = 1; i <= parameters; ++i) {
      statement.setBinding(i, KeyBinding{ORVEX_HOSTTYPE_INT4, values[i - 1], indicators[i - 1], 4,
                                         4, false, false});
    }
  }
  void add(std::uint8_t method, const std::vector<KeyEntry>& keys,
           const std::vector<PartitionEntry>& entries) {
    auto buffer = PartitionInfoWriter(method).part(keys, entries);
    tree.addPartingNode(buffer.part(), statement, nullptr);
  }
  // Decides row `row`: the result, the site and the local-only flag.
  std::uint32_t decide(std::uint64_t row) {
    decided = {};
    localOnly = false;
    return tree.decidePartition(decided, statement, row, 0, text, localOnly, nullptr);
  }
  std::int32_t values[2][8] = {};
  std::int64_t indicators[2][8] = {{4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4}};
  FakePartitioningStatement statement;
  PartitioningTree tree{zqtc::allocator::get_default()};
  zqtc::string text;
  SiteTypeVolumeId decided;
  bool localOnly = false;
};

std::uint32_t hashOf(std::int32_t v) {
  const std::string s = std::to_string(v);
  return hashPartitionKey(s.data(), s.size());
}

TEST(PartitioningTree, HashPartitionsSumTheKeyHashesModuloTheirCount) {
  TreeFixture f;
  std::vector<PartitionEntry> partitions;
  for (std::uint32_t p = 1; p <= 4; ++p) partitions.push_back({p, {0x100u + p}});
  f.add(2, {{1, 'I'}, {2, 'I'}}, partitions);
  ASSERT_TRUE(f.tree.isComplete());
  EXPECT_EQ(f.tree.rootMethod(), 2);
  for (std::uint64_t row = 0; row < 8; ++row) {
    f.values[0][row] = static_cast<std::int32_t>(row * 7919 + 3);
    f.values[1][row] = -static_cast<std::int32_t>(row * 104729);
    const std::uint32_t expected =
        (hashOf(f.values[0][row]) % 4 + hashOf(f.values[1][row]) % 4) % 4 + 1;
    ASSERT_EQ(f.decide(row), 0u) << row;
    EXPECT_EQ(f.decided.volumeId, 0x100u + expected) << row;
    EXPECT_TRUE(f.localOnly);
    EXPECT_EQ(f.tree.decidedSite(), f.decided);
  }
  // A value of no normaliser (FLOAT) is not computable: the invalid site.
  f.statement.setBinding(2, KeyBinding{ORVEX_HOSTTYPE_FLOAT, f.values[1], nullptr, 4, 4});
  EXPECT_EQ(f.decide(0), 1u);
  EXPECT_FALSE(f.decided.isValid());
  // Data at execute is not computable either.
  f.statement.setBinding(2, KeyBinding{ORVEX_HOSTTYPE_INT4, f.values[1], f.indicators[1], 4, 4});
  f.indicators[1][0] = -2;
  EXPECT_EQ(f.decide(0), 1u);
}

TEST(PartitioningTree, APartitionHandsItsLocationsOutFiveDecisionsEach) {
  TreeFixture f(1);
  f.add(2, {{1, 'I'}}, {{1, {A, B}}});
  std::string picks;
  for (int i = 0; i < 15; ++i) {
    ASSERT_EQ(f.decide(0), 0u);
    picks += f.decided == site(A) ? 'A' : (f.decided == site(B) ? 'B' : '?');
    EXPECT_FALSE(f.localOnly);  // two locations
  }
  EXPECT_EQ(picks, "AAAAABBBBBAAAAA");
}

TEST(PartitioningTree, MoreInformationThanTheTreeNeedsIsIgnoredAndEndsLocalOnly) {
  TreeFixture f(1);
  f.add(2, {{1, 'I'}}, {{1, {A}}});
  ASSERT_EQ(f.decide(0), 0u);
  EXPECT_TRUE(f.localOnly);
  f.add(2, {{1, 'I'}}, {{1, {B}}});
  EXPECT_TRUE(f.tree.hasExcessiveInformation());
  EXPECT_EQ(f.tree.nodes().size(), 1u);
  ASSERT_EQ(f.decide(0), 0u);
  EXPECT_EQ(f.decided, site(A));
  EXPECT_FALSE(f.localOnly);
}

TEST(PartitioningTree, APartitionWithoutLocationsIsSplitByTheNextNode) {
  TreeFixture f;
  // Root: two hash partitions on parameter 1; partition 1 goes to a range
  // node on parameter 2, partition 2 to location B.
  f.add(2, {{1, 'I'}}, {{1, {}}, {2, {B}}});
  EXPECT_FALSE(f.tree.isComplete());
  EXPECT_EQ(f.decide(0), 1u);  // an incomplete tree decides nothing
  f.add(3, {{2, 'I'}}, {{0, {A}, true, false, "0", "100"}, {0, {0x33}, true, true, "", ""}});
  ASSERT_TRUE(f.tree.isComplete());
  for (std::int32_t v = 0; v < 40; ++v) {
    f.values[0][0] = v;
    f.values[1][0] = 50;
    ASSERT_EQ(f.decide(0), 0u) << v;
    EXPECT_EQ(f.decided, site(hashOf(v) % 2 == 0 ? A : B)) << v;
  }
  EXPECT_EQ(f.tree.locationKeys().size(), 3u);
}

TEST(PartitioningTree, RangeVotesByComparisonMode) {
  struct Case {
    std::uint8_t mode;
    std::vector<PartitionEntry> ranges;
    std::int32_t value;
    bool isNull;
    std::uint32_t winner;  // volume id
    bool tie;              // local-only stays true only from a tie with several locations
  };
  const std::vector<PartitionEntry> twoRanges = {{0, {0x1}, true, false, "10", "20"},
                                                 {0, {0x2}, true, false, "20", "30"}};
  const std::vector<PartitionEntry> singles = {{0, {0x1}, false, false, "10", ""},
                                               {0, {0x2}, false, false, "20", ""},
                                               {0, {0x3}, false, false, "30", ""}};
  const std::vector<PartitionEntry> withRest = {{0, {0x1}, true, false, "10", "20"},
                                                {0, {0x9}, true, true, "", ""}};
  const Case cases[] = {
      {2, twoRanges, 20, false, 0x2, false},   // EQ: [20, 30)
      {2, twoRanges, 30, false, 0x1, true},    // EQ: no vote, entry 0
      {2, twoRanges, 10, false, 0x1, false},
      {1, singles, 15, false, 0x2, true},      // GE: 20 and 30 vote, 20 leads
      {2, withRest, 0, true, 0x9, false},      // NULL: the rest entry
      {2, twoRanges, 0, true, 0x1, true},      // NULL without rest: entry 0
      {4, singles, 25, false, 0x1, true},      // LE: 10 and 20 vote, 10 leads
      {5, singles, 20, false, 0x1, false},     // LT: 10 alone
      {0, twoRanges, 15, false, 0x1, true},    // GT: [10, 20) and the sweep
      {9, twoRanges, 15, false, 0x1, true},    // unknown mode: no vote
  };
  for (const Case& c : cases) {
    TreeFixture f(1);
    f.add(3, {{1, 'I', c.mode}}, c.ranges);
    f.values[0][0] = c.value;
    f.indicators[0][0] = c.isNull ? -1 : 4;
    ASSERT_EQ(f.decide(0), 0u) << int(c.mode) << " " << c.value;
    EXPECT_EQ(f.decided.volumeId, c.winner) << int(c.mode) << " " << c.value;
  }
}

TEST(PartitioningTree, TwoKeysAgreeingOnAnEntryWinWithoutTieAndATieAboveUnsetsLocalOnly) {
  TreeFixture f;
  f.add(3, {{1, 'I'}, {2, 'I'}}, {{0, {0x1}, true, false, "0", "10"},
                                 {0, {0x2}, true, false, "10", "20"}});
  f.values[0][0] = 12;
  f.values[1][0] = 15;
  ASSERT_EQ(f.decide(0), 0u);
  EXPECT_EQ(f.decided.volumeId, 0x2u);
  EXPECT_TRUE(f.localOnly);

  // A tie at the root (no vote) leads to entry 0, split by a child whose
  // own decision is local-only: reported false.
  TreeFixture g;
  g.add(3, {{1, 'I'}}, {{0, {}, true, false, "0", "10"}, {0, {0x2}, true, false, "10", "20"}});
  g.add(2, {{2, 'I'}}, {{1, {0x7}}});
  g.values[0][0] = 50;
  ASSERT_EQ(g.decide(0), 0u);
  EXPECT_EQ(g.decided.volumeId, 0x7u);
  EXPECT_FALSE(g.localOnly);
}

TEST(PartitioningTree, ARangeKeyThatIsNotComputableLeavesTheSiteAlone) {
  TreeFixture f(1);
  f.add(3, {{1, 'I'}}, {{0, {0x1}, true, true, "", ""}});
  f.indicators[0][0] = -100;
  SiteTypeVolumeId preset{0x55, 0};
  bool localOnly = false;
  EXPECT_EQ(f.tree.decidePartition(preset, f.statement, 0, 0, f.text, localOnly, nullptr), 1u);
  EXPECT_EQ(preset.volumeId, 0x55u);
}

TEST(PartitioningTree, NodesThatDoNotReadAreDropped) {
  struct Case {
    const char* what;
    std::uint8_t method;
    std::vector<KeyEntry> keys;
    std::vector<PartitionEntry> entries;
    std::size_t cut;  // bytes taken off the end
  };
  const Case cases[] = {
      {"parameter index 0", 2, {{0, 'I'}}, {{1, {A}}}, 0},
      {"parameter index beyond", 2, {{3, 'I'}}, {{1, {A}}}, 0},
      {"unknown method", 7, {{1, 'I'}}, {{1, {A}}}, 0},
      {"hash cut short", 2, {{1, 'I'}}, {{1, {A}}}, 2},
      {"hash number twice", 2, {{1, 'I'}}, {{1, {A}}, {1, {B}}}, 0},
      {"hash number beyond", 2, {{1, 'I'}}, {{3, {A}}}, 0},
      {"range bound cut short", 3, {{1, 'I'}}, {{0, {A}, true, false, "10", "20"}}, 1},
      {"round robin of two lists", 1, {}, {{0, {A}}, {0, {B}}}, 0},
  };
  for (const Case& c : cases) {
    TreeFixture f;
    auto buffer = PartitionInfoWriter(c.method).part(c.keys, c.entries);
    buffer.setLength(buffer.part().getBufferLength() - static_cast<std::int32_t>(c.cut));
    f.tree.addPartingNode(buffer.part(), f.statement, nullptr);
    EXPECT_TRUE(f.tree.empty()) << c.what;
    EXPECT_EQ(f.decide(0), 1u) << c.what;
  }
  // A round-robin node reads, names its locations and decides nothing.
  TreeFixture rr;
  rr.add(1, {}, {{0, {A, B}}});
  ASSERT_EQ(rr.tree.nodes().size(), 1u);
  EXPECT_EQ(rr.tree.locationKeys().size(), 2u);
  EXPECT_EQ(rr.decide(0), 1u);
}

TEST(PartitioningTree, DecimalBoundsAreBroughtToTheKeyScale) {
  TreeFixture f(1);
  f.statement.setScale(1, 2);
  double values[1] = {12.5};
  f.statement.setBinding(1, KeyBinding{ORVEX_HOSTTYPE_DOUBLE, values, nullptr, 8, 8});
  f.add(3, {{1, 'B'}}, {{0, {0x1}, true, false, "0", "12.5"}, {0, {0x2}, true, false, "12.5", "99.999"}});
  ASSERT_EQ(f.tree.nodes().size(), 1u);
  EXPECT_EQ(std::string(f.tree.nodes()[0].ranges[0].upper.data()), "12.50");
  EXPECT_EQ(std::string(f.tree.nodes()[0].ranges[1].upper.data()), "99.99");
  ASSERT_EQ(f.decide(0), 0u);
  EXPECT_EQ(f.decided.volumeId, 0x2u);
}

}  // namespace
}  // namespace ORVEX
