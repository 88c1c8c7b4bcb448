// The digit scan that the Decimal128 literal and the numeric-structure
// literal share: integer digits up to an optional point, then fraction
// digits up to the first non-digit. Internal to interfaces/orvex/impl/decimal.
#pragma once

#include <cstddef>
#include <cstring>

#include "interfaces/orvex/retcode.h"

namespace ORVEX::DecimalLiteral {

inline bool isBlank(char c) noexcept { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
inline bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

struct Digits {
  const char* integer;        // the first integer digit
  std::size_t integerDigits;  // how many
  const char* fraction;       // the first fraction digit (null without a point)
  std::size_t lastNonZero;    // fraction digits up to the last nonzero one
  const char* rest;           // the first character after the digits
};

// Scans `p` (leading blanks, sign and zeros already skipped). With a point
// anywhere in the text the characters before it are the integer digits:
// more than `maxInteger` give ORVEX_OVERFLOW, a non-digit among them
// ORVEX_NOT_OK. Without a point the leading digits are the integer digits
// (more than `maxInteger`: ORVEX_OVERFLOW). ORVEX_OK otherwise.
inline ORVEX_Retcode scanDigits(const char* p, std::size_t maxInteger, Digits& out) noexcept {
  out = {p, 0, nullptr, 0, p};
  if (const char* point = std::strchr(p, '.')) {
    out.integerDigits = static_cast<std::size_t>(point - p);
    if (out.integerDigits > maxInteger) return ORVEX_OVERFLOW;
    for (const char* q = p; q < point; ++q) {
      if (!isDigit(*q)) return ORVEX_NOT_OK;
    }
    out.fraction = point + 1;
    for (out.rest = out.fraction; isDigit(*out.rest); ++out.rest) {
      if (*out.rest != '0') out.lastNonZero = static_cast<std::size_t>(out.rest - out.fraction) + 1;
    }
    return ORVEX_OK;
  }
  while (isDigit(p[out.integerDigits])) ++out.integerDigits;
  if (out.integerDigits > maxInteger) return ORVEX_OVERFLOW;
  out.rest = p + out.integerDigits;
  return ORVEX_OK;
}

}  // namespace ORVEX::DecimalLiteral
