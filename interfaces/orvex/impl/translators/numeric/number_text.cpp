#include "interfaces/orvex/impl/translators/numeric/number_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace ORVEX::Conversion::NumberText {

namespace {

constexpr bool isDigit(std::uint8_t c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool isSeparator(std::uint8_t c) noexcept { return c == '.' || c == ','; }

// Exponents are saturated here: far beyond every double and integer.
constexpr std::int64_t EXPONENT_LIMIT = 10000000;

// The parts of a number text that passed the syntax check.
struct NumberParts {
  bool negative = false;
  const std::uint8_t* integer = nullptr;  // the digits before the separator
  std::size_t integerLength = 0;
  const std::uint8_t* fraction = nullptr;  // the digits behind it
  std::size_t fractionLength = 0;
  std::int64_t exponent = 0;  // saturated at +-EXPONENT_LIMIT
};

NumberParts splitNumber(const std::uint8_t* p, const std::uint8_t* end) noexcept {
  NumberParts parts;
  while (p < end && isBlank(*p)) ++p;
  if (p < end && (*p == '+' || *p == '-')) parts.negative = *p++ == '-';
  parts.integer = p;
  while (p < end && isDigit(*p)) ++p;
  parts.integerLength = static_cast<std::size_t>(p - parts.integer);
  if (p < end && isSeparator(*p)) ++p;
  parts.fraction = p;
  while (p < end && isDigit(*p)) ++p;
  parts.fractionLength = static_cast<std::size_t>(p - parts.fraction);
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negativeExponent = false;
    if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
    std::int64_t exponent = 0;
    for (; p < end && isDigit(*p); ++p) {
      if (exponent < EXPONENT_LIMIT) exponent = exponent * 10 + (*p - '0');
    }
    if (exponent > EXPONENT_LIMIT) exponent = EXPONENT_LIMIT;
    parts.exponent = negativeExponent ? -exponent : exponent;
  }
  return parts;
}

// The significant digits of the mantissa (leading zeros skipped) as one
// sequence over the integer and the fraction digits, with the position of
// the decimal point: value = 0.d1d2d3... x 10^(point + exponent).
class SignificantDigits {
 public:
  explicit SignificantDigits(const NumberParts& parts) noexcept : parts_(parts) {
    std::size_t i = 0;
    while (i < parts.integerLength && parts.integer[i] == '0') ++i;
    if (i < parts.integerLength) {
      first_ = i;
      count_ = parts.integerLength - i + parts.fractionLength;
      point_ = static_cast<std::int64_t>(parts.integerLength - i);
      return;
    }
    std::size_t j = 0;
    while (j < parts.fractionLength && parts.fraction[j] == '0') ++j;
    first_ = parts.integerLength + j;
    count_ = parts.fractionLength - j;
    point_ = -static_cast<std::int64_t>(j);
  }
  std::size_t count() const noexcept { return count_; }
  // The scaled position of the point, saturated like the exponent.
  std::int64_t scaledPoint() const noexcept {
    const std::int64_t limit = 4 * EXPONENT_LIMIT;
    std::int64_t point = point_ < -limit ? -limit : (point_ > limit ? limit : point_);
    return point + parts_.exponent;
  }
  // Digit k (0-based) of the sequence, '0' to '9'.
  std::uint8_t at(std::size_t k) const noexcept {
    const std::size_t i = first_ + k;
    return i < parts_.integerLength ? parts_.integer[i] : parts_.fraction[i - parts_.integerLength];
  }

 private:
  const NumberParts& parts_;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  std::int64_t point_ = 0;
};

}  // namespace

bool isValidNumberString(const std::uint8_t* data, std::size_t length) noexcept {
  if (data == nullptr) return false;
  const std::uint8_t* p = data;
  const std::uint8_t* end = data + length;
  while (p < end && isBlank(*p)) ++p;
  while (end > p && isBlank(end[-1])) --end;
  if (p == end) return false;
  if (*p == '+' || *p == '-') ++p;
  std::size_t digits = 0;
  for (; p < end && isDigit(*p); ++p) ++digits;
  if (p < end && isSeparator(*p)) {
    ++p;
    for (; p < end && isDigit(*p); ++p) ++digits;
  }
  if (digits == 0) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !isDigit(*p)) return false;
    while (p < end && isDigit(*p)) ++p;
  }
  return p == end;
}

IntegerReading readInteger(const std::uint8_t* data, std::size_t length) noexcept {
  const NumberParts parts = splitNumber(data, data + length);
  const SignificantDigits digits(parts);
  IntegerReading reading;
  reading.negative = parts.negative;
  const std::int64_t point = digits.scaledPoint();
  if (digits.count() == 0 || point <= 0) return reading;  // |value| < 1
  // The first digit is not zero: 21 or more integer digits exceed 2^64.
  if (point > 20) {
    reading.overflow = true;
    return reading;
  }
  std::uint64_t value = 0;
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  for (std::size_t k = 0; k < static_cast<std::size_t>(point); ++k) {
    const std::uint64_t digit = k < digits.count() ? digits.at(k) - '0' : 0;
    if (value > (MAX - digit) / 10) {
      reading.overflow = true;
      return reading;
    }
    value = value * 10 + digit;
  }
  reading.magnitude = value;
  reading.overflow = parts.negative && value > (std::uint64_t{1} << 63);
  return reading;
}

IntegerValue integerValue(const IntegerReading& reading) noexcept {
  IntegerValue value;
  constexpr std::uint64_t LARGEST_SIGNED = std::numeric_limits<std::int64_t>::max();
  if (reading.overflow) return value;
  if (reading.negative) {
    value.kind = IntegerValue::Kind::Signed;
    // Two's complement negation keeps the smallest value exact.
    value.signedValue = static_cast<std::int64_t>(0 - reading.magnitude);
    return value;
  }
  if (reading.magnitude > LARGEST_SIGNED) return value;
  value.kind = IntegerValue::Kind::Unsigned;
  value.unsignedValue = reading.magnitude;
  return value;
}

bool readPlainDouble(const std::uint8_t* data, std::size_t length, double& value) noexcept {
  if (data == nullptr) return false;
  const std::size_t start = length > 0 && data[0] == '-' ? 1 : 0;
  // The standard reader takes "inf", "nan" and the like; a number text
  // begins with a digit or the point.
  if (start >= length || !(isDigit(data[start]) || data[start] == '.')) return false;
  const auto* first = reinterpret_cast<const char*>(data);
  const auto* last = first + length;
  double read = 0;
  const std::from_chars_result r = std::from_chars(first, last, read);
  if (r.ec != std::errc() || r.ptr != last) return false;
  value = read;
  return true;
}

bool readDouble(const std::uint8_t* data, std::size_t length, double& value) noexcept {
  // The common text, digits with a '.', read as it stands.
  const std::uint8_t* begin = data;
  const std::uint8_t* end = data + length;
  while (begin < end && isBlank(*begin)) ++begin;
  while (end > begin && isBlank(end[-1])) --end;
  const bool negative = begin < end && *begin == '-';
  if (begin < end && (*begin == '+' || *begin == '-')) ++begin;
  if (std::find(begin, end, ',') == end) {
    double magnitude = 0;
    const auto* first = reinterpret_cast<const char*>(begin);
    const auto* last = reinterpret_cast<const char*>(end);
    const std::from_chars_result r = std::from_chars(first, last, magnitude);
    if (r.ec == std::errc() && r.ptr == last &&
        magnitude != std::numeric_limits<double>::infinity()) {
      value = negative ? -magnitude : magnitude;
      return true;
    }
  }
  const NumberParts parts = splitNumber(data, data + length);
  const SignificantDigits digits(parts);
  if (digits.count() == 0) {
    value = parts.negative ? -0.0 : 0.0;
    return true;
  }
  // "0.<digits>e<point>". 768 significant digits and a sticky digit for
  // any nonzero digit behind them decide the nearest double as the whole
  // text does (no double needs more to be told from its neighbours).
  constexpr std::size_t KEPT = 768;
  char text[KEPT + 32];
  char* out = text;
  *out++ = '0';
  *out++ = '.';
  const std::size_t kept = digits.count() < KEPT ? digits.count() : KEPT;
  for (std::size_t k = 0; k < kept; ++k) *out++ = static_cast<char>(digits.at(k));
  for (std::size_t k = kept; k < digits.count(); ++k) {
    if (digits.at(k) != '0') {
      *out++ = '1';
      break;
    }
  }
  *out++ = 'e';
  const std::int64_t point = digits.scaledPoint();
  out = std::to_chars(out, text + sizeof text, point).ptr;
  double magnitude = 0;
  const std::from_chars_result r = std::from_chars(text, out, magnitude);
  if (r.ec == std::errc::result_out_of_range) {
    // 0.d x 10^point with d's first digit nonzero: a large point overflows,
    // a small one underflows to zero.
    if (point > 0) return false;
    magnitude = 0.0;
  } else if (magnitude == std::numeric_limits<double>::infinity()) {
    return false;
  }
  value = parts.negative ? -magnitude : magnitude;
  return true;
}

}  // namespace ORVEX::Conversion::NumberText
