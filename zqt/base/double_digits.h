// The leading decimal digits and the decimal exponent of a double, the
// first step of writing a floating-point number as text.
//
// The digits are those of a 64-bit integer approximation of the value,
// computed in double arithmetic: 15 to 17 digits for normal numbers, fewer
// for subnormal ones. The approximation is within 2.5e-15 of the value, so
// the last one or two digits may differ from the exact decimal expansion
// (more of them where the exact digits run through a row of 9s or 0s), and
// 17 digits need not read back as the same double. The digits are cut to
// the count asked for, never rounded.
// The function keeps no state and may be called from any thread.
#pragma once

#include <cstddef>

namespace zqtc::impl {

// Writes the leading digits of `value` into `buffer` of `size` bytes, as a
// NUL-terminated text of at most min(digits, size - 1) digits, and returns
// `buffer`. The value is then 0.d1d2d3... * 10^exponent; 1.0 gives
// "1000000000000000" and exponent 1, and 1234.5 with 3 digits gives "123"
// and exponent 4. Zero (of either sign) gives "0" with exponent 0.
//
// `negative` receives the sign bit of `value` and `exponent` starts at 0;
// both are set in every case. Returns nullptr, writing nothing, when size
// is below 2, or for infinity and NaN when size is below 5. Infinity gives
// "Inf" when size is below 9 and "Infinity" otherwise, a NaN gives "QNaN"
// (quiet) or "SNaN" (signalling); for them exponent stays 0.
char* double_to_digits(double value, int digits, int& exponent, bool& negative, char* buffer,
                       std::size_t size) noexcept;

}  // namespace zqtc::impl
