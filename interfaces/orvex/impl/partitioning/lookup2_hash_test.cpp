#include "interfaces/orvex/impl/partitioning/lookup2_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace support {
namespace {

// An independent port of the published reference: the text of lookup2.c,
// hash(k, length, initval), written out with its mix macro as a function.
std::uint32_t referenceLookup2(const std::uint8_t* k, std::uint32_t length, std::uint32_t initval) {
  auto mix = [](std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    a -= b;
    a -= c;
    a ^= (c >> 13);
    b -= c;
    b -= a;
    b ^= (a << 8);
    c -= a;
    c -= b;
    c ^= (b >> 13);
    a -= b;
    a -= c;
    a ^= (c >> 12);
    b -= c;
    b -= a;
    b ^= (a << 16);
    c -= a;
    c -= b;
    c ^= (b >> 5);
    a -= b;
    a -= c;
    a ^= (c >> 3);
    b -= c;
    b -= a;
    b ^= (a << 10);
    c -= a;
    c -= b;
    c ^= (b >> 15);
  };
  std::uint32_t len = length;
  std::uint32_t a = 0x9e3779b9;
  std::uint32_t b = 0x9e3779b9;
  std::uint32_t c = initval;
  while (len >= 12) {
    a += (k[0] + (std::uint32_t(k[1]) << 8) + (std::uint32_t(k[2]) << 16) +
          (std::uint32_t(k[3]) << 24));
    b += (k[4] + (std::uint32_t(k[5]) << 8) + (std::uint32_t(k[6]) << 16) +
          (std::uint32_t(k[7]) << 24));
    c += (k[8] + (std::uint32_t(k[9]) << 8) + (std::uint32_t(k[10]) << 16) +
          (std::uint32_t(k[11]) << 24));
    mix(a, b, c);
    k += 12;
    len -= 12;
  }
  c += length;
  // The reference's switch, one test per case label.
  if (len >= 11) c += (std::uint32_t(k[10]) << 24);
  if (len >= 10) c += (std::uint32_t(k[9]) << 16);
  if (len >= 9) c += (std::uint32_t(k[8]) << 8);
  if (len >= 8) b += (std::uint32_t(k[7]) << 24);
  if (len >= 7) b += (std::uint32_t(k[6]) << 16);
  if (len >= 6) b += (std::uint32_t(k[5]) << 8);
  if (len >= 5) b += k[4];
  if (len >= 4) a += (std::uint32_t(k[3]) << 24);
  if (len >= 3) a += (std::uint32_t(k[2]) << 16);
  if (len >= 2) a += (std::uint32_t(k[1]) << 8);
  if (len >= 1) a += k[0];
  mix(a, b, c);
  return c;
}

TEST(Lookup2Hash, MatchesTheReferenceForEveryTailLength) {
  std::mt19937 rng(7);
  for (std::uint32_t length = 0; length <= 40; ++length) {
    for (int round = 0; round < 20; ++round) {
      std::vector<std::uint8_t> key(length);
      for (auto& b : key) b = static_cast<std::uint8_t>(rng());
      EXPECT_EQ(computeLookup2Hash(key.data(), key.size()), referenceLookup2(key.data(), length, 0))
          << "length " << length;
    }
  }
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(computeLookup2Hash(abc, 3), referenceLookup2(abc, 3, 0));
  // The value of no bytes, which the partitioning uses for null and empty keys.
  EXPECT_EQ(computeLookup2Hash(nullptr, 0), referenceLookup2(abc, 0, 0));
  EXPECT_EQ(computeLookup2Hash(nullptr, 5), computeLookup2Hash(abc, 0));
}

}  // namespace
}  // namespace support
