// The string translator's host values that are no text: integers, FLOAT and
// DOUBLE, the DECIMAL family, DECFLOAT, NUMERIC, BINARY and the ODBC date
// and time structures. Each value is written as 7-bit text into a stack
// buffer sized for the longest text of its type and sent as a STRING field.
//
// Texts:
//   integers        decimal digits, "-" before a negative value
//   FLOAT, DOUBLE   the shortest digits that read back as the same float
//                   or double; plain for decimal exponents -17 to 17
//                   (123456789012345680, 0.00000000000000001), else
//                   d.ddde+E (1e+18, 1e-18); "0" for either zero, "inf",
//                   "-inf", "nan"
//   decimals        the plain text (fraction digits as stored: 1.50),
//                   or the scientific text when the plain one would pass
//                   512 characters
//   dates, times    "%.04hd-%.02hd-%.02hd %.02hd:%.02hd:%.02hd.%.09d" and its
//                   parts, every field printed as it is
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "interfaces/orvex/impl/conversion/decimal_host_variable.h"
#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/character_field_writer.h"
#include "interfaces/orvex/impl/translators/decfloat_host_value.h"
#include "interfaces/orvex/impl/translators/host_data_trace.h"
#include "interfaces/orvex/impl/translators/string/string_translator.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {
namespace {

// The shortest text of a float or double (at most 26 characters).
template <class F>
std::size_t shortestText(F x, char (&text)[40]) noexcept {
  const auto word = [&text](const char* w) {
    const std::size_t n = std::strlen(w);
    std::memcpy(text, w, n + 1);
    return n;
  };
  if (std::isnan(x)) return word("nan");
  if (std::isinf(x)) return word(x < 0 ? "-inf" : "inf");
  if (x == 0) return word("0");
  // The shortest digits, from the standard's scientific form d.ddde[+-]E.
  char raw[40];
  const char* end = std::to_chars(raw, raw + sizeof raw, x, std::chars_format::scientific).ptr;
  const char* p = raw;
  char* out = text;
  if (*p == '-') *out++ = *p++;
  char digits[20];
  std::size_t n = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  int e = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, e);
  if (e >= -17 && e < 18) {
    if (e < 0) {
      *out++ = '0';
      *out++ = '.';
      for (int i = 0; i < -e - 1; ++i) *out++ = '0';
      for (std::size_t i = 0; i < n; ++i) *out++ = digits[i];
    } else {
      for (std::size_t i = 0; i <= static_cast<std::size_t>(e); ++i) {
        *out++ = i < n ? digits[i] : '0';
      }
      if (n > static_cast<std::size_t>(e) + 1) {
        *out++ = '.';
        for (std::size_t i = static_cast<std::size_t>(e) + 1; i < n; ++i) *out++ = digits[i];
      }
    }
  } else {
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      for (std::size_t i = 1; i < n; ++i) *out++ = digits[i];
    }
    *out++ = 'e';
    *out++ = e < 0 ? '-' : '+';
    out = std::to_chars(out, text + sizeof text, e < 0 ? -e : e).ptr;
  }
  *out = 0;
  return static_cast<std::size_t>(out - text);
}

// The text of a decimal: plain up to 512 characters, else scientific.
std::size_t decimalText(const Decimal128& d, char (&text)[Decimal128::PLAIN_TEXT_LIMIT + 8]) {
  if (Decimal128::plainTextLength(d) > Decimal128::PLAIN_TEXT_LIMIT) {
    Decimal128::toScientificString(d, text);
  } else {
    Decimal128::toString(d, text);
  }
  return std::strlen(text);
}

// The DECIMAL, DECFLOAT and NUMERIC roads: `read` decodes the host value
// into a Decimal128 (false when it refused it and recorded the error),
// whose text goes to the writer.
template <class Read>
ORVEX_Retcode decimalTextInput(StringTranslator& translator, const char* traceName,
                               const char* convertName, ParametersPart& part,
                               const TranslatorItem& item, const Read& read) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "StringTranslator::addInputData");
  char text[Decimal128::PLAIN_TEXT_LIMIT + 8];
  std::size_t n = 0;
  bool readOk;
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(), convertName);
    Decimal128 d{};
    readOk = read(d);
    if (readOk) n = decimalText(d, text);
    convert.returns(readOk ? ORVEX_OK : ORVEX_NOT_OK);
  }
  if (!readOk) return trace.returns(add.returns(ORVEX_NOT_OK));
  return trace.returns(add.returns(translator.addDataToParametersPart(
      part, GenericTranslator::STRING_TYPE_CODE, text, n, item)));
}

}  // namespace

// ---- Integers ----

template <class Host>
StringTranslator::Retcode StringTranslator::integerInput(const char* traceName,
                                                         ParametersPart& part,
                                                         const TranslatorItem& item,
                                                         const Host& value) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  traceHostNumber(trace, isEncrypted(), value);
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "StringTranslator::addInputData");
  char text[24];
  std::size_t n;
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       "StringTranslator::convertDataToNaturalType(INTEGER)");
    if constexpr (std::is_signed_v<Host>) {
      n = static_cast<std::size_t>(
          std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(value)).ptr - text);
    } else {
      n = static_cast<std::size_t>(
          std::to_chars(text, text + sizeof text, static_cast<std::uint64_t>(value)).ptr - text);
    }
    convert.returns(ORVEX_OK);
  }
  return trace.returns(add.returns(addNumberText(part, item, text, n)));
}

StringTranslator::Retcode StringTranslator::addNumberText(ParametersPart& part,
                                                          const TranslatorItem& item,
                                                          const char* text, std::size_t length) {
  return addDataToParametersPart(part, GenericTranslator::STRING_TYPE_CODE, text, length, item);
}

#define ORVEX_STRING_INTEGER_INPUT(Host, Text)                                            \
  StringTranslator::Retcode StringTranslator::translateInput(                             \
      ParametersPart& part, const TranslatorItem& item, const Host& value) {              \
    return integerInput("StringTranslator::translateInput(" Text ")", part, item, value); \
  }
ORVEX_STRING_INTEGER_INPUT(std::uint64_t, "const uint64_t&")
ORVEX_STRING_INTEGER_INPUT(std::uint32_t, "const unsigned int&")
ORVEX_STRING_INTEGER_INPUT(std::uint16_t, "const unsigned short&")
ORVEX_STRING_INTEGER_INPUT(std::uint8_t, "const unsigned char&")
ORVEX_STRING_INTEGER_INPUT(std::int64_t, "const int64_t&")
ORVEX_STRING_INTEGER_INPUT(std::int32_t, "const int&")
ORVEX_STRING_INTEGER_INPUT(std::int16_t, "const short&")
ORVEX_STRING_INTEGER_INPUT(std::int8_t, "const signed char&")
#undef ORVEX_STRING_INTEGER_INPUT

// ---- FLOAT and DOUBLE ----

template <class Host>
StringTranslator::Retcode StringTranslator::floatingInput(const char* traceName,
                                                          ParametersPart& part,
                                                          const TranslatorItem& item,
                                                          const Host& value) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  traceHostNumber(trace, isEncrypted(), value);
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "StringTranslator::addInputData(FLOAT)");
  if (!isEncrypted()) {
    // The binary value itself; the server converts it.
    std::uint8_t bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof bytes);
    const std::uint8_t code =
        std::is_same_v<Host, float> ? ORVEX_SQLTYPE_REAL : ORVEX_SQLTYPE_DOUBLE;
    return trace.returns(
        add.returns(addDataToParametersPart(part, code, bytes, sizeof bytes, item)));
  }
  char text[40];
  std::size_t n;
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       "StringTranslator::convertDataToNaturalType(FLOAT)");
    n = shortestText(value, text);
    convert.returns(ORVEX_OK);
  }
  return trace.returns(add.returns(addNumberText(part, item, text, n)));
}

StringTranslator::Retcode StringTranslator::translateInput(ParametersPart& part,
                                                           const TranslatorItem& item,
                                                           const float& value) {
  return floatingInput("StringTranslator::translateInput(const float&)", part, item, value);
}

StringTranslator::Retcode StringTranslator::translateInput(ParametersPart& part,
                                                           const TranslatorItem& item,
                                                           const double& value) {
  return floatingInput("StringTranslator::translateInput(const double&)", part, item, value);
}

// ---- The DECIMAL family ----

StringTranslator::Retcode StringTranslator::decimalInput(
    const char* traceName, ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
    const void* data, std::uint32_t definition, std::int64_t room) {
  return decimalTextInput(
      *this, traceName, "StringTranslator::convertDataToNaturalType(DECIMAL)", part, item,
      [&](Decimal128& d) {
        const auto p = static_cast<std::int32_t>((definition >> 8) & 0xFF);
        const auto s = static_cast<std::int32_t>(definition & 0xFF);
        if (data == nullptr) {
          setNullPointerError(item, hostType);
        } else if (!isDecimalLengthWord(definition)) {
          item.setRuntimeError<std::int32_t>(RuntimeError::DECIMAL_INVALID_INDICATOR,
                                             indexArgument());
        } else if (p < s) {
          item.setRuntimeError<std::int32_t, std::int32_t, std::int32_t>(
              RuntimeError::DECIMAL_INVALID_DEFINITION, indexArgument(), p, s);
        } else if (room > 0 && room < (p + 2) / 2) {
          // The packed value would run past the bound buffer: nothing is read.
          item.setRuntimeError<std::int32_t>(RuntimeError::DECIMAL_BUFFER_TOO_SHORT,
                                             indexArgument());
        } else if (!Decimal128::fromPackedDecimal(d, static_cast<const std::uint8_t*>(data),
                                                  static_cast<std::size_t>((p + 2) / 2), p, s)) {
          item.setRuntimeError<std::int32_t, const char*, const char*>(
              RuntimeError::INVALID_NUMBER, indexArgument(), printHostTypeName(hostType),
              sqlTypeName());
        } else {
          return true;
        }
        return false;
      });
}

StringTranslator::Retcode StringTranslator::translateDecimalInput(ParametersPart& part,
                                                                  const TranslatorItem& item,
                                                                  const void* data,
                                                                  const std::int64_t* indicator,
                                                                  std::int64_t byteLength) {
  if (indicator == nullptr) {
    ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "StringTranslator::translateDecimalInput");
    item.setRuntimeError<std::int32_t>(RuntimeError::DECIMAL_NULL_INDICATOR, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  return decimalInput("StringTranslator::translateDecimalInput", part, item, ORVEX_HOSTTYPE_DECIMAL,
                      data, static_cast<std::uint32_t>(static_cast<std::uint64_t>(*indicator)),
                      byteLength);
}

StringTranslator::Retcode StringTranslator::translateOrbisPacked_8_3_Input(
    ParametersPart& part, const TranslatorItem& item, const void* data) {
  return decimalInput("StringTranslator::translateOrbisPacked_8_3__Input", part, item,
                      ORVEX_HOSTTYPE_PACKED_8_3, data, PACKED_8_3_WORD);
}

StringTranslator::Retcode StringTranslator::translateOrbisPacked_15_3_Input(
    ParametersPart& part, const TranslatorItem& item, const void* data) {
  return decimalInput("StringTranslator::translateOrbisPacked_15_3__Input", part, item,
                      ORVEX_HOSTTYPE_PACKED_15_3, data, PACKED_15_3_WORD);
}

StringTranslator::Retcode StringTranslator::translateOrbisTimestampInput(ParametersPart& part,
                                                                         const TranslatorItem& item,
                                                                         const void* data) {
  return decimalInput("StringTranslator::translateOrbisTimestamp_Input", part, item,
                      ORVEX_HOSTTYPE_ORBISTIMESTAMP, data, PACKED_TIMESTAMP_WORD);
}

// ---- DECFLOAT and NUMERIC ----

StringTranslator::Retcode StringTranslator::decFloatInput(
    const char* traceName, ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
    const void* data, const std::int64_t* indicator, std::int64_t byteLength) {
  return decimalTextInput(
      *this, traceName, "StringTranslator::convertDataToNaturalType(DECFLOAT)", part, item,
      [&](Decimal128& d) {
        const std::int64_t length = indicator != nullptr ? *indicator : byteLength;
        if (data == nullptr) {
          setNullPointerError(item, hostType);
        } else if ((length != 8 && length != 16) || (byteLength > 0 && length > byteLength)) {
          // Also an indicator beyond the bound buffer: nothing outside it is read. The
          // message names the bound buffer length.
          item.setRuntimeError<std::int32_t, std::int32_t>(
              RuntimeError::DECFLOAT_UNSUPPORTED_LENGTH,
              static_cast<std::int32_t>(byteLength > INT32_MAX
                                            ? INT32_MAX
                                            : (byteLength < INT32_MIN ? INT32_MIN : byteLength)),
              indexArgument());
        } else if (!readDecFloatHostValue(static_cast<const std::uint8_t*>(data), length,
                                          hostType == ORVEX_HOSTTYPE_DECFLOAT_INTEL, false, d)) {
          setConversionFailedError(item, hostType);
        } else {
          return true;
        }
        return false;
      });
}

StringTranslator::Retcode StringTranslator::translateIBMDecFloatInput(ParametersPart& part,
                                                                      const TranslatorItem& item,
                                                                      const void* data,
                                                                      const std::int64_t* indicator,
                                                                      std::int64_t byteLength) {
  return decFloatInput("StringTranslator::translateIBMDecFloatInput", part, item,
                       ORVEX_HOSTTYPE_DECFLOAT_IBM, data, indicator, byteLength);
}

StringTranslator::Retcode StringTranslator::translateIntelDecFloatInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t byteLength) {
  return decFloatInput("StringTranslator::translateIntelDecFloatInput", part, item,
                       ORVEX_HOSTTYPE_DECFLOAT_INTEL, data, indicator, byteLength);
}

StringTranslator::Retcode StringTranslator::translateInput(ParametersPart& part,
                                                           const TranslatorItem& item,
                                                           const OdbcNumeric& value,
                                                           std::int32_t scale) {
  const OdbcNumeric copy = value;
  return decimalTextInput(*this, "StringTranslator::translateInput(SQL_NUMERIC_STRUCT)",
                          "StringTranslator::convertDataToNaturalType(ODBCNUMERIC)", part, item,
                          [&](Decimal128& d) {
                            if (Decimal128::fromNumericStruct(d, copy, scale) == ORVEX_OK) {
                              return true;
                            }
                            setConversionFailedError(item, ORVEX_HOSTTYPE_NUMERIC);
                            return false;
                          });
}

// ---- BINARY ----

StringTranslator::Retcode StringTranslator::translateBinaryInput(ParametersPart& part,
                                                                 const TranslatorItem& item,
                                                                 const void* data,
                                                                 const std::int64_t* indicator,
                                                                 std::int64_t bufferLength) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "StringTranslator::translateBinaryInput");
  std::int64_t length = bufferLength;
  if (indicator != nullptr) {
    if (*indicator < 0) {
      item.setRuntimeError<std::int32_t>(RuntimeError::INVALID_LENGTH_OR_INDICATOR,
                                         indexArgument());
      return trace.returns(ORVEX_NOT_OK);
    }
    length = *indicator;
  }
  if (length < 0) {
    // No usable length: refused, nothing read.
    item.setRuntimeError<std::int32_t>(RuntimeError::INVALID_LENGTH_OR_INDICATOR, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "StringTranslator::addInputData(BINARY)");
  if (data == nullptr) {
    setNullPointerError(item, ORVEX_HOSTTYPE_BINARY);
    return trace.returns(add.returns(ORVEX_NOT_OK));
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const auto n = static_cast<std::uint64_t>(length);
  if (isEncrypted() && !isValidCESU8(bytes, n)) {
    item.setRuntimeError<std::int32_t, const char*>(RuntimeError::CONVERSION_FAILED,
                                                    indexArgument(), "BINARY");
    return trace.returns(add.returns(ORVEX_NOT_OK));
  }
  return trace.returns(add.returns(
      addDataToParametersPart(part, GenericTranslator::STRING_TYPE_CODE, bytes, n, item)));
}

// ---- ODBC dates and times ----

StringTranslator::Retcode StringTranslator::dateTimeInput(const char* traceName,
                                                          ParametersPart& part,
                                                          const TranslatorItem& item,
                                                          const char* text, int length) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  if (length < 0) {
    setConversionFailedError(item, ORVEX_HOSTTYPE_TIMESTAMP);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(
      addBytesInput(part, item, ORVEX_HOSTTYPE_CESU8, text, static_cast<std::uint64_t>(length)));
}

StringTranslator::Retcode StringTranslator::translateInput(ParametersPart& part,
                                                           const TranslatorItem& item,
                                                           const OdbcTimestamp& value) {
  char text[64];
  const int n =
      std::snprintf(text, sizeof text, "%.04hd-%.02hd-%.02hd %.02hd:%.02hd:%.02hd.%.09d",
                    value.year, static_cast<short>(value.month), static_cast<short>(value.day),
                    static_cast<short>(value.hour), static_cast<short>(value.minute),
                    static_cast<short>(value.second), static_cast<int>(value.fraction));
  return dateTimeInput("StringTranslator::translateInput(SQL_TIMESTAMP_STRUCT)", part, item, text,
                       n);
}

StringTranslator::Retcode StringTranslator::translateInput(ParametersPart& part,
                                                           const TranslatorItem& item,
                                                           const OdbcTime& value) {
  char text[64];
  const int n =
      std::snprintf(text, sizeof text, "%.02hd:%.02hd:%.02hd", static_cast<short>(value.hour),
                    static_cast<short>(value.minute), static_cast<short>(value.second));
  return dateTimeInput("StringTranslator::translateInput(SQL_TIME_STRUCT)", part, item, text, n);
}

StringTranslator::Retcode StringTranslator::translateInput(ParametersPart& part,
                                                           const TranslatorItem& item,
                                                           const OdbcDate& value) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%.04hd-%.02hd-%.02hd", value.year,
                              static_cast<short>(value.month), static_cast<short>(value.day));
  return dateTimeInput("StringTranslator::translateInput(SQL_DATE_STRUCT)", part, item, text, n);
}

}  // namespace ORVEX::Conversion
