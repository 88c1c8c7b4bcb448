#include "interfaces/orvex/impl/trace/host_type_size.h"

#include <gtest/gtest.h>

#include <map>

namespace ORVEX {
namespace {

// Every host type number from 0 to 127 against the sizes by number; the
// numbers not listed (the character, binary, DECFLOAT, DECIMAL and BRISC
// stream types, and those without a type) have no fixed size.
TEST(HostTypeSize, EveryHostTypeNumber) {
  const std::map<std::int32_t, std::int64_t> sizes = {
      {5, 1},   {6, 1},   {7, 2},   {8, 2},   {9, 4},   {10, 4},  {11, 8},  {12, 8},
      {13, 8},  {14, 4},  {15, 6},  {16, 6},  {17, 16}, {18, 19}, {19, 16}, {22, 16},
      {23, 16}, {24, 16}, {25, 16}, {26, 16}, {30, 8},  {31, 15}, {32, 8},
  };
  for (std::int32_t hostType = 0; hostType < 128; ++hostType) {
    const auto listed = sizes.find(hostType);
    EXPECT_EQ(fixedHostTypeSize(hostType), listed == sizes.end() ? 0 : listed->second)
        << "host type " << hostType;
  }
  EXPECT_EQ(fixedHostTypeSize(-1), 0);
}

}  // namespace
}  // namespace ORVEX
