// 64-by-64-bit multiplication to a 128-bit product and 128-by-64-bit
// division, for clock and calendar arithmetic whose intermediate values do
// not fit in 64 bits.
//
// A 128-bit value is passed as two 64-bit halves, high and low, and stands
// for high * 2^64 + low; in the signed forms the high half carries the sign
// (two's complement over all 128 bits). The divisions require a quotient
// that fits in 64 bits and a divisor other than 0; they do not check this.
#pragma once

#include <cstdint>

#ifndef __SIZEOF_INT128__
#error "wide_arithmetic.h needs a compiler with a 128-bit integer type"
#endif

namespace zqtc::impl {

__extension__ using uint128 = unsigned __int128;
__extension__ using int128 = __int128;

// Full product a * b: returns the low 64 bits and stores the high 64 bits
// in `high`.
inline std::uint64_t mul_64x64_128(std::uint64_t a, std::uint64_t b, std::uint64_t& high) noexcept {
  const uint128 product = static_cast<uint128>(a) * b;
  high = static_cast<std::uint64_t>(product >> 64);
  return static_cast<std::uint64_t>(product);
}

// Unsigned division of high * 2^64 + low by `divisor`: returns the quotient
// and stores the remainder in `remainder`. Requires high < divisor, so that
// the quotient fits in 64 bits.
inline std::uint64_t div_128_64(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                std::uint64_t& remainder) noexcept {
  const uint128 dividend = (static_cast<uint128>(high) << 64) | low;
  remainder = static_cast<std::uint64_t>(dividend % divisor);
  return static_cast<std::uint64_t>(dividend / divisor);
}

// Signed division of the 128-bit value (high, low) by `divisor`, rounding
// toward zero: returns the quotient and stores the remainder, which has the
// sign of the dividend, in `remainder`. Requires a quotient that fits in a
// signed 64-bit number.
inline std::int64_t div_128_64_signed(std::int64_t high, std::uint64_t low, std::int64_t divisor,
                                      std::int64_t& remainder) noexcept {
  const int128 dividend =
      static_cast<int128>((static_cast<uint128>(static_cast<std::uint64_t>(high)) << 64) | low);
  remainder = static_cast<std::int64_t>(dividend % divisor);
  return static_cast<std::int64_t>(dividend / divisor);
}

}  // namespace zqtc::impl
