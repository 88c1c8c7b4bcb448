// Decimal128 into the binary integer and floating-point types.
#include <charconv>
#include <cstdint>
#include <limits>

#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/decimal/decimal_arithmetic.h"

namespace ORVEX {

using namespace DecimalArithmetic;

namespace {

template <class T>
int toInteger(const Decimal128& value, T& out) noexcept {
  if (value.isInfinityMarker()) return 3;
  if (value.isNullMarker()) return 1;
  const uint128 c = toWide(value.high & Decimal128::COEFFICIENT_HIGH_MASK, value.low);
  if (c == 0) {
    out = 0;
    return 0;
  }
  const bool negative = value.isNegative();
  if (negative && !std::numeric_limits<T>::is_signed) return 3;
  const std::int32_t x = value.exponent();
  uint128 m = c;
  int result = 0;
  if (x > 0) {
    // 10^20 already exceeds every target.
    if (x > 20) return 3;
    const uint128 p = pow10(x);
    if (m > (~uint128{0}) / p) return 3;
    m *= p;
  } else if (x < 0) {
    result = 2;
    m = -x > 38 ? 0 : m / pow10(-x);
  }
  const uint128 limit = negative ? uint128{0} - static_cast<uint128>(std::numeric_limits<T>::min())
                                 : static_cast<uint128>(std::numeric_limits<T>::max());
  if (m > limit) return 3;
  if (negative) {
    out = static_cast<T>(-static_cast<zqtc::impl::int128>(m));
  } else {
    out = static_cast<T>(m);
  }
  return result;
}

}  // namespace

int Decimal128::toInt8(const Decimal128& v, std::int8_t& out) noexcept { return toInteger(v, out); }
int Decimal128::toUInt8(const Decimal128& v, std::uint8_t& out) noexcept {
  return toInteger(v, out);
}
int Decimal128::toInt16(const Decimal128& v, std::int16_t& out) noexcept {
  return toInteger(v, out);
}
int Decimal128::toUInt16(const Decimal128& v, std::uint16_t& out) noexcept {
  return toInteger(v, out);
}
int Decimal128::toInt32(const Decimal128& v, std::int32_t& out) noexcept {
  return toInteger(v, out);
}
int Decimal128::toUInt32(const Decimal128& v, std::uint32_t& out) noexcept {
  return toInteger(v, out);
}
int Decimal128::toInt64(const Decimal128& v, std::int64_t& out) noexcept {
  return toInteger(v, out);
}
int Decimal128::toUInt64(const Decimal128& v, std::uint64_t& out) noexcept {
  return toInteger(v, out);
}

int Decimal128::toDouble(const Decimal128& value, double& out) noexcept {
  if (value.isInfinityMarker()) return 3;
  if (value.isNullMarker()) return 1;
  std::uint8_t digits[MAX_DIGITS];
  const std::size_t n = getDigits(value, digits);
  if (n == 0) {
    out = 0.0;
    return 0;
  }
  // "-<digits>e<exponent>" through a locale-free, correctly rounded
  // text-to-double conversion.
  char text[MAX_DIGITS + 16];
  char* p = text;
  if (value.isNegative()) *p++ = '-';
  for (std::size_t i = 0; i < n; ++i) *p++ = static_cast<char>('0' + digits[i]);
  *p++ = 'e';
  p = std::to_chars(p, text + sizeof text, value.exponent()).ptr;
  double x = 0;
  const std::from_chars_result r = std::from_chars(text, p, x);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves x alone there: an infinity above, 0.0 below.
    const bool large = value.exponent() > 0;
    x = large ? std::numeric_limits<double>::infinity() : 0.0;
    if (value.isNegative()) x = -x;
  }
  out = x;
  return 0;
}

}  // namespace ORVEX
