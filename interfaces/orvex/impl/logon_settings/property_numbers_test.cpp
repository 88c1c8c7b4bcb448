// The C library's integer readings of property values where `long` is 32
// bits, checked against the C library itself (whose `long` is 64 bits
// here: its result cut to 32 bits wherever the value fits), and the
// defined results beyond the range.
#include "interfaces/orvex/impl/logon_settings/property_numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "interfaces/orvex/impl/properties/connect_properties.h"

namespace ORVEX {
namespace {

TEST(PropertyNumbers, UnsignedReadingsMatchTheCLibraryInsideTheRange) {
  const struct {
    const char* text;
    int base;
  } rows[] = {
      {"0x1F", 0},        {"0X1f", 16}, {"017", 0},  {"017", 10}, {"  +12", 10}, {"\t\n42z", 0},
      {"0x", 0},          {"0x", 16},   {"abc", 10}, {"abc", 16}, {"", 0},       {"-0", 10},
      {"4294967295", 10}, {"zz", 36},   {"08", 0},   {"0", 0},    {"1e3", 10},   {"  -", 10},
  };
  for (const auto& row : rows) {
    const unsigned long reference = std::strtoul(row.text, nullptr, row.base);
    ASSERT_LE(reference, 4294967295ul) << row.text;
    EXPECT_EQ(PropertyNumbers::toUnsignedLong(row.text, row.base),
              static_cast<std::uint32_t>(reference))
        << row.text << " base " << row.base;
  }
}

TEST(PropertyNumbers, ReadingsBeyondThe32BitRangeAreDefined) {
  EXPECT_EQ(PropertyNumbers::toUnsignedLong("99999999999", 10), 4294967295u);
  EXPECT_EQ(PropertyNumbers::toUnsignedLong("0x1FFFFFFFF", 0), 4294967295u);
  EXPECT_EQ(PropertyNumbers::toUnsignedLong("-1", 10), 4294967295u);
  EXPECT_EQ(PropertyNumbers::toUnsignedLong("-2", 0), 4294967294u);
  EXPECT_EQ(PropertyNumbers::toUnsignedLong(nullptr, 10), 0u);
  EXPECT_EQ(PropertyNumbers::toUnsignedLong("12", 1), 0u);

  const struct {
    const char* text;
    std::int32_t value;
  } ints[] = {
      {"12abc", 12},
      {" -7", -7},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", INT_MAX},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {"x1", 0},
      {nullptr, 0},
  };
  for (const auto& row : ints) {
    EXPECT_EQ(PropertyNumbers::toInt(row.text), row.value) << (row.text ? row.text : "<null>");
  }
}

TEST(PropertyNumbers, AStreamReadsOneIntAtATime) {
  const struct {
    const char* text;
    bool read;
    std::int32_t value;
    std::size_t consumed;
  } rows[] = {
      {" 12\n7", true, 12, 3}, {"-3x", true, -3, 2},         {"+", false, 0, 1},
      {"x", false, 0, 0},      {"2147483648", false, 0, 10}, {"-2147483648", true, INT_MIN, 11},
  };
  for (const auto& row : rows) {
    const char* at = row.text;
    std::int32_t value = 0;
    EXPECT_EQ(PropertyNumbers::readStreamInt(at, value), row.read) << row.text;
    EXPECT_EQ(value, row.value) << row.text;
    EXPECT_EQ(static_cast<std::size_t>(at - row.text), row.consumed) << row.text;
  }
}

TEST(PropertyNumbers, AValueIsReadAsItsCharactersWhateverItsEncoding) {
  ConnectProperties properties(zqtc::allocator::get_default());
  const char16_t wide[] = u"0x1A";
  properties.setProperty("WIDE", wide, ORVEX_StringEncodingType::UCS2_LE, false);
  properties.setProperty("EMPTY", "");
  bool present = false;
  EXPECT_EQ(std::string(asciiValue(properties, "WIDE", present).c_str()), "0x1A");
  EXPECT_TRUE(present);
  EXPECT_TRUE(asciiValue(properties, "EMPTY", present).empty());
  EXPECT_FALSE(present);
  EXPECT_TRUE(asciiValue(properties, "MISSING", present).empty());
  EXPECT_FALSE(present);
}

}  // namespace
}  // namespace ORVEX
