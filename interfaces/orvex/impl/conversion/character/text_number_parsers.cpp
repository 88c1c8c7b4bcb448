// Number and date fields of character values.
#include "interfaces/orvex/impl/conversion/character/text_number_parsers.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace ORVEX::Conversion::TextNumbers {
namespace {

bool isBlank(char c) noexcept { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Digits of a magnitude below `limit`, saturating at it; Range past it.
Parsed readMagnitude(const char*& p, std::uint64_t limit, std::uint64_t& magnitude) noexcept {
  if (!isDigit(*p)) return Parsed::NoNumber;
  magnitude = 0;
  bool range = false;
  for (; isDigit(*p); ++p) {
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      range = true;
    } else if (!range) {
      magnitude = magnitude * 10 + digit;
    }
  }
  return range ? Parsed::Range : Parsed::Number;
}

template <class Signed>
Parsed parseSigned(const char* text, Signed& value, const char*& end) noexcept {
  const char* p = text;
  while (isBlank(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const std::uint64_t max = static_cast<std::uint64_t>(std::numeric_limits<Signed>::max());
  std::uint64_t magnitude = 0;
  const Parsed parsed = readMagnitude(p, negative ? max + 1 : max, magnitude);
  if (parsed == Parsed::NoNumber) {
    value = 0;
    end = text;
    return parsed;
  }
  end = p;
  value = negative ? static_cast<Signed>(0 - magnitude) : static_cast<Signed>(magnitude);
  if (negative && magnitude == max + 1) value = std::numeric_limits<Signed>::min();
  return parsed;
}

}  // namespace

bool trimInto(const std::uint8_t* data, std::size_t length, char* field, std::size_t size,
              std::size_t& trimmed) noexcept {
  const auto blank = [](std::uint8_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); };
  std::size_t begin = 0;
  while (begin < length && blank(data[begin])) ++begin;
  while (length > begin && blank(data[length - 1])) --length;
  trimmed = length - begin;
  if (trimmed > size - 1) return false;
  if (trimmed != 0) {
    if (std::memchr(data + begin, 0, trimmed) != nullptr) return false;
    std::memcpy(field, data + begin, trimmed);
  }
  field[trimmed] = 0;
  return true;
}

Parsed parseInt32(const char* text, std::int32_t& value, const char*& end) noexcept {
  return parseSigned(text, value, end);
}

Parsed parseInt64(const char* text, std::int64_t& value, const char*& end) noexcept {
  return parseSigned(text, value, end);
}

Parsed parseUInt64(const char* text, std::uint64_t& value, const char*& end) noexcept {
  const char* p = text;
  while (isBlank(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  std::uint64_t magnitude = 0;
  const Parsed parsed = readMagnitude(p, std::numeric_limits<std::uint64_t>::max(), magnitude);
  if (parsed == Parsed::NoNumber) {
    value = 0;
    end = text;
    return parsed;
  }
  end = p;
  value = negative && parsed == Parsed::Number ? 0 - magnitude : magnitude;
  return parsed;
}

Parsed parseDecimalDouble(const char* text, double& value, const char*& end) noexcept {
  const char* p = text;
  while (isBlank(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* number = p;  // from_chars takes no "+"; a "-" is kept by the sign below
  // The mantissa, and the decimal exponent of its first nonzero digit.
  std::int64_t leading = 0;
  bool nonZero = false;
  std::size_t digits = 0;
  bool point = false;
  for (;; ++p) {
    if (isDigit(*p)) {
      ++digits;
      if (*p != '0' && !nonZero) nonZero = true;
      if (!point && nonZero) ++leading;
      if (point && !nonZero) --leading;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) {
    value = 0;
    end = text;
    return Parsed::NoNumber;
  }
  std::int64_t exponent = 0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    const bool negativeExponent = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    if (isDigit(*q)) {
      for (; isDigit(*q); ++q) {
        if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
      }
      if (negativeExponent) exponent = -exponent;
      p = q;
    }
  }
  end = p;
  double magnitude = 0;
  const std::from_chars_result r = std::from_chars(number, p, magnitude);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the range in one direction or the other: the position of the
    // first nonzero digit tells which.
    const bool large = nonZero && leading - 1 + exponent >= 0;
    magnitude = large ? std::numeric_limits<double>::infinity() : 0.0;
    value = negative ? -magnitude : magnitude;
    return large ? Parsed::Range : Parsed::Number;
  }
  value = negative ? -magnitude : magnitude;
  return Parsed::Number;
}

int scanShorts(const char* text, const char* format, std::int16_t* out, int capacity) noexcept {
  const char* p = text;
  int stored = 0;
  for (const char* f = format; *f != 0; ++f) {
    if (isBlank(*f)) {
      while (isBlank(*p)) ++p;
      continue;
    }
    if (*f != '%') {
      if (*p != *f) return stored;
      ++p;
      continue;
    }
    // "%Nhd"
    int width = 0;
    for (++f; isDigit(*f); ++f) width = width * 10 + (*f - '0');
    f += 1;  // past "h"; the loop's step passes "d"
    while (isBlank(*p)) ++p;
    int used = 0;
    bool negative = false;
    if ((*p == '+' || *p == '-') && used < width) {
      negative = *p == '-';
      ++p;
      ++used;
    }
    int value = 0;
    int digits = 0;
    for (; used < width && isDigit(*p); ++p, ++used, ++digits) value = value * 10 + (*p - '0');
    if (digits == 0 || stored == capacity) return stored;
    out[stored++] = static_cast<std::int16_t>(negative ? -value : value);
  }
  return stored;
}

}  // namespace ORVEX::Conversion::TextNumbers
