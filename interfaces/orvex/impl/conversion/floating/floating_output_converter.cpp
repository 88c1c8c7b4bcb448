// The floating-point output converters: REAL and DOUBLE values into decimal
// text of every width, DOUBLE and FLOAT, the eight integer host types
// (range checked), SQL_NUMERIC_STRUCT (in the column's precision and
// scale), packed decimals and DECFLOAT.
//
// Wire form: the IEEE bit pattern, little-endian, 4 bytes (REAL) or 8
// (DOUBLE), no flag byte; NULL is every byte 0xFF.
//
// Text form of a value x (a REAL widened to double):
//   1e-15 < |x| < 1e15   fixed point from formatDouble (17 significant
//                        digits, trailing zeros and point removed)
//   otherwise            DOUBLE "%.15G", REAL "%G", the exponent without
//                        leading zeros (1E+15, 1.5E-20, 0)
// Every text is formatted locale-free (the library runs inside other
// programs), at most 35 characters.
//
// Integer host types: x is compared exactly with the host's bounds (a REAL
// in single precision) and truncated toward zero; NaN is refused like a
// value out of range, never converted.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/converter_rows.h"
#include "interfaces/orvex/impl/conversion/decfloat_host_variable.h"
#include "interfaces/orvex/impl/conversion/decimal_host_variable.h"
#include "interfaces/orvex/impl/conversion/float_narrowing.h"
#include "interfaces/orvex/impl/conversion/host_delivery.h"
#include "interfaces/orvex/impl/conversion/numeric_range.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/conversion/value_metadata.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/text/format_engine.h"
#include "zqt/base/allocator.h"
#include "zqt/base/sstream.h"

namespace ORVEX::Conversion {
namespace FloatingOutput {
namespace {

template <class Column>
bool isNullValue(const DatabaseValue& value) noexcept {
  for (std::size_t i = 0; i < sizeof(Column); ++i) {
    if (value.value[i] != 0xFF) return false;
  }
  return true;
}

template <class Column>
Column readValue(const DatabaseValue& value) noexcept {
  Column v;
  std::memcpy(&v, value.value, sizeof v);  // the wire and the host are little-endian
  return v;
}

template <class Column>
using ValueConverter = ORVEX_Retcode (*)(Column, HostVariable&, const ConversionOptions&);

// NULL first: the indicator -1, nothing else touched.
template <class Column, ValueConverter<Column> Convert>
ORVEX_Retcode withNullTest(const DatabaseValue& value, HostVariable& host,
                           const ConversionOptions& options) {
  if (isNullValue<Column>(value)) {
    setIndicator(host, -1);
    return ORVEX_OK;
  }
  return Convert(readValue<Column>(value), host, options);
}

// printf's "%.<digits>G" (the standard's general form, locale-free) with
// the exponent's leading zeros removed; zero-terminated.
std::size_t generalText(double x, int digits, char* text, std::size_t size) noexcept {
  char raw[64];
  const char* end = std::to_chars(raw, raw + sizeof raw, x, std::chars_format::general, digits).ptr;
  std::size_t n = 0;
  for (const char* p = raw; p < end && n + 1 < size; ++p) {
    char c = *p;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    text[n++] = c;
    if (c == 'E' && p + 1 < end) {
      text[n++] = *++p;  // the exponent's sign
      while (p + 2 < end && p[1] == '0') ++p;
    }
  }
  text[n] = 0;
  return n;
}

// The text form of the header; `real`: the value was a REAL.
std::size_t valueText(double x, bool real, char (&text)[128]) noexcept {
  const double magnitude = std::fabs(x);
  if (magnitude > 1e-15 && magnitude < 1e15 &&
      support::UC::formatDouble(x, 17, text, sizeof text, 1e-15, 1e15) != nullptr) {
    std::size_t n = std::strlen(text);
    if (std::memchr(text, '.', n) != nullptr) {
      while (n > 1 && text[n - 1] == '0') --n;
      if (n > 1 && text[n - 1] == '.') --n;
    }
    text[n] = 0;
    return n;
  }
  return generalText(x, real ? 6 : 15, text, sizeof text);
}

template <class Column>
ORVEX_Retcode toText(Column v, HostVariable& host, const ConversionOptions& options) {
  char text[128];
  const std::size_t n = valueText(static_cast<double>(v), std::is_same_v<Column, float>, text);
  return textDeliveryFor(options.hostType)(text, n, host, options);
}

// Runtime error 10 with the value as "%G".
[[noreturn]] void raiseOverflowG(double x, const ConversionOptions& options) {
  char text[64];
  generalText(x, 6, text, sizeof text);
  raiseWithValue(__FILE__, __LINE__, RuntimeError::NUMERIC_OVERFLOW_WITH_VALUE, text, true,
                 options);
}

// Runtime error 10 with the value as the template library's stream writes
// a double.
[[noreturn]] void raiseOverflowStream(double x, const ConversionOptions& options) {
  char text[64] = {};
  {
    zqtc::ostringstream out(zqtc::allocator::get_malloc_allocator());
    out << x;
    const zqtc::string s = out.str();
    std::strncpy(text, s.c_str(), sizeof text - 1);
  }
  raiseWithValue(__FILE__, __LINE__, RuntimeError::NUMERIC_OVERFLOW_WITH_VALUE, text, true,
                 options);
}

template <class Column>
ORVEX_Retcode toDouble(Column v, HostVariable& host, const ConversionOptions& options) {
  const auto d = static_cast<double>(v);
  return storeFixed(&d, sizeof d, host, options);
}

template <class Column>
ORVEX_Retcode toFloat(Column v, HostVariable& host, const ConversionOptions& options) {
  requireHostSize(host, sizeof(float), options);
  float f = 0;
  const ORVEX_Retcode result = narrowDoubleColumnToFloat(static_cast<double>(v), f);
  if (result == ORVEX_OVERFLOW) raiseOverflowG(static_cast<double>(v), options);
  std::memcpy(host.data, &f, sizeof f);
  setIndicator(host, sizeof f);
  return result;
}

// The value in the integer host type: refused (NaN too) unless it lies
// within the host's bounds, else truncated toward zero.
template <class Column, class Host>
ORVEX_Retcode toInteger(Column v, HostVariable& host, const ConversionOptions& options) {
  if (!NumericRange::floatingFits<Host>(v)) {
    // The 64-bit hosts of a DOUBLE, and UINT8 of a REAL, show "%G".
    constexpr bool general =
        sizeof(Host) == 8 && (std::is_same_v<Column, double> || std::is_unsigned_v<Host>);
    if constexpr (general) {
      raiseOverflowG(static_cast<double>(v), options);
    } else {
      raiseOverflowStream(static_cast<double>(v), options);
    }
  }
  const auto stored = static_cast<Host>(v);
  return storeFixed(&stored, sizeof stored, host, options);
}

// DOUBLE through its 17 significant digits, REAL through 7 fraction digits.
template <class Column>
Decimal128 toDecimal128(Column v, const ConversionOptions& options) {
  Decimal128 d{};
  bool failed = false;
  if constexpr (std::is_same_v<Column, float>) {
    Decimal128::fromFloat(d, v, failed);
  } else {
    Decimal128::fromDouble(d, v, failed);
  }
  if (failed) raiseConversionFailed(__FILE__, __LINE__, RuntimeError::INVALID_NUMBER, options);
  return d;
}

template <class Column>
ORVEX_Retcode toNumeric(Column v, HostVariable& host, const ConversionOptions& options) {
  requireHostSize(host, sizeof(OdbcNumeric), options);
  const Decimal128 d = toDecimal128(v, options);
  // The structure takes the column's precision and scale (32767: the
  // value's own exponent); without a description, the widest precision and
  // the value's own exponent.
  const ValueMetaData* column = options.valueMetaData;
  const std::int32_t precision = column == nullptr ? 38 : column->getPrecision();
  const std::int32_t scale = column == nullptr ? 0x7FFF : column->getScale();
  OdbcNumeric numeric{};
  const ORVEX_Retcode result = Decimal128::toNumericStruct(numeric, d, precision, scale);
  if (result == ORVEX_OVERFLOW) raiseOverflowG(static_cast<double>(v), options);
  if (result == ORVEX_NOT_OK) {
    raiseConversionFailed(__FILE__, __LINE__, RuntimeError::CONVERSION_FROM_TYPE_FAILED, options);
  }
  std::memcpy(host.data, &numeric, sizeof numeric);
  setIndicator(host, sizeof numeric);
  return ORVEX_OK;  // rounding is not reported
}

template <class Column, bool Intel>
ORVEX_Retcode toDecFloat(Column v, HostVariable& host, const ConversionOptions& options) {
  requireDecFloatLength(host, options);
  const Decimal128 d = toDecimal128(v, options);
  if (!writeDecFloat(d, Intel, host)) {
    char text[Decimal128::SCIENTIFIC_TEXT_SIZE];
    Decimal128::toScientificString(d, text);
    raiseWithValue(__FILE__, __LINE__, RuntimeError::NUMERIC_OVERFLOW_WITH_VALUE, text, true,
                   options);
  }
  return ORVEX_OK;
}

// The packed field of the 17 significant digits of "%16.16e": fraction
// digits beyond the scale dropped without rounding and without a report.
ORVEX_Retcode writePacked(double x, HostVariable& host, const DecimalHostLength& target,
                          const ConversionOptions& options) {
  std::uint8_t digits[17];
  std::size_t n = 0;
  std::int64_t exponent = 0;
  if (x != 0 && std::isfinite(x)) {
    char text[40];
    const char* end =
        std::to_chars(text, text + sizeof text, std::fabs(x), std::chars_format::scientific, 16)
            .ptr;
    const char* p = text;
    for (; p < end && *p != 'e'; ++p) {
      if (*p >= '0' && *p <= '9') digits[n++] = static_cast<std::uint8_t>(*p - '0');
    }
    std::int64_t e = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, e);
    exponent = e + 1;  // 0.d1...d17 x 10^exponent
  }
  return writePackedDecimal(digits, n, exponent, std::signbit(x) && x != 0, host, target, options,
                            true);
}

template <class Column>
ORVEX_Retcode toDecimal(Column v, HostVariable& host, const ConversionOptions& options) {
  return writePacked(static_cast<double>(v), host, decodeDecimalHostLength(host, options), options);
}

// PACKED(8,3): 15 digits, scale 3, in 8 bytes of the buffer.
template <class Column>
ORVEX_Retcode toPacked83(Column v, HostVariable& host, const ConversionOptions& options) {
  constexpr DecimalHostLength PACKED_8_3{15, 3, 8};
  if (bufferRoom(host) < PACKED_8_3.byteLength) {
    raiseConversionFailed(__FILE__, __LINE__, RuntimeError::CONVERSION_FROM_TYPE_FAILED, options);
  }
  return writePacked(static_cast<double>(v), host, PACKED_8_3, options);
}

template <class Column>
constexpr ConverterRow floatingRow() noexcept {
  ConverterRow row{};
  for (const std::int32_t text :
       {ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UTF8, ORVEX_HOSTTYPE_CESU8, ORVEX_HOSTTYPE_UCS2_BE,
        ORVEX_HOSTTYPE_UCS2_LE, ORVEX_HOSTTYPE_UCS4_BE, ORVEX_HOSTTYPE_UCS4_LE}) {
    row[static_cast<std::size_t>(text)] = &withNullTest<Column, &toText<Column>>;
  }
  row[ORVEX_HOSTTYPE_UINT1] = &withNullTest<Column, &toInteger<Column, std::uint8_t>>;
  row[ORVEX_HOSTTYPE_INT1] = &withNullTest<Column, &toInteger<Column, std::int8_t>>;
  row[ORVEX_HOSTTYPE_UINT2] = &withNullTest<Column, &toInteger<Column, std::uint16_t>>;
  row[ORVEX_HOSTTYPE_INT2] = &withNullTest<Column, &toInteger<Column, std::int16_t>>;
  row[ORVEX_HOSTTYPE_UINT4] = &withNullTest<Column, &toInteger<Column, std::uint32_t>>;
  row[ORVEX_HOSTTYPE_INT4] = &withNullTest<Column, &toInteger<Column, std::int32_t>>;
  row[ORVEX_HOSTTYPE_UINT8] = &withNullTest<Column, &toInteger<Column, std::uint64_t>>;
  row[ORVEX_HOSTTYPE_INT8] = &withNullTest<Column, &toInteger<Column, std::int64_t>>;
  row[ORVEX_HOSTTYPE_DOUBLE] = &withNullTest<Column, &toDouble<Column>>;
  row[ORVEX_HOSTTYPE_FLOAT] = &withNullTest<Column, &toFloat<Column>>;
  row[ORVEX_HOSTTYPE_NUMERIC] = &withNullTest<Column, &toNumeric<Column>>;
  row[ORVEX_HOSTTYPE_DECIMAL] = &withNullTest<Column, &toDecimal<Column>>;
  row[ORVEX_HOSTTYPE_PACKED_8_3] = &withNullTest<Column, &toPacked83<Column>>;
  row[ORVEX_HOSTTYPE_DECFLOAT_IBM] = &withNullTest<Column, &toDecFloat<Column, false>>;
  row[ORVEX_HOSTTYPE_DECFLOAT_INTEL] = &withNullTest<Column, &toDecFloat<Column, true>>;
  return row;
}

}  // namespace
}  // namespace FloatingOutput

const ConverterRow REAL_CONVERTERS = FloatingOutput::floatingRow<float>();
const ConverterRow DOUBLE_CONVERTERS = FloatingOutput::floatingRow<double>();

}  // namespace ORVEX::Conversion
