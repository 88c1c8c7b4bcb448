// The integer output converters: TINYINT, SMALLINT, INT and BIGINT values
// into decimal text of every width, the eight integer host types (range
// checked), SQL_NUMERIC_STRUCT, packed decimals and DECFLOAT.
//
// Wire form: a flag byte (0 for NULL), then the value little-endian in 1
// (TINYINT, unsigned), 2, 4 or 8 bytes. One converter per (column, host
// type) pair, instantiated from the templates below over the column's C++
// type.
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/converter_rows.h"
#include "interfaces/orvex/impl/conversion/decfloat_host_variable.h"
#include "interfaces/orvex/impl/conversion/decimal_host_variable.h"
#include "interfaces/orvex/impl/conversion/host_delivery.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "zqt/base/itoa.h"

namespace ORVEX::Conversion {
namespace {

// The value of a non-NULL column; `isNull` for flag byte 0.
template <class Column>
struct IntegerValue {
  bool isNull;
  Column value;
};

template <class Column>
IntegerValue<Column> readInteger(const DatabaseValue& value) noexcept {
  if (value.value[0] == 0) return {true, 0};
  Column v;
  std::memcpy(&v, value.value + 1, sizeof v);  // the wire and the host are little-endian
  return {false, v};
}

// A converter of a non-NULL value of the column's type.
template <class Column>
using ValueConverter = ORVEX_Retcode (*)(Column, HostVariable&, const ConversionOptions&);

// The flag byte first: 0 (NULL) sets the indicator to -1 and touches
// nothing else.
template <class Column, ValueConverter<Column> Convert>
ORVEX_Retcode withNullTest(const DatabaseValue& value, HostVariable& host,
                           const ConversionOptions& options) {
  const IntegerValue<Column> v = readInteger<Column>(value);
  if (v.isNull) {
    setIndicator(host, -1);
    return ORVEX_OK;
  }
  return Convert(v.value, host, options);
}

// The itoa instantiation of each column type.
template <class Column>
using TextType = std::conditional_t<
    std::is_same_v<Column, std::uint8_t>, unsigned char,
    std::conditional_t<std::is_same_v<Column, std::int16_t>, short,
                       std::conditional_t<std::is_same_v<Column, std::int32_t>, int, long long>>>;

// The decimal text of v: at most 20 characters and a zero in 22 bytes.
template <class Column>
std::size_t decimalText(Column v, char (&text)[22]) {
  char* end = text + sizeof text;
  zqtc::itoa<TextType<Column>>(static_cast<TextType<Column>>(v), text, end, 10, 0);
  return static_cast<std::size_t>(end - text) - 1;
}

template <class Column>
ORVEX_Retcode toText(Column v, HostVariable& host, const ConversionOptions& options) {
  char text[22];
  const std::size_t n = decimalText(v, text);
  return textDeliveryFor(options.hostType)(text, n, host, options);
}

[[noreturn]] void raiseOverflow(const char* text, const ConversionOptions& options) {
  raiseWithValue(__FILE__, __LINE__, RuntimeError::NUMERIC_OVERFLOW_WITH_VALUE, text, true,
                 options);
}

template <class Column>
[[noreturn]] void raiseValueOverflow(Column v, const ConversionOptions& options) {
  char text[22];
  decimalText(v, text);
  raiseOverflow(text, options);
}

// The value stored in the host's integer type after the range check.
template <class Column, class Host>
ORVEX_Retcode toInteger(Column v, HostVariable& host, const ConversionOptions& options) {
  if (!std::in_range<Host>(v)) raiseValueOverflow(v, options);
  const auto stored = static_cast<Host>(v);
  return storeFixed(&stored, sizeof stored, host, options);
}

template <class Column>
ORVEX_Retcode toNumeric(Column v, HostVariable& host, const ConversionOptions& options) {
  constexpr std::int32_t PRECISION = sizeof(Column) == 1   ? 3
                                     : sizeof(Column) == 2 ? 5
                                     : sizeof(Column) == 4 ? 10
                                                           : 19;
  requireHostSize(host, sizeof(OdbcNumeric), options);
  setIndicator(host, sizeof(OdbcNumeric));
  OdbcNumeric numeric{};
  const ORVEX_Retcode result =
      Decimal128::toNumericStruct(numeric, Decimal128::fromInt64(v), PRECISION, 0);
  if (result == ORVEX_OVERFLOW) raiseValueOverflow(v, options);
  if (result == ORVEX_NOT_OK)
    raiseConversionFailed(__FILE__, __LINE__, RuntimeError::CONVERSION_FROM_TYPE_FAILED, options);
  std::memcpy(host.data, &numeric, sizeof numeric);
  return result;
}

template <class Column>
ORVEX_Retcode toDecimal(Column v, HostVariable& host, const ConversionOptions& options) {
  const DecimalHostLength target = decodeDecimalHostLength(host, options);
  const Decimal128 d = Decimal128::fromInt64(v);
  std::uint8_t digits[Decimal128::MAX_DIGITS];
  const std::size_t n = Decimal128::getDigits(d, digits);
  return writePackedDecimal(digits, n, static_cast<std::int64_t>(n), d.isNegative(), host, target,
                            options, false);
}

// PACKED(8,3) and PACKED(15,3): the DECIMAL conversion with the fixed word.
template <std::int64_t Word>
ORVEX_Retcode toFixedPacked(std::int64_t v, HostVariable& host, const ConversionOptions& options) {
  return withFixedDecimalWord(
      host, Word, [&](HostVariable& described) { return toDecimal(v, described, options); });
}

template <class Column, bool Intel>
ORVEX_Retcode toDecFloat(Column v, HostVariable& host, const ConversionOptions& options) {
  requireDecFloatLength(host, options);
  const Decimal128 d = Decimal128::fromInt64(v);
  if (!writeDecFloat(d, Intel, host)) {
    char text[Decimal128::SCIENTIFIC_TEXT_SIZE];
    Decimal128::toScientificString(d, text);
    raiseOverflow(text, options);
  }
  return ORVEX_OK;
}

// The value as a double; FLOAT narrows that double (a BIGINT is rounded
// twice).
template <class Column, class Floating>
ORVEX_Retcode toFloating(Column v, HostVariable& host, const ConversionOptions& options) {
  const auto stored = static_cast<Floating>(static_cast<double>(v));
  return storeFixed(&stored, sizeof stored, host, options);
}

// One row per column type: every host type the matrix accepts.
template <class Column>
constexpr ConverterRow integerRow() noexcept {
  const RowEntry entries[] = {
      {ORVEX_HOSTTYPE_ASCII, &withNullTest<Column, &toText<Column>>},
      {ORVEX_HOSTTYPE_UTF8, &withNullTest<Column, &toText<Column>>},
      {ORVEX_HOSTTYPE_CESU8, &withNullTest<Column, &toText<Column>>},
      {ORVEX_HOSTTYPE_UCS2_BE, &withNullTest<Column, &toText<Column>>},
      {ORVEX_HOSTTYPE_UCS2_LE, &withNullTest<Column, &toText<Column>>},
      {ORVEX_HOSTTYPE_UCS4_BE, &withNullTest<Column, &toText<Column>>},
      {ORVEX_HOSTTYPE_UCS4_LE, &withNullTest<Column, &toText<Column>>},
      {ORVEX_HOSTTYPE_UINT1, &withNullTest<Column, &toInteger<Column, std::uint8_t>>},
      {ORVEX_HOSTTYPE_INT1, &withNullTest<Column, &toInteger<Column, std::int8_t>>},
      {ORVEX_HOSTTYPE_UINT2, &withNullTest<Column, &toInteger<Column, std::uint16_t>>},
      {ORVEX_HOSTTYPE_INT2, &withNullTest<Column, &toInteger<Column, std::int16_t>>},
      {ORVEX_HOSTTYPE_UINT4, &withNullTest<Column, &toInteger<Column, std::uint32_t>>},
      {ORVEX_HOSTTYPE_INT4, &withNullTest<Column, &toInteger<Column, std::int32_t>>},
      {ORVEX_HOSTTYPE_UINT8, &withNullTest<Column, &toInteger<Column, std::uint64_t>>},
      {ORVEX_HOSTTYPE_INT8, &withNullTest<Column, &toInteger<Column, std::int64_t>>},
      {ORVEX_HOSTTYPE_DOUBLE, &withNullTest<Column, &toFloating<Column, double>>},
      {ORVEX_HOSTTYPE_FLOAT, &withNullTest<Column, &toFloating<Column, float>>},
      {ORVEX_HOSTTYPE_NUMERIC, &withNullTest<Column, &toNumeric<Column>>},
      {ORVEX_HOSTTYPE_DECIMAL, &withNullTest<Column, &toDecimal<Column>>},
      {ORVEX_HOSTTYPE_DECFLOAT_IBM, &withNullTest<Column, &toDecFloat<Column, false>>},
      {ORVEX_HOSTTYPE_DECFLOAT_INTEL, &withNullTest<Column, &toDecFloat<Column, true>>},
  };
  ConverterRow row = makeRow(entries);
  if constexpr (std::is_same_v<Column, std::int64_t>) {
    row[ORVEX_HOSTTYPE_PACKED_8_3] = &withNullTest<Column, &toFixedPacked<0x40000F03>>;
    row[ORVEX_HOSTTYPE_PACKED_15_3] = &withNullTest<Column, &toFixedPacked<0x40001D03>>;
  }
  return row;
}

}  // namespace

const ConverterRow TINYINT_CONVERTERS = integerRow<std::uint8_t>();
const ConverterRow SMALLINT_CONVERTERS = integerRow<std::int16_t>();
const ConverterRow INT_CONVERTERS = integerRow<std::int32_t>();
const ConverterRow BIGINT_CONVERTERS = integerRow<std::int64_t>();

}  // namespace ORVEX::Conversion
