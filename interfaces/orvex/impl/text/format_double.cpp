#include <cmath>
#include <cstdio>
#include <cstring>

#include "interfaces/orvex/impl/text/format_engine.h"
#include "zqt/base/double_digits.h"

namespace support::UC {
namespace {

// Appends to a buffer of fixed length; remembers when something did not
// fit (room for the terminating zero is kept back).
class TextWriter {
 public:
  TextWriter(char* buffer, std::size_t length) noexcept : p_(buffer), end_(buffer + length - 1) {}

  void put(char c) noexcept {
    if (p_ < end_) {
      *p_++ = c;
    } else {
      overflow_ = true;
    }
  }
  void put(const char* text, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) put(text[i]);
  }
  void putRepeated(char c, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n && !overflow_; ++i) put(c);
  }
  void putNumber(int value) noexcept {
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", value);
    put(digits, static_cast<std::size_t>(n));
  }
  // Terminates the text; false when it did not fit.
  bool finish() noexcept {
    *p_ = 0;
    return !overflow_;
  }

 private:
  char* p_;
  char* end_;
  bool overflow_ = false;
};

// The exponent form: "0." and N digits (with "e-" and -E when E is not 0)
// for E <= 0; else the first digit, ".", N - 1 digits, "e+" and E - 1.
bool exponentForm(TextWriter& out, const char* digits, std::size_t n, std::size_t wanted,
                  int exponent) {
  auto digit = [&](std::size_t i) { return i < n ? digits[i] : '0'; };
  if (exponent <= 0) {
    out.put("0.", 2);
    for (std::size_t i = 0; i < wanted; ++i) out.put(digit(i));
    if (exponent != 0) {
      out.put("e-", 2);
      out.putNumber(-exponent);
    }
  } else {
    out.put(digit(0));
    out.put('.');
    for (std::size_t i = 1; i < wanted; ++i) out.put(digit(i));
    out.put("e+", 2);
    out.putNumber(exponent - 1);
  }
  return out.finish();
}

}  // namespace

char* formatDouble(double value, std::int32_t digitCount, char* buffer, std::size_t bufferLength,
                   double lowerBound, double upperBound) {
  if (buffer == nullptr || bufferLength <= 2 || digitCount <= 1 || !std::isfinite(value)) {
    return nullptr;
  }
  // The generator gives at most 17 digits; more are zeros in every form.
  const auto wanted = static_cast<std::size_t>(digitCount);
  const double magnitude = std::fabs(value);
  const int generated = static_cast<int>(magnitude < 1 ? (wanted < 18 ? wanted + 1 : 18)
                                                       : (wanted < 17 ? wanted : 17));
  char digits[24];
  int exponent = 0;
  bool negative = false;
  zqtc::impl::double_to_digits(value, generated, exponent, negative, digits, sizeof digits);
  const std::size_t n = std::strlen(digits);
  const std::size_t sign = value < 0 ? 1 : 0;

  TextWriter out(buffer, bufferLength);
  if (sign != 0) out.put('-');
  if (exponent <= 0) {
    const std::size_t shown = n < wanted ? n : wanted;
    const auto zeros = static_cast<std::size_t>(-exponent);
    const bool fits = sign + 2 + zeros + shown + 1 <= bufferLength;
    if (!fits || magnitude <= lowerBound || magnitude >= upperBound) {
      return exponentForm(out, digits, n, wanted, exponent) ? buffer : nullptr;
    }
    out.put("0.", 2);
    out.putRepeated('0', zeros);
    out.put(digits, shown);
    return out.finish() ? buffer : nullptr;
  }
  const auto integerDigits = static_cast<std::size_t>(exponent);
  // The integer digits, the point and at least nothing behind it must fit.
  if (integerDigits >= wanted || sign + integerDigits + 2 > bufferLength) {
    return exponentForm(out, digits, n, wanted, exponent) ? buffer : nullptr;
  }
  for (std::size_t i = 0; i < integerDigits; ++i) out.put(i < n ? digits[i] : '0');
  out.put('.');
  // Fraction digits as far as the buffer holds them (the digits are cut
  // anyway, never rounded).
  const std::size_t room = bufferLength - 1 - (sign + integerDigits + 1);
  const std::size_t fraction = n > integerDigits ? n - integerDigits : 0;
  if (fraction > 0) out.put(digits + integerDigits, fraction < room ? fraction : room);
  return out.finish() ? buffer : nullptr;
}

}  // namespace support::UC
