// Decimal128: construction, digits and digit counts, normalisation and
// rescaling.
#include <array>
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/decimal/decimal_arithmetic.h"
#include "interfaces/orvex/impl/decimal/decimal_float.h"

namespace ORVEX {

using namespace DecimalArithmetic;

namespace {

uint128 coefficientOf(const Decimal128& v) noexcept {
  return toWide(v.high & Decimal128::COEFFICIENT_HIGH_MASK, v.low);
}

// The two digits of every number below 100, tens first.
constexpr std::array<std::uint8_t, 200> DIGIT_PAIRS = [] {
  std::array<std::uint8_t, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<std::uint8_t>(i / 10);
    pairs[2 * i + 1] = static_cast<std::uint8_t>(i % 10);
  }
  return pairs;
}();

}  // namespace

Decimal128 Decimal128::make(bool negative, std::uint64_t coefficientHigh,
                            std::uint64_t coefficientLow, std::int32_t exponent) noexcept {
  return encode128(negative, exponent + EXPONENT_BIAS, toWide(coefficientHigh, coefficientLow));
}

Decimal128 Decimal128::fromInt64(std::int64_t value) noexcept {
  const std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  return {magnitude, (value < 0 ? SIGN_BIT : 0) | ZERO_HIGH};
}

std::size_t Decimal128::getDigits(const Decimal128& value, std::uint8_t* digits) noexcept {
  const uint128 c = coefficientOf(value);
  const int n = DecimalArithmetic::digitCount(c);
  // Two digits a step off 64-bit divisions, backwards from the end; a
  // coefficient of 10^19 and more first gives up its low 19 digits to one
  // 128-bit division. The position is a local pointer: a byte store may
  // alias anything, and a position kept in memory would be reloaded after
  // every digit.
  std::uint8_t* end = digits + n;
  const auto putDigits = [](std::uint8_t* at, std::uint64_t v, int count) noexcept {
    for (; count >= 2; count -= 2) {
      const auto pair = static_cast<std::uint32_t>(v % 100);
      v /= 100;
      at -= 2;
      std::memcpy(at, &DIGIT_PAIRS[2 * pair], 2);
    }
    if (count == 1) *--at = static_cast<std::uint8_t>(v % 10);
    return at;
  };
  if (highOf(c) != 0) {
    constexpr std::uint64_t E19 = 10000000000000000000ull;
    end = putDigits(end, static_cast<std::uint64_t>(c % E19), 19);
    putDigits(end, static_cast<std::uint64_t>(c / E19), n - 19);
  } else {
    putDigits(end, lowOf(c), n);
  }
  return static_cast<std::size_t>(n);
}

std::size_t Decimal128::digitCount(std::uint64_t high, std::uint64_t low) noexcept {
  return static_cast<std::size_t>(
      DecimalArithmetic::digitCount(toWide(high & COEFFICIENT_HIGH_MASK, low)));
}

std::uint32_t Decimal128::divideBy10(std::uint64_t words[2]) noexcept {
  const uint128 v = toWide(words[1], words[0]);
  words[0] = lowOf(v / 10);
  words[1] = highOf(v / 10);
  return static_cast<std::uint32_t>(v % 10);
}

std::size_t Decimal128::plainTextLength(const Decimal128& value) noexcept {
  const auto n = static_cast<std::int64_t>(digitCount(value.high, value.low));
  const std::int64_t e = value.exponent();
  std::int64_t length;
  if (e >= 0) {
    length = n + e;
  } else if (n > -e) {
    length = n + 1;
  } else {
    length = 2 - e;
  }
  // A zero coefficient counts no digit, but at exponent 0 its text still
  // has the one digit 0: a buffer sized from this length holds "0" and "-0".
  if (length < 1) length = 1;
  return static_cast<std::size_t>(length + (value.isNegative() ? 1 : 0));
}

void Decimal128::normalize(Decimal128& value) noexcept {
  if (value.isZero()) return;
  const bool negative = value.isNegative();
  std::int32_t field = value.exponentField();
  std::uint64_t words[2] = {value.low, value.high & COEFFICIENT_HIGH_MASK};
  while (field < MAX_EXPONENT + EXPONENT_BIAS) {
    std::uint64_t trial[2] = {words[0], words[1]};
    if (divideBy10(trial) != 0) break;
    words[0] = trial[0];
    words[1] = trial[1];
    ++field;
  }
  value = encode128(negative, field, toWide(words[1], words[0]));
}

ORVEX_Retcode Decimal128::setScale(Decimal128& value, std::int32_t scale) noexcept {
  const std::int64_t field = std::int64_t{EXPONENT_BIAS} - scale;
  if (field < 0 || field > MAX_EXPONENT + EXPONENT_BIAS) return ORVEX_OVERFLOW;
  const Decimal128 quantum = {1, static_cast<std::uint64_t>(field) << 49};
  DecimalStatusFlags status = 0;
  const Decimal128 result = decimal128Quantize(value, quantum, DECIMAL_ROUND_HALF_EVEN, status);
  if ((status & DECIMAL_INVALID) != 0) return ORVEX_OVERFLOW;
  value = result;
  return (status & DECIMAL_INEXACT) != 0 ? ORVEX_DATA_TRUNC : ORVEX_OK;
}

}  // namespace ORVEX
