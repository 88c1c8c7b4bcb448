// The arithmetic of a binding: the byte length of one host variable by host
// type (the table below is the contract's, written out independently of the
// size table the code reads), and the address of each row's value and
// indicator for every layout: column-wise, row-wise, by address in either;
// the data length the parameter trace shows, never searched past the
// buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/preparedstatement/traced_parameter_binding.h"
#include "interfaces/orvex/impl/translators/parameter.h"

namespace ORVEX {
namespace {

using Conversion::Parameter;

// The byte length of a binding of `hostType` with buffer length `length`.
std::int64_t contractLength(std::int32_t hostType, std::int64_t length) {
  static const std::map<std::int32_t, std::int64_t> fixed = {
      {5, 1},   {6, 1},   {7, 2},   {8, 2},   {9, 4},   {10, 4},  {14, 4},  {11, 8},
      {12, 8},  {13, 8},  {30, 8},  {32, 8},  {15, 6},  {16, 6},  {17, 16}, {19, 16},
      {22, 16}, {23, 16}, {24, 16}, {25, 16}, {26, 16}, {18, 19}, {31, 15}};
  for (const std::int32_t buffer : {1, 2, 4, 20, 21, 27, 33, 34, 37, 41, 42, 43}) {
    if (hostType == buffer) return length;
  }
  if (const auto it = fixed.find(hostType); it != fixed.end()) return it->second;
  if (hostType == 29) {
    return ((length >> 16) & 0xFFFF) == 0x4000 ? (((length >> 8) & 0xFF) + 2) / 2 : length;
  }
  return -1;
}

TEST(ParameterBinding, ByteLengthOfEveryHostType) {
  for (std::int32_t hostType = 0; hostType <= 128; ++hostType) {
    for (const std::int64_t length :
         {std::int64_t{0}, std::int64_t{77}, std::int64_t{0x40002602}}) {
      Parameter p;
      p.hostType = hostType;
      p.bufferLength = length;
      EXPECT_EQ(p.getBytesLength(), contractLength(hostType, length))
          << "host type " << hostType << " length " << length;
    }
  }
}

TEST(ParameterBinding, RowAddressesOfEachLayout) {
  struct Row {
    std::int32_t value;
    std::int64_t indicator;
    void* address;
  };
  Row rows[3] = {};
  std::int32_t column[3] = {};
  std::int64_t indicators[3] = {};
  void* addresses[3] = {&column[2], &column[0], &column[1]};
  rows[0].address = &column[1];
  rows[1].address = &column[2];
  rows[2].address = &column[0];
  struct Case {
    const char* name;
    void* data;
    std::int64_t* indicator;
    bool byAddress;
    std::int64_t rowSize;
    void* expected[3];
    std::int64_t* expectedIndicator[3];
  };
  const Case cases[] = {
      {"column-wise",
       column,
       indicators,
       false,
       0,
       {&column[0], &column[1], &column[2]},
       {&indicators[0], &indicators[1], &indicators[2]}},
      {"row-wise",
       &rows[0].value,
       &rows[0].indicator,
       false,
       sizeof(Row),
       {&rows[0].value, &rows[1].value, &rows[2].value},
       {&rows[0].indicator, &rows[1].indicator, &rows[2].indicator}},
      {"column-wise by address",
       addresses,
       indicators,
       true,
       0,
       {&column[2], &column[0], &column[1]},
       {&indicators[0], &indicators[1], &indicators[2]}},
      {"row-wise by address",
       &rows[0].address,
       indicators,
       true,
       sizeof(Row),
       {&column[1], &column[2], &column[0]},
       {&indicators[0], &indicators[1], &indicators[2]}},
  };
  for (const Case& k : cases) {
    Parameter p;
    p.hostType = ORVEX_HOSTTYPE_INT4;
    p.data = k.data;
    p.lengthIndicator = k.indicator;
    p.bufferLength = 4;
    p.addressBinding = k.byAddress;
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(p.valueAt(r, k.rowSize), k.expected[r]) << k.name << " row " << r;
      EXPECT_EQ(p.indicatorAt(r, k.rowSize), k.expectedIndicator[r]) << k.name << " row " << r;
    }
  }
}

// The length of a zero-terminated value (-3) is counted in the units of
// its host type and never searched past the buffer length.
TEST(ParameterBinding, TracedDataLengthOfEachIndicator) {
  const char ascii[8] = {'a', 'b', 'c', 0, 'x', 'x', 'x', 'x'};
  const char unterminated[4] = {'a', 'b', 'c', 'd'};
  const char16_t ucs2[4] = {u'a', 0x0100, 0, u'z'};  // the 0x00 byte of 0x0100 ends nothing
  struct Case {
    const char* name;
    std::int32_t hostType;
    const void* data;
    std::int64_t bufferLength;
    std::int64_t indicator;
    std::int64_t length;
  };
  const Case cases[] = {
      {"a byte count", ORVEX_HOSTTYPE_ASCII, ascii, 8, 5, 5},
      {"terminated", ORVEX_HOSTTYPE_ASCII, ascii, 8, -3, 3},
      {"no terminator in the buffer", ORVEX_HOSTTYPE_UTF8, unterminated, 4, -3, 4},
      {"UCS-2 units", ORVEX_HOSTTYPE_UCS2_LE, ucs2, 8, -3, 4},
      {"NULL shows the byte length", ORVEX_HOSTTYPE_ASCII, ascii, 8, -1, 8},
  };
  for (const Case& k : cases) {
    Parameter p;
    p.hostType = k.hostType;
    p.bufferLength = k.bufferLength;
    const TracedParameterBinding traced(p);
    EXPECT_EQ(traced.getDataLength(0, 0, &k.indicator, k.data), k.length) << k.name;
  }
  Parameter p;
  p.hostType = ORVEX_HOSTTYPE_INT4;
  EXPECT_EQ(TracedParameterBinding(p).getDataLength(0, 0, nullptr, ascii), 4);
}

}  // namespace
}  // namespace ORVEX
