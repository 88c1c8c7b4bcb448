// Decimal128 text: the literal parser with its exponent suffix, the plain
// and scientific texts and the trace form.
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/decimal/decimal_arithmetic.h"
#include "interfaces/orvex/impl/decimal/decimal_literal.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

using namespace DecimalArithmetic;

namespace {

using DecimalLiteral::isBlank;
using DecimalLiteral::isDigit;

// Appends the decimal text of v at p; returns the end.
char* appendInteger(char* p, std::int64_t v) noexcept {
  if (v < 0) {
    *p++ = '-';
    v = -v;
  }
  char reversed[24];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *p++ = reversed[--n];
  return p;
}

// Writes the coefficient's digits as characters at p; returns the end.
char* appendDigits(char* p, const Decimal128& value, std::size_t& count) noexcept {
  std::uint8_t digits[Decimal128::MAX_DIGITS];
  count = Decimal128::getDigits(value, digits);
  for (std::size_t i = 0; i < count; ++i) *p++ = static_cast<char>('0' + digits[i]);
  return p;
}

// "inf" or "null" for a marker; returns the end, or null for a number.
char* appendMarker(char* p, const Decimal128& value) noexcept {
  const char* word = value.isInfinityMarker() ? "inf" : value.isNullMarker() ? "null" : nullptr;
  if (word == nullptr) return nullptr;
  const std::size_t n = std::strlen(word);
  std::memcpy(p, word, n);
  return p + n;
}

// Writes the marker word, or the sign and, for a zero coefficient, the digit
// 0; `digitsFollow` tells whether a nonzero value's digits come next.
char* appendPrefix(char* p, const Decimal128& value, bool& digitsFollow) noexcept {
  digitsFollow = false;
  if (char* end = appendMarker(p, value)) return end;
  if (value.isNegative()) *p++ = '-';
  digitsFollow = !value.isZero();
  if (!digitsFollow) *p++ = '0';
  return p;
}

}  // namespace

int parseExponentSuffix(const char* text, std::int16_t& exponent) noexcept {
  exponent = 0;
  const char* p = text;
  while (isBlank(*p)) ++p;
  if (*p == 0) return 0;
  if (*p != 'E' && *p != 'e') return 1;
  ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!isDigit(*p)) return 1;
  while (*p == '0') ++p;
  std::int32_t magnitude = 0;
  const std::int32_t limit = negative ? 32768 : 32767;
  for (; isDigit(*p); ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > limit) magnitude = limit;
  }
  while (isBlank(*p)) ++p;
  if (*p != 0) return 1;
  exponent = static_cast<std::int16_t>(negative ? -magnitude : magnitude);
  return 0;
}

ORVEX_Retcode Decimal128::fromString(Decimal128& out, const char* text) noexcept {
  const char* p = text;
  while (isBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p == 0) return ORVEX_NOT_OK;
  while (*p == '0') ++p;
  if (*p == 0) {
    out = {0, ZERO_HIGH};
    return ORVEX_OK;
  }

  DecimalLiteral::Digits digits;
  const ORVEX_Retcode scanned = DecimalLiteral::scanDigits(p, 34, digits);
  if (scanned != ORVEX_OK) return scanned;
  std::int16_t suffix = 0;
  if (parseExponentSuffix(digits.rest, suffix) != 0) return ORVEX_NOT_OK;
  const std::size_t integerDigits = digits.integerDigits;
  const std::size_t keptFraction =
      digits.lastNonZero < 34 - integerDigits ? digits.lastNonZero : 34 - integerDigits;
  const char* integer = digits.integer;
  const char* fraction = digits.fraction;

  uint128 coefficient = 0;
  for (std::size_t i = 0; i < integerDigits; ++i)
    coefficient = coefficient * 10 + (integer[i] - '0');
  for (std::size_t i = 0; i < keptFraction; ++i)
    coefficient = coefficient * 10 + (fraction[i] - '0');
  const std::int32_t exponent = suffix - static_cast<std::int32_t>(keptFraction);
  if (exponent < MIN_EXPONENT || exponent > MAX_EXPONENT) return ORVEX_OVERFLOW;
  out = encode128(negative, exponent + EXPONENT_BIAS, coefficient);
  return ORVEX_OK;
}

void Decimal128::toString(const Decimal128& value, char* text) noexcept {
  bool digitsFollow = false;
  char* p = appendPrefix(text, value, digitsFollow);
  if (digitsFollow) {
    std::uint8_t digits[MAX_DIGITS];
    const auto n = static_cast<std::int64_t>(getDigits(value, digits));
    const std::int64_t e = value.exponent();
    const std::int64_t point = e + n;  // digits before the point
    const auto put = [&p, &digits](std::int64_t i) { *p++ = static_cast<char>('0' + digits[i]); };
    if (point <= 0) {
      *p++ = '0';
      *p++ = '.';
      for (std::int64_t i = 0; i < -point; ++i) *p++ = '0';
      for (std::int64_t i = 0; i < n; ++i) put(i);
    } else if (point < n) {
      for (std::int64_t i = 0; i < point; ++i) put(i);
      *p++ = '.';
      for (std::int64_t i = point; i < n; ++i) put(i);
    } else {
      for (std::int64_t i = 0; i < n; ++i) put(i);
      for (std::int64_t i = 0; i < e; ++i) *p++ = '0';
    }
  }
  *p = 0;
}

void Decimal128::toScientificString(const Decimal128& value, char* text) noexcept {
  bool digitsFollow = false;
  char* p = appendPrefix(text, value, digitsFollow);
  if (digitsFollow) {
    *p++ = '0';
    *p++ = '.';
    std::size_t n = 0;
    p = appendDigits(p, value, n);
    *p++ = 'E';
    p = appendInteger(p, value.exponent() + static_cast<std::int64_t>(n));
  }
  *p = 0;
}

zqtc::ostream& operator<<(zqtc::ostream& out, const Decimal128& value) {
  char text[Decimal128::SCIENTIFIC_TEXT_SIZE];
  char* p = appendMarker(text, value);
  if (p == nullptr) {
    p = text;
    if (value.isNegative()) *p++ = '-';
    *p++ = '0';
    *p++ = '.';
    std::size_t n = 0;
    p = appendDigits(p, value, n);
    *p++ = 'E';
    p = appendInteger(p, value.exponent() + static_cast<std::int64_t>(n));
  }
  *p = 0;
  return out << text;
}

}  // namespace ORVEX
