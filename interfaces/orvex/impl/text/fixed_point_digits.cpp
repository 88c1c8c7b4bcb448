#include "interfaces/orvex/impl/text/fixed_point_digits.h"

#include <bit>
#include <cstdint>

namespace support::UC::impl {
namespace {

// An unsigned integer of up to 1280 bits, least significant word first.
class BigNumber {
 public:
  static constexpr std::size_t WORDS = 40;

  explicit BigNumber(std::uint64_t value) noexcept {
    words_[0] = static_cast<std::uint32_t>(value);
    words_[1] = static_cast<std::uint32_t>(value >> 32);
    used_ = 2;
    trim();
  }

  bool isZero() const noexcept { return used_ == 0; }

  // Multiplies by 2^shift (the result must fit).
  void shiftLeft(std::size_t shift) noexcept {
    const std::size_t wordShift = shift / 32;
    const std::size_t bitShift = shift % 32;
    for (std::size_t i = used_ + wordShift + 1; i-- > 0;) {
      std::uint64_t value = 0;
      if (i >= wordShift) {
        const std::size_t from = i - wordShift;
        if (from < used_) value = std::uint64_t{words_[from]} << bitShift;
        if (bitShift != 0 && from >= 1 && from - 1 < used_)
          value |= words_[from - 1] >> (32 - bitShift);
      }
      words_[i] = static_cast<std::uint32_t>(value);
    }
    used_ += wordShift + 1;
    trim();
  }

  // Multiplies by a small factor (the result must fit).
  void multiply(std::uint32_t factor) noexcept {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < used_; ++i) {
      const std::uint64_t product = std::uint64_t{words_[i]} * factor + carry;
      words_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) words_[used_++] = static_cast<std::uint32_t>(carry);
  }

  // Divides by a small divisor and returns the remainder.
  std::uint32_t divide(std::uint32_t divisor) noexcept {
    std::uint64_t remainder = 0;
    for (std::size_t i = used_; i-- > 0;) {
      const std::uint64_t current = (remainder << 32) | words_[i];
      words_[i] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(remainder);
  }

  // Removes and returns the bits from `bit` upwards (at most 32 of them).
  std::uint32_t takeHighBits(std::size_t bit) noexcept {
    const std::size_t word = bit / 32;
    const std::size_t offset = bit % 32;
    if (word >= used_) return 0;
    std::uint64_t high = words_[word] >> offset;
    if (word + 1 < used_) high |= std::uint64_t{words_[word + 1]} << (32 - offset);
    words_[word] &= offset == 0 ? 0 : (std::uint32_t{1} << offset) - 1;
    for (std::size_t i = word + 1; i < used_; ++i) words_[i] = 0;
    used_ = word + 1;
    trim();
    return static_cast<std::uint32_t>(high);
  }

 private:
  void trim() noexcept {
    while (used_ > 0 && words_[used_ - 1] == 0) --used_;
  }

  std::uint32_t words_[WORDS] = {};
  std::size_t used_ = 0;
};

// Writes the decimal digits of `number` (destroyed) into `out`, most
// significant first; returns their count (at least 1).
std::size_t decimalDigits(BigNumber& number, char* out) noexcept {
  char reversed[MAX_INTEGER_DIGITS];
  std::size_t n = 0;
  do {
    std::uint32_t group = number.divide(1000000000u);
    const bool last = number.isZero();
    for (int i = 0; i < 9 && (!last || group != 0 || i == 0); ++i) {
      reversed[n++] = static_cast<char>('0' + group % 10);
      group /= 10;
    }
  } while (!number.isZero());
  for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

// Adds one unit in the last place of `digits` (length n); true when the
// carry runs out of the front.
bool incrementDigits(char* digits, std::size_t n) noexcept {
  for (std::size_t i = n; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

}  // namespace

void fixedPointDigits(double value, std::size_t precision, FixedPointDigits& out) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto exponentField = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  std::int32_t exponent = -1074;
  if (exponentField != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = exponentField - 1075;
  }
  // |value| = mantissa * 2^exponent.
  out.fractionLength = 0;
  out.trailingZeros = precision;
  if (exponent >= 0) {
    BigNumber integer(mantissa);
    integer.shiftLeft(static_cast<std::size_t>(exponent));
    out.integerLength = decimalDigits(integer, out.integer);
    return;
  }
  const auto shift = static_cast<std::size_t>(-exponent);
  BigNumber integerPart(shift >= 64 ? 0 : mantissa >> shift);
  out.integerLength = decimalDigits(integerPart, out.integer);

  // The fraction is remainder / 2^shift; each digit is the part above
  // `shift` after a multiplication by 10.
  BigNumber remainder(shift >= 64 ? mantissa : mantissa & ((std::uint64_t{1} << shift) - 1));
  while (out.fractionLength < precision && !remainder.isZero()) {
    remainder.multiply(10);
    out.fraction[out.fractionLength++] = static_cast<char>('0' + remainder.takeHighBits(shift));
  }
  out.trailingZeros = precision - out.fractionLength;
  if (remainder.isZero()) return;
  remainder.multiply(10);
  if (remainder.takeHighBits(shift) < 5) return;
  if (!incrementDigits(out.fraction, out.fractionLength)) return;
  if (!incrementDigits(out.integer, out.integerLength)) return;
  for (std::size_t i = out.integerLength; i > 0; --i) out.integer[i] = out.integer[i - 1];
  out.integer[0] = '1';
  ++out.integerLength;
}

}  // namespace support::UC::impl
