// Decimal text to binary floating point, for the number input of the
// streams: the number reader collects the characters of a floating-point
// number and hands the text here.
//
// Rules this file keeps:
// * The conversion is integer arithmetic on a table of powers of ten; it
//   allocates nothing, keeps no state and may be called from any thread.
// * Of the mantissa only the first 15 significant digits count; later digits
//   are dropped without rounding (they only move the decimal exponent).
// * The value of those 15 digits times the power of ten is rounded correctly
//   to the nearest binary64 (binary32 for text_to_float), ties to even,
//   subnormal results included; the sign is kept on zero results.
// * Nothing is reported: a value above the range is an infinity, one below
//   half the smallest subnormal a zero; text that does not fit the syntax
//   simply ends the number.
#pragma once

#include <cstdint>

namespace zqtc::impl {

// Reads a number from the NUL-terminated `text` up to the first character
// that does not fit
//   [+-] digits-with-at-most-one-point [(e|E) [+| |-] digits]
// and returns its value; the rest of the text is ignored. An exponent mark
// without a digit after it (and its optional sign) adds nothing. A mantissa
// without a digit other than leading zeros is a zero with the text's sign.
// A first significant digit above 10^308 gives an infinity with the sign,
// one below 10^-324 a zero with the sign. Exponent digits saturate, so a
// huge exponent reads as an infinity or a zero, never wraps.
double text_to_double(const char* text) noexcept;

// The same, rounded correctly to binary32 (not rounded twice through
// binary64).
float text_to_float(const char* text) noexcept;

// One power of ten of the scaling table: 10^e = fraction * 2^(exponent - 64),
// the fraction normalised (top bit set) and rounded to nearest.
struct ten_power {
  std::uint64_t fraction;
  std::int16_t exponent;
};

// The scaling table, ten_power_count entries: 10^1 to 10^27 (exact), then
// 10^27, 10^55, ..., 10^307 (index 26 serves both runs), then 10^-28,
// 10^-56, ..., 10^-364. The table is static and never changes.
inline constexpr int ten_power_count = 50;
const ten_power* ten_power_table() noexcept;

}  // namespace zqtc::impl
