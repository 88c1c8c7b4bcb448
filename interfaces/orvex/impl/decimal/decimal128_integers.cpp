// Decimal128 into integers of every width and into double.
#include <charconv>
#include <limits>
#include <system_error>

#include "interfaces/orvex/impl/decimal/decimal128.h"

namespace ORVEX {
namespace {

// The integer part accumulated in the target's own width, so that no step
// leaves its range: each multiplication is preceded by a test against the
// bound divided by ten.
template <class Integer>
int toInteger(const Decimal128& value, Integer& out) noexcept {
  if (value.isInfinityMarker()) return 3;
  if (value.isNullMarker()) return 1;
  std::uint8_t digits[Decimal128::MAX_DIGITS];
  const auto n = static_cast<std::int32_t>(Decimal128::getDigits(value, digits));
  if (n == 0) {
    out = 0;
    return 0;
  }
  const bool negative = value.isNegative();
  if (std::numeric_limits<Integer>::min() == 0 && negative) return 3;
  const std::int32_t e = value.exponent();
  if (e < 0 && -e >= n) {
    out = 0;
    return 2;
  }
  const std::int32_t k = e >= 0 ? n : n + e;
  constexpr Integer MAX = std::numeric_limits<Integer>::max();
  constexpr Integer MIN = std::numeric_limits<Integer>::min();
  Integer v = static_cast<Integer>(negative ? -static_cast<Integer>(digits[0]) : digits[0]);
  const auto step = [&v, negative](Integer d) noexcept {
    if (negative) {
      if (v < MIN / 10) return false;
      v = static_cast<Integer>(v * 10);
      if (v < MIN + d) return false;
      v = static_cast<Integer>(v - d);
    } else {
      if (v > MAX / 10) return false;
      v = static_cast<Integer>(v * 10);
      if (v > MAX - d) return false;
      v = static_cast<Integer>(v + d);
    }
    return true;
  };
  for (std::int32_t i = 1; i < k; ++i) {
    if (!step(static_cast<Integer>(digits[i]))) return 3;
  }
  for (std::int32_t i = 0; i < e; ++i) {
    if (!step(0)) return 3;
  }
  out = v;
  return e >= 0 ? 0 : 2;
}

}  // namespace

int Decimal128::toInt16(const Decimal128& value, std::int16_t& out) noexcept {
  return toInteger(value, out);
}
int Decimal128::toInt32(const Decimal128& value, std::int32_t& out) noexcept {
  return toInteger(value, out);
}
int Decimal128::toInt64(const Decimal128& value, std::int64_t& out) noexcept {
  return toInteger(value, out);
}
int Decimal128::toUInt8(const Decimal128& value, std::uint8_t& out) noexcept {
  return toInteger(value, out);
}
int Decimal128::toInt8(const Decimal128& value, std::int8_t& out) noexcept {
  return toInteger(value, out);
}
int Decimal128::toUInt16(const Decimal128& value, std::uint16_t& out) noexcept {
  return toInteger(value, out);
}
int Decimal128::toUInt32(const Decimal128& value, std::uint32_t& out) noexcept {
  return toInteger(value, out);
}
int Decimal128::toUInt64(const Decimal128& value, std::uint64_t& out) noexcept {
  return toInteger(value, out);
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
  // "<digits>e<exponent>", read locale-free and correctly rounded.
  char text[MAX_DIGITS + 16];
  char* p = text;
  for (std::size_t i = 0; i < n; ++i) *p++ = static_cast<char>('0' + digits[i]);
  *p++ = 'e';
  p = std::to_chars(p, text + sizeof text, value.exponent()).ptr;
  double magnitude = 0;
  if (std::from_chars(text, p, magnitude).ec == std::errc::result_out_of_range) {
    // Beyond the range one way or the other: the position of the leading
    // digit tells which.
    magnitude = static_cast<std::int64_t>(n) + value.exponent() > 0
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
  }
  out = value.isNegative() ? -magnitude : magnitude;
  return 0;
}

}  // namespace ORVEX
