// The digit writers: decimal digits two at a time from a table of pairs,
// octal and hexadecimal digits by shifts.
#include "zqt/base/integer_digits.h"

namespace zqtc::impl {
namespace {

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr char LOWER[] = "0123456789abcdef";
constexpr char UPPER[] = "0123456789ABCDEF";

char* writePowerOfTwo(std::uint64_t value, unsigned shift, bool upper, char* end) noexcept {
  const char* digits = upper ? UPPER : LOWER;
  const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
  char* p = end;
  do {
    *--p = digits[value & mask];
    value >>= shift;
  } while (value != 0);
  return p;
}

char* writeUnsigned(std::uint64_t value, std::uint32_t flags, char* end) noexcept {
  switch (digitBase(flags)) {
    case 8:
      return writePowerOfTwo(value, 3, false, end);
    case 16:
      return writePowerOfTwo(value, 4, (flags & DIGITS_UPPER_CASE) != 0, end);
    default:
      return writeUInt64Decimal(value, end);
  }
}

// The decimal text of a signed value: the last digit comes off the value
// itself, so that the smallest value is never negated.
char* writeSignedDecimal(std::int64_t value, char* end) noexcept {
  if (value >= 0) return writeUInt64Decimal(static_cast<std::uint64_t>(value), end);
  const auto last = static_cast<char>('0' - value % 10);
  char* p = end - 1;
  *p = last;
  const std::int64_t rest = -(value / 10);
  if (rest != 0) p = writeUInt64Decimal(static_cast<std::uint64_t>(rest), p);
  *--p = '-';
  return p;
}

}  // namespace

char* writeUInt64Decimal(std::uint64_t value, char* end) noexcept {
  char* p = end;
  while (value >= 100) {
    const auto pair = static_cast<unsigned>(value % 100) * 2;
    value /= 100;
    *--p = DIGIT_PAIRS[pair + 1];
    *--p = DIGIT_PAIRS[pair];
  }
  if (value >= 10) {
    const auto pair = static_cast<unsigned>(value) * 2;
    *--p = DIGIT_PAIRS[pair + 1];
    *--p = DIGIT_PAIRS[pair];
  } else {
    *--p = static_cast<char>('0' + value);
  }
  return p;
}

char* writeInt16Decimal(std::int16_t value, char* end) noexcept {
  return writeSignedDecimal(value, end);
}

char* writeInt64Decimal(std::int64_t value, char* end) noexcept {
  return writeSignedDecimal(value, end);
}

char* writeInt16Digits(std::int16_t value, std::uint32_t flags, char* end) noexcept {
  if (digitBase(flags) == 10) return writeInt16Decimal(value, end);
  return writeUnsigned(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), flags, end);
}

char* writeUInt32Digits(std::uint32_t value, std::uint32_t flags, char* end) noexcept {
  return writeUnsigned(value, flags, end);
}

char* writeUInt8Digits(std::uint8_t value, std::uint32_t flags, char* end) noexcept {
  return writeUnsigned(value, flags, end);
}

char* writeInt64Digits(std::int64_t value, std::uint32_t flags, char* end) noexcept {
  if (digitBase(flags) == 10) return writeInt64Decimal(value, end);
  return writeUnsigned(static_cast<std::uint64_t>(value), flags, end);
}

}  // namespace zqtc::impl
