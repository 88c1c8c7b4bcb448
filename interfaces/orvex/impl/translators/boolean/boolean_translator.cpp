#include "interfaces/orvex/impl/translators/boolean/boolean_translator.h"

#include <cstring>
#include <type_traits>

#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/parameter_trace.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "interfaces/orvex/impl/translators/character_host_length.h"
#include "interfaces/orvex/impl/translators/error_value_buffer.h"
#include "interfaces/orvex/impl/translators/host_data_trace.h"
#include "interfaces/orvex/impl/translators/input_table.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Conversion {
namespace {

constexpr std::uint8_t BOOLEAN_TYPE_CODE = 28;

// The value line of the number inputs.
template <class Number>
void traceNumber(const MethodTraceScope& trace, bool encrypted, const Number& v) noexcept {
  zqtc::ostream* out = trace.stream(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO);
  if (out == nullptr) return;
  try {
    *out << "value";
    if (encrypted) {
      *out << '=' << ENCRYPTED_VALUE_TEXT;
    } else if constexpr (std::is_same_v<Number, std::int8_t>) {
      *out << '=';
      out->put(static_cast<char>(v));  // the byte itself
    } else if constexpr (std::is_floating_point_v<Number>) {
      *out << '=' << static_cast<double>(v);
    } else if constexpr (std::is_signed_v<Number>) {
      *out << '=' << static_cast<long long>(v);
    } else {
      *out << '=' << static_cast<unsigned long long>(v);
    }
    *out << '\n';
    out->flush();
  } catch (...) {
    // The trace never keeps a value from being sent.
  }
}

// At most n bytes of t against the keyword: equal (ASCII letters without
// regard to case) up to the n-th byte, or up to a zero byte where the
// keyword ends too. A text longer than the keyword does not match.
bool matches(const std::uint8_t* t, std::uint64_t n, const char* keyword) noexcept {
  for (std::uint64_t i = 0; i < n; ++i) {
    const auto k = static_cast<std::uint8_t>(keyword[i]);
    std::uint8_t c = t[i];
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
    if (k == 0) return c == 0;
    if (c != k) return false;
  }
  return true;
}

}  // namespace

BooleanTranslator::BooleanTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                                     const TranslatorItem& item)
    : Translator(index, metadata, item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "BooleanTranslator::BooleanTranslator(ParameterMetaData)");
  setInputOperations(INPUT_TABLE<BooleanTranslator>);
}

Translator::Retcode BooleanTranslator::addDataToParametersPart(ParametersPart& part,
                                                               std::uint8_t value,
                                                               std::int32_t hostType,
                                                               const TranslatorItem& item) {
  if (isEncrypted()) {
    if (value == UNKNOWN_VALUE) {
      const Retcode rc = putEncryptedNullValue(part, printHostTypeName(hostType), item);
      if (rc == ORVEX_OK) part.finishField();
      return rc;
    }
    // The boolean byte alone, under either kind of encryption.
    const Retcode rc = encryptAndAddData(part, item, &value, 1);
    if (rc == ORVEX_OK) part.finishField();
    return rc;
  }
  const std::int32_t added = part.addParameter(BOOLEAN_TYPE_CODE, 1, false);
  if (added == Communication::Protocol::PartStatus::BUFFER_FULL) return ORVEX_BUFFER_FULL;
  if (added != Communication::Protocol::PartStatus::OK) {
    item.setRuntimeError(RuntimeError::CONVERSION_FAILED, indexArgument(),
                         printHostTypeName(hostType));
    return ORVEX_NOT_OK;
  }
  part.getFieldData()[0] = value;
  part.finishField();
  return ORVEX_OK;
}

template <class Convert>
Translator::Retcode BooleanTranslator::addInputData(ParametersPart& part,
                                                    const TranslatorItem& item,
                                                    std::int32_t hostType,
                                                    const char* convertName, Convert&& convert) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "BooleanTranslator::addInputData");
  std::uint8_t value = FALSE_VALUE;
  Retcode rc;
  {
    ORVEX_METHOD_TRACE(step, item.traceRuntime(), convertName);
    rc = step.returns(convert(value));
  }
  if (rc != ORVEX_OK) return trace.returns(rc);
  return trace.returns(addDataToParametersPart(part, value, hostType, item));
}

// ---- Numbers ----

template <class Number>
Translator::Retcode BooleanTranslator::numberInput(ParametersPart& part,
                                                   const TranslatorItem& item, const Number& v,
                                                   const char* traceName,
                                                   std::int32_t hostType) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  traceNumber(trace, isEncrypted(), v);
  return trace.returns(addInputData(part, item, hostType,
                                    "BooleanTranslator::convertDataToNaturalType(NUMBER)",
                                    [&v](std::uint8_t& value) {
                                      value = v == 0 ? FALSE_VALUE : TRUE_VALUE;
                                      return ORVEX_OK;
                                    }));
}

#define ORVEX_BOOLEAN_NUMBER_INPUT(Type, name, host)                                          \
  Translator::Retcode BooleanTranslator::translateInput(                                      \
      ParametersPart& part, const TranslatorItem& item, const Type& value) {                  \
    return numberInput(part, item, value, "BooleanTranslator::translateInput(" name ")", host); \
  }
ORVEX_BOOLEAN_NUMBER_INPUT(float, "const float&", ORVEX_HOSTTYPE_FLOAT)
ORVEX_BOOLEAN_NUMBER_INPUT(double, "const double&", ORVEX_HOSTTYPE_DOUBLE)
ORVEX_BOOLEAN_NUMBER_INPUT(std::uint64_t, "const uint64_t&", ORVEX_HOSTTYPE_UINT8)
ORVEX_BOOLEAN_NUMBER_INPUT(std::uint32_t, "const unsigned int&", ORVEX_HOSTTYPE_UINT4)
ORVEX_BOOLEAN_NUMBER_INPUT(std::uint16_t, "const unsigned short&", ORVEX_HOSTTYPE_UINT2)
ORVEX_BOOLEAN_NUMBER_INPUT(std::uint8_t, "const unsigned char&", ORVEX_HOSTTYPE_UINT1)
ORVEX_BOOLEAN_NUMBER_INPUT(std::int64_t, "const int64_t&", ORVEX_HOSTTYPE_INT8)
ORVEX_BOOLEAN_NUMBER_INPUT(std::int32_t, "const int&", ORVEX_HOSTTYPE_INT4)
ORVEX_BOOLEAN_NUMBER_INPUT(std::int16_t, "const short&", ORVEX_HOSTTYPE_INT2)
ORVEX_BOOLEAN_NUMBER_INPUT(std::int8_t, "const signed char&", ORVEX_HOSTTYPE_INT1)
#undef ORVEX_BOOLEAN_NUMBER_INPUT

// ---- Decimals ----

Translator::Retcode BooleanTranslator::convertDecimalToNaturalType(
    std::int32_t hostType, const Decimal128& d, std::uint8_t& value,
    const TranslatorItem& item) const {
  if (d.isInfinityMarker()) {
    value = TRUE_VALUE;
    return ORVEX_OK;
  }
  if (d.isNullMarker()) {
    setConversionFailedError(item, hostType);
    return ORVEX_NOT_OK;
  }
  // n digits and exponent e: the magnitude is 1 or more when n + e > 0.
  const auto digits = static_cast<std::int64_t>(Decimal128::digitCount(d.high, d.low));
  value = digits != 0 && digits + d.exponent() > 0 ? TRUE_VALUE : FALSE_VALUE;
  return ORVEX_OK;
}

Translator::Retcode BooleanTranslator::packedInput(ParametersPart& part,
                                                   const TranslatorItem& item,
                                                   std::int32_t hostType, const char* traceName,
                                                   const void* data, std::uint32_t descriptor,
                                                   std::int64_t byteLength) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  return trace.returns(addInputData(
      part, item, hostType, "BooleanTranslator::convertDataToNaturalType(DECIMAL)",
      [&](std::uint8_t& value) {
        const std::int32_t index = indexArgument();
        if (data == nullptr) {
          setNullPointerError(item, hostType);
          return ORVEX_NOT_OK;
        }
        if ((descriptor & 0xFFFF0000u) != 0x40000000u) {
          item.setRuntimeError(RuntimeError::DECIMAL_INVALID_INDICATOR, index);
          return ORVEX_NOT_OK;
        }
        const auto precision = static_cast<std::int32_t>((descriptor >> 8) & 0xFF);
        const auto scale = static_cast<std::int32_t>(descriptor & 0xFF);
        if (scale > precision) {
          item.setRuntimeError(RuntimeError::DECIMAL_INVALID_DEFINITION, index, precision, scale);
          return ORVEX_NOT_OK;
        }
        const std::int64_t bytes = (precision + 2) / 2;
        // Never read past the bound buffer.
        if (byteLength > 0 && byteLength < bytes) {
          item.setRuntimeError(RuntimeError::DECIMAL_BUFFER_TOO_SHORT, index);
          return ORVEX_NOT_OK;
        }
        Decimal128 d;
        if (!Decimal128::fromPackedDecimal(d, static_cast<const std::uint8_t*>(data),
                                           static_cast<std::size_t>(bytes), precision, scale)) {
          item.setRuntimeError(RuntimeError::INVALID_NUMBER, index, printHostTypeName(hostType),
                               sqlTypeName());
          return ORVEX_NOT_OK;
        }
        return convertDecimalToNaturalType(hostType, d, value, item);
      }));
}

Translator::Retcode BooleanTranslator::translateDecimalInput(ParametersPart& part,
                                                             const TranslatorItem& item,
                                                             const void* data,
                                                             const std::int64_t* indicator,
                                                             std::int64_t byteLength) {
  if (indicator == nullptr) {
    ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "BooleanTranslator::translateDecimalInput");
    item.setRuntimeError(RuntimeError::DECIMAL_NULL_INDICATOR, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  return packedInput(part, item, ORVEX_HOSTTYPE_DECIMAL, "BooleanTranslator::translateDecimalInput",
                     data, static_cast<std::uint32_t>(*indicator), byteLength);
}

Translator::Retcode BooleanTranslator::translateOrbisPacked_8_3_Input(ParametersPart& part,
                                                                      const TranslatorItem& item,
                                                                      const void* data) {
  return packedInput(part, item, ORVEX_HOSTTYPE_PACKED_8_3,
                     "BooleanTranslator::translateOrbisPacked_8_3__Input", data, 0x40000F03, 8);
}

Translator::Retcode BooleanTranslator::translateOrbisPacked_15_3_Input(ParametersPart& part,
                                                                       const TranslatorItem& item,
                                                                       const void* data) {
  return packedInput(part, item, ORVEX_HOSTTYPE_PACKED_15_3,
                     "BooleanTranslator::translateOrbisPacked_15_3__Input", data, 0x40001D03, 15);
}

Translator::Retcode BooleanTranslator::translateOrbisTimestampInput(ParametersPart& part,
                                                                    const TranslatorItem& item,
                                                                    const void* data) {
  return packedInput(part, item, ORVEX_HOSTTYPE_ORBISTIMESTAMP,
                     "BooleanTranslator::translateOrbisTimestamp_Input", data, 0x40000F00, 8);
}

Translator::Retcode BooleanTranslator::decFloatInput(ParametersPart& part,
                                                     const TranslatorItem& item,
                                                     std::int32_t hostType, const char* traceName,
                                                     const void* data,
                                                     const std::int64_t* indicator,
                                                     std::int64_t byteLength) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  return trace.returns(addInputData(
      part, item, hostType, "BooleanTranslator::convertDataToNaturalType(DECFLOAT)",
      [&](std::uint8_t& value) {
        if (data == nullptr) {
          setNullPointerError(item, hostType);
          return ORVEX_NOT_OK;
        }
        const std::int64_t size = indicator != nullptr ? *indicator : byteLength;
        // A size beyond the bound buffer is refused like any other size.
        if ((size != 8 && size != 16) || (byteLength > 0 && size > byteLength)) {
          item.setRuntimeError(RuntimeError::DECFLOAT_UNSUPPORTED_LENGTH,
                               static_cast<std::int32_t>(byteLength), indexArgument());
          return ORVEX_NOT_OK;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        Decimal128 d;
        ORVEX_Retcode rc = ORVEX_OK;
        const bool intel = hostType == ORVEX_HOSTTYPE_DECFLOAT_INTEL;
        if (size == 8) {
          rc = intel ? Decimal128::fromIntelDecFloat64(d, bytes)
                     : Decimal128::fromIBMDecFloat64(d, bytes);
        } else if (intel) {
          std::memcpy(&d, bytes, sizeof d);
        } else {
          rc = Decimal128::fromIBMDecFloat128(d, bytes);
        }
        if (rc != ORVEX_OK) {
          setConversionFailedError(item, hostType);
          return ORVEX_NOT_OK;
        }
        return convertDecimalToNaturalType(hostType, d, value, item);
      }));
}

Translator::Retcode BooleanTranslator::translateIBMDecFloatInput(ParametersPart& part,
                                                                 const TranslatorItem& item,
                                                                 const void* data,
                                                                 const std::int64_t* indicator,
                                                                 std::int64_t byteLength) {
  return decFloatInput(part, item, ORVEX_HOSTTYPE_DECFLOAT_IBM,
                       "BooleanTranslator::translateIBMDecFloatInput", data, indicator,
                       byteLength);
}

Translator::Retcode BooleanTranslator::translateIntelDecFloatInput(ParametersPart& part,
                                                                   const TranslatorItem& item,
                                                                   const void* data,
                                                                   const std::int64_t* indicator,
                                                                   std::int64_t byteLength) {
  return decFloatInput(part, item, ORVEX_HOSTTYPE_DECFLOAT_INTEL,
                       "BooleanTranslator::translateIntelDecFloatInput", data, indicator,
                       byteLength);
}

Translator::Retcode BooleanTranslator::translateInput(ParametersPart& part,
                                                      const TranslatorItem& item,
                                                      const OdbcNumeric& numeric,
                                                      std::int32_t scale) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "BooleanTranslator::translateInput(SQL_NUMERIC_STRUCT)");
  const OdbcNumeric copy = numeric;
  return trace.returns(addInputData(
      part, item, ORVEX_HOSTTYPE_NUMERIC,
      "BooleanTranslator::convertDataToNaturalType(ODBCNUMERIC)", [&](std::uint8_t& value) {
        Decimal128 d;
        if (Decimal128::fromNumericStruct(d, copy, scale) != ORVEX_OK) {
          setConversionFailedError(item, ORVEX_HOSTTYPE_NUMERIC);
          return ORVEX_NOT_OK;
        }
        return convertDecimalToNaturalType(ORVEX_HOSTTYPE_NUMERIC, d, value, item);
      }));
}

// ---- Text and binary ----

Translator::Retcode BooleanTranslator::convertStringToNaturalType(
    const std::uint8_t* t, std::uint64_t n, std::uint8_t& value,
    const TranslatorItem& item) const {
  if (n == 0 || matches(t, n, "UNKNOWN")) {
    value = UNKNOWN_VALUE;
  } else if (matches(t, n, "TRUE") || matches(t, n, "1")) {
    value = TRUE_VALUE;
  } else if (matches(t, n, "FALSE") || matches(t, n, "0")) {
    value = FALSE_VALUE;
  } else if (t[0] == 0) {
    value = UNKNOWN_VALUE;
  } else if (isEncrypted()) {
    // The value of an encrypted column is never quoted.
    item.setRuntimeError(RuntimeError::CONVERSION_FAILED, indexArgument(), sqlTypeName());
    return ORVEX_NOT_OK;
  } else {
    try {
      ErrorValueBuffer quoted;
      quoted.set(t, n, ORVEX_StringEncodingType::CESU8, item.allocator());
      item.setRuntimeError(RuntimeError::CONVERSION_INVALID_STRING, indexArgument(),
                           sqlTypeName(), quoted.text());
    } catch (...) {
      item.setRuntimeError(RuntimeError::CONVERSION_FAILED, indexArgument(), sqlTypeName());
    }
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

Translator::Retcode BooleanTranslator::textInput(ParametersPart& part, const TranslatorItem& item,
                                                 std::int32_t hostType, const char* traceName,
                                                 const void* data, const std::int64_t* indicator,
                                                 std::int64_t bufferLength, bool terminate) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  traceHostData(trace, isEncrypted(), characterHostEncoding(hostType), data, bufferLength,
                indicator);
  if (indicator != nullptr && *indicator < 0 && *indicator != NTS) {
    item.setRuntimeError(RuntimeError::INVALID_LENGTH_OR_INDICATOR, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  const CharacterHost host = characterHostOf(hostType);
  const bool wide = host.unitSize != 1;
  return trace.returns(addInputData(
      part, item, hostType,
      wide ? "BooleanTranslator::convertDataToNaturalType(UNICODE_STRING)"
           : "BooleanTranslator::convertDataToNaturalType(ASCII_STRING)",
      [&](std::uint8_t& value) {
        if (data == nullptr) {
          setNullPointerError(item, hostType);
          return ORVEX_NOT_OK;
        }
        std::int64_t length = 0;
        if (!characterHostLength(*this, item, host, data, indicator, bufferLength, terminate, wide,
                                 length)) {
          return ORVEX_NOT_OK;
        }
        if (!wide) {
          return convertStringToNaturalType(static_cast<const std::uint8_t*>(data),
                                            static_cast<std::uint64_t>(length), value, item);
        }
        OwnedBytes text;
        if (!createEncodedStringFromInput(item, hostType, data, static_cast<std::uint64_t>(length),
                                          text)) {
          return ORVEX_NOT_OK;
        }
        return convertStringToNaturalType(text.data(), text.length(), value, item);
      }));
}

Translator::Retcode BooleanTranslator::translateAsciiInput(ParametersPart& part,
                                                           const TranslatorItem& item,
                                                           const void* data,
                                                           const std::int64_t* indicator,
                                                           std::int64_t bufferLength,
                                                           bool terminate, bool) {
  return textInput(part, item, ORVEX_HOSTTYPE_ASCII, "BooleanTranslator::translateAsciiInput",
                   data, indicator, bufferLength, terminate);
}

#define ORVEX_BOOLEAN_TEXT_INPUT(name, host)                                                     \
  Translator::Retcode BooleanTranslator::name(ParametersPart& part, const TranslatorItem& item,  \
                                              const void* data, const std::int64_t* indicator,   \
                                              std::int64_t bufferLength, bool terminate) {       \
    return textInput(part, item, host, "BooleanTranslator::" #name, data, indicator, bufferLength, \
                     terminate);                                                                 \
  }
ORVEX_BOOLEAN_TEXT_INPUT(translateUCS2BEInput, ORVEX_HOSTTYPE_UCS2_BE)
ORVEX_BOOLEAN_TEXT_INPUT(translateUCS2LEInput, ORVEX_HOSTTYPE_UCS2_LE)
ORVEX_BOOLEAN_TEXT_INPUT(translateUCS4LEInput, ORVEX_HOSTTYPE_UCS4_LE)
ORVEX_BOOLEAN_TEXT_INPUT(translateUCS4BEInput, ORVEX_HOSTTYPE_UCS4_BE)
ORVEX_BOOLEAN_TEXT_INPUT(translateUTF8Input, ORVEX_HOSTTYPE_UTF8)
ORVEX_BOOLEAN_TEXT_INPUT(translateCESU8Input, ORVEX_HOSTTYPE_CESU8)
#undef ORVEX_BOOLEAN_TEXT_INPUT

Translator::Retcode BooleanTranslator::translateBinaryInput(ParametersPart& part,
                                                            const TranslatorItem& item,
                                                            const void* data,
                                                            const std::int64_t* indicator,
                                                            std::int64_t bufferLength) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "BooleanTranslator::translateBinaryInput");
  const std::int64_t length = indicator != nullptr ? *indicator : bufferLength;
  if (length < 0) {
    item.setRuntimeError(RuntimeError::INVALID_LENGTH_OR_INDICATOR, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(addInputData(
      part, item, ORVEX_HOSTTYPE_BINARY, "BooleanTranslator::convertDataToNaturalType(BINARY)",
      [&](std::uint8_t& value) {
        if (data == nullptr) {
          setNullPointerError(item, ORVEX_HOSTTYPE_BINARY);
          return ORVEX_NOT_OK;
        }
        return convertStringToNaturalType(static_cast<const std::uint8_t*>(data),
                                          static_cast<std::uint64_t>(length), value, item);
      }));
}

}  // namespace ORVEX::Conversion
