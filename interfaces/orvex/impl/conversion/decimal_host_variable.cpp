// DECIMAL host variables: their description and the packed decimal output.
#include "interfaces/orvex/impl/conversion/decimal_host_variable.h"

#include <cstring>

#include "interfaces/orvex/impl/conversion/host_delivery.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/decimal/packed_bcd.h"

namespace ORVEX::Conversion {
namespace {

DecimalHostLength fromWord(std::int64_t word) noexcept {
  const auto precision = static_cast<std::int32_t>((word >> 8) & 0xFF);
  const auto scale = static_cast<std::int32_t>(word & 0xFF);
  return {precision, scale, static_cast<std::size_t>(precision + 2) / 2};
}

// Eight digits (one a byte, 0 to 9) packed two a byte, the first digit in
// the high nibble of the first byte: the four bytes in memory order of the
// result (the host is little-endian, as everywhere in this library).
std::uint32_t packEightDigits(const std::uint8_t* digits) noexcept {
  std::uint64_t x;
  std::memcpy(&x, digits, sizeof x);
  // Each 16-bit lane: its first digit << 4 | its second, in the low byte.
  x = ((x & 0x00FF00FF00FF00FFull) << 4) | ((x >> 8) & 0x00FF00FF00FF00FFull);
  // The lanes' low bytes side by side: two in each 32-bit half, then four.
  x = (x & 0x000000FF000000FFull) | ((x >> 8) & 0x0000FF000000FF00ull);
  x = (x & 0xFFFFull) | ((x >> 16) & 0xFFFF0000ull);
  return static_cast<std::uint32_t>(x);
}

// "-.12345E3": the text of an overflowing value, at most 64 characters of
// which the exception keeps.
void overflowText(const std::uint8_t* digits, std::size_t count, std::int64_t exponent,
                  bool negative, char (&text)[80]) noexcept {
  std::size_t n = 0;
  const auto put = [&](char c) {
    if (n < sizeof text - 1) text[n++] = c;
  };
  if (negative) put('-');
  put('.');
  for (std::size_t i = 0; i < count && n < 66; ++i) put(static_cast<char>('0' + digits[i]));
  put('E');
  char reversed[24];
  int r = 0;
  std::uint64_t magnitude = exponent < 0 ? 0 - static_cast<std::uint64_t>(exponent)
                                         : static_cast<std::uint64_t>(exponent);
  do {
    reversed[r++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (exponent < 0) put('-');
  while (r > 0) put(reversed[--r]);
  text[n] = 0;
}

// 10^0 to 10^19, every power of ten a 64-bit word holds.
constexpr std::uint64_t POWERS_OF_TEN[20] = {1ull,
                                             10ull,
                                             100ull,
                                             1000ull,
                                             10000ull,
                                             100000ull,
                                             1000000ull,
                                             10000000ull,
                                             100000000ull,
                                             1000000000ull,
                                             10000000000ull,
                                             100000000000ull,
                                             1000000000000ull,
                                             10000000000000ull,
                                             100000000000000ull,
                                             1000000000000000ull,
                                             10000000000000000ull,
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};

// The field's integer of `value`, |value| * 10^scale with the fraction
// digits dropped, when it fits 64 bits and has at most `precision` digits.
bool fieldInteger(const Decimal128& value, std::int64_t precision, std::int64_t scale,
                  std::uint64_t& integer) noexcept {
  if ((value.high & Decimal128::COEFFICIENT_HIGH_MASK) != 0) return false;
  const std::int64_t shift = value.exponent() + scale;
  if (shift >= 0) {
    if (shift > 19 || __builtin_mul_overflow(value.low, POWERS_OF_TEN[shift], &integer))
      return false;
  } else {
    integer = shift < -19 ? 0 : value.low / POWERS_OF_TEN[-shift];
  }
  return precision > 19 || integer < POWERS_OF_TEN[precision];
}

}  // namespace

DecimalHostLength decodeDecimalHostLength(const HostVariable& host,
                                          const ConversionOptions& options) {
  if (host.lengthIndicator == nullptr || isDecimalLengthWord(host.bufferLength)) {
    if (!isDecimalLengthWord(host.bufferLength))
      raiseColumnError(__FILE__, __LINE__, RuntimeError::DECIMAL_INVALID_INDICATOR, options);
    return fromWord(host.bufferLength);
  }
  if (!isDecimalLengthWord(*host.lengthIndicator))
    raiseColumnError(__FILE__, __LINE__, RuntimeError::DECIMAL_INVALID_INDICATOR, options);
  DecimalHostLength target = fromWord(*host.lengthIndicator);
  if (bufferRoom(host) < target.byteLength)
    raiseConversionFailed(__FILE__, __LINE__, RuntimeError::CONVERSION_FROM_TYPE_FAILED, options);
  target.byteLength = bufferRoom(host);
  return target;
}

ORVEX_Retcode writePackedDecimal(const std::uint8_t* digits, std::size_t count,
                                 std::int64_t exponent, bool negative, HostVariable& host,
                                 const DecimalHostLength& target, const ConversionOptions& options,
                                 bool suppressTruncation) {
  const std::int64_t p = target.precision;
  const std::int64_t s = target.scale;
  const bool zero = count == 0 || (count == 1 && digits[0] == 0);
  if (!zero && exponent > p - s) {
    char text[80];
    overflowText(digits, count, exponent, negative, text);
    raiseWithValuePrecision(__FILE__, __LINE__, RuntimeError::NUMERIC_OVERFLOW_WITH_PRECISION, text,
                            target.precision, target.scale, true, options);
  }
  const auto n = static_cast<std::int64_t>(count);
  const bool truncated = exponent < n && s < n - exponent;
  const auto fieldBytes = static_cast<std::size_t>(p + 2) / 2;
  auto* out = hostBytes(host);
  std::memset(out, 0, target.byteLength);
  if (!zero) {
    const std::int64_t first = (p - exponent - s) + (p % 2 == 0 ? 1 : 0);
    const std::int64_t lastDigitNibble = p % 2 == 0 ? p : p - 1;
    // Digits up to the last digit nibble; whole bytes two digits at a time.
    const std::int64_t end = n < lastDigitNibble - first + 1 ? n : lastDigitNibble - first + 1;
    // `first` is not negative: a larger exponent overflowed above.
    std::int64_t k = 0;
    if (end > 0 && first % 2 != 0) {
      out[first / 2] |= digits[0];
      k = 1;
    }
    // From here on digit k starts byte (k + first) / 2, one byte a pair.
    std::uint8_t* byte = out + (k + first) / 2;
    for (; k + 7 < end; k += 8) {
      const std::uint32_t four = packEightDigits(digits + k);
      std::memcpy(byte, &four, sizeof four);
      byte += sizeof four;
    }
    for (; k + 1 < end; k += 2) {
      *byte++ = static_cast<std::uint8_t>((digits[k] << 4) | digits[k + 1]);
    }
    if (k < end) *byte |= static_cast<std::uint8_t>(digits[k] << 4);
  }
  out[fieldBytes - 1] |= negative ? 0x0D : 0x0C;
  setIndicator(host, static_cast<std::int64_t>(fieldBytes));
  host.bufferLength = static_cast<std::int64_t>(target.byteLength);
  return truncated && !suppressTruncation ? ORVEX_DATA_TRUNC : ORVEX_OK;
}

ORVEX_Retcode writePackedDecimal(const Decimal128& value, HostVariable& host,
                                 const DecimalHostLength& target, const ConversionOptions& options,
                                 bool suppressTruncation) {
  std::uint64_t integer = 0;
  if (!fieldInteger(value, target.precision, target.scale, integer)) {
    // A wider integer, or an overflow, which names the value by its digits.
    std::uint8_t digits[Decimal128::MAX_DIGITS];
    const std::size_t n = Decimal128::getDigits(value, digits);
    return writePackedDecimal(digits, n, static_cast<std::int64_t>(n) + value.exponent(),
                              value.isNegative(), host, target, options, suppressTruncation);
  }
  // The integer's twenty digits and the sign nibble end the field; the
  // digits above the integer's own are zeros, as are the field's nibbles
  // before them and the bytes behind the field.
  const PackedBcd::TwentyDigits bcd = PackedBcd::twentyDigits(integer);
  const std::uint64_t tail = (bcd.low << 4) | (value.isNegative() ? 0x0D : 0x0C);
  const std::uint64_t head = (bcd.high << 4) | (bcd.low >> 60);
  std::uint8_t bytes[16];
  const std::uint64_t headBigEndian = __builtin_bswap64(head);
  const std::uint64_t tailBigEndian = __builtin_bswap64(tail);
  std::memcpy(bytes, &headBigEndian, 8);
  std::memcpy(bytes + 8, &tailBigEndian, 8);
  const auto fieldBytes = static_cast<std::size_t>(target.precision + 2) / 2;
  const std::size_t copied = fieldBytes < sizeof bytes ? fieldBytes : sizeof bytes;
  auto* out = hostBytes(host);
  if (fieldBytes > copied) std::memset(out, 0, fieldBytes - copied);
  std::memcpy(out + fieldBytes - copied, bytes + sizeof bytes - copied, copied);
  if (target.byteLength > fieldBytes) std::memset(out + fieldBytes, 0, target.byteLength - fieldBytes);
  setIndicator(host, static_cast<std::int64_t>(fieldBytes));
  host.bufferLength = static_cast<std::int64_t>(target.byteLength);
  // Fraction digits beyond the scale were dropped, zeros among them.
  const bool truncated = value.exponent() + target.scale < 0;
  return truncated && !suppressTruncation ? ORVEX_DATA_TRUNC : ORVEX_OK;
}

}  // namespace ORVEX::Conversion
