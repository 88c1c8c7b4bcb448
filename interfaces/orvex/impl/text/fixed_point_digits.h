// The exact decimal digits of a double in fixed-point form, for the
// formatted output engine's "f" conversion.
//
// Every finite double is an integer times a power of two, so its decimal
// expansion is finite: at most 309 digits before the point and at most 1074
// after it. The digits are computed exactly (no floating-point arithmetic)
// in a working area of that size, so no value can overrun it; digits
// asked for beyond the expansion are zeros and are only counted. Rounding
// at the last digit asked for is half away from zero on the exact value.
// Pure; any thread may call. Internal to interfaces/orvex/impl/text.
#pragma once

#include <cstddef>

namespace support::UC::impl {

inline constexpr std::size_t MAX_INTEGER_DIGITS = 310;  // 309 and a carry
inline constexpr std::size_t MAX_FRACTION_DIGITS = 1074;

struct FixedPointDigits {
  char integer[MAX_INTEGER_DIGITS];  // at least one digit, no leading zeros
  std::size_t integerLength;
  char fraction[MAX_FRACTION_DIGITS];  // the digits after the point that were computed
  std::size_t fractionLength;
  std::size_t trailingZeros;  // further "0" digits after `fraction`
};

// The digits of |value| (finite) with `precision` digits after the point.
void fixedPointDigits(double value, std::size_t precision, FixedPointDigits& out) noexcept;

}  // namespace support::UC::impl
