// Digit writers: the text of an integer written backwards in front of a
// given position, under base flags, for the bounded conversions of
// zqt/base/itoa.h and the output converters' number texts.
//
// Rules every writer keeps:
// * It writes the digits (and a "-" for negative decimal values) into the
//   characters before `end` and returns the first character written; the
//   caller provides room for the longest text of the type (22 characters
//   hold every text here: 22 octal digits of a 64-bit value).
// * The base flags are their own word, not zqtc::ios_base's: the base field
//   (DIGITS_BASE_FIELD) holds DIGITS_DECIMAL, DIGITS_OCTAL or
//   DIGITS_HEXADECIMAL, any other value there means decimal, and
//   DIGITS_UPPER_CASE picks "0123456789ABCDEF" over "0123456789abcdef".
// * A negative value is written in decimal with its sign; in octal and
//   hexadecimal its two's-complement bits are written (the 16-bit value
//   widened to 32 bits first). The smallest value of a type needs no special
//   case: the last digit is taken before the rest is negated.
// Pure functions; any thread may call them.
#pragma once

#include <cstdint>

namespace zqtc::impl {

inline constexpr std::uint32_t DIGITS_UPPER_CASE = 0x4;
inline constexpr std::uint32_t DIGITS_DECIMAL = 0x200;
inline constexpr std::uint32_t DIGITS_OCTAL = 0x400;
inline constexpr std::uint32_t DIGITS_HEXADECIMAL = 0x800;
inline constexpr std::uint32_t DIGITS_BASE_FIELD = 0xE00;

// The longest text any writer here produces.
inline constexpr int MAX_DIGIT_TEXT = 22;

// The base the flags select: 8, 16, or 10 for any other base field.
constexpr unsigned digitBase(std::uint32_t flags) noexcept {
  switch (flags & DIGITS_BASE_FIELD) {
    case DIGITS_OCTAL:
      return 8;
    case DIGITS_HEXADECIMAL:
      return 16;
    default:
      return 10;
  }
}

// Decimal digits of an unsigned value (at least one).
char* writeUInt64Decimal(std::uint64_t value, char* end) noexcept;

// Decimal digits with "-" in front of a negative value.
char* writeInt16Decimal(std::int16_t value, char* end) noexcept;
char* writeInt64Decimal(std::int64_t value, char* end) noexcept;

// The value in the base of `flags`; 0 gives "0".
char* writeInt16Digits(std::int16_t value, std::uint32_t flags, char* end) noexcept;
char* writeUInt32Digits(std::uint32_t value, std::uint32_t flags, char* end) noexcept;
char* writeUInt8Digits(std::uint8_t value, std::uint32_t flags, char* end) noexcept;
char* writeInt64Digits(std::int64_t value, std::uint32_t flags, char* end) noexcept;

}  // namespace zqtc::impl
