// Numbers and texts of connect property values as the connection's checks
// read them: the value's characters as 8-bit text whatever encoding it was
// stored in, and the C library's integer conversions as they behave where
// `long` is 32 bits, with every result defined (no overflow is undefined).
//
// Nothing here raises except through allocation (asciiValue); any thread
// may call.
#pragma once

#include <cstdint>

#include "zqt/base/string.h"

namespace ORVEX {

class ConnectProperties;

namespace PropertyNumbers {

// strtoul with a 32-bit unsigned long: leading white space (space, \t, \n,
// \v, \f, \r) skipped, an optional "+" or "-", then digits of `base` (2 to
// 36, or 0: "0x" or "0X" selects 16, a leading "0" 8, else 10; for base 16
// a "0x" prefix is also allowed). No digits give 0, a value above
// 4294967295 gives 4294967295, a "-" the negated value modulo 2^32. A null
// text gives 0.
std::uint32_t toUnsignedLong(const char* text, int base) noexcept;

// atoi with a 32-bit int, defined for every text: as toUnsignedLong in base
// 10 with a sign, a value outside the int range giving the nearest of
// -2147483648 and 2147483647. A null text gives 0.
std::int32_t toInt(const char* text) noexcept;

// strtol in base 10 with a 32-bit long, and whether any digit was read.
std::int32_t toLong(const char* text, bool& anyDigit) noexcept;

// One int as a formatted stream extraction reads it from `at`: white space
// skipped, an optional sign, at least one decimal digit; false (nothing
// stored) without a digit or for a value outside the int range. `at` moves
// past what was read.
bool readStreamInt(const char*& at, std::int32_t& out) noexcept;

}  // namespace PropertyNumbers

// The value of the property `name` as 8-bit text (its characters converted
// to ASCII; a value that cannot be converted reads as empty); `present`
// tells whether the property has a value (an empty value reads as absent,
// as ConnectProperties::getProperty reads it).
zqtc::string asciiValue(const ConnectProperties& properties, const char* name, bool& present);

}  // namespace ORVEX
