#include "interfaces/orvex/impl/text/host_length.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "testing_support/hex_text.h"

namespace support {
namespace {

using testing_support::Bytes;
using testing_support::unhex;

constexpr std::int64_t NONE = -100;  // stands for "no indicator" in the tables

const std::int64_t* indicatorOf(const std::int64_t& value) {
  return value == NONE ? nullptr : &value;
}

TEST(HostLengthASCII, IndicatorBufferAndBlanks) {
  struct Case {
    const char* data;
    std::int64_t indicator;
    std::int64_t bufferLength;
    bool nulTerminated;
    bool strip;
    bool ok;
    std::int64_t length;
  };
  const Case cases[] = {
      {"ab  ", 4, 0, false, true, true, 2},
      {"ab  ", 4, 0, false, false, true, 4},
      {"abcd", NTS_INDICATOR, 3, false, false, true, 3},  // no zero within the buffer
      {"ab\0d", NTS_INDICATOR, 4, false, false, true, 2},
      {"abc", NTS_INDICATOR, 0, false, false, true, 3},  // unbounded search
      {"abc", -1, 10, false, false, false, 0},
      {"abc", -5, 10, false, false, false, 0},
      {"abcd", NONE, 3, false, false, true, 3},  // the buffer length
      {"ab\0d", NONE, 4, true, false, true, 2},
      {"    ", 4, 0, false, true, true, 0},     // blanks only
      {"abcdef", 2, 1, false, false, true, 2},  // the buffer length is not consulted
  };
  for (const Case& c : cases) {
    std::int64_t length = 0;
    const bool ok = hostLengthASCII(c.data, indicatorOf(c.indicator), c.bufferLength, length,
                                    c.nulTerminated, c.strip);
    EXPECT_EQ(ok, c.ok) << c.data << " " << c.indicator;
    if (ok) {
      EXPECT_EQ(length, c.length) << c.data << " " << c.indicator;
    }
  }
}

TEST(HostLengthUCS2, UnitsAndByteOrder) {
  const Bytes be = unhex("0061 0020 0020");
  std::int64_t length = 0;
  std::int64_t six = 6;
  ASSERT_TRUE(hostLengthUCS2(be.data(), &six, 0, length, false, true, false));
  EXPECT_EQ(length, 2);
  // The same bytes read little-endian hold no blank unit.
  ASSERT_TRUE(hostLengthUCS2(be.data(), &six, 0, length, false, true, true));
  EXPECT_EQ(length, 6);
  // A partial trailing unit is dropped from a stripped length.
  const Bytes odd = unhex("6100 2000 20");
  std::int64_t five = 5;
  ASSERT_TRUE(hostLengthUCS2(odd.data(), &five, 0, length, false, true, true));
  EXPECT_EQ(length, 2);
  // The zero search looks at unit-aligned offsets only.
  const Bytes aligned = unhex("0100 0061 0000 0062");
  std::int64_t nts = NTS_INDICATOR;
  ASSERT_TRUE(hostLengthUCS2(aligned.data(), &nts, 8, length, false, false, false));
  EXPECT_EQ(length, 4);
  ASSERT_TRUE(hostLengthUCS2(aligned.data(), &nts, 0, length, false, false, false));
  EXPECT_EQ(length, 4);
  std::int64_t bad = -2;
  EXPECT_FALSE(hostLengthUCS2(aligned.data(), &bad, 8, length, false, false, false));
}

TEST(HostLengthUCS4, UnitsAndBlanks) {
  const Bytes le = unhex("61000000 20000000 00000000");
  std::int64_t length = 0;
  std::int64_t nts = NTS_INDICATOR;
  ASSERT_TRUE(hostLengthUCS4(le.data(), &nts, 12, length, false, true, true));
  EXPECT_EQ(length, 4);
  ASSERT_TRUE(hostLengthUCS4(le.data(), nullptr, 12, length, false, false, true));
  EXPECT_EQ(length, 12);
}

TEST(HostLength, ByEncodingFamily) {
  const Bytes text = unhex("0061 0000 0062 00");
  std::int64_t length = 0;
  std::int64_t nts = NTS_INDICATOR;
  for (std::int32_t e : {1, 4, 5}) {
    ASSERT_TRUE(hostLength(text.data(), e, &nts, 7, length));
    EXPECT_EQ(length, 0) << e;  // the first byte is zero
  }
  for (std::int32_t e : {2, 3}) {
    ASSERT_TRUE(hostLength(text.data(), e, &nts, 7, length));
    EXPECT_EQ(length, 2) << e;
  }
  for (std::int32_t e : {8, 9}) {
    ASSERT_TRUE(hostLength(text.data(), e, nullptr, 7, length));
    EXPECT_EQ(length, 7) << e;
  }
  for (std::int32_t e : {0, 6, 7, 10}) EXPECT_FALSE(hostLength(text.data(), e, &nts, 7, length));
}

TEST(Strnlen, WholeUnitsWithinTheMaximum) {
  const Bytes text = unhex("0061 0000 0062");
  EXPECT_EQ(strnlenASCII(text.data(), 6), 0);
  EXPECT_EQ(strnlenASCII("abc", 2), 2);
  EXPECT_EQ(strnlenUCS2(text.data(), 6), 2);
  EXPECT_EQ(strnlenUCS2(text.data(), 3), 3);
  EXPECT_EQ(strnlenUCS4(text.data(), 6), 6);
  EXPECT_EQ(strnlenUCS4(unhex("00000061 00000000").data(), 8), 4);
}

}  // namespace
}  // namespace support
