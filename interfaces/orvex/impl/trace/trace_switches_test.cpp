#include "interfaces/orvex/impl/trace/trace_switches.h"

#include <gtest/gtest.h>

#include <set>

namespace ORVEX::TraceSwitches {
namespace {

// The switches that are on for `word`.
std::set<std::uint32_t> onFor(TraceLevelWord word, bool externalWriter) {
  bool values[COUNT];
  compute(word, externalWriter, values);
  std::set<std::uint32_t> on;
  for (std::uint32_t i = 0; i < COUNT; ++i) {
    if (values[i]) on.insert(i);
  }
  return on;
}

TEST(TraceSwitches, EachSwitchFollowsItsCategoryAndLevel) {
  struct Case {
    std::uint32_t shift;
    std::uint32_t level;
    std::set<std::uint32_t> on;
  };
  const Case cases[] = {
      {TRACE_SHIFT_SQL, 1, {SQL_1, SQL_ANY, ANY}},
      {TRACE_SHIFT_SQL, 3, {SQL_1, SQL_2, SQL_3, SQL_ANY, ANY}},
      {TRACE_SHIFT_SQL, 14, {SQL_1, SQL_2, SQL_3, SQL_4, SQL_ANY, ANY}},
      {TRACE_SHIFT_SQL, 15, {SQL_1, SQL_2, SQL_3, SQL_4, SQL_15, SQL_ANY, ANY}},
      {TRACE_SHIFT_DISTRIBUTION, 1, {DISTRIBUTION_1, DISTRIBUTION_ANY, ANY}},
      {TRACE_SHIFT_DISTRIBUTION,
       4,
       {DISTRIBUTION_1, DISTRIBUTION_2_OR_EXTERNAL, DISTRIBUTION_3, DISTRIBUTION_4,
        DISTRIBUTION_ANY, ANY}},
      {TRACE_SHIFT_DISTRIBUTION,
       15,
       {DISTRIBUTION_1, DISTRIBUTION_2_OR_EXTERNAL, DISTRIBUTION_3, DISTRIBUTION_4, DISTRIBUTION_15,
        DISTRIBUTION_ANY, ANY}},
      {TRACE_SHIFT_DEBUG, 4, {DEBUG_ANY, ANY}},
      {TRACE_SHIFT_DEBUG, 15, {DEBUG_15, DEBUG_ANY, ANY}},
      {TRACE_SHIFT_PACKET, 15, {PACKET_15, PACKET_ANY, ANY}},
      {TRACE_SHIFT_API, 1, {API_ANY, ANY}},
      {TRACE_SHIFT_API, 15, {API_15, API_ANY, ANY}},
      {TRACE_SHIFT_METHOD, 3, {ANY}},
      {TRACE_SHIFT_METHOD, 4, {METHOD_4, ANY}},
      {TRACE_SHIFT_APPLICATION, 4, {APPLICATION_4, ANY}},
      {TRACE_SHIFT_CSE, 1, {CSE_ANY, ANY}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(onFor(traceLevelBits(c.shift, c.level), false), c.on)
        << "shift " << c.shift << " level " << c.level;
  }
  EXPECT_TRUE(onFor(0, false).empty());
}

TEST(TraceSwitches, AnExternalWriterSetsSwitchSixWhateverTheLevels) {
  EXPECT_EQ(onFor(0, true), std::set<std::uint32_t>{DISTRIBUTION_2_OR_EXTERNAL});
  recompute(0, true);
  EXPECT_TRUE(isOn(DISTRIBUTION_2_OR_EXTERNAL));
  EXPECT_FALSE(isOn(METHOD_4));
  recompute(traceLevelBits(TRACE_SHIFT_METHOD, 4), false);
  EXPECT_FALSE(isOn(DISTRIBUTION_2_OR_EXTERNAL));
  EXPECT_TRUE(isOn(METHOD_4));
  recompute(0, false);
  for (std::uint32_t i = 0; i < COUNT; ++i) EXPECT_FALSE(isOn(static_cast<Index>(i)));
  EXPECT_EQ(methodSwitchFor(TRACE_SHIFT_APPLICATION), APPLICATION_4);
  EXPECT_EQ(methodSwitchFor(TRACE_SHIFT_METHOD), METHOD_4);
}

}  // namespace
}  // namespace ORVEX::TraceSwitches
