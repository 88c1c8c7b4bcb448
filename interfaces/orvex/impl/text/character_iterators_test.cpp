#include "interfaces/orvex/impl/text/character_iterators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "testing_support/hex_text.h"

namespace support {
namespace {

using testing_support::Bytes;
using testing_support::unhex;

// The values an iterator yields until it reaches end (at most 16).
template <class Iterator>
std::vector<std::uint32_t> walk(const Bytes& data) {
  Iterator it(data.data(), data.size());
  std::vector<std::uint32_t> values;
  while (!it.atEnd() && values.size() < 16) {
    values.push_back(it.current());
    it.advance();
  }
  return values;
}

using Values = std::vector<std::uint32_t>;

TEST(UTF8SequenceLength, LeadByteTable) {
  const std::pair<std::uint8_t, std::int32_t> table[] = {
      {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
      {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFF, 6}};
  for (const auto& [lead, length] : table) {
    EXPECT_EQ(UTF8::sequenceLength(lead), length) << int{lead};
  }
}

TEST(UTF8, DecodeAndEncodeEveryLength) {
  const std::pair<const char*, std::uint32_t> table[] = {
      {"41", 0x41},          {"C3A9", 0xE9},           {"E4B8AD", 0x4E2D},
      {"F09F9880", 0x1F600}, {"F888808080", 0x200000}, {"FDBFBFBFBFBF", 0x7FFFFFFF},
      {"DFBF", 0x7FF},       {"EFBFBF", 0xFFFF},       {"F7BFBFBF", 0x1FFFFF}};
  for (const auto& [text, value] : table) {
    const Bytes bytes = unhex(text);
    EXPECT_EQ(UTF8::decode(bytes.data(), static_cast<std::int32_t>(bytes.size())), value) << text;
    std::uint8_t out[6];
    const std::int32_t n = UTF8::encode(value, out);
    EXPECT_EQ(testing_support::upperHex(out, static_cast<std::size_t>(n)), text);
    EXPECT_EQ(UTF8::encodedLength(value), n);
  }
}

TEST(FixedUnitIterators, ByteOrderAndPartialUnits) {
  const Bytes data = unhex("00 61 D8 3D 7F");
  EXPECT_EQ(walk<UCS2BEIterator>(data), (Values{0x61, 0xD83D}));
  EXPECT_EQ(walk<UCS2LEIterator>(data), (Values{0x6100, 0x3DD8}));
  const Bytes wide = unhex("0001F600 FFFFFFFF 0000");
  EXPECT_EQ(walk<UCS4BEIterator>(wide), (Values{0x1F600, 0xFFFFFFFF}));
  EXPECT_EQ(walk<UCS4LEIterator>(wide), (Values{0x00F60100, 0xFFFFFFFF}));
  UCS2BEIterator odd(data.data() + 4, std::size_t{1});
  EXPECT_TRUE(odd.atEnd());
  EXPECT_EQ(odd.current(), 0u);
}

TEST(UTF8Iterator, MalformedDataEndsTheWalk) {
  EXPECT_EQ(walk<UTF8Iterator>(unhex("61 C3A9 F09F9880")), (Values{0x61, 0xE9, 0x1F600}));
  // A continuation byte where a character starts yields 0 and moves to end.
  EXPECT_EQ(walk<UTF8Iterator>(unhex("61 80 62")), (Values{0x61, 0}));
  // A sequence running past end is not read.
  const Bytes cut = unhex("61 E4B8");
  EXPECT_EQ(walk<UTF8Iterator>(cut), (Values{0x61, 0}));
  UTF8Iterator it(cut.data(), cut.size());
  it.advance();
  it.advance();
  EXPECT_EQ(it.position(), it.end());
}

TEST(CESU8Iterator, PairsAndBrokenSurrogates) {
  EXPECT_EQ(walk<CESU8Iterator>(unhex("EDA0BD EDB880")), (Values{0x1F600}));
  EXPECT_EQ(walk<CESU8Iterator>(unhex("61 EDA0BD EDB880 62")), (Values{0x61, 0x1F600, 0x62}));
  // A low surrogate alone reads as 0 and ends the walk.
  const Bytes lowBytes = unhex("EDB880 61");
  CESU8Iterator lone(lowBytes.data(), lowBytes.size());
  EXPECT_EQ(lone.current(), 0u);
  EXPECT_TRUE(lone.atEnd());
  // A high surrogate followed by something else reads as 0 and ends it.
  const Bytes broken = unhex("EDA0BD 41");
  CESU8Iterator b(broken.data(), broken.size());
  EXPECT_EQ(b.current(), 0u);
  EXPECT_TRUE(b.atEnd());
  EXPECT_EQ(walk<CESU8Iterator>(broken), (Values{0}));
  // A high surrogate as the last sequence yields 0 and stays.
  const Bytes last = unhex("EDA0BD");
  CESU8Iterator h(last.data(), last.size());
  EXPECT_EQ(h.current(), 0u);
  EXPECT_EQ(h.position(), last.data());
  h.advance();
  EXPECT_TRUE(h.atEnd());
}

TEST(CESU8Iterator, SkipCountsAPairOnce) {
  const Bytes data = unhex("61 EDA0BD EDB880 62 63");
  CESU8Iterator it(data.data(), data.size());
  skipCharacters(it, 2);
  EXPECT_EQ(it.current(), 0x62u);
  skipCharacters(it, 10);
  EXPECT_TRUE(it.atEnd());
}

}  // namespace
}  // namespace support
