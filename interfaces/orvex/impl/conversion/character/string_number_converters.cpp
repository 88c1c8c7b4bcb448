// Character values into numbers: the integer host types, DOUBLE, FLOAT,
// SQL_NUMERIC_STRUCT, DECFLOAT and packed DECIMAL.
//
// The text loses its leading and trailing blanks and must then fit a
// 64-byte field (513 bytes for DECIMAL), else runtime error 12. An empty
// text is the value 0, except for DECFLOAT. A number beyond the host's range
// is runtime error 10 with the text (ORVEX_OVERFLOW); text that is no
// number, or characters after it, runtime error 12.
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/character/character_value.h"
#include "interfaces/orvex/impl/conversion/character/string_converters.h"
#include "interfaces/orvex/impl/conversion/character/text_number_parsers.h"
#include "interfaces/orvex/impl/conversion/decfloat_host_variable.h"
#include "interfaces/orvex/impl/conversion/decimal_host_variable.h"
#include "interfaces/orvex/impl/conversion/float_narrowing.h"
#include "interfaces/orvex/impl/conversion/host_delivery.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"

namespace ORVEX::Conversion::StringConverters {
namespace {

using TextNumbers::Parsed;

constexpr std::size_t NUMBER_FIELD = 64;
constexpr std::size_t DECIMAL_FIELD = 513;

[[noreturn]] void raiseInvalid(const ConversionOptions& options) {
  raiseConversionFailed(__FILE__, __LINE__, RuntimeError::INVALID_NUMBER, options);
}

[[noreturn]] void raiseOverflow(const char* text, const ConversionOptions& options) {
  raiseWithValue(__FILE__, __LINE__, RuntimeError::NUMERIC_OVERFLOW_WITH_VALUE, text, true,
                 options);
}

// The trimmed text of a non-NULL value in `field`; false for NULL (the
// indicator is then -1).
template <std::size_t N>
bool numberText(const DatabaseValue& value, HostVariable& host, const ConversionOptions& options,
                char (&field)[N], std::size_t& length) {
  AlphanumField unused;
  const CharacterText text = readCharacterText(value, host, options, false, unused);
  if (text.done) return false;
  if (!TextNumbers::trimInto(text.data, text.length, field, N, length)) raiseInvalid(options);
  return true;
}

// A parser's outcome for the host: Range overflows, NoNumber is invalid.
void checkParsed(Parsed parsed, const char* text, const ConversionOptions& options) {
  if (parsed == Parsed::Range) raiseOverflow(text, options);
  if (parsed == Parsed::NoNumber) raiseInvalid(options);
}

void checkEnd(const char* end, const ConversionOptions& options) {
  if (*end != 0) raiseInvalid(options);
}

template <class Host>
Host parseIntegerText(const char* text, const ConversionOptions& options) {
  const char* end = text;
  if constexpr (sizeof(Host) < 4 || std::is_same_v<Host, std::int32_t>) {
    std::int32_t v = 0;
    checkParsed(TextNumbers::parseInt32(text, v, end), text, options);
    if (!std::in_range<Host>(v)) raiseOverflow(text, options);
    checkEnd(end, options);
    return static_cast<Host>(v);
  } else if constexpr (std::is_same_v<Host, std::int64_t>) {
    std::int64_t v = 0;
    checkParsed(TextNumbers::parseInt64(text, v, end), text, options);
    checkEnd(end, options);
    return v;
  } else {
    if (text[0] == '-') raiseOverflow(text, options);
    std::uint64_t v = 0;
    checkParsed(TextNumbers::parseUInt64(text, v, end), text, options);
    if (!std::in_range<Host>(v)) raiseOverflow(text, options);
    checkEnd(end, options);
    return static_cast<Host>(v);
  }
}

double parseDoubleText(const char* text, const ConversionOptions& options) {
  const char* end = text;
  double v = 0;
  checkParsed(TextNumbers::parseDecimalDouble(text, v, end), text, options);
  checkEnd(end, options);
  return v;
}

// The digits and exponent of a DECIMAL text: an optional sign, digits with
// at most one point and at most one exponent. Leading zeros are no digits
// (after the point each lowers the exponent); every other digit is kept,
// trailing zeros too; the value is 0.digits * 10^exponent.
struct DecimalText {
  std::uint8_t digits[DECIMAL_FIELD];
  std::size_t count = 0;
  std::int64_t exponent = 0;
  bool negative = false;
};

void parseDecimalText(const char* p, DecimalText& out, const ConversionOptions& options) {
  if (*p == '+' || *p == '-') out.negative = *p++ == '-';
  bool point = false;
  for (; *p != 0 && *p != 'E' && *p != 'e'; ++p) {
    if (*p == '.') {
      if (point) raiseInvalid(options);
      point = true;
    } else if (*p >= '0' && *p <= '9') {
      if (out.count == 0 && *p == '0') {
        if (point) --out.exponent;
      } else {
        out.digits[out.count++] = static_cast<std::uint8_t>(*p - '0');
        if (!point) ++out.exponent;
      }
    } else {
      raiseInvalid(options);
    }
  }
  if (*p != 0) {
    ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (*p < '0' || *p > '9') raiseInvalid(options);
    std::int64_t e = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      if (e < 1000000000) e = e * 10 + (*p - '0');
    }
    if (*p != 0) raiseInvalid(options);
    out.exponent += negative ? -e : e;
  }
  if (out.count == 0) out.exponent = 0;
}

}  // namespace

template <class Host>
ORVEX_Retcode toInteger(const DatabaseValue& value, HostVariable& host,
                        const ConversionOptions& options) {
  char text[NUMBER_FIELD];
  std::size_t length = 0;
  if (!numberText(value, host, options, text, length)) return ORVEX_OK;
  const Host v = length == 0 ? Host{0} : parseIntegerText<Host>(text, options);
  return storeFixed(&v, sizeof v, host, options);
}

ORVEX_Retcode toDouble(const DatabaseValue& value, HostVariable& host,
                       const ConversionOptions& options) {
  char text[NUMBER_FIELD];
  std::size_t length = 0;
  if (!numberText(value, host, options, text, length)) return ORVEX_OK;
  const double v = length == 0 ? 0.0 : parseDoubleText(text, options);
  return storeFixed(&v, sizeof v, host, options);
}

ORVEX_Retcode toFloat(const DatabaseValue& value, HostVariable& host,
                      const ConversionOptions& options) {
  char text[NUMBER_FIELD];
  std::size_t length = 0;
  if (!numberText(value, host, options, text, length)) return ORVEX_OK;
  float v = 0.0f;
  if (length != 0 && !narrowParsedTextToFloat(parseDoubleText(text, options), v)) {
    raiseOverflow(nullptr, options);
  }
  return storeFixed(&v, sizeof v, host, options);
}

ORVEX_Retcode toNumeric(const DatabaseValue& value, HostVariable& host,
                        const ConversionOptions& options) {
  char text[NUMBER_FIELD];
  std::size_t length = 0;
  if (!numberText(value, host, options, text, length)) return ORVEX_OK;
  OdbcNumeric numeric{};
  numeric.precision = 38;
  numeric.sign = 1;
  if (length != 0) {
    const ORVEX_Retcode parsed = numericStructFromString(numeric, text);
    if (parsed == ORVEX_NOT_OK) raiseInvalid(options);
    if (parsed == ORVEX_OVERFLOW) raiseOverflow(text, options);
  }
  return storeFixed(&numeric, sizeof numeric, host, options);
}

template <bool Intel>
ORVEX_Retcode toDecFloat(const DatabaseValue& value, HostVariable& host,
                         const ConversionOptions& options) {
  char text[NUMBER_FIELD];
  std::size_t length = 0;
  if (!numberText(value, host, options, text, length)) return ORVEX_OK;
  Decimal128 d{};
  const ORVEX_Retcode parsed = Decimal128::fromString(d, text);
  if (parsed == ORVEX_NOT_OK) raiseInvalid(options);
  if (parsed == ORVEX_OVERFLOW) raiseOverflow(text, options);
  requireDecFloatLength(host, options);
  if (!writeDecFloat(d, Intel, host)) raiseOverflow(nullptr, options);
  return ORVEX_OK;
}

ORVEX_Retcode toDecimal(const DatabaseValue& value, HostVariable& host,
                        const ConversionOptions& options) {
  AlphanumField unused;
  const CharacterText raw = readCharacterText(value, host, options, false, unused);
  if (raw.done) return raw.result;
  const DecimalHostLength target = decodeDecimalHostLength(host, options);
  char text[DECIMAL_FIELD];
  std::size_t length = 0;
  if (!TextNumbers::trimInto(raw.data, raw.length, text, sizeof text, length)) {
    raiseInvalid(options);
  }
  DecimalText parsed;
  parseDecimalText(text, parsed, options);
  return writePackedDecimal(parsed.digits, parsed.count, parsed.exponent, parsed.negative, host,
                            target, options, false);
}

template ORVEX_Retcode toInteger<std::uint8_t>(const DatabaseValue&, HostVariable&,
                                               const ConversionOptions&);
template ORVEX_Retcode toInteger<std::int8_t>(const DatabaseValue&, HostVariable&,
                                              const ConversionOptions&);
template ORVEX_Retcode toInteger<std::uint16_t>(const DatabaseValue&, HostVariable&,
                                                const ConversionOptions&);
template ORVEX_Retcode toInteger<std::int16_t>(const DatabaseValue&, HostVariable&,
                                               const ConversionOptions&);
template ORVEX_Retcode toInteger<std::uint32_t>(const DatabaseValue&, HostVariable&,
                                                const ConversionOptions&);
template ORVEX_Retcode toInteger<std::int32_t>(const DatabaseValue&, HostVariable&,
                                               const ConversionOptions&);
template ORVEX_Retcode toInteger<std::uint64_t>(const DatabaseValue&, HostVariable&,
                                                const ConversionOptions&);
template ORVEX_Retcode toInteger<std::int64_t>(const DatabaseValue&, HostVariable&,
                                               const ConversionOptions&);
template ORVEX_Retcode toDecFloat<true>(const DatabaseValue&, HostVariable&,
                                        const ConversionOptions&);
template ORVEX_Retcode toDecFloat<false>(const DatabaseValue&, HostVariable&,
                                         const ConversionOptions&);

}  // namespace ORVEX::Conversion::StringConverters
