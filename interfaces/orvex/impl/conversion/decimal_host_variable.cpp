// DECIMAL host variables: their description and the packed decimal output.
#include "interfaces/orvex/impl/conversion/decimal_host_variable.h"

#include <cstring>

#include "interfaces/orvex/impl/conversion/host_delivery.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"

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

}  // namespace ORVEX::Conversion
