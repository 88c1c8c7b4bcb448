#include "interfaces/orvex/impl/translators/decimal/decimal_translator.h"

#include <cstring>

#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/parameter_trace.h"
#include "interfaces/orvex/impl/translators/character_host_length.h"
#include "interfaces/orvex/impl/translators/decfloat_host_value.h"
#include "interfaces/orvex/impl/translators/host_data_trace.h"
#include "interfaces/orvex/impl/translators/input_table.h"
#include "interfaces/orvex/impl/translators/out_of_range_error.h"

namespace ORVEX::Conversion {

namespace {

constexpr std::uint8_t STRING_TYPE_CODE = 29;
constexpr std::uint8_t REAL_TYPE_CODE = 6;
constexpr std::uint8_t DOUBLE_TYPE_CODE = 7;

template <class Integer>
Decimal128 decimalOfInteger(Integer v) noexcept {
  if constexpr (std::is_signed_v<Integer>) {
    return Decimal128::fromInt64(v);
  } else {
    return {static_cast<std::uint64_t>(v), Decimal128::ZERO_HIGH};
  }
}

// A DECFLOAT infinity or NaN: its bits would read as the NULL marker.
bool isSpecial(const Decimal128& d) noexcept { return (d.high & 0x7800000000000000ull) == 0x7800000000000000ull; }

}  // namespace

DecimalTranslator::DecimalTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                                     const TranslatorItem& item, char decimalSeparator)
    : Translator(index, metadata, item), decimalSeparator_(decimalSeparator) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "DecimalTranslator::DecimalTranslator(ParameterMetaData)");
  setInputOperations(INPUT_TABLE<DecimalTranslator>);
}

DecimalTranslator::~DecimalTranslator() = default;

void DecimalTranslator::setInvalidNumberError(const TranslatorItem& item,
                                              std::int32_t hostType) const noexcept {
  item.setRuntimeError<std::int32_t, const char*, const char*>(
      RuntimeError::INVALID_NUMBER, indexArgument(), printHostTypeName(hostType), sqlTypeName());
}

// ---- Field writers ----

DecimalTranslator::Retcode DecimalTranslator::addField(ParametersPart& part,
                                                       const TranslatorItem& item,
                                                       std::uint8_t typeCode,
                                                       const std::uint8_t* bytes,
                                                       std::uint64_t length,
                                                       std::int32_t hostType) {
  const std::int32_t added = part.addParameter(typeCode, length, false);
  if (added == Communication::Protocol::PartStatus::BUFFER_FULL) return ORVEX_BUFFER_FULL;
  if (added != 0) {
    item.setRuntimeError<std::int32_t, const char*>(RuntimeError::CONVERSION_FAILED,
                                                    indexArgument(), printHostTypeName(hostType));
    return ORVEX_NOT_OK;
  }
  if (length != 0) std::memcpy(part.getFieldData(), bytes, length);
  part.finishField();
  return ORVEX_OK;
}

DecimalTranslator::Retcode DecimalTranslator::addDataToParametersPart(ParametersPart& part,
                                                                      const TranslatorItem& item,
                                                                      Decimal128 value) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "DecimalTranslator::addDataToParametersPart");
  Decimal128::normalize(value);
  std::uint8_t bytes[16];
  std::memcpy(bytes, &value, sizeof bytes);  // the wire and the host are little-endian
  if (isEncrypted()) {
    const Retcode r = encryptAndAddData(part, item, bytes, sizeof bytes);
    if (r == ORVEX_OK) part.finishField();
    return trace.returns(r);
  }
  return trace.returns(addField(part, item, getTypeCode(), bytes, sizeof bytes,
                                ORVEX_HOSTTYPE_DECIMAL));
}

DecimalTranslator::Retcode DecimalTranslator::addStringDataToParametersPart(
    ParametersPart& part, const TranslatorItem& item, const std::uint8_t* text,
    std::uint64_t length) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "DecimalTranslator::addStringDataToParametersPart");
  if (decimalSeparator_ == '.') {
    return trace.returns(
        addField(part, item, STRING_TYPE_CODE, text, length, ORVEX_HOSTTYPE_ASCII));
  }
  OwnedBytes copy;
  if (!copy.allocate(item.allocator(), length + 1)) {
    item.error().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  const auto separator = static_cast<std::uint8_t>(decimalSeparator_);
  for (std::uint64_t i = 0; i < length; ++i) {
    copy.block()[i] = text[i] == separator ? std::uint8_t{'.'} : text[i];
  }
  copy.block()[length] = 0;
  return trace.returns(
      addField(part, item, STRING_TYPE_CODE, copy.block(), length, ORVEX_HOSTTYPE_ASCII));
}

// ---- Numbers ----

template <class Integer>
DecimalTranslator::Retcode DecimalTranslator::integerInput(const char* traceName,
                                                           ParametersPart& part,
                                                           const TranslatorItem& item,
                                                           Integer value) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  if constexpr (std::is_same_v<Integer, std::uint8_t>) {
    traceHostNumber(trace, isEncrypted(), static_cast<unsigned>(value));
  } else {
    traceHostNumber(trace, isEncrypted(), value);
  }
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "DecimalTranslator::addInputData()");
  Decimal128 d;
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       "DecimalTranslator::convertDataToNaturalType(INTEGER)");
    d = decimalOfInteger(value);
    convert.returns(0);
  }
  return trace.returns(add.returns(addDataToParametersPart(part, item, d)));
}

#define ORVEX_DECIMAL_INTEGER(Type, name)                                                       \
  DecimalTranslator::Retcode DecimalTranslator::translateInput(                                 \
      ParametersPart& part, const TranslatorItem& item, const Type& value) {                    \
    return integerInput("DecimalTranslator::translateInput(" name ")", part, item, value);      \
  }
ORVEX_DECIMAL_INTEGER(std::uint64_t, "const uint64_t&")
ORVEX_DECIMAL_INTEGER(std::uint32_t, "const unsigned int&")
ORVEX_DECIMAL_INTEGER(std::uint16_t, "const unsigned short&")
ORVEX_DECIMAL_INTEGER(std::uint8_t, "const unsigned char&")
ORVEX_DECIMAL_INTEGER(std::int64_t, "const int64_t&")
ORVEX_DECIMAL_INTEGER(std::int32_t, "const int&")
ORVEX_DECIMAL_INTEGER(std::int16_t, "const short&")
ORVEX_DECIMAL_INTEGER(std::int8_t, "const signed char&")
#undef ORVEX_DECIMAL_INTEGER

template <class Floating>
DecimalTranslator::Retcode DecimalTranslator::floatingInput(const char* traceName,
                                                            ParametersPart& part,
                                                            const TranslatorItem& item,
                                                            std::int32_t hostType,
                                                            Floating value) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  traceHostNumber(trace, isEncrypted(), value);
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "DecimalTranslator::addInputData()");
  if (!isEncrypted()) {
    // The server converts the binary value itself.
    if (part.currentDataLength != 0) {
      setConversionFailedError(item, hostType);
      return trace.returns(add.returns(ORVEX_NOT_OK));
    }
    const std::uint8_t code = sizeof(Floating) == 4 ? REAL_TYPE_CODE : DOUBLE_TYPE_CODE;
    std::uint8_t bytes[sizeof(Floating)];
    std::memcpy(bytes, &value, sizeof bytes);
    return trace.returns(add.returns(addField(part, item, code, bytes, sizeof bytes, hostType)));
  }
  Decimal128 d{0, Decimal128::ZERO_HIGH};
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       "DecimalTranslator::convertDataToNaturalType(FLOAT)");
    bool failed = false;
    if constexpr (sizeof(Floating) == 4) {
      Decimal128::fromFloat(d, value, failed);
    } else {
      Decimal128::fromDouble(d, value, failed);
    }
    if (failed) {
      setOutOfRangeError(*this, item, hostType, static_cast<double>(value));
      convert.returns(1);
      return trace.returns(add.returns(ORVEX_NOT_OK));
    }
    convert.returns(0);
  }
  return trace.returns(add.returns(addDataToParametersPart(part, item, d)));
}

DecimalTranslator::Retcode DecimalTranslator::translateInput(ParametersPart& part,
                                                             const TranslatorItem& item,
                                                             const float& value) {
  return floatingInput("DecimalTranslator::translateInput(const float&)", part, item,
                       ORVEX_HOSTTYPE_FLOAT, value);
}

DecimalTranslator::Retcode DecimalTranslator::translateInput(ParametersPart& part,
                                                             const TranslatorItem& item,
                                                             const double& value) {
  return floatingInput("DecimalTranslator::translateInput(const double&)", part, item,
                       ORVEX_HOSTTYPE_DOUBLE, value);
}

DecimalTranslator::Retcode DecimalTranslator::translateInput(ParametersPart& part,
                                                             const TranslatorItem& item,
                                                             const OdbcNumeric& value,
                                                             std::int32_t scale) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "DecimalTranslator::translateInput(SQL_NUMERIC_STRUCT)");
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "DecimalTranslator::addInputData()");
  const OdbcNumeric copy = value;
  Decimal128 d;
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       "DecimalTranslator::convertDataToNaturalType(ODBCNUMERIC)");
    if (Decimal128::fromNumericStruct(d, copy, scale) != ORVEX_OK) {
      setConversionFailedError(item, ORVEX_HOSTTYPE_NUMERIC);
      convert.returns(1);
      return trace.returns(add.returns(ORVEX_NOT_OK));
    }
    convert.returns(0);
  }
  return trace.returns(add.returns(addDataToParametersPart(part, item, d)));
}

// ---- Text ----

DecimalTranslator::Retcode DecimalTranslator::textInput(const char* traceName,
                                                        ParametersPart& part,
                                                        const TranslatorItem& item,
                                                        std::int32_t hostType, const void* data,
                                                        const std::int64_t* indicator,
                                                        std::int64_t bufferLength,
                                                        bool terminate) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  traceHostData(trace, isEncrypted(), characterHostEncoding(hostType), data, bufferLength,
                indicator);
  if (data == nullptr) {
    setNullPointerError(item, hostType);
    return trace.returns(ORVEX_NOT_OK);
  }
  const CharacterHost host = characterHostOf(hostType);
  const bool unicode = host.unitSize != 1;
  std::int64_t length = 0;
  // UCS-2 and UCS-4 lose their trailing blanks; 1-byte text keeps them.
  if (!characterHostLength(*this, item, host, data, indicator, bufferLength, terminate, unicode,
                           length)) {
    return trace.returns(ORVEX_NOT_OK);
  }
  ORVEX_METHOD_TRACE(add, item.traceRuntime(),
                     unicode ? "DecimalTranslator::addInputData(UNICODE)"
                             : "DecimalTranslator::addInputData(ASCII)");
  OwnedBytes text;
  if (unicode) {
    if (!createEncodedStringFromInput(item, hostType, data, static_cast<std::uint64_t>(length),
                                      text)) {
      return trace.returns(add.returns(ORVEX_NOT_OK));
    }
  } else {
    text.lend(static_cast<const std::uint8_t*>(data), static_cast<std::uint64_t>(length));
  }
  if (!isEncrypted()) {
    return trace.returns(
        add.returns(addStringDataToParametersPart(part, item, text.data(), text.length())));
  }
  Decimal128 d;
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       unicode ? "DecimalTranslator::convertDataToNaturalType(UNICODE)"
                               : "DecimalTranslator::convertDataToNaturalType(ASCII)");
    OwnedBytes terminated;
    if (!terminated.allocate(item.allocator(), text.length() + 1)) {
      item.error().addMemoryAllocationFailed(1);
      convert.returns(1);
      return trace.returns(add.returns(ORVEX_NOT_OK));
    }
    if (text.length() != 0) std::memcpy(terminated.block(), text.data(), text.length());
    terminated.block()[text.length()] = 0;
    // A zero byte inside the value would end the parsed text early: such a
    // value is no number.
    const bool embeddedZero = std::memchr(text.data(), 0, text.length()) != nullptr;
    if (embeddedZero ||
        Decimal128::fromString(d, reinterpret_cast<const char*>(terminated.block())) != ORVEX_OK) {
      setInvalidNumberError(item, hostType);
      convert.returns(1);
      return trace.returns(add.returns(ORVEX_NOT_OK));
    }
    convert.returns(0);
  }
  return trace.returns(add.returns(addDataToParametersPart(part, item, d)));
}

DecimalTranslator::Retcode DecimalTranslator::translateAsciiInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t bufferLength, bool terminate, bool) {
  return textInput("DecimalTranslator::translateAsciiInput", part, item, ORVEX_HOSTTYPE_ASCII,
                   data, indicator, bufferLength, terminate);
}

#define ORVEX_DECIMAL_TEXT(name, hostType)                                                      \
  DecimalTranslator::Retcode DecimalTranslator::name(                                           \
      ParametersPart& part, const TranslatorItem& item, const void* data,                       \
      const std::int64_t* indicator, std::int64_t bufferLength, bool terminate) {               \
    return textInput("DecimalTranslator::" #name, part, item, hostType, data, indicator,        \
                     bufferLength, terminate);                                                  \
  }
ORVEX_DECIMAL_TEXT(translateUCS2BEInput, ORVEX_HOSTTYPE_UCS2_BE)
ORVEX_DECIMAL_TEXT(translateUCS2LEInput, ORVEX_HOSTTYPE_UCS2_LE)
ORVEX_DECIMAL_TEXT(translateUCS4LEInput, ORVEX_HOSTTYPE_UCS4_LE)
ORVEX_DECIMAL_TEXT(translateUCS4BEInput, ORVEX_HOSTTYPE_UCS4_BE)
ORVEX_DECIMAL_TEXT(translateUTF8Input, ORVEX_HOSTTYPE_UTF8)
ORVEX_DECIMAL_TEXT(translateCESU8Input, ORVEX_HOSTTYPE_CESU8)
#undef ORVEX_DECIMAL_TEXT

// ---- Packed decimals ----

DecimalTranslator::Retcode DecimalTranslator::packedInput(ParametersPart& part,
                                                          const TranslatorItem& item,
                                                          std::int32_t hostType,
                                                          const void* data,
                                                          std::int64_t descriptor) {
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "DecimalTranslator::addInputData()");
  Decimal128 d;
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       "DecimalTranslator::convertDataToNaturalType(DECIMAL)");
    if (data == nullptr) {
      setNullPointerError(item, hostType);
      convert.returns(1);
      return add.returns(ORVEX_NOT_OK);
    }
    if (((descriptor >> 16) & 0xFFFF) != 0x4000) {
      item.setRuntimeError<std::int32_t>(RuntimeError::DECIMAL_INVALID_INDICATOR,
                                         indexArgument());
      convert.returns(1);
      return add.returns(ORVEX_NOT_OK);
    }
    const auto digits = static_cast<std::int32_t>((descriptor >> 8) & 0xFF);
    const auto fraction = static_cast<std::int32_t>(descriptor & 0xFF);
    if (fraction > digits) {
      item.setRuntimeError<std::int32_t, std::int32_t, std::int32_t>(
          RuntimeError::DECIMAL_INVALID_DEFINITION, indexArgument(), digits, fraction);
      convert.returns(1);
      return add.returns(ORVEX_NOT_OK);
    }
    if (!Decimal128::fromPackedDecimal(d, static_cast<const std::uint8_t*>(data),
                                       static_cast<std::size_t>(digits + 2) / 2, digits,
                                       fraction)) {
      setInvalidNumberError(item, hostType);
      convert.returns(1);
      return add.returns(ORVEX_NOT_OK);
    }
    convert.returns(0);
  }
  return add.returns(addDataToParametersPart(part, item, d));
}

DecimalTranslator::Retcode DecimalTranslator::translateDecimalInput(ParametersPart& part,
                                                                    const TranslatorItem& item,
                                                                    const void* data,
                                                                    const std::int64_t* indicator,
                                                                    std::int64_t) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "DecimalTranslator::translateDecimalInput");
  if (indicator == nullptr) {
    item.setRuntimeError<std::int32_t>(RuntimeError::DECIMAL_NULL_INDICATOR, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  const std::int64_t descriptor = *indicator & 0xFFFFFFFF;
  if (((descriptor >> 16) & 0xFFFF) != 0x4000) {
    item.setRuntimeError<std::int32_t>(RuntimeError::DECIMAL_INVALID_INDICATOR, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(packedInput(part, item, ORVEX_HOSTTYPE_DECIMAL, data, descriptor));
}

DecimalTranslator::Retcode DecimalTranslator::translateOrbisPacked_8_3_Input(
    ParametersPart& part, const TranslatorItem& item, const void* data) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "DecimalTranslator::translateOrbisPacked_8_3__Input");
  return trace.returns(packedInput(part, item, ORVEX_HOSTTYPE_PACKED_8_3, data, 0x40000F03));
}

DecimalTranslator::Retcode DecimalTranslator::translateOrbisPacked_15_3_Input(
    ParametersPart& part, const TranslatorItem& item, const void* data) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "DecimalTranslator::translateOrbisPacked_15_3__Input");
  return trace.returns(packedInput(part, item, ORVEX_HOSTTYPE_PACKED_15_3, data, 0x40001D03));
}

DecimalTranslator::Retcode DecimalTranslator::translateOrbisTimestampInput(
    ParametersPart& part, const TranslatorItem& item, const void* data) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "DecimalTranslator::translateOrbisTimestamp_Input");
  return trace.returns(packedInput(part, item, ORVEX_HOSTTYPE_ORBISTIMESTAMP, data, 0x40000F00));
}

// ---- DECFLOAT ----

DecimalTranslator::Retcode DecimalTranslator::decFloatInput(const char* traceName,
                                                            ParametersPart& part,
                                                            const TranslatorItem& item,
                                                            std::int32_t hostType,
                                                            const void* data,
                                                            const std::int64_t* indicator,
                                                            std::int64_t byteLength) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "DecimalTranslator::addInputData()");
  Decimal128 d;
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       "DecimalTranslator::convertDataToNaturalType(DECFLOAT)");
    if (data == nullptr) {
      setNullPointerError(item, hostType);
      convert.returns(1);
      return trace.returns(add.returns(ORVEX_NOT_OK));
    }
    const std::int64_t size = indicator != nullptr ? *indicator : byteLength;
    if (!decFloatHostValue(hostType, data, size, d)) {
      item.setRuntimeError<std::int32_t, std::int32_t>(
          RuntimeError::DECFLOAT_UNSUPPORTED_LENGTH, static_cast<std::int32_t>(size),
          indexArgument());
      convert.returns(1);
      return trace.returns(add.returns(ORVEX_NOT_OK));
    }
    if (isSpecial(d)) {
      setInvalidNumberError(item, hostType);
      convert.returns(1);
      return trace.returns(add.returns(ORVEX_NOT_OK));
    }
    convert.returns(0);
  }
  return trace.returns(add.returns(addDataToParametersPart(part, item, d)));
}

DecimalTranslator::Retcode DecimalTranslator::translateIBMDecFloatInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t byteLength) {
  return decFloatInput("DecimalTranslator::translateIBMDecFloatInput", part, item,
                       ORVEX_HOSTTYPE_DECFLOAT_IBM, data, indicator, byteLength);
}

DecimalTranslator::Retcode DecimalTranslator::translateIntelDecFloatInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t byteLength) {
  return decFloatInput("DecimalTranslator::translateIntelDecFloatInput", part, item,
                       ORVEX_HOSTTYPE_DECFLOAT_INTEL, data, indicator, byteLength);
}

}  // namespace ORVEX::Conversion
