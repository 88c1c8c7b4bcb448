// The range rules of numbers going into a narrower type (a numeric
// parameter's column type, an integer host variable of a floating column):
// whether the value fits, decided on the unconverted value.
//
// clang-format off
// | value                 | into an integer type I                       | into REAL (float)                  | into DOUBLE      |
// |-----------------------|----------------------------------------------|------------------------------------|------------------|
// | signed 64-bit         | within I's bounds                            | always (nearest float, one step)   | always (nearest) |
// | unsigned 64-bit       | at most I's largest (never read as negative) | always                             | always           |
// | float or double x     | finite, I's smallest <= x <= I's largest,    | finite, |x| <= 3.4028234663852886e38 | finite           |
// |                       | compared exactly; then truncated toward zero | (a double tested before rounding)  |                  |
// clang-format on
//
// So 32767.9 is refused for SMALLINT and -0.5 for TINYINT (their truncations
// would fit), -0.5 gives 0 for the signed types, and the first floating
// value above 2^31 - 1 or 2^63 - 1 (2^31, 2^63) is refused. Pure functions.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace ORVEX::Conversion::NumericRange {

inline constexpr double LARGEST_REAL = 3.4028234663852886e38;

// True when the integer `value` (of any width and signedness) fits I.
template <class I, class V>
constexpr bool integerFits(V value) noexcept {
  return std::in_range<I>(value);
}

// True when the floating `x` (float or double, compared in its own
// precision and exactly) lies within I's bounds.
template <class I, class F>
bool floatingFits(F x) noexcept {
  if (std::isnan(x) || std::isinf(x)) return false;
  constexpr int DIGITS = std::numeric_limits<I>::digits;
  // The smallest bound is 0 or -2^DIGITS: exact in either type.
  if (x < static_cast<F>(std::numeric_limits<I>::min())) return false;
  if constexpr (DIGITS <= std::numeric_limits<F>::digits) {
    return x <= static_cast<F>(std::numeric_limits<I>::max());  // exact
  } else {
    // The largest bound 2^DIGITS - 1 is not a value of F: compare with
    // 2^DIGITS, which is.
    return x < std::ldexp(F{1}, DIGITS);
  }
}

// The REAL range test of a double, before any rounding.
inline bool doubleFitsReal(double x) noexcept {
  return !std::isnan(x) && !std::isinf(x) && std::fabs(x) <= LARGEST_REAL;
}

// The REAL range test of a float: it is finite.
inline bool isInRealRange(float x) noexcept { return std::isfinite(x); }

}  // namespace ORVEX::Conversion::NumericRange
