// The decimal text scanner of Fixed16: one forward pass over the host
// text in place, in code units of 1, 2 or 4 bytes, never reading past the
// end it is given (nor past the first zero unit).
#include <cstring>

#include "interfaces/orvex/impl/decimal/fixed16.h"

namespace ORVEX {
namespace {

constexpr int END = -1;      // the end of the text or a zero unit
constexpr int INVALID = -2;  // a unit that is no character of the number

bool isTextBlank(int c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }
bool isTextDigit(int c) noexcept { return c >= '0' && c <= '9'; }

template <int Unit, bool BigEndian>
class Units {
 public:
  Units(const std::uint8_t* p, const std::uint8_t* end) noexcept : p_(p), end_(end) {}

  // The current character (END, INVALID or 0x01-0x7E), without moving.
  int peek() const noexcept {
    if (end_ != nullptr && p_ == end_) return END;
    if (end_ != nullptr && end_ - p_ < Unit) return INVALID;
    int c = 0;
    for (int i = 0; i < Unit; ++i) {
      const int at = BigEndian ? Unit - 1 - i : i;
      if (i == 0) {
        c = p_[at];
      } else if (p_[at] != 0) {
        return INVALID;
      }
    }
    if (c == 0) return END;
    return c < 0x7F ? c : INVALID;
  }
  void advance() noexcept { p_ += Unit; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;  // null: up to the first zero unit
};

template <int Unit, bool BigEndian>
ORVEX_Retcode scan(Fixed16& out, const std::uint8_t* begin, const std::uint8_t* end,
                   std::int32_t scale, char separator) noexcept {
  if (static_cast<std::uint32_t>(scale) > static_cast<std::uint32_t>(Fixed16::MAX_SCALE)) {
    return ORVEX_NOT_OK;
  }
  Units<Unit, BigEndian> text(begin, end);
  int c = text.peek();
  const auto skipBlanks = [&] {
    while (isTextBlank(c)) {
      text.advance();
      c = text.peek();
    }
  };
  skipBlanks();
  if (c == END || c == INVALID) return ORVEX_NOT_OK;
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    text.advance();
    c = text.peek();
    if (c == END) return ORVEX_NOT_OK;
  }
  while (c == '0') {
    text.advance();
    c = text.peek();
  }
  if (c == END) {
    out = {0, 0};
    return ORVEX_OK;
  }
  std::uint8_t digits[Fixed16::DIGIT_AREA];
  std::int32_t stored = 0;
  std::int32_t droppedInteger = 0;
  std::int32_t skippedFractionZeros = 0;
  std::int32_t storedFraction = 0;
  for (; isTextDigit(c); text.advance(), c = text.peek()) {
    if (stored < 39) {
      digits[stored++] = static_cast<std::uint8_t>(c - '0');
    } else {
      ++droppedInteger;
    }
  }
  if (c == '.' || (c == static_cast<unsigned char>(separator) && c != 0)) {
    text.advance();
    c = text.peek();
    if (stored == 0) {
      for (; c == '0'; text.advance(), c = text.peek()) ++skippedFractionZeros;
    }
    for (; isTextDigit(c); text.advance(), c = text.peek()) {
      if (stored < 39) {
        digits[stored++] = static_cast<std::uint8_t>(c - '0');
        ++storedFraction;
      }
    }
  }
  skipBlanks();
  std::int32_t exponent = 0;
  if (c == 'e' || c == 'E') {
    text.advance();
    c = text.peek();
    if (c == END) return ORVEX_NOT_OK;
    bool negativeExponent = false;
    if (c == '+' || c == '-') {
      negativeExponent = c == '-';
      text.advance();
      c = text.peek();
      if (c == END) return ORVEX_NOT_OK;
    }
    for (; isTextDigit(c); text.advance(), c = text.peek()) {
      exponent = exponent * 10 + (c - '0');
      if (exponent > 32767) return ORVEX_OVERFLOW;
    }
    if (negativeExponent) exponent = -exponent;
    skipBlanks();
  }
  if (c != END) return ORVEX_NOT_OK;
  const std::int32_t shift =
      exponent + scale + droppedInteger - skippedFractionZeros - storedFraction;
  const ORVEX_Retcode r = Fixed16::fromDigits(out, digits, stored, shift, false);
  if (r != ORVEX_OK) return r;
  if (negative) out = Fixed16::fromInt128(-out.toInt128());
  return ORVEX_OK;
}

}  // namespace

ORVEX_Retcode Fixed16::fromAsciiString(Fixed16& out, const char* begin, const char* end,
                                       std::int32_t scale, char separator) noexcept {
  return scan<1, false>(out, reinterpret_cast<const std::uint8_t*>(begin),
                        reinterpret_cast<const std::uint8_t*>(end), scale, separator);
}

ORVEX_Retcode Fixed16::fromString(Fixed16& out, std::int32_t hostType, const void* data,
                                  std::int64_t length, std::int32_t scale,
                                  char separator) noexcept {
  const auto* begin = static_cast<const std::uint8_t*>(data);
  const std::uint8_t* end = length == -3 ? nullptr : begin + (length < 0 ? 0 : length);
  switch (hostType) {
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_UTF8:
    case ORVEX_HOSTTYPE_CESU8:
      return scan<1, false>(out, begin, end, scale, separator);
    case ORVEX_HOSTTYPE_UCS2_BE:
      return scan<2, true>(out, begin, end, scale, separator);
    case ORVEX_HOSTTYPE_UCS2_LE:
      return scan<2, false>(out, begin, end, scale, separator);
    case ORVEX_HOSTTYPE_UCS4_BE:
      return scan<4, true>(out, begin, end, scale, separator);
    case ORVEX_HOSTTYPE_UCS4_LE:
      return scan<4, false>(out, begin, end, scale, separator);
    default:
      return ORVEX_NOT_OK;
  }
}

}  // namespace ORVEX
