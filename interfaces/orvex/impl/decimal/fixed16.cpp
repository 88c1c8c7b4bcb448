// Fixed16: digits, scaling, and the conversions from and to packed
// decimals, numeric structures, Decimal128, DECFLOAT, double and float.
#include "interfaces/orvex/impl/decimal/fixed16.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "interfaces/orvex/impl/decimal/decimal_arithmetic.h"
#include "interfaces/orvex/impl/decimal/decimal_float.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

using DecimalArithmetic::pow10;
using int128 = Fixed16::int128;
using uint128 = Fixed16::uint128;

namespace {

constexpr uint128 MAX_38_DIGITS = DecimalArithmetic::POWERS_OF_TEN[38] - 1;
constexpr uint128 MAX_34_DIGITS = DecimalArithmetic::POWERS_OF_TEN[34] - 1;

bool scaleOutOfRange(std::int32_t scale) noexcept {
  return static_cast<std::uint32_t>(scale) > static_cast<std::uint32_t>(Fixed16::MAX_SCALE);
}

// A magnitude beyond 34 digits rounded half up to its first 34, an
// all-nines prefix staying 10^34 - 1; the number of digits removed.
std::int32_t limitMagnitude(uint128& m) noexcept {
  if (m <= MAX_34_DIGITS) return 0;
  std::uint8_t digits[Fixed16::DIGIT_AREA];
  const auto n = static_cast<std::int32_t>(
      Fixed16::toDigits(Fixed16::fromInt128(static_cast<int128>(m)), digits));
  uint128 kept = 0;
  for (int i = 0; i < 34; ++i) kept = kept * 10 + digits[i];
  if (digits[34] >= 5 && kept != MAX_34_DIGITS) ++kept;
  m = kept;
  return n - 34;
}

}  // namespace

void Fixed16::fromFixed12(Fixed16& out, const Fixed12& v) noexcept {
  out.low = (static_cast<std::uint64_t>(v.middle) << 32) | v.low;
  out.high = v.high;
}

bool Fixed16::fitsFixed8() const noexcept {
  return high == (static_cast<std::int64_t>(low) < 0 ? -1 : 0);
}

bool Fixed16::fitsFixed12() const noexcept {
  return high >= INT32_MIN && high <= INT32_MAX;
}

Fixed12 Fixed16::toFixed12() const noexcept {
  return {static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
          static_cast<std::int32_t>(high)};
}

ORVEX_Retcode Fixed16::fromDigits(Fixed16& out, const std::uint8_t* digits, std::int32_t count,
                                  std::int32_t shift, bool round) noexcept {
  out = {0, 0};
  if (count < 0) return ORVEX_NOT_OK;
  // Leading zeros change nothing.
  while (count > 0 && digits[0] == 0) {
    ++digits;
    --count;
  }
  if (count == 0) return ORVEX_OK;
  std::int32_t kept = count;
  bool roundUp = false;
  if (shift < 0) {
    kept = count + shift;
    if (kept < 0) return ORVEX_OK;
    roundUp = round && digits[kept] >= 5;
    shift = 0;
  }
  if (kept + shift > MAX_SCALE) return ORVEX_OVERFLOW;
  uint128 v = 0;
  for (std::int32_t i = 0; i < kept; ++i) v = v * 10 + digits[i];
  if (shift > 0) v *= pow10(shift);
  if (roundUp) ++v;
  if (v > MAX_38_DIGITS) return ORVEX_OVERFLOW;
  out = fromInt128(static_cast<int128>(v));
  return ORVEX_OK;
}

std::size_t Fixed16::toDigits(const Fixed16& value, std::uint8_t* digits) noexcept {
  const uint128 m = value.magnitude();
  std::uint64_t h = static_cast<std::uint64_t>(m >> 64);
  std::uint64_t l = static_cast<std::uint64_t>(m);
  std::uint8_t reversed[DIGIT_AREA];
  std::size_t n = 0;
  // 2^64 = 10 * 1844674407370955161 + 6: a 128-bit division by ten from
  // 64-bit divisions by the constant.
  while (h != 0) {
    const std::uint64_t rh = h % 10;
    const std::uint64_t rl = l % 10;
    const std::uint64_t t = 6 * rh + rl;
    h /= 10;
    l = l / 10 + rh * 1844674407370955161ull + t / 10;
    reversed[n++] = static_cast<std::uint8_t>(t % 10);
  }
  do {
    reversed[n++] = static_cast<std::uint8_t>(l % 10);
    l /= 10;
  } while (l != 0);
  for (std::size_t i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
  return n;
}

bool Fixed16::exceedsDigits64(std::int64_t v, std::int32_t n) noexcept {
  if (n <= 0) return true;
  if (n > 19) return false;
  const std::uint64_t m = v < 0 ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
  return n == 19 ? m >= 10000000000000000000ull : m >= static_cast<std::uint64_t>(pow10(n));
}

bool Fixed16::exceedsDigits(const Fixed16& v, std::int32_t n) noexcept {
  if (n <= 0) return true;
  if (n > 38) return false;
  return v.magnitude() >= pow10(n);
}

bool Fixed16::scaleByPowerOfTen(Fixed16& v, std::uint32_t count) noexcept {
  int128 x = v.toInt128();
  for (std::uint32_t i = 0; i < count; ++i) {
    if (x == 0) break;
    if (__builtin_mul_overflow(x, int128{10}, &x)) return false;
  }
  v = fromInt128(x);
  return true;
}

ORVEX_Retcode Fixed16::rescale(Fixed16& v, std::int32_t count) noexcept {
  if (count == 0) return ORVEX_OK;
  if (count > 0) return scaleByPowerOfTen(v, static_cast<std::uint32_t>(count)) ? ORVEX_OK
                                                                               : ORVEX_OVERFLOW;
  std::uint8_t digits[DIGIT_AREA];
  const auto n = static_cast<std::int32_t>(toDigits(v, digits));
  const bool negative = v.isNegative();
  if (fromDigits(v, digits, n, count, false) != ORVEX_OK) return ORVEX_OVERFLOW;
  if (negative) v = fromInt128(-v.toInt128());
  return ORVEX_OK;
}

std::int32_t Fixed16::limitTo34Digits(Fixed16& v) noexcept {
  uint128 m = static_cast<uint128>(v.toInt128());
  const std::int32_t removed = limitMagnitude(m);
  v = fromInt128(static_cast<int128>(m));
  return removed;
}

ORVEX_Retcode Fixed16::fromPackedDecimal(Fixed16& out, const std::uint8_t* data,
                                         std::int64_t length, std::int32_t sourceScale,
                                         std::int32_t targetScale) noexcept {
  out = {0, 0};
  if (length < 0) return ORVEX_NOT_OK;
  std::int64_t i = 0;
  while (i < length && data[i] == 0) ++i;
  if (i == length) return ORVEX_OK;
  std::uint8_t digits[DIGIT_AREA];
  std::int32_t n = 0;
  const std::int64_t last = length - 1;
  if (i < last && (data[i] >> 4) == 0) {
    if ((data[i] & 0x0F) > 9) return ORVEX_NOT_OK;
    digits[n++] = data[i] & 0x0F;
    ++i;
  }
  for (; i < last; ++i) {
    const std::uint8_t hi = data[i] >> 4;
    const std::uint8_t lo = data[i] & 0x0F;
    if (hi > 9) return ORVEX_NOT_OK;
    if (n >= 37) {
      // The digits behind this one are read as zeros: the scale moves instead.
      digits[n++] = hi;
      sourceScale -= static_cast<std::int32_t>(2 * (last - i));
      i = last;
      break;
    }
    if (lo > 9) return ORVEX_NOT_OK;
    digits[n++] = hi;
    digits[n++] = lo;
  }
  if (i == last) {
    const std::uint8_t hi = data[last] >> 4;
    if (hi > 9) return ORVEX_NOT_OK;
    digits[n++] = hi;
  }
  const std::uint8_t sign = data[last] & 0x0F;
  if (sign <= 9) return ORVEX_NOT_OK;
  const ORVEX_Retcode r = fromDigits(out, digits, n, targetScale - sourceScale, false);
  if (r != ORVEX_OK) return r;
  if (sign == 0x0B || sign == 0x0D) out = fromInt128(-out.toInt128());
  return ORVEX_OK;
}

ORVEX_Retcode Fixed16::fromDecimal128(Fixed16& out, const Decimal128& d, std::int32_t scale,
                                      bool round) noexcept {
  out = {0, 0};
  if (scaleOutOfRange(scale)) return ORVEX_NOT_OK;
  std::uint8_t digits[Decimal128::MAX_DIGITS];
  const auto n = static_cast<std::int32_t>(Decimal128::getDigits(d, digits));
  const ORVEX_Retcode r = fromDigits(out, digits, n, d.exponent() + scale, round);
  if (r == ORVEX_OK && d.isNegative()) out = fromInt128(-out.toInt128());
  return r;
}

ORVEX_Retcode Fixed16::fromNumericStruct(Fixed16& out, const OdbcNumeric& numeric,
                                         std::int32_t sourceScale,
                                         std::int32_t targetScale) noexcept {
  out = {0, 0};
  if (scaleOutOfRange(targetScale)) return ORVEX_NOT_OK;
  if ((numeric.val[15] & 0x80) != 0) return ORVEX_OVERFLOW;
  std::memcpy(&out.low, numeric.val, 8);
  std::memcpy(&out.high, numeric.val + 8, 8);
  const std::int32_t source = sourceScale == 0x7FFF ? numeric.scale : sourceScale;
  if (rescale(out, targetScale - source) != ORVEX_OK) return ORVEX_OVERFLOW;
  if (numeric.sign == 0 || numeric.sign == 2) out = fromInt128(-out.toInt128());
  return ORVEX_OK;
}

ORVEX_Retcode Fixed16::toDecimal128(const Fixed16& v, Decimal128& out,
                                    std::int32_t scale) noexcept {
  if (scaleOutOfRange(scale)) return ORVEX_NOT_OK;
  // Limited on the unsigned magnitude, which also holds 2^127.
  uint128 c = v.magnitude();
  const std::int32_t removed = limitMagnitude(c);
  out = DecimalArithmetic::encode128(v.isNegative(), removed - scale + Decimal128::EXPONENT_BIAS,
                                     c);
  Decimal128::normalize(out);
  return ORVEX_OK;
}

ORVEX_Retcode Fixed16::toIntelDecFloat128(const Fixed16& v, std::uint8_t* out,
                                          std::int32_t scale) noexcept {
  Decimal128 d;
  if (toDecimal128(v, d, scale) != ORVEX_OK) return ORVEX_NOT_OK;
  std::memcpy(out, &d, 16);
  return ORVEX_OK;
}

ORVEX_Retcode Fixed16::toIBMDecFloat128(const Fixed16& v, std::uint8_t* out,
                                        std::int32_t scale) noexcept {
  Decimal128 d;
  if (toDecimal128(v, d, scale) != ORVEX_OK) return ORVEX_NOT_OK;
  const Decimal128 dpd = decFloat128BidToDpd(d);
  std::memcpy(out, &dpd, 16);
  return ORVEX_OK;
}

namespace {

ORVEX_Retcode toDecFloat64(const Fixed16& v, std::uint8_t* out, std::int32_t scale,
                           bool intel) noexcept {
  Decimal128 d;
  if (Fixed16::toDecimal128(v, d, scale) != ORVEX_OK) return ORVEX_NOT_OK;
  DecimalStatusFlags status = 0;
  std::uint64_t bid = decimal128ToDecimal64(d, DECIMAL_ROUND_HALF_EVEN, status);
  if ((status & DECIMAL_OVERFLOW) != 0) return ORVEX_OVERFLOW;
  if (!intel) bid = decFloat64BidToDpd(bid);
  std::memcpy(out, &bid, 8);
  return ORVEX_OK;
}

}  // namespace

ORVEX_Retcode Fixed16::toIntelDecFloat64(const Fixed16& v, std::uint8_t* out,
                                         std::int32_t scale) noexcept {
  return toDecFloat64(v, out, scale, true);
}

ORVEX_Retcode Fixed16::toIBMDecFloat64(const Fixed16& v, std::uint8_t* out,
                                       std::int32_t scale) noexcept {
  return toDecFloat64(v, out, scale, false);
}

ORVEX_Retcode Fixed16::toDouble(const Fixed16& v, double& out, std::int32_t scale) noexcept {
  if (scaleOutOfRange(scale)) return ORVEX_NOT_OK;
  // "-<digits>e-<scale>" read by a locale-free decimal-text-to-double
  // conversion, correctly rounded.
  char text[48];
  std::size_t n = 0;
  if (v.isNegative()) text[n++] = '-';
  std::uint8_t digits[DIGIT_AREA];
  const std::size_t count = toDigits(v, digits);
  for (std::size_t i = 0; i < count; ++i) text[n++] = static_cast<char>('0' + digits[i]);
  text[n++] = 'e';
  text[n++] = '-';
  if (scale >= 10) text[n++] = static_cast<char>('0' + scale / 10);
  text[n++] = static_cast<char>('0' + scale % 10);
  double x = 0;
  std::from_chars(text, text + n, x);
  out = x;
  return ORVEX_OK;
}

ORVEX_Retcode Fixed16::toFloat(const Fixed16& v, float& out, std::int32_t scale) noexcept {
  double d = 0;
  if (toDouble(v, d, scale) != ORVEX_OK) return ORVEX_NOT_OK;
  const double m = std::fabs(d);
  if (m >= 3.4028234663852886e38 || (m != 0 && m <= 1.1754943508222875e-38)) return ORVEX_OVERFLOW;
  out = static_cast<float>(d);
  return ORVEX_OK;
}

ORVEX_Retcode Fixed16::fromDouble(Fixed16& out, double x, std::int32_t scale) noexcept {
  out = {0, 0};
  if (scaleOutOfRange(scale)) return ORVEX_NOT_OK;
  if (std::isnan(x) || std::isinf(x)) return ORVEX_OVERFLOW;
  DecimalStatusFlags status = 0;
  const Decimal128 d = doubleToDecimal128(x, DECIMAL_ROUND_HALF_EVEN, status);
  if ((status & DECIMAL_INVALID) != 0) return ORVEX_OVERFLOW;
  return fromDecimal128(out, d, scale, true);
}

ORVEX_Retcode Fixed16::fromFloat(Fixed16& out, float x, std::int32_t scale) noexcept {
  out = {0, 0};
  if (scaleOutOfRange(scale)) return ORVEX_NOT_OK;
  if (std::isnan(x) || std::isinf(x)) return ORVEX_OVERFLOW;
  DecimalStatusFlags status = 0;
  const Decimal128 d = floatToDecimal128(x, DECIMAL_ROUND_HALF_EVEN, status);
  if ((status & DECIMAL_INVALID) != 0) return ORVEX_OVERFLOW;
  return fromDecimal128(out, d, scale, true);
}

zqtc::ostream& operator<<(zqtc::ostream& out, const Fixed16& value) {
  char text[Fixed16::DIGIT_AREA + 1];
  std::size_t n = 0;
  if (value.isNegative()) text[n++] = '-';
  std::uint8_t digits[Fixed16::DIGIT_AREA];
  const std::size_t count = Fixed16::toDigits(value, digits);
  for (std::size_t i = 0; i < count; ++i) text[n++] = static_cast<char>('0' + digits[i]);
  text[n] = 0;
  return out << text;
}

}  // namespace ORVEX
