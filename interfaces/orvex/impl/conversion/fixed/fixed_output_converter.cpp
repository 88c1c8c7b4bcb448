// The fixed-point output converters: FIXED8 (81), FIXED12 (82) and FIXED16
// (76) column values, two's-complement integers scaled by the column's
// scale (32767 read as 0), into text of every width, the eight integer host
// types, DOUBLE, FLOAT, SQL_NUMERIC_STRUCT, packed decimals and DECFLOAT.
//
// Wire form: with ConversionOptions::hasLengthHeader a flag byte (0 for
// NULL) precedes the 8, 12 or 16 little-endian value bytes.
//
// Rules of the family: text has exactly `scale` fraction digits and is cut
// at the end of a short buffer, never rounded; integer targets cut the
// fraction (ORVEX_DATA_TRUNC when it was not 0); FIXED8 divides by its
// power of ten (so -0.5 fits an unsigned type as 0) while FIXED12 and
// FIXED16 refuse every negative value for an unsigned type; a NUMERIC
// target of smaller scale drops digits unreported. A value that does not
// fit is a numeric overflow (runtime error 10 quoting the value's text),
// except in a NUMERIC target, which returns ORVEX_OVERFLOW without an error
// text once its precision, scale, sign and indicator are written.
//
// A scale the helpers refuse (above 38, above 18 for FIXED8 into integers
// and floating point) returns ORVEX_NOT_OK without an error text: text
// targets write nothing, FIXED8 integer and floating targets and DECFLOAT
// have written the host size to the indicator first. Only FIXED12 and
// FIXED16 into DOUBLE and FLOAT raise runtime error 33 for it.
#include <cstdint>
#include <cstring>
#include <limits>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/converter_rows.h"
#include "interfaces/orvex/impl/conversion/decimal_host_variable.h"
#include "interfaces/orvex/impl/conversion/host_delivery.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/conversion/scaled_text.h"
#include "interfaces/orvex/impl/conversion/value_metadata.h"
#include "interfaces/orvex/impl/decimal/decimal_arithmetic.h"
#include "interfaces/orvex/impl/decimal/fixed16.h"

namespace ORVEX::Conversion {
// Named, not anonymous: the converter files share unity batches.
namespace fixed_output {

using int128 = Fixed16::int128;
using uint128 = Fixed16::uint128;

enum class Width { Fixed8 = 8, Fixed12 = 12, Fixed16 = 16 };

// A non-NULL value, widened, with the column's scale.
struct FixedValue {
  Fixed16 value;
  std::int32_t scale;
};

std::int32_t columnScale(const ConversionOptions& options) noexcept {
  if (options.valueMetaData == nullptr) return 0;
  const std::int32_t s = options.valueMetaData->getScale();
  return s == 32767 ? 0 : s;
}

[[noreturn]] void raiseFailed(const ConversionOptions& options) {
  raiseConversionFailed(__FILE__, __LINE__, RuntimeError::CONVERSION_FROM_TYPE_FAILED, options);
}

bool scaleRefused(std::int32_t scale, std::int32_t limit) noexcept {
  return static_cast<std::uint32_t>(scale) > static_cast<std::uint32_t>(limit);
}

// The digits of |v| with the integer digits before the scale.
struct FixedDigits {
  std::uint8_t digits[Fixed16::DIGIT_AREA];
  std::int64_t count;
  explicit FixedDigits(const Fixed16& v) noexcept
      : count(static_cast<std::int64_t>(Fixed16::toDigits(v, digits))) {}
};

ScaledText scaledText(const FixedDigits& d, const FixedValue& v) noexcept {
  return {d.digits, d.count, d.count - v.scale, v.scale, v.value.isNegative()};
}

// Runtime error 10 with the value's text (a sign, at most 38 digits and the
// point); error 33 when the scale is refused or the text is longer.
[[noreturn]] void raiseFixedOverflow(const FixedValue& v, const ConversionOptions& options) {
  if (scaleRefused(v.scale, Fixed16::MAX_SCALE)) raiseFailed(options);
  const FixedDigits d(v.value);
  const ScaledText text = scaledText(d, v);
  if (text.length() > 40) raiseFailed(options);
  char value[41];
  for (std::int64_t i = 0; i < text.length(); ++i) value[i] = text.at(i);
  value[text.length()] = 0;
  raiseWithValue(__FILE__, __LINE__, RuntimeError::NUMERIC_OVERFLOW_WITH_VALUE, value, true,
                 options);
}

template <Width W>
FixedValue readValue(const std::uint8_t* bytes, const ConversionOptions& options) noexcept {
  FixedValue v{{0, 0}, columnScale(options)};
  if constexpr (W == Width::Fixed8) {
    Fixed8 x;
    std::memcpy(&x, bytes, sizeof x);
    Fixed16::fromFixed8(v.value, x);
  } else if constexpr (W == Width::Fixed12) {
    Fixed12 x;
    std::memcpy(&x, bytes, sizeof x);
    Fixed16::fromFixed12(v.value, x);
  } else {
    std::memcpy(&v.value.low, bytes, 8);
    std::memcpy(&v.value.high, bytes + 8, 8);
  }
  return v;
}

template <Width W>
using ValueConverter = ORVEX_Retcode (*)(const FixedValue&, HostVariable&,
                                         const ConversionOptions&);

// The flag byte first (when the value has one): 0 sets the indicator to -1
// and touches nothing else.
template <Width W, ValueConverter<W> Convert>
ORVEX_Retcode withNullTest(const DatabaseValue& value, HostVariable& host,
                           const ConversionOptions& options) {
  const std::uint8_t* bytes = value.value;
  if (options.hasLengthHeader) {
    if (bytes[0] == 0) {
      setIndicator(host, -1);
      return ORVEX_OK;
    }
    ++bytes;
  }
  return Convert(readValue<W>(bytes, options), host, options);
}

// ---- Text ----

template <Width W>
ORVEX_Retcode toText(const FixedValue& v, HostVariable& host, const ConversionOptions& options) {
  if (scaleRefused(v.scale, Fixed16::MAX_SCALE)) return ORVEX_NOT_OK;
  const FixedDigits d(v.value);
  return deliverScaledText(scaledText(d, v), host, options, true);
}

// ---- Integers ----

template <class Host>
bool inHostRange(int128 x) noexcept {
  return x >= static_cast<int128>(std::numeric_limits<Host>::min()) &&
         x <= static_cast<int128>(std::numeric_limits<Host>::max());
}

template <Width W, class Host>
ORVEX_Retcode toInteger(const FixedValue& v, HostVariable& host, const ConversionOptions& options) {
  requireHostSize(host, sizeof(Host), options);
  const int128 x = v.value.toInt128();
  int128 q;
  bool cut;
  if constexpr (W == Width::Fixed8) {
    // The indicator holds the host size before the scale and the range are
    // looked at (an overflow leaves it so).
    setIndicator(host, sizeof(Host));
    if (scaleRefused(v.scale, 18)) return ORVEX_NOT_OK;
    const auto p = static_cast<int128>(DecimalArithmetic::pow10(v.scale));
    q = x / p;
    cut = x % p != 0;
  } else {
    if (!std::numeric_limits<Host>::is_signed && x < 0) raiseFixedOverflow(v, options);
    if (scaleRefused(v.scale, Fixed16::MAX_SCALE)) {
      q = 0;
      cut = x != 0;
    } else {
      // 10^38 < 2^127: the quotient is exact and cut toward zero.
      const auto p = static_cast<int128>(DecimalArithmetic::pow10(v.scale));
      q = x / p;
      cut = x % p != 0;
    }
  }
  if (!inHostRange<Host>(q)) raiseFixedOverflow(v, options);
  const auto stored = static_cast<Host>(q);
  storeFixed(&stored, sizeof stored, host, options);
  return cut ? ORVEX_DATA_TRUNC : ORVEX_OK;
}

// ---- Floating point ----

template <Width W>
ORVEX_Retcode toDouble(const FixedValue& v, HostVariable& host, const ConversionOptions& options) {
  requireHostSize(host, sizeof(double), options);
  double x = 0;
  if constexpr (W == Width::Fixed8) {
    setIndicator(host, sizeof x);
    if (scaleRefused(v.scale, 18)) return ORVEX_NOT_OK;
    x = static_cast<double>(static_cast<std::int64_t>(v.value.low));
    if (v.scale > 0) x /= static_cast<double>(static_cast<std::uint64_t>(DecimalArithmetic::pow10(v.scale)));
  } else {
    if (Fixed16::toDouble(v.value, x, v.scale) != ORVEX_OK) raiseFailed(options);
  }
  return storeFixed(&x, sizeof x, host, options);
}

template <Width W>
ORVEX_Retcode toFloat(const FixedValue& v, HostVariable& host, const ConversionOptions& options) {
  requireHostSize(host, sizeof(float), options);
  float x = 0;
  if constexpr (W == Width::Fixed8) {
    setIndicator(host, sizeof x);
    if (scaleRefused(v.scale, 18)) return ORVEX_NOT_OK;
    // In single precision throughout: the integer is rounded to a float
    // before the division.
    x = static_cast<float>(static_cast<std::int64_t>(v.value.low));
    if (v.scale > 0) x /= static_cast<float>(static_cast<std::uint64_t>(DecimalArithmetic::pow10(v.scale)));
  } else {
    const ORVEX_Retcode r = Fixed16::toFloat(v.value, x, v.scale);
    if (r == ORVEX_OVERFLOW) raiseFixedOverflow(v, options);
    if (r != ORVEX_OK) raiseFailed(options);
  }
  return storeFixed(&x, sizeof x, host, options);
}

// ---- Decimal host formats ----

template <Width W>
ORVEX_Retcode toNumeric(const FixedValue& v, HostVariable& host, const ConversionOptions& options) {
  requireHostSize(host, sizeof(OdbcNumeric), options);
  std::int32_t target = v.scale;
  if (host.lengthIndicator != nullptr && isDecimalLengthWord(*host.lengthIndicator)) {
    target = static_cast<std::int8_t>(*host.lengthIndicator & 0xFF);
  }
  OdbcNumeric numeric{};
  numeric.precision = W == Width::Fixed8 ? 18 : W == Width::Fixed12 ? 28 : 38;
  numeric.scale = static_cast<std::int8_t>(target);
  numeric.sign = v.value.isNegative() ? 0 : 1;
  // Scaled up within the signed range; scaled down the digits are dropped
  // unreported (2^127, the magnitude of the smallest value, included).
  uint128 m = v.value.magnitude();
  const std::int32_t d = target - v.scale;
  setIndicator(host, sizeof(OdbcNumeric));
  if (d > 0) {
    Fixed16 scaled = Fixed16::fromInt128(static_cast<int128>(m));
    if (scaled.isNegative() || !Fixed16::scaleByPowerOfTen(scaled, static_cast<std::uint32_t>(d))) {
      // Precision, scale and sign stay written, the magnitude's bytes as
      // they were; no error text.
      std::memcpy(host.data, &numeric, 3);
      return ORVEX_OVERFLOW;
    }
    m = static_cast<uint128>(scaled.toInt128());
  } else if (d < 0) {
    m = -d > 38 ? 0 : m / DecimalArithmetic::pow10(-d);
  }
  const std::uint64_t words[2] = {static_cast<std::uint64_t>(m), static_cast<std::uint64_t>(m >> 64)};
  std::memcpy(numeric.val, words, sizeof words);
  std::memcpy(host.data, &numeric, sizeof numeric);
  return ORVEX_OK;
}

template <Width W>
ORVEX_Retcode packed(const FixedValue& v, HostVariable& host, const ConversionOptions& options) {
  const DecimalHostLength target = decodeDecimalHostLength(host, options);
  const FixedDigits d(v.value);
  const std::int64_t k = d.count - v.scale;
  std::int64_t n = d.count;
  if (k > 0) {
    while (n > k && d.digits[n - 1] == 0) --n;
  }
  return writePackedDecimal(d.digits, static_cast<std::size_t>(n), k, v.value.isNegative(), host,
                            target, options, false);
}

// PACKED(8,3) and PACKED(15,3): the DECIMAL conversion with the fixed word.
template <Width W, std::int64_t Word>
ORVEX_Retcode toFixedPacked(const FixedValue& v, HostVariable& host,
                            const ConversionOptions& options) {
  return withFixedDecimalWord(
      host, Word, [&](HostVariable& described) { return packed<W>(v, described, options); });
}

template <Width W, bool Intel>
ORVEX_Retcode toDecFloat(const FixedValue& v, HostVariable& host,
                         const ConversionOptions& options) {
  if (host.bufferLength != 8 && host.bufferLength < 16) raiseFailed(options);
  std::uint8_t* out = hostBytes(host);
  // A refused scale converts nothing and is returned (ORVEX_NOT_OK) with the
  // indicator written.
  if (host.bufferLength == 8) {
    const ORVEX_Retcode r = Intel ? Fixed16::toIntelDecFloat64(v.value, out, v.scale)
                                  : Fixed16::toIBMDecFloat64(v.value, out, v.scale);
    setIndicator(host, 8);
    if (r == ORVEX_OVERFLOW) raiseFixedOverflow(v, options);
    return r;
  }
  const ORVEX_Retcode r = Intel ? Fixed16::toIntelDecFloat128(v.value, out, v.scale)
                                : Fixed16::toIBMDecFloat128(v.value, out, v.scale);
  setIndicator(host, 16);
  return r;
}

template <Width W>
constexpr ConverterRow fixedRow() noexcept {
  const RowEntry entries[] = {
      {ORVEX_HOSTTYPE_ASCII, &withNullTest<W, &toText<W>>},
      {ORVEX_HOSTTYPE_UTF8, &withNullTest<W, &toText<W>>},
      {ORVEX_HOSTTYPE_CESU8, &withNullTest<W, &toText<W>>},
      {ORVEX_HOSTTYPE_UCS2_BE, &withNullTest<W, &toText<W>>},
      {ORVEX_HOSTTYPE_UCS2_LE, &withNullTest<W, &toText<W>>},
      {ORVEX_HOSTTYPE_UCS4_BE, &withNullTest<W, &toText<W>>},
      {ORVEX_HOSTTYPE_UCS4_LE, &withNullTest<W, &toText<W>>},
      {ORVEX_HOSTTYPE_UINT1, &withNullTest<W, &toInteger<W, std::uint8_t>>},
      {ORVEX_HOSTTYPE_INT1, &withNullTest<W, &toInteger<W, std::int8_t>>},
      {ORVEX_HOSTTYPE_UINT2, &withNullTest<W, &toInteger<W, std::uint16_t>>},
      {ORVEX_HOSTTYPE_INT2, &withNullTest<W, &toInteger<W, std::int16_t>>},
      {ORVEX_HOSTTYPE_UINT4, &withNullTest<W, &toInteger<W, std::uint32_t>>},
      {ORVEX_HOSTTYPE_INT4, &withNullTest<W, &toInteger<W, std::int32_t>>},
      {ORVEX_HOSTTYPE_UINT8, &withNullTest<W, &toInteger<W, std::uint64_t>>},
      {ORVEX_HOSTTYPE_INT8, &withNullTest<W, &toInteger<W, std::int64_t>>},
      {ORVEX_HOSTTYPE_DOUBLE, &withNullTest<W, &toDouble<W>>},
      {ORVEX_HOSTTYPE_FLOAT, &withNullTest<W, &toFloat<W>>},
      {ORVEX_HOSTTYPE_NUMERIC, &withNullTest<W, &toNumeric<W>>},
      {ORVEX_HOSTTYPE_DECIMAL, &withNullTest<W, &packed<W>>},
      {ORVEX_HOSTTYPE_PACKED_8_3, &withNullTest<W, &toFixedPacked<W, 0x40000F03>>},
      {ORVEX_HOSTTYPE_PACKED_15_3, &withNullTest<W, &toFixedPacked<W, 0x40001D03>>},
      {ORVEX_HOSTTYPE_DECFLOAT_IBM, &withNullTest<W, &toDecFloat<W, false>>},
      {ORVEX_HOSTTYPE_DECFLOAT_INTEL, &withNullTest<W, &toDecFloat<W, true>>},
  };
  return makeRow(entries);
}

}  // namespace fixed_output

const ConverterRow FIXED8_CONVERTERS = fixed_output::fixedRow<fixed_output::Width::Fixed8>();
const ConverterRow FIXED12_CONVERTERS = fixed_output::fixedRow<fixed_output::Width::Fixed12>();
const ConverterRow FIXED16_CONVERTERS = fixed_output::fixedRow<fixed_output::Width::Fixed16>();

}  // namespace ORVEX::Conversion
