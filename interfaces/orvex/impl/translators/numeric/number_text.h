// The number texts that character host values give for numeric parameters:
// their syntax check and their readings as an integer or a double.
// Locale-free whatever the process locale (the library runs inside other
// programs): digits are 0-9, blanks are space and 09-0D.
//
// Grammar of a number text, over exactly the bytes given (nothing behind
// them is read):
//
//   blanks* [+-]? mantissa exponent? blanks*
//   mantissa: digit+ (sep digit*)?  |  sep digit+
//   sep:      '.' or ','
//   exponent: [eE] [+-]? digit+
//
// Both readings take a text that passed the check. The separator ',' reads
// as '.', and an exponent scales the value, for integer columns too (the
// integer is the scaled value truncated toward zero): "1,5" is 1.5 and
// "1e3" is 1000, never 1.
//
// No function allocates, throws or keeps state; any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORVEX::Conversion::NumberText {

inline constexpr bool isBlank(std::uint8_t c) noexcept {
  return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// True when the `length` bytes at `data` form a number text.
bool isValidNumberString(const std::uint8_t* data, std::size_t length) noexcept;

// An integer reading: the text's sign and the magnitude of its value
// truncated toward zero. `overflow` when the value lies beyond the reading
// of its sign: below -9223372036854775808 for a text whose first non-blank
// is '-', above 18446744073709551615 for any other (the magnitude is then
// meaningless). "-0" is negative with magnitude 0.
struct IntegerReading {
  bool negative = false;
  bool overflow = false;
  std::uint64_t magnitude = 0;
};
IntegerReading readInteger(const std::uint8_t* data, std::size_t length) noexcept;

// What an integer reading gives a column: the value as a signed 64-bit
// number (a text beginning with '-') or as an unsigned one of at most
// 9223372036854775807 (any other), or a text beyond both, which is
// reported by quoting the text itself.
struct IntegerValue {
  enum class Kind { Signed, Unsigned, BeyondRange };
  Kind kind = Kind::BeyondRange;
  std::int64_t signedValue = 0;
  std::uint64_t unsignedValue = 0;
};
IntegerValue integerValue(const IntegerReading& reading) noexcept;

// The nearest double of a number text, ties to even; an underflow gives
// zero or a subnormal of the text's sign. False (value untouched) when the
// magnitude is beyond the largest double.
bool readDouble(const std::uint8_t* data, std::size_t length, double& value) noexcept;

// The double of a plain number text, the shape programs write: an optional
// '-', then a digit or '.', the whole read by one pass of the standard
// reader (the mantissa with '.', an exponent), nearest, ties to even.
// False (value untouched) for any other text (blanks, '+', ',', a text that
// does not pass the check, a magnitude beyond the double's range either
// way): take the check and readDouble then. A plain text passes the check,
// and this reading is readDouble's.
bool readPlainDouble(const std::uint8_t* data, std::size_t length, double& value) noexcept;

}  // namespace ORVEX::Conversion::NumberText
