// Decimal128 from and to the host formats: packed BCD, SQL_NUMERIC_STRUCT,
// binary float and double, and the IBM and Intel DECFLOAT forms.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/decimal/decimal_arithmetic.h"
#include "interfaces/orvex/impl/decimal/decimal_float.h"
#include "interfaces/orvex/impl/decimal/decimal_literal.h"

namespace ORVEX {

using namespace DecimalArithmetic;

namespace {

// A BCD byte to its value 0-99, or -1 when a nibble is not a digit.
constexpr auto BCD_VALUE = [] {
  std::array<std::int8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const int high = b >> 4;
    const int low = b & 15;
    t[static_cast<std::size_t>(b)] =
        static_cast<std::int8_t>(high <= 9 && low <= 9 ? high * 10 + low : -1);
  }
  return t;
}();

std::uint64_t load64(const std::uint8_t* p) noexcept {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void store64(std::uint8_t* p, std::uint64_t v) noexcept {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

using DecimalLiteral::isBlank;

}  // namespace

bool Decimal128::fromPackedDecimal(Decimal128& out, const std::uint8_t* data, std::size_t length,
                                   std::int32_t precision, std::int32_t scale) noexcept {
  if (data == nullptr || length == 0) return false;
  std::size_t first = 0;
  while (first < length && data[first] == 0) ++first;
  if (first == length) {
    out = {0, ZERO_HIGH};
    return true;
  }
  const bool pad = static_cast<std::int64_t>(2 * length - 1) > precision;
  uint128 c = 0;
  const auto add = [&c](int digits, int value) {
    c = c * (digits == 2 ? 100 : 10) + static_cast<unsigned>(value);
    return c <= MAX_COEFFICIENT_128;
  };
  for (std::size_t i = first; i + 1 < length; ++i) {
    const std::uint8_t byte = i == 0 && pad ? data[i] & 0x0F : data[i];
    const int v = BCD_VALUE[byte];
    if (v < 0 || !add(2, v)) return false;
  }
  const std::uint8_t last = data[length - 1];
  const int digit = (length == 1 && pad) ? 0 : last >> 4;
  const int sign = last & 0x0F;
  if (digit > 9 || sign <= 9 || !add(1, digit)) return false;
  const bool negative = sign == 0xB || sign == 0xD;
  const std::int64_t field = std::int64_t{EXPONENT_BIAS} - scale;
  if (field < 0 || field > MAX_EXPONENT + EXPONENT_BIAS) return false;
  out = encode128(negative, static_cast<std::int32_t>(field), c);
  return true;
}

ORVEX_Retcode Decimal128::fromNumericStruct(Decimal128& out, const OdbcNumeric& numeric,
                                            std::int32_t scaleOverride) noexcept {
  uint128 magnitude = 0;
  for (int i = 15; i >= 0; --i) magnitude = (magnitude << 8) | numeric.val[i];
  if (magnitude >> 113 != 0) return ORVEX_OVERFLOW;
  const std::int32_t scale = scaleOverride == 0x7FFF ? numeric.scale : scaleOverride;
  const std::int64_t exponent = -std::int64_t{scale};
  if (exponent < MIN_EXPONENT || exponent > MAX_EXPONENT) return ORVEX_OVERFLOW;
  const bool negative = numeric.sign == 0 || numeric.sign == 2;
  out = encode128(negative, static_cast<std::int32_t>(exponent) + EXPONENT_BIAS, magnitude);
  normalize(out);
  // A magnitude of 10^34 or more that no trailing zeros bring below it is no
  // canonical coefficient: every routine would read it as 0.
  if (toWide(out.high & COEFFICIENT_HIGH_MASK, out.low) > MAX_COEFFICIENT_128)
    return ORVEX_OVERFLOW;
  return ORVEX_OK;
}

ORVEX_Retcode Decimal128::toNumericStruct(OdbcNumeric& numeric, const Decimal128& value,
                                          std::int32_t precision, std::int32_t scale) noexcept {
  numeric.precision = static_cast<std::uint8_t>(precision > 38 ? 38 : precision);
  const std::int32_t exponent = value.exponent();
  if (scale == 0x7FFF) {
    if (exponent < -127 || exponent > 128) return ORVEX_OVERFLOW;
    scale = -exponent;
  } else if (scale < -128 || scale > 127) {
    return ORVEX_OVERFLOW;
  }
  numeric.scale = static_cast<std::int8_t>(scale);
  ORVEX_Retcode result = ORVEX_OK;
  Decimal128 v = value;
  if (exponent != -scale) {
    result = setScale(v, scale);
    if (result == ORVEX_OVERFLOW) return result;
  }
  store64(numeric.val, v.low);
  store64(numeric.val + 8, v.high & COEFFICIENT_HIGH_MASK);
  numeric.sign = v.isNegative() ? 0 : 1;
  return result;
}

ORVEX_Retcode numericStructFromString(OdbcNumeric& numeric, const char* text) noexcept {
  std::memset(&numeric, 0, sizeof numeric);
  numeric.sign = 1;
  numeric.precision = 38;
  const char* p = text;
  while (isBlank(*p)) ++p;
  if (*p == '+') {
    ++p;
  } else if (*p == '-') {
    numeric.sign = 0;
    ++p;
  }
  if (*p == 0) return ORVEX_NOT_OK;
  while (*p == '0') ++p;
  if (*p == 0) {
    numeric.sign = 1;
    return ORVEX_OK;
  }
  DecimalLiteral::Digits digits;
  const ORVEX_Retcode scanned = DecimalLiteral::scanDigits(p, 38, digits);
  if (scanned != ORVEX_OK) return scanned;
  const std::size_t integerDigits = digits.integerDigits;
  const std::size_t kept =
      digits.lastNonZero < 38 - integerDigits ? digits.lastNonZero : 38 - integerDigits;
  const char* fraction = digits.fraction;
  const char* rest = digits.rest;
  while (isBlank(*rest)) ++rest;
  if (*rest != 0) return ORVEX_NOT_OK;
  uint128 magnitude = 0;
  for (std::size_t i = 0; i < integerDigits; ++i) magnitude = magnitude * 10 + (p[i] - '0');
  for (std::size_t i = 0; i < kept; ++i) magnitude = magnitude * 10 + (fraction[i] - '0');
  numeric.scale = static_cast<std::int8_t>(kept);
  store64(numeric.val, lowOf(magnitude));
  store64(numeric.val + 8, highOf(magnitude));
  return ORVEX_OK;
}

Decimal128& Decimal128::fromFloat(Decimal128& out, float x, bool& failed) noexcept {
  failed = std::isnan(x);
  if (failed) return out;
  DecimalStatusFlags status = 0;
  const Decimal128 converted = floatToDecimal128(x, DECIMAL_ROUND_HALF_EVEN, status);
  constexpr Decimal128 quantum = {1, 0x3032000000000000ull};
  out = decimal128Quantize(converted, quantum, DECIMAL_ROUND_HALF_EVEN, status);
  failed = (status & DECIMAL_INVALID) != 0;
  return out;
}

Decimal128& Decimal128::fromDouble(Decimal128& out, double x, bool& failed) noexcept {
  failed = std::isnan(x) || std::isinf(x);
  if (failed) return out;
  DecimalStatusFlags status = 0;
  const Decimal128 converted = doubleToDecimal128(x, DECIMAL_ROUND_HALF_EVEN, status);
  if ((status & DECIMAL_INVALID) != 0) {
    failed = true;
    return out;
  }
  const auto digits = static_cast<std::int32_t>(digitCount(converted.high, converted.low));
  const std::int32_t field = converted.exponentField() + digits - 17;
  const Decimal128 quantum = {1, static_cast<std::uint64_t>(field) << 49};
  const Decimal128 result = decimal128Quantize(converted, quantum, DECIMAL_ROUND_HALF_EVEN, status);
  if ((status & DECIMAL_INVALID) != 0) {
    failed = true;
    return out;
  }
  out = result;
  return out;
}

ORVEX_Retcode Decimal128::fromIBMDecFloat128(Decimal128& out, const std::uint8_t* bytes) noexcept {
  out = decFloat128DpdToBid({load64(bytes), load64(bytes + 8)});
  return ORVEX_OK;
}

ORVEX_Retcode Decimal128::fromIBMDecFloat64(Decimal128& out, const std::uint8_t* bytes) noexcept {
  DecimalStatusFlags status = 0;
  out = decFloat64ToDecimal128(decFloat64DpdToBid(load64(bytes)), status);
  return ORVEX_OK;
}

ORVEX_Retcode Decimal128::fromIntelDecFloat64(Decimal128& out, const std::uint8_t* bytes) noexcept {
  DecimalStatusFlags status = 0;
  out = decFloat64ToDecimal128(load64(bytes), status);
  return ORVEX_OK;
}

void Decimal128::toIBMDecFloat128(const Decimal128& value, std::uint8_t* bytes) noexcept {
  const Decimal128 dpd = decFloat128BidToDpd(value);
  store64(bytes, dpd.low);
  store64(bytes + 8, dpd.high);
}

ORVEX_Retcode Decimal128::toIBMDecFloat64(const Decimal128& value, std::uint8_t* bytes) noexcept {
  DecimalStatusFlags status = 0;
  const std::uint64_t bid = decimal128ToDecimal64(value, DECIMAL_ROUND_HALF_EVEN, status);
  if ((status & DECIMAL_OVERFLOW) != 0) return ORVEX_OVERFLOW;
  store64(bytes, decFloat64BidToDpd(bid));
  return ORVEX_OK;
}

ORVEX_Retcode Decimal128::toIntelDecFloat64(const Decimal128& value, std::uint8_t* bytes) noexcept {
  DecimalStatusFlags status = 0;
  const std::uint64_t bid = decimal128ToDecimal64(value, DECIMAL_ROUND_HALF_EVEN, status);
  if ((status & DECIMAL_OVERFLOW) != 0) return ORVEX_OVERFLOW;
  store64(bytes, bid);
  return ORVEX_OK;
}

}  // namespace ORVEX
