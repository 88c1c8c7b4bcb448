// 128-bit coefficient arithmetic shared by the decimal kernel and the
// Decimal128 helpers: powers of ten, digit counts, division by a power of
// ten with rounding, and the fields of the decimal128 BID encoding.
// Internal to interfaces/orvex/impl/decimal.
#pragma once

#include <array>
#include <cstdint>

#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/decimal/decimal_float.h"
#include "zqt/base/wide_arithmetic.h"

namespace ORVEX::DecimalArithmetic {

using zqtc::impl::uint128;

inline constexpr std::array<uint128, 39> POWERS_OF_TEN = [] {
  std::array<uint128, 39> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

inline constexpr uint128 pow10(int k) noexcept {
  return POWERS_OF_TEN[static_cast<std::size_t>(k)];
}

// 10^34 - 1 and 10^16 - 1: the largest canonical coefficients.
inline constexpr uint128 MAX_COEFFICIENT_128 = POWERS_OF_TEN[34] - 1;
inline constexpr std::uint64_t MAX_COEFFICIENT_64 = 9999999999999999ull;

inline constexpr uint128 toWide(std::uint64_t high, std::uint64_t low) noexcept {
  return (static_cast<uint128>(high) << 64) | low;
}
inline constexpr std::uint64_t highOf(uint128 v) noexcept {
  return static_cast<std::uint64_t>(v >> 64);
}
inline constexpr std::uint64_t lowOf(uint128 v) noexcept { return static_cast<std::uint64_t>(v); }

// The number of decimal digits of v; 0 for 0.
inline int digitCount(uint128 v) noexcept {
  if (v == 0) return 0;
  // Estimate from the bit length (log10(2) ~ 1233/4096), then correct once.
  const int bits =
      highOf(v) != 0 ? 128 - __builtin_clzll(highOf(v)) : 64 - __builtin_clzll(lowOf(v));
  int digits = (bits * 1233) >> 12;
  if (digits <= 38 && v >= pow10(digits)) ++digits;
  return digits == 0 ? 1 : digits;
}

// The mode applied to a magnitude: for a negative value the directed modes
// toward minus and plus infinity change places.
inline DecimalRoundingMode magnitudeMode(DecimalRoundingMode mode, bool negative) noexcept {
  if (!negative) return mode;
  if (mode == DECIMAL_ROUND_DOWNWARD) return DECIMAL_ROUND_UPWARD;
  if (mode == DECIMAL_ROUND_UPWARD) return DECIMAL_ROUND_DOWNWARD;
  return mode;
}

// Whether a magnitude with quotient q and a nonzero remainder r of the
// divisor d rounds up under the magnitude mode.
inline bool roundsUp(uint128 q, uint128 r, uint128 d, DecimalRoundingMode mode) noexcept {
  if (r == 0) return false;
  switch (mode) {
    case DECIMAL_ROUND_HALF_EVEN: {
      const uint128 twice = r * 2;  // r < d <= 10^38: no overflow below 2^128
      return twice > d || (twice == d && (q & 1) != 0);
    }
    case DECIMAL_ROUND_UPWARD:
      return true;
    case DECIMAL_ROUND_HALF_AWAY:
      return r * 2 >= d;
    default:
      return false;
  }
}

// v divided by 10^k (k from 0 to 38; beyond 38 the quotient is 0 and the
// remainder v) and rounded by the magnitude mode; `inexact` set when the
// remainder was not 0.
inline uint128 divideRounded(uint128 v, int k, DecimalRoundingMode mode, bool& inexact) noexcept {
  if (k <= 0) {
    inexact = false;
    return v;
  }
  if (k > 38) {
    inexact = v != 0;
    // The divisor exceeds every value: only the directed mode rounds up.
    return inexact && mode == DECIMAL_ROUND_UPWARD ? 1 : 0;
  }
  const uint128 d = pow10(k);
  const uint128 q = v / d;
  const uint128 r = v % d;
  inexact = r != 0;
  return roundsUp(q, r, d, mode) ? q + 1 : q;
}

// ---- decimal128 BID fields ----

struct Decoded128 {
  enum Kind { Finite, Infinity, NaN } kind;
  bool negative;
  bool signalling;
  std::int32_t biasedExponent;  // finite only
  uint128 coefficient;  // finite: 0 when non-canonical; NaN: the payload (0 above 10^33 - 1)
};

inline Decoded128 decode128(const Decimal128& v) noexcept {
  Decoded128 d{Decoded128::Finite, (v.high >> 63) != 0, false, 0, 0};
  const std::uint64_t top = v.high >> 58;  // the five bits below the sign and the sign
  if ((top & 0x1F) == 0x1E) {
    d.kind = Decoded128::Infinity;
  } else if ((top & 0x1F) == 0x1F) {
    d.kind = Decoded128::NaN;
    d.signalling = ((v.high >> 57) & 1) != 0;
    const uint128 payload = toWide(v.high & ((std::uint64_t{1} << 46) - 1), v.low);
    d.coefficient = payload <= POWERS_OF_TEN[33] - 1 ? payload : 0;
  } else if (((v.high >> 61) & 3) == 3) {
    // Large form: its coefficient is at least 2^113, never canonical.
    d.biasedExponent = static_cast<std::int32_t>((v.high >> 47) & 0x3FFF);
  } else {
    d.biasedExponent = v.exponentField();
    const uint128 c = toWide(v.high & Decimal128::COEFFICIENT_HIGH_MASK, v.low);
    d.coefficient = c <= MAX_COEFFICIENT_128 ? c : 0;
  }
  return d;
}

inline Decimal128 encode128(bool negative, std::int32_t biasedExponent,
                            uint128 coefficient) noexcept {
  const std::uint64_t sign = negative ? Decimal128::SIGN_BIT : 0;
  return {lowOf(coefficient),
          sign | (static_cast<std::uint64_t>(biasedExponent) << 49) | highOf(coefficient)};
}

inline Decimal128 infinity128(bool negative) noexcept {
  return {0, (negative ? Decimal128::SIGN_BIT : 0) | 0x7800000000000000ull};
}

inline Decimal128 quietNaN128(bool negative, uint128 payload) noexcept {
  return {lowOf(payload),
          (negative ? Decimal128::SIGN_BIT : 0) | 0x7C00000000000000ull | highOf(payload)};
}

}  // namespace ORVEX::DecimalArithmetic
