// The packed BCD nibbles of binary integers, against the integers' decimal
// text from the standard library read back as hexadecimal.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/decimal/packed_bcd.h"

namespace ORVEX {
namespace {

// The decimal text of x, zero-padded to `digits` digits.
std::string paddedText(std::uint64_t x, std::size_t digits) {
  const std::string text = std::to_string(x);
  return std::string(digits - text.size(), '0') + text;
}

std::string hexOf(std::uint64_t v, std::size_t nibbles) {
  std::string out(nibbles, '0');
  for (std::size_t i = nibbles; i-- > 0; v >>= 4) out[i] = "0123456789ABCDEF"[v & 0xF];
  return out;
}

TEST(PackedBcd, EightDigitsOfEveryLaneBoundary) {
  // The first and last ten thousand values (every carry of the low lane),
  // then a stride that meets every digit in every position.
  auto check = [](std::uint32_t x) {
    ASSERT_EQ(hexOf(PackedBcd::eightDigits(x), 8), paddedText(x, 8)) << x;
  };
  for (std::uint32_t x = 0; x < 10000; ++x) check(x);
  for (std::uint32_t x = 99990000; x < 100000000; ++x) check(x);
  for (std::uint32_t x = 0; x < 100000000; x += 9973) check(x);
  for (std::uint32_t x = 9999; x < 100000000; x += 10000) check(x);
}

TEST(PackedBcd, TwentyDigitsOfEvery64BitMagnitude) {
  const std::uint64_t values[] = {0,
                                  1,
                                  99999999,
                                  100000000,
                                  9999999999999999ull,
                                  10000000000000000ull,
                                  12345678901234567890ull,
                                  9999999999999999999ull,
                                  10000000000000000000ull,
                                  18446744073709551615ull};
  for (const std::uint64_t x : values) {
    const PackedBcd::TwentyDigits d = PackedBcd::twentyDigits(x);
    EXPECT_EQ(hexOf(d.high, 4) + hexOf(d.low, 16), paddedText(x, 20)) << x;
    EXPECT_EQ(d.high >> 16, 0u) << x;
  }
  for (std::uint64_t x = 1; x < 18446744073709551615ull / 7; x = x * 7 + 3) {
    const PackedBcd::TwentyDigits d = PackedBcd::twentyDigits(x);
    ASSERT_EQ(hexOf(d.high, 4) + hexOf(d.low, 16), paddedText(x, 20)) << x;
  }
}

}  // namespace
}  // namespace ORVEX
