// Binary integers as packed BCD nibbles, the digits of packed decimal
// fields: one decimal digit a nibble, leading zeros included, the most
// significant digit in the highest nibble of the result. The digits are
// made from the binary value by a few multiplications on lanes of one
// 64-bit word, with no digit array and no digit count.
// Pure inline functions; any thread may call them.
#pragma once

#include <cstdint>

namespace ORVEX::PackedBcd {

// The eight digits of x (below 10^8) as 32 bits of nibbles: 12345678
// gives 0x12345678.
constexpr std::uint32_t eightDigits(std::uint32_t x) noexcept {
  // Two 32-bit lanes of four digits each: x / 10^4 above, x % 10^4 below.
  std::uint64_t v = (std::uint64_t{x / 10000} << 32) | (x % 10000);
  // Each lane u < 10^4 into u / 100 << 16 | u % 100 (u * 10486 >> 20 is
  // u / 100 for every u below 10^4, and the product stays in its lane).
  const std::uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007F0000007Full;
  v += hundreds * (0x10000 - 100);
  // Each 16-bit lane w < 100 into w / 10 << 4 | w % 10 (w * 103 >> 10 is
  // w / 10 for every w below 100).
  const std::uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000Full;
  v += tens * (16 - 10);
  // The four lanes' low bytes side by side.
  v = (v | (v >> 8)) & 0x0000FFFF0000FFFFull;
  v = (v | (v >> 16)) & 0xFFFFFFFFull;
  return static_cast<std::uint32_t>(v);
}

// The twenty digits of any 64-bit x: `high` holds the first four in its
// low 16 bits, `low` the last sixteen.
struct TwentyDigits {
  std::uint64_t high;
  std::uint64_t low;
};
constexpr TwentyDigits twentyDigits(std::uint64_t x) noexcept {
  constexpr std::uint64_t E8 = 100000000;
  constexpr std::uint64_t E16 = E8 * E8;
  const std::uint64_t first = x / E16;  // below 1845
  const std::uint64_t rest = x % E16;
  const auto middle = static_cast<std::uint32_t>(rest / E8);
  const auto last = static_cast<std::uint32_t>(rest % E8);
  return {eightDigits(static_cast<std::uint32_t>(first)),
          (std::uint64_t{eightDigits(middle)} << 32) | eightDigits(last)};
}

}  // namespace ORVEX::PackedBcd
