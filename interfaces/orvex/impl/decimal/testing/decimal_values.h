// Decimal128 and decimal64 values for the tests of the decimal layer, built
// from a coefficient written in decimal digits, an exponent and a sign, and
// the fields of a decimal64 in BID read back.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/decimal/decimal128.h"

namespace ORVEX::testing {

__extension__ using uint128 = unsigned __int128;

inline uint128 wide(const char* digits) {
  uint128 v = 0;
  for (const char* p = digits; *p != 0; ++p) v = v * 10 + static_cast<unsigned>(*p - '0');
  return v;
}

inline std::string digitsOf(uint128 v) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return s;
}

// coefficient * 10^exponent (BID), negative when asked.
inline Decimal128 d128(const char* coefficient, std::int32_t exponent, bool negative = false) {
  const uint128 c = wide(coefficient);
  return Decimal128::make(negative, static_cast<std::uint64_t>(c >> 64),
                          static_cast<std::uint64_t>(c), exponent);
}

inline uint128 coefficientOf(const Decimal128& v) {
  return (static_cast<uint128>(v.high & Decimal128::COEFFICIENT_HIGH_MASK) << 64) | v.low;
}

// "[-]coefficient E exponent" of a finite small-form Decimal128.
inline std::string show(const Decimal128& v) {
  return (v.isNegative() ? "-" : "") + digitsOf(coefficientOf(v)) + "E" +
         std::to_string(v.exponent());
}

// A decimal64 in BID: small form below 2^53, else large form.
inline std::uint64_t d64(std::uint64_t coefficient, std::int32_t exponent, bool negative = false) {
  const std::uint64_t sign = negative ? 0x8000000000000000ull : 0;
  const auto biased = static_cast<std::uint64_t>(exponent + 398);
  if (coefficient < (std::uint64_t{1} << 53)) return sign | (biased << 53) | coefficient;
  return sign | (std::uint64_t{3} << 61) | (biased << 51) |
         (coefficient & ((std::uint64_t{1} << 51) - 1));
}

// "[-]coefficient E exponent" of a finite decimal64 in BID.
inline std::string show64(std::uint64_t bid) {
  const bool large = ((bid >> 61) & 3) == 3;
  const std::uint64_t c = large ? (std::uint64_t{4} << 51) | (bid & ((std::uint64_t{1} << 51) - 1))
                                : bid & ((std::uint64_t{1} << 53) - 1);
  const auto e = static_cast<std::int32_t>(large ? (bid >> 51) & 0x3FF : (bid >> 53) & 0x3FF);
  return ((bid >> 63) != 0 ? "-" : "") + std::to_string(c) + "E" + std::to_string(e - 398);
}

}  // namespace ORVEX::testing
