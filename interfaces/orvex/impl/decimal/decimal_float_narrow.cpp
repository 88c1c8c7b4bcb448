// Between decimal64 and decimal128: widening (exact), assembling a
// decimal64 with subnormal rounding, clamping and overflow, and narrowing
// with rounding to 16 digits.
#include <cstdint>

#include "interfaces/orvex/impl/decimal/decimal_arithmetic.h"
#include "interfaces/orvex/impl/decimal/decimal_float.h"

namespace ORVEX {
namespace {

using namespace DecimalArithmetic;

constexpr std::int32_t REBASE = 6176 - 398;  // decimal128 biased exponent - decimal64 one
constexpr std::uint64_t SIGN64 = 0x8000000000000000ull;
constexpr std::uint64_t INFINITY64 = 0x7800000000000000ull;
constexpr std::uint64_t QUIET_NAN64 = 0x7C00000000000000ull;
constexpr std::uint64_t E15 = 1000000000000000ull;
constexpr std::uint64_t E16 = 10000000000000000ull;
constexpr std::uint64_t E18 = 1000000000000000000ull;

std::uint64_t sign64(bool negative) noexcept { return negative ? SIGN64 : 0; }

// The BID form of a canonical decimal64: small form below 2^53, else large.
std::uint64_t encode64(bool negative, std::uint32_t biasedExponent,
                       std::uint64_t coefficient) noexcept {
  if (coefficient < (std::uint64_t{1} << 53)) {
    return sign64(negative) | (std::uint64_t{biasedExponent} << 53) | coefficient;
  }
  return sign64(negative) | (std::uint64_t{3} << 61) | (std::uint64_t{biasedExponent} << 51) |
         (coefficient & ((std::uint64_t{1} << 51) - 1));
}

}  // namespace

Decimal128 decFloat64ToDecimal128(std::uint64_t bid, DecimalStatusFlags& status) noexcept {
  const bool negative = (bid >> 63) != 0;
  const auto combination = static_cast<std::uint32_t>((bid >> 58) & 0x1F);
  if (combination == 0x1E) return infinity128(negative);
  if (combination == 0x1F) {
    if (((bid >> 57) & 1) != 0) status |= DECIMAL_INVALID;
    const std::uint64_t payload = bid & ((std::uint64_t{1} << 50) - 1);
    return quietNaN128(negative, payload < E15 ? static_cast<uint128>(payload) * E18 : 0);
  }
  std::uint32_t exponent;
  std::uint64_t coefficient;
  if (((bid >> 61) & 3) == 3) {
    exponent = static_cast<std::uint32_t>((bid >> 51) & 0x3FF);
    coefficient = (std::uint64_t{4} << 51) | (bid & ((std::uint64_t{1} << 51) - 1));
  } else {
    exponent = static_cast<std::uint32_t>((bid >> 53) & 0x3FF);
    coefficient = bid & ((std::uint64_t{1} << 53) - 1);
  }
  if (coefficient > MAX_COEFFICIENT_64) coefficient = 0;
  return encode128(negative, static_cast<std::int32_t>(exponent) + REBASE, coefficient);
}

std::uint64_t decimal64Pack(bool negative, std::int64_t e, std::uint64_t c,
                            DecimalRoundingMode mode, DecimalStatusFlags& status) noexcept {
  const DecimalRoundingMode m = magnitudeMode(mode, negative);
  if (c == E16) {
    c = E15;
    ++e;
  }
  if (c == 0) {
    // A zero is exact at any exponent: the exponent is held to the range.
    return encode64(negative, static_cast<std::uint32_t>(e < 0 ? 0 : e > 767 ? 767 : e), 0);
  }
  if (e < 0) {
    if (e < -16) {
      status |= DECIMAL_UNDERFLOW | DECIMAL_INEXACT;
      return encode64(negative, 0, m == DECIMAL_ROUND_UPWARD ? 1 : 0);
    }
    const bool inexactBefore = (status & DECIMAL_INEXACT) != 0;
    bool inexact = false;
    c = lowOf(divideRounded(c, static_cast<int>(-e), m, inexact));
    if (inexactBefore) {
      status |= DECIMAL_UNDERFLOW;
    } else if (inexact) {
      status |= DECIMAL_UNDERFLOW | DECIMAL_INEXACT;
    }
    return encode64(negative, 0, c);
  }
  while (e > 767 && c < E15) {
    c *= 10;
    --e;
  }
  if (e > 767) {
    status |= DECIMAL_OVERFLOW | DECIMAL_INEXACT;
    switch (m) {
      case DECIMAL_ROUND_TOWARD_ZERO:
      case DECIMAL_ROUND_DOWNWARD:
        return sign64(negative) | DECIMAL64_LARGEST;
      default:
        return sign64(negative) | INFINITY64;
    }
  }
  return encode64(negative, static_cast<std::uint32_t>(e), c);
}

std::uint64_t decimal128ToDecimal64(const Decimal128& value, DecimalRoundingMode mode,
                                    DecimalStatusFlags& status) noexcept {
  const Decoded128 d = decode128(value);
  if (d.kind == Decoded128::NaN) {
    if (d.signalling) status |= DECIMAL_INVALID;
    return sign64(d.negative) | QUIET_NAN64 | lowOf(d.coefficient / E18);
  }
  if (d.kind == Decoded128::Infinity) return sign64(d.negative) | INFINITY64;
  const std::int64_t e64 = std::int64_t{d.biasedExponent} - REBASE;
  if (d.coefficient == 0) {
    return encode64(d.negative, static_cast<std::uint32_t>(e64 < 0 ? 0 : e64 > 767 ? 767 : e64), 0);
  }
  const int digits = digitCount(d.coefficient);
  if (digits <= 16) return decimal64Pack(d.negative, e64, lowOf(d.coefficient), mode, status);

  const DecimalRoundingMode m = magnitudeMode(mode, d.negative);
  int drop = digits - 16;
  bool subnormal = false;
  if (d.biasedExponent < 5743) {
    // The last digit lies 35 or more places below the smallest exponent:
    // cut to 16 digits and let the packing round into the subnormal range.
    bool inexact = false;
    const uint128 cut = divideRounded(d.coefficient, drop, DECIMAL_ROUND_TOWARD_ZERO, inexact);
    if (inexact) status |= DECIMAL_INEXACT;
    return decimal64Pack(d.negative, e64 + drop, lowOf(cut), mode, status);
  }
  if (e64 + drop < 0) {
    drop = static_cast<int>(-e64);
    subnormal = true;
  }
  bool inexact = false;
  const uint128 rounded = divideRounded(d.coefficient, drop, m, inexact);
  if (inexact) {
    status |= DECIMAL_INEXACT;
    if (subnormal && rounded < E15) status |= DECIMAL_UNDERFLOW;
  }
  return decimal64Pack(d.negative, e64 + drop, lowOf(rounded), mode, status);
}

}  // namespace ORVEX
