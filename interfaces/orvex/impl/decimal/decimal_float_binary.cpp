// Binary float and double to decimal128: the exact value when its decimal
// expansion is short, else the value rounded to 34 significant digits from
// its exact expansion.
//
// A finite binary value is m * 2^k with m odd. For k >= 0 it is the integer
// m * 2^k; for k < 0 it is m * 5^-k * 10^k. Either integer (at most about
// 2,600 bits for the smallest subnormal double) is held in a small big
// integer whose decimal digits give the rounding.
#include <bit>
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/decimal/decimal_arithmetic.h"
#include "interfaces/orvex/impl/decimal/decimal_float.h"

namespace ORVEX {
namespace {

using namespace DecimalArithmetic;

// An unsigned integer of up to LIMBS 32-bit limbs, least significant first.
class BigInteger {
 public:
  static constexpr int LIMBS = 96;  // 3,072 bits: 53 + 1,074 * log2(5) fits

  explicit BigInteger(std::uint64_t value) noexcept {
    limbs_[0] = static_cast<std::uint32_t>(value);
    limbs_[1] = static_cast<std::uint32_t>(value >> 32);
    used_ = limbs_[1] != 0 ? 2 : 1;
  }

  void multiply(std::uint32_t factor) noexcept {
    std::uint64_t carry = 0;
    for (int i = 0; i < used_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0 && used_ < LIMBS) limbs_[used_++] = static_cast<std::uint32_t>(carry);
  }

  void shiftLeft(int bits) noexcept {
    for (; bits >= 31; bits -= 31) multiply(0x80000000u);
    if (bits > 0) multiply(std::uint32_t{1} << bits);
  }

  // Divides in place and returns the remainder.
  std::uint32_t divide(std::uint32_t divisor) noexcept {
    std::uint64_t remainder = 0;
    for (int i = used_ - 1; i >= 0; --i) {
      const std::uint64_t current = (remainder << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    while (used_ > 1 && limbs_[used_ - 1] == 0) --used_;
    return static_cast<std::uint32_t>(remainder);
  }

  bool isZero() const noexcept { return used_ == 1 && limbs_[0] == 0; }

 private:
  std::uint32_t limbs_[LIMBS] = {};
  int used_;
};

// The decimal digits of n (consumed), most significant first; returns their
// count. 800 digits hold every value here.
int decimalDigits(BigInteger& n, std::uint8_t* digits, int capacity) noexcept {
  std::uint8_t reversed[900];
  int count = 0;
  do {
    std::uint32_t chunk = n.divide(1000000000u);
    const bool last = n.isZero();
    for (int i = 0; i < 9 && (chunk != 0 || !last); ++i) {
      reversed[count++] = static_cast<std::uint8_t>(chunk % 10);
      chunk /= 10;
    }
  } while (!n.isZero() && count < 890);
  if (count == 0) reversed[count++] = 0;
  const int n2 = count < capacity ? count : capacity;
  for (int i = 0; i < n2; ++i) digits[i] = reversed[count - 1 - i];
  return count;
}

// The value m * 2^k (m > 0) as a decimal128 by the rules of the header.
Decimal128 fromBinary(bool negative, std::uint64_t m, int k, DecimalRoundingMode mode,
                      DecimalStatusFlags& status) noexcept {
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  k += zeros;
  if (k >= 0 && k < 128 && 64 - std::countl_zero(m) + k <= 113) {
    const uint128 v = static_cast<uint128>(m) << k;
    if (v <= MAX_COEFFICIENT_128) return encode128(negative, Decimal128::EXPONENT_BIAS, v);
  }
  if (k >= -48 && k < 0) {
    uint128 v = m;
    bool fits = true;
    for (int i = 0; i < -k && fits; ++i) {
      fits = v <= MAX_COEFFICIENT_128 / 5;
      v *= 5;
    }
    if (fits && v <= MAX_COEFFICIENT_128) {
      return encode128(negative, Decimal128::EXPONENT_BIAS + k, v);
    }
  }
  // The exact integer N with value N * 10^scale, then 34 digits of it.
  BigInteger n(m);
  int scale = 0;
  if (k >= 0) {
    n.shiftLeft(k);
  } else {
    for (int i = 0; i < -k; ++i) n.multiply(5);
    scale = k;
  }
  std::uint8_t digits[900];
  const int count = decimalDigits(n, digits, 900);
  uint128 coefficient = 0;
  for (int i = 0; i < 34; ++i) coefficient = coefficient * 10 + digits[i];
  // The dropped digits against one half of a unit of the last kept digit.
  const int first = digits[34];
  bool restNonZero = false;
  for (int i = 35; i < count && !restNonZero; ++i) restNonZero = digits[i] != 0;
  const bool inexact = first != 0 || restNonZero;
  int exponent = scale + (count - 34);
  if (inexact) {
    status |= DECIMAL_INEXACT;
    const DecimalRoundingMode m2 = magnitudeMode(mode, negative);
    bool up = false;
    switch (m2) {
      case DECIMAL_ROUND_HALF_EVEN:
        up = first > 5 || (first == 5 && (restNonZero || (coefficient & 1) != 0));
        break;
      case DECIMAL_ROUND_HALF_AWAY:
        up = first >= 5;
        break;
      case DECIMAL_ROUND_UPWARD:
        up = true;
        break;
      default:
        break;
    }
    if (up && ++coefficient > MAX_COEFFICIENT_128) {
      coefficient = pow10(33);
      ++exponent;
    }
  }
  return encode128(negative, Decimal128::EXPONENT_BIAS + exponent, coefficient);
}

// A binary NaN: its payload bits (without the quiet bit) moved so that the
// payload's top bit lands on bit 109.
Decimal128 fromBinaryNaN(bool negative, std::uint64_t payload, int shift, bool signalling,
                         DecimalStatusFlags& status) noexcept {
  if (signalling) status |= DECIMAL_INVALID;
  uint128 p = static_cast<uint128>(payload) << shift;
  if (p >= pow10(33)) p = 0;
  return quietNaN128(negative, p);
}

}  // namespace

Decimal128 floatToDecimal128(float x, DecimalRoundingMode mode,
                             DecimalStatusFlags& status) noexcept {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t exponent = (bits >> 23) & 0xFF;
  const std::uint32_t fraction = bits & 0x7FFFFF;
  if (exponent == 0xFF) {
    if (fraction == 0) return infinity128(negative);
    return fromBinaryNaN(negative, fraction & 0x3FFFFF, 88, (fraction & 0x400000) == 0, status);
  }
  if (exponent == 0) {
    if (fraction == 0) return encode128(negative, Decimal128::EXPONENT_BIAS, 0);
    status |= DECIMAL_SUBNORMAL_OPERAND;
    return fromBinary(negative, fraction, -149, mode, status);
  }
  return fromBinary(negative, fraction | 0x800000, static_cast<int>(exponent) - 150, mode, status);
}

Decimal128 doubleToDecimal128(double x, DecimalRoundingMode mode,
                              DecimalStatusFlags& status) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const bool negative = (bits >> 63) != 0;
  const auto exponent = static_cast<std::uint32_t>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (exponent == 0x7FF) {
    if (fraction == 0) return infinity128(negative);
    const std::uint64_t quiet = std::uint64_t{1} << 51;
    return fromBinaryNaN(negative, fraction & (quiet - 1), 59, (fraction & quiet) == 0, status);
  }
  if (exponent == 0) {
    if (fraction == 0) return encode128(negative, Decimal128::EXPONENT_BIAS, 0);
    status |= DECIMAL_SUBNORMAL_OPERAND;
    return fromBinary(negative, fraction, -1074, mode, status);
  }
  return fromBinary(negative, fraction | (std::uint64_t{1} << 52),
                    static_cast<int>(exponent) - 1075, mode, status);
}

}  // namespace ORVEX
