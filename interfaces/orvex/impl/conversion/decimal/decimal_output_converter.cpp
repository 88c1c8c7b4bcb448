// The DECIMAL output converters: a decimal128 column value (16 bytes, BID,
// low word first; no flag byte) into text of every width, the eight
// integer host types, DOUBLE, FLOAT, SQL_NUMERIC_STRUCT, packed decimals and
// DECFLOAT. Only DOUBLE and FLOAT pass through binary floating point.
//
// Text: a column without a declared scale (32767) is written in free
// notation (plain up to 64 digits around the point, else with an exponent:
// 5E-70 is 0.5E-69, 123E70 is 1.23E72); a column with scale s in fixed
// notation with exactly s fraction digits, cut rather than rounded. The
// NULL marker gives indicator -1; the infinity marker is a numeric overflow
// for every host type ("inf"), never a number.
#include <charconv>
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/converter_rows.h"
#include "interfaces/orvex/impl/conversion/decfloat_host_variable.h"
#include "interfaces/orvex/impl/conversion/decimal_host_variable.h"
#include "interfaces/orvex/impl/conversion/host_delivery.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/conversion/scaled_text.h"
#include "interfaces/orvex/impl/conversion/value_metadata.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"

namespace ORVEX::Conversion {
// Named, not anonymous: the converter files share unity batches.
namespace decimal_output {

constexpr std::int32_t FLOATING_SCALE = 32767;

struct Digits {
  std::uint8_t digits[Decimal128::MAX_DIGITS];
  std::int64_t count;     // 0 for a zero coefficient
  std::int64_t exponent;  // of the last digit
  explicit Digits(const Decimal128& v) noexcept
      : count(static_cast<std::int64_t>(Decimal128::getDigits(v, digits))),
        exponent(v.exponent()) {}
};

[[noreturn]] void raiseOverflow(const Decimal128& v, const ConversionOptions& options) {
  char text[Decimal128::SCIENTIFIC_TEXT_SIZE];
  Decimal128::toScientificString(v, text);
  raiseWithValue(__FILE__, __LINE__, RuntimeError::NUMERIC_OVERFLOW_WITH_VALUE, text, true,
                 options);
}

// A non-NULL value for the converter; NULL sets the indicator.
template <ORVEX_Retcode (*Convert)(const Decimal128&, HostVariable&, const ConversionOptions&)>
ORVEX_Retcode withNullTest(const DatabaseValue& value, HostVariable& host,
                           const ConversionOptions& options) {
  Decimal128 v;
  std::memcpy(&v, value.value, sizeof v);  // the wire and the host are little-endian
  if (v.isNullMarker()) {
    setIndicator(host, -1);
    return ORVEX_OK;
  }
  if (v.isInfinityMarker()) raiseOverflow(v, options);
  return Convert(v, host, options);
}

std::int32_t columnScale(const ConversionOptions& options) noexcept {
  return options.valueMetaData == nullptr ? FLOATING_SCALE : options.valueMetaData->getScale();
}

// ---- Text ----

// Free notation, at most 67 characters.
std::size_t freeText(const Digits& d, bool negative, char (&text)[80]) noexcept {
  char* p = text;
  const std::int64_t n = d.count;
  const std::int64_t x = d.exponent;
  const std::int64_t off = x + n;
  const auto putDigits = [&](std::int64_t from, std::int64_t to) {
    for (std::int64_t i = from; i < to; ++i) *p++ = static_cast<char>('0' + d.digits[i]);
  };
  if (negative) *p++ = '-';
  if (off <= 0) {
    *p++ = '0';
    *p++ = '.';
    if (-x <= 64) {
      for (std::int64_t i = 0; i < -off; ++i) *p++ = '0';
      putDigits(0, n);
    } else {
      putDigits(0, n);
      *p++ = 'E';
      p = std::to_chars(p, text + 80, off).ptr;
    }
  } else if (off < n) {
    putDigits(0, off);
    *p++ = '.';
    putDigits(off, n);
  } else if (off <= 64) {
    putDigits(0, n);
    for (std::int64_t i = 0; i < x; ++i) *p++ = '0';
  } else {
    putDigits(0, 1);
    if (n > 1) {
      *p++ = '.';
      putDigits(1, n);
    }
    *p++ = 'E';
    p = std::to_chars(p, text + 80, off - 1).ptr;
  }
  return static_cast<std::size_t>(p - text);
}

ORVEX_Retcode toText(const Decimal128& v, HostVariable& host, const ConversionOptions& options) {
  const Digits d(v);
  const std::int32_t scale = columnScale(options);
  if (scale == FLOATING_SCALE) {
    if (d.count == 0) {
      // "0" whatever the sign and exponent, a zero character behind it where
      // the buffer has room.
      const ScaledText zero{nullptr, 0, 0, 0, false};
      return deliverScaledText(zero, host, options, true);
    }
    char text[80];
    const std::size_t length = freeText(d, v.isNegative(), text);
    return textDeliveryFor(options.hostType)(text, length, host, options);
  }
  const std::int64_t s = scale < 0 ? 0 : scale;
  // A zero coefficient is "0" and the scale's fraction zeros whatever its
  // exponent: no integer digits of its own (0E4 is not 0000), no sign.
  const std::int64_t integerDigits = d.count == 0 ? 0 : d.exponent + d.count;
  const ScaledText text{d.digits, d.count, integerDigits, s, d.count != 0 && v.isNegative()};
  const ORVEX_Retcode r = deliverScaledText(text, host, options, true);
  return s > 0 && text.dropsDigits() ? ORVEX_DATA_TRUNC : r;
}

// ---- Binary numbers ----

template <class Host, int (*Convert)(const Decimal128&, Host&)>
ORVEX_Retcode toInteger(const Decimal128& v, HostVariable& host, const ConversionOptions& options) {
  requireHostSize(host, sizeof(Host), options);
  Host stored{};
  const int r = Convert(v, stored);
  if (r == 3) raiseOverflow(v, options);
  if (r == 1) {
    raiseConversionFailed(__FILE__, __LINE__, RuntimeError::CONVERSION_FROM_TYPE_FAILED, options);
  }
  storeFixed(&stored, sizeof stored, host, options);
  return r == 2 ? ORVEX_DATA_TRUNC : ORVEX_OK;
}

double doubleOf(const Decimal128& v, const ConversionOptions& options) {
  double x = 0;
  if (Decimal128::toDouble(v, x) != 0) raiseOverflow(v, options);
  return x;
}

ORVEX_Retcode toDouble(const Decimal128& v, HostVariable& host, const ConversionOptions& options) {
  requireHostSize(host, sizeof(double), options);
  const double x = doubleOf(v, options);
  return storeFixed(&x, sizeof x, host, options);
}

ORVEX_Retcode toFloat(const Decimal128& v, HostVariable& host, const ConversionOptions& options) {
  requireHostSize(host, sizeof(float), options);
  const double x = doubleOf(v, options);
  const double m = x < 0 ? -x : x;
  if (m >= 3.4028234663852886e38 || (m != 0 && m <= 1.1754943508222875e-38)) {
    raiseOverflow(v, options);
  }
  const auto f = static_cast<float>(x);
  return storeFixed(&f, sizeof f, host, options);
}

// ---- Decimal host formats ----

ORVEX_Retcode toNumeric(const Decimal128& v, HostVariable& host, const ConversionOptions& options) {
  requireHostSize(host, sizeof(OdbcNumeric), options);
  std::int32_t precision = options.valueMetaData == nullptr ? 38 : options.valueMetaData->getPrecision();
  std::int32_t scale = columnScale(options);
  if (host.lengthIndicator != nullptr && isDecimalLengthWord(*host.lengthIndicator)) {
    precision = static_cast<std::int32_t>((*host.lengthIndicator >> 8) & 0xFF);
    scale = static_cast<std::int8_t>(*host.lengthIndicator & 0xFF);
  }
  OdbcNumeric numeric{};
  const ORVEX_Retcode r = Decimal128::toNumericStruct(numeric, v, precision, scale);
  setIndicator(host, sizeof(OdbcNumeric));
  if (r == ORVEX_OVERFLOW || r == ORVEX_NOT_OK) {
    char text[Decimal128::SCIENTIFIC_TEXT_SIZE];
    Decimal128::toScientificString(v, text);
    raiseWithValuePrecision(__FILE__, __LINE__, RuntimeError::NUMERIC_OVERFLOW_WITH_PRECISION, text,
                            precision, scale, true, options);
  }
  std::memcpy(host.data, &numeric, sizeof numeric);
  return r;
}

ORVEX_Retcode packed(const Decimal128& v, HostVariable& host, const ConversionOptions& options) {
  const DecimalHostLength target = decodeDecimalHostLength(host, options);
  return writePackedDecimal(v, host, target, options, false);
}

// PACKED(8,3) and PACKED(15,3): the DECIMAL conversion with the fixed word.
template <std::int64_t Word>
ORVEX_Retcode toFixedPacked(const Decimal128& v, HostVariable& host,
                            const ConversionOptions& options) {
  return withFixedDecimalWord(
      host, Word, [&](HostVariable& described) { return packed(v, described, options); });
}

template <bool Intel>
ORVEX_Retcode toDecFloat(const Decimal128& v, HostVariable& host,
                         const ConversionOptions& options) {
  requireDecFloatLength(host, options);
  // The 8-byte IBM form writes its indicator before it looks at the
  // narrowing's result, so an overflow leaves 8 there; the Intel form only
  // on success.
  if (!Intel && host.bufferLength == 8) setIndicator(host, 8);
  if (!writeDecFloat(v, Intel, host)) raiseOverflow(v, options);
  return ORVEX_OK;
}

constexpr RowEntry ENTRIES[] = {
    {ORVEX_HOSTTYPE_ASCII, &withNullTest<&toText>},
    {ORVEX_HOSTTYPE_UTF8, &withNullTest<&toText>},
    {ORVEX_HOSTTYPE_CESU8, &withNullTest<&toText>},
    {ORVEX_HOSTTYPE_UCS2_BE, &withNullTest<&toText>},
    {ORVEX_HOSTTYPE_UCS2_LE, &withNullTest<&toText>},
    {ORVEX_HOSTTYPE_UCS4_BE, &withNullTest<&toText>},
    {ORVEX_HOSTTYPE_UCS4_LE, &withNullTest<&toText>},
    {ORVEX_HOSTTYPE_UINT1, &withNullTest<&toInteger<std::uint8_t, &Decimal128::toUInt8>>},
    {ORVEX_HOSTTYPE_INT1, &withNullTest<&toInteger<std::int8_t, &Decimal128::toInt8>>},
    {ORVEX_HOSTTYPE_UINT2, &withNullTest<&toInteger<std::uint16_t, &Decimal128::toUInt16>>},
    {ORVEX_HOSTTYPE_INT2, &withNullTest<&toInteger<std::int16_t, &Decimal128::toInt16>>},
    {ORVEX_HOSTTYPE_UINT4, &withNullTest<&toInteger<std::uint32_t, &Decimal128::toUInt32>>},
    {ORVEX_HOSTTYPE_INT4, &withNullTest<&toInteger<std::int32_t, &Decimal128::toInt32>>},
    {ORVEX_HOSTTYPE_UINT8, &withNullTest<&toInteger<std::uint64_t, &Decimal128::toUInt64>>},
    {ORVEX_HOSTTYPE_INT8, &withNullTest<&toInteger<std::int64_t, &Decimal128::toInt64>>},
    {ORVEX_HOSTTYPE_DOUBLE, &withNullTest<&toDouble>},
    {ORVEX_HOSTTYPE_FLOAT, &withNullTest<&toFloat>},
    {ORVEX_HOSTTYPE_NUMERIC, &withNullTest<&toNumeric>},
    {ORVEX_HOSTTYPE_DECIMAL, &withNullTest<&packed>},
    {ORVEX_HOSTTYPE_PACKED_8_3, &withNullTest<&toFixedPacked<0x40000F03>>},
    {ORVEX_HOSTTYPE_PACKED_15_3, &withNullTest<&toFixedPacked<0x40001D03>>},
    {ORVEX_HOSTTYPE_DECFLOAT_IBM, &withNullTest<&toDecFloat<false>>},
    {ORVEX_HOSTTYPE_DECFLOAT_INTEL, &withNullTest<&toDecFloat<true>>},
};

}  // namespace decimal_output

const ConverterRow DECIMAL_CONVERTERS = makeRow(decimal_output::ENTRIES);

}  // namespace ORVEX::Conversion
