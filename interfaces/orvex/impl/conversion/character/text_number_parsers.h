// Number and date fields read from the text of a character value, as the
// character converters need them. Locale-free: digits are 0-9, the point is
// ".", blanks are space and 09-0D.
//
// Every reader takes a zero-terminated text and reports where it stopped;
// none allocates. Any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORVEX::Conversion::TextNumbers {

// The value text without leading and trailing blanks, copied with a zero
// into `field` of `size` bytes; false (nothing copied) when it needs more
// than size - 1 characters or holds a zero byte (no number text does).
bool trimInto(const std::uint8_t* data, std::size_t length, char* field, std::size_t size,
              std::size_t& trimmed) noexcept;

enum class Parsed {
  Number,    // a number was read
  Range,     // a number beyond the type's range (the value is saturated)
  NoNumber,  // no digits where the number should be
};

// Base-10 integers in the manner of the C library's strto*: blanks, an
// optional sign, digits; `end` points behind the digits (at the text when
// none were read). The unsigned reader accepts a "-" and negates, as its
// C counterpart does.
Parsed parseInt32(const char* text, std::int32_t& value, const char*& end) noexcept;
Parsed parseInt64(const char* text, std::int64_t& value, const char*& end) noexcept;
Parsed parseUInt64(const char* text, std::uint64_t& value, const char*& end) noexcept;

// A decimal floating-point number: blanks, an optional sign, digits with at
// most one point (at least one digit), an optional exponent of "e" or "E",
// an optional sign and digits. The nearest double, ties to even; a value
// beyond the double range gives Range (and the infinity of its sign), one
// below the smallest subnormal rounds to zero without a report. Infinity,
// NaN and hexadecimal forms are no decimal numbers: NoNumber.
Parsed parseDecimalDouble(const char* text, double& value, const char*& end) noexcept;

// Reads numbers by `format` in the manner of the C library's sscanf with
// "%Nhd" conversions: a blank in the format skips any white space (also
// none), "%Nhd" skips white space and reads an optional sign and digits, at
// most N characters in all, and any other character must match itself.
// Returns the count of numbers stored in `out` before the first mismatch.
int scanShorts(const char* text, const char* format, std::int16_t* out, int capacity) noexcept;

}  // namespace ORVEX::Conversion::TextNumbers
