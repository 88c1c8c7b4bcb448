#include "testing_support/hex_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace testing_support {
namespace {

// Every byte value, against snprintf's "%02X" and "%02x".
TEST(HexText, EveryByteInBothCasesAndBack) {
  Bytes all(256);
  std::string upper, lower;
  for (int b = 0; b < 256; ++b) {
    all[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
    char text[3];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(b));
    upper += text;
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(b));
    lower += text;
  }
  EXPECT_EQ(upperHex(all), upper);
  EXPECT_EQ(lowerHex(all), lower);
  EXPECT_EQ(upperHex(all.data(), all.size()), upper);
  EXPECT_EQ(unhex(upper), all);
  EXPECT_EQ(unhex(lower), all);
}

TEST(HexText, SeparatorsAndTextBytes) {
  EXPECT_EQ(upperHex(std::string_view("\x02\x00\x41\xFF", 4), ' '), "02 00 41 FF");
  EXPECT_EQ(lowerHex(std::string_view("\xAB", 1), ' '), "ab");
  EXPECT_EQ(upperHex(nullptr, 0), "");
  EXPECT_EQ(upperHex(Bytes{}, ' '), "");
  EXPECT_EQ(unhex("02 00  41 fF"), (Bytes{0x02, 0x00, 0x41, 0xFF}));
  EXPECT_EQ(unhexString("61 00 62"), std::string("a\0b", 3));
  EXPECT_EQ(unhex(""), Bytes{});
}

TEST(HexText, TextThatIsNotHexadecimalThrows) {
  for (const char* text : {"0", "020", "0 2", "0g", "x1", "0x01", "01\n"}) {
    EXPECT_THROW(unhex(text), std::invalid_argument) << text;
  }
}

}  // namespace
}  // namespace testing_support
