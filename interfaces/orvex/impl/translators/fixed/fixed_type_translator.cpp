#include "interfaces/orvex/impl/translators/fixed/fixed_type_translator.h"

#include <cstring>
#include <type_traits>

#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/parameter_trace.h"
#include "interfaces/orvex/impl/translators/character_host_length.h"
#include "interfaces/orvex/impl/translators/decfloat_host_value.h"
#include "interfaces/orvex/impl/translators/error_value_buffer.h"
#include "interfaces/orvex/impl/translators/host_data_trace.h"
#include "interfaces/orvex/impl/translators/input_table.h"
#include "interfaces/orvex/impl/translators/out_of_range_error.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::Conversion {

namespace {

constexpr const char* constructorTrace(std::uint8_t code) noexcept {
  return code == 81   ? "Fixed8Translator::Fixed8Translator(ParameterMetaData)"
         : code == 82 ? "Fixed12Translator::Fixed12Translator(ParameterMetaData)"
                      : "Fixed16Translator::Fixed16Translator(ParameterMetaData)";
}

bool scaleRefused(std::int32_t scale) noexcept {
  return static_cast<std::uint32_t>(scale) > static_cast<std::uint32_t>(Fixed16::MAX_SCALE);
}

constexpr Fixed16::uint128 MAX_COEFFICIENT = [] {
  Fixed16::uint128 p = 1;
  for (int i = 0; i < 34; ++i) p *= 10;
  return p - 1;
}();

// A decimal floating-point value in the Decimal128 (BID) form; false for an
// infinity or a NaN. A non-canonical coefficient reads as zero.
bool canonicalDecimal(Decimal128& d) noexcept {
  if ((d.high & 0x7800000000000000ull) == 0x7800000000000000ull) return false;
  const bool largeForm = ((d.high >> 61) & 3) == 3;
  const Fixed16::uint128 c =
      (static_cast<Fixed16::uint128>(d.high & Decimal128::COEFFICIENT_HIGH_MASK) << 64) | d.low;
  if (largeForm || c > MAX_COEFFICIENT) d = {0, Decimal128::ZERO_HIGH};
  return true;
}

// The encoding of a quoted text: the host's, ASCII taken as CESU-8.
ORVEX_StringEncodingType::Encoding quotedEncoding(std::int32_t hostType) noexcept {
  const auto encoding =
      static_cast<ORVEX_StringEncodingType::Encoding>(characterHostEncoding(hostType));
  return encoding == ORVEX_StringEncodingType::Ascii ? ORVEX_StringEncodingType::CESU8 : encoding;
}

}  // namespace

template <class N, std::uint8_t C>
FixedTypeTranslator<N, C>::FixedTypeTranslator(std::uint32_t index,
                                               const ParameterMetaData& metadata,
                                               const TranslatorItem& item, char decimalSeparator)
    : Translator(index, metadata, item), decimalSeparator_(decimalSeparator) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), constructorTrace(C));
  setInputOperations(INPUT_TABLE<FixedTypeTranslator>);
}

template <class N, std::uint8_t C>
FixedTypeTranslator<N, C>::~FixedTypeTranslator() = default;

// ---- Shared steps ----

template <class N, std::uint8_t C>
int FixedTypeTranslator<N, C>::checkRange(const Fixed16& value) noexcept {
  if constexpr (C == ORVEX_SQLTYPE_FIXED8) {
    return value.fitsFixed8() ? 0 : 3;
  } else if constexpr (C == ORVEX_SQLTYPE_FIXED12) {
    return value.fitsFixed12() ? 0 : 3;
  } else {
    return 0;
  }
}

template <class N, std::uint8_t C>
void FixedTypeTranslator<N, C>::reportConversionError(int result, std::int32_t hostType,
                                                      const TranslatorItem& item) const {
  if (result == 3) {
    item.setRuntimeError<std::int32_t, const char*, const char*>(
        RuntimeError::NUMERIC_OVERFLOW, indexArgument(), printHostTypeName(hostType),
        sqlTypeName());
  } else {
    item.setRuntimeError<std::int32_t, const char*, const char*>(
        RuntimeError::INVALID_NUMBER, indexArgument(), printHostTypeName(hostType),
        sqlTypeName());
  }
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::addDataToParametersPart(
    ParametersPart& part, std::int32_t hostType, const Fixed16& value,
    const TranslatorItem& item) {
  constexpr std::size_t BYTES = sizeof(N);
  std::uint8_t bytes[16];
  std::memcpy(bytes, &value.low, 8);  // the wire and the host are little-endian
  std::memcpy(bytes + 8, &value.high, 8);
  if (!isEncrypted()) {
    if (part.currentDataLength != 0) {
      item.setRuntimeError<std::int32_t, const char*>(RuntimeError::CONVERSION_FAILED,
                                                      indexArgument(), printHostTypeName(hostType));
      return ORVEX_NOT_OK;
    }
    const std::int32_t added = part.addParameter(C, BYTES, false);
    if (added != 0) return ORVEX_BUFFER_FULL;
    std::memcpy(part.getFieldData(), bytes, BYTES);
    part.finishField();
    return ORVEX_OK;
  }
  const bool tooLarge = C == ORVEX_SQLTYPE_FIXED8 ? Fixed16::exceedsDigits64(static_cast<std::int64_t>(value.low),
                                                           getPrecision())
                                : Fixed16::exceedsDigits(value, getPrecision());
  if (tooLarge) {
    // The text never quotes the value of an encrypted column: it would
    // reach the trace.
    setParameterSizeTooLargeError(item, ENCRYPTED_VALUE_TEXT);
    return ORVEX_NOT_OK;
  }
  return addEncryptedValue(part, item, bytes, BYTES);
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::finish(
    ParametersPart& part, const TranslatorItem& item, std::int32_t hostType, int r,
    const Fixed16& value) {
  if (r == 0) r = checkRange(value);
  if (r != 0) {
    reportConversionError(r, hostType, item);
    return ORVEX_NOT_OK;
  }
  return addDataToParametersPart(part, hostType, value, item);
}

// ---- Integers ----

template <class N, std::uint8_t C>
template <class Integer>
typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::integerInput(
    const char* traceName, ParametersPart& part, const TranslatorItem& item,
    std::int32_t hostType, Integer value) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  if constexpr (std::is_same_v<Integer, std::uint8_t>) {
    traceHostNumber(trace, isEncrypted(), static_cast<unsigned>(value));
  } else {
    traceHostNumber(trace, isEncrypted(), value);
  }
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "fixed_typeTranslator::addInputData");
  Fixed16 natural = Fixed16::fromInt128(value);
  int r = 0;
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       "fixed_typeTranslator::convertDataToNaturalType(INTEGER)");
    const std::int32_t scale = fixedScale();
    if (scaleRefused(scale)) {
      r = 1;
    } else if (!Fixed16::scaleByPowerOfTen(natural, static_cast<std::uint32_t>(scale))) {
      r = 3;
    } else {
      r = checkRange(natural);
    }
    if (r != 0) {
      reportConversionError(r, hostType, item);
      return trace.returns(add.returns(convert.returns(ORVEX_NOT_OK)));
    }
    convert.returns(ORVEX_OK);
  }
  return trace.returns(add.returns(addDataToParametersPart(part, hostType, natural, item)));
}

#define ORVEX_FIXED_INTEGER(Type, name, hostType)                                               \
  template <class N, std::uint8_t C>                                                            \
  typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::translateInput(        \
      ParametersPart& part, const TranslatorItem& item, const Type& value) {                    \
    return integerInput("fixed_typeTranslator::translateInput(" name ")", part, item, hostType, \
                        value);                                                                 \
  }
ORVEX_FIXED_INTEGER(std::uint64_t, "const uint64_t&", ORVEX_HOSTTYPE_UINT8)
ORVEX_FIXED_INTEGER(std::uint32_t, "const unsigned int&", ORVEX_HOSTTYPE_UINT4)
ORVEX_FIXED_INTEGER(std::uint16_t, "const unsigned short&", ORVEX_HOSTTYPE_UINT2)
ORVEX_FIXED_INTEGER(std::uint8_t, "const unsigned char&", ORVEX_HOSTTYPE_UINT1)
ORVEX_FIXED_INTEGER(std::int64_t, "const int64_t&", ORVEX_HOSTTYPE_INT8)
ORVEX_FIXED_INTEGER(std::int32_t, "const int&", ORVEX_HOSTTYPE_INT4)
ORVEX_FIXED_INTEGER(std::int16_t, "const short&", ORVEX_HOSTTYPE_INT2)
ORVEX_FIXED_INTEGER(std::int8_t, "const signed char&", ORVEX_HOSTTYPE_INT1)
#undef ORVEX_FIXED_INTEGER

// ---- Floating point ----

template <class N, std::uint8_t C>
template <class Floating>
typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::floatingInput(
    const char* traceName, ParametersPart& part, const TranslatorItem& item,
    std::int32_t hostType, Floating value) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  traceHostNumber(trace, isEncrypted(), value);
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "fixed_typeTranslator::addInputData");
  Fixed16 natural{0, 0};
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       "fixed_typeTranslator::convertDataToNaturalType(INTEGER)");
    const ORVEX_Retcode r = sizeof(Floating) == 4
                                ? Fixed16::fromFloat(natural, static_cast<float>(value), fixedScale())
                                : Fixed16::fromDouble(natural, static_cast<double>(value), fixedScale());
    if (r != ORVEX_OK) {
      setOutOfRangeError(*this, item, hostType, static_cast<double>(value));
      return trace.returns(add.returns(convert.returns(ORVEX_NOT_OK)));
    }
    if (checkRange(natural) != 0) {
      reportConversionError(3, hostType, item);
      return trace.returns(add.returns(convert.returns(ORVEX_NOT_OK)));
    }
    convert.returns(ORVEX_OK);
  }
  return trace.returns(add.returns(addDataToParametersPart(part, hostType, natural, item)));
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::translateInput(
    ParametersPart& part, const TranslatorItem& item, const float& value) {
  return floatingInput("fixed_typeTranslator::translateInput(const float&)", part, item,
                       ORVEX_HOSTTYPE_FLOAT, value);
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::translateInput(
    ParametersPart& part, const TranslatorItem& item, const double& value) {
  return floatingInput("fixed_typeTranslator::translateInput(const double&)", part, item,
                       ORVEX_HOSTTYPE_DOUBLE, value);
}

// ---- Packed decimals, DECFLOAT and NUMERIC ----

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::packedInput(
    ParametersPart& part, const TranslatorItem& item, std::int32_t hostType, const void* data,
    std::int64_t descriptor) {
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "fixed_typeTranslator::addInputData");
  Fixed16 natural{0, 0};
  int r = 0;
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       "fixed_typeTranslator::convertDataToNaturalType(DECIMAL)");
    if (data == nullptr) {
      setNullPointerError(item, hostType);
      return add.returns(convert.returns(ORVEX_NOT_OK));
    }
    const auto digits = static_cast<std::int32_t>((descriptor >> 8) & 0xFF);
    const auto fraction = static_cast<std::int32_t>(descriptor & 0xFF);
    if (fraction > digits) {
      item.setRuntimeError<std::int32_t, std::int32_t, std::int32_t>(
          RuntimeError::DECIMAL_INVALID_DEFINITION, indexArgument(), digits, fraction);
      return add.returns(convert.returns(ORVEX_NOT_OK));
    }
    r = scaleRefused(fixedScale())
            ? 1
            : Fixed16::fromPackedDecimal(natural, static_cast<const std::uint8_t*>(data),
                                         (digits + 2) / 2, fraction, fixedScale());
    if (r == 0) r = checkRange(natural);
    if (r != 0) {
      reportConversionError(r, hostType, item);
      return add.returns(convert.returns(ORVEX_NOT_OK));
    }
    convert.returns(ORVEX_OK);
  }
  return add.returns(addDataToParametersPart(part, hostType, natural, item));
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::translateDecimalInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "fixed_typeTranslator::translateDecimalInput");
  if (indicator == nullptr) {
    item.setRuntimeError<std::int32_t>(RuntimeError::DECIMAL_NULL_INDICATOR, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  if (((*indicator >> 16) & 0xFFFF) != 0x4000) {
    item.setRuntimeError<std::int32_t>(RuntimeError::DECIMAL_INVALID_INDICATOR, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(
      packedInput(part, item, ORVEX_HOSTTYPE_DECIMAL, data, *indicator & 0xFFFFFFFF));
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode
FixedTypeTranslator<N, C>::translateOrbisPacked_8_3_Input(ParametersPart& part,
                                                          const TranslatorItem& item,
                                                          const void* data) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "fixed_typeTranslator::translateOrbisPacked_8_3__Input");
  return trace.returns(packedInput(part, item, ORVEX_HOSTTYPE_PACKED_8_3, data, 0x40000F03));
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode
FixedTypeTranslator<N, C>::translateOrbisPacked_15_3_Input(ParametersPart& part,
                                                           const TranslatorItem& item,
                                                           const void* data) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "fixed_typeTranslator::translateOrbisPacked_15_3__Input");
  return trace.returns(packedInput(part, item, ORVEX_HOSTTYPE_PACKED_15_3, data, 0x40001D03));
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode
FixedTypeTranslator<N, C>::translateOrbisTimestampInput(ParametersPart& part,
                                                        const TranslatorItem& item,
                                                        const void* data) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "fixed_typeTranslator::translateOrbisTimestamp_Input");
  return trace.returns(packedInput(part, item, ORVEX_HOSTTYPE_ORBISTIMESTAMP, data, 0x40000F00));
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::decFloatInput(
    const char* traceName, ParametersPart& part, const TranslatorItem& item,
    std::int32_t hostType, const void* data, const std::int64_t* indicator,
    std::int64_t byteLength) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "fixed_typeTranslator::addInputData");
  Fixed16 natural{0, 0};
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       "fixed_typeTranslator::convertDataToNaturalType(DECFLOAT)");
    if (data == nullptr) {
      setNullPointerError(item, hostType);
      return trace.returns(add.returns(convert.returns(ORVEX_NOT_OK)));
    }
    const std::int64_t length = indicator != nullptr ? *indicator : byteLength;
    if (length != 8 && length != 16) {
      item.setRuntimeError<std::int32_t, std::int32_t>(RuntimeError::DECFLOAT_UNSUPPORTED_LENGTH,
                                                       static_cast<std::int32_t>(length),
                                                       indexArgument());
      return trace.returns(add.returns(convert.returns(ORVEX_NOT_OK)));
    }
    Decimal128 d{};
    decFloatHostValue(hostType, data, length, d);
    int r = 1;
    if (!scaleRefused(fixedScale()) && canonicalDecimal(d)) {
      r = Fixed16::fromDecimal128(natural, d, fixedScale(), false);
    }
    if (r == 0) r = checkRange(natural);
    if (r != 0) {
      reportConversionError(r, hostType, item);
      return trace.returns(add.returns(convert.returns(ORVEX_NOT_OK)));
    }
    convert.returns(ORVEX_OK);
  }
  return trace.returns(add.returns(addDataToParametersPart(part, hostType, natural, item)));
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::translateIBMDecFloatInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t byteLength) {
  return decFloatInput("fixed_typeTranslator::translateIBMDecFloatInput", part, item,
                       ORVEX_HOSTTYPE_DECFLOAT_IBM, data, indicator, byteLength);
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode
FixedTypeTranslator<N, C>::translateIntelDecFloatInput(ParametersPart& part,
                                                       const TranslatorItem& item,
                                                       const void* data,
                                                       const std::int64_t* indicator,
                                                       std::int64_t byteLength) {
  return decFloatInput("fixed_typeTranslator::translateIntelDecFloatInput", part, item,
                       ORVEX_HOSTTYPE_DECFLOAT_INTEL, data, indicator, byteLength);
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::translateInput(
    ParametersPart& part, const TranslatorItem& item, const OdbcNumeric& value,
    std::int32_t scale) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "fixed_typeTranslator::translateInput(SQL_NUMERIC_STRUCT)");
  const OdbcNumeric copy = value;
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "fixed_typeTranslator::addInputData");
  Fixed16 natural{0, 0};
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       "fixed_typeTranslator::convertDataToNaturalType(ODBCNUMERIC)");
    int r = Fixed16::fromNumericStruct(natural, copy, scale, fixedScale());
    if (r == 0) r = checkRange(natural);
    if (r != 0) {
      reportConversionError(r, ORVEX_HOSTTYPE_NUMERIC, item);
      return trace.returns(add.returns(convert.returns(ORVEX_NOT_OK)));
    }
    convert.returns(ORVEX_OK);
  }
  return trace.returns(
      add.returns(addDataToParametersPart(part, ORVEX_HOSTTYPE_NUMERIC, natural, item)));
}

// ---- Text ----

template <class N, std::uint8_t C>
void FixedTypeTranslator<N, C>::reportStringConversionError(int result, std::int32_t hostType,
                                                            const void* data,
                                                            std::uint64_t length,
                                                            const TranslatorItem& item) const {
  ErrorValueBuffer quoted;
  try {
    quoted.set(data, length, quotedEncoding(hostType), item.allocator());
  } catch (const zqtc::bad_alloc&) {
    reportConversionError(result, hostType, item);
    return;
  }
  if (result == 3) {
    item.setRuntimeError<std::int32_t, const char*, const char*, const char*>(
        RuntimeError::NUMERIC_OVERFLOW_WITH_VALUE, indexArgument(), printHostTypeName(hostType),
        sqlTypeName(), quoted.text());
  } else {
    item.setRuntimeError<std::int32_t, const char*, const char*, const char*>(
        RuntimeError::INVALID_NUMBER_WITH_VALUE, indexArgument(), printHostTypeName(hostType),
        sqlTypeName(), quoted.text());
  }
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::textInput(
    const char* traceName, ParametersPart& part, const TranslatorItem& item,
    std::int32_t hostType, const void* data, const std::int64_t* indicator,
    std::int64_t bufferLength, bool terminate) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  traceHostData(trace, isEncrypted(), characterHostEncoding(hostType), data, bufferLength,
                indicator);
  const CharacterHost host = characterHostOf(hostType);
  std::int64_t length = 0;
  // UCS-2 and UCS-4 lose their trailing blanks; the scanner skips the
  // blanks of 1-byte text itself.
  if (!characterHostLength(*this, item, host, data, indicator, bufferLength, terminate,
                           host.unitSize != 1, length)) {
    return trace.returns(ORVEX_NOT_OK);
  }
  ORVEX_METHOD_TRACE(add, item.traceRuntime(), "fixed_typeTranslator::addInputData");
  Fixed16 natural{0, 0};
  {
    ORVEX_METHOD_TRACE(convert, item.traceRuntime(),
                       "fixed_typeTranslator::convertDataToNaturalType(ASCII)");
    if (data == nullptr) {
      setNullPointerError(item, hostType);
      return trace.returns(add.returns(convert.returns(ORVEX_NOT_OK)));
    }
    ORVEX_Retcode r =
        Fixed16::fromString(natural, hostType, data, length, fixedScale(), decimalSeparator_);
    if (r == ORVEX_OK && checkRange(natural) != 0) r = ORVEX_OVERFLOW;
    if (r != ORVEX_OK) {
      reportStringConversionError(r, hostType, data, static_cast<std::uint64_t>(length), item);
      return trace.returns(add.returns(convert.returns(r)));
    }
    convert.returns(ORVEX_OK);
  }
  return trace.returns(add.returns(addDataToParametersPart(part, hostType, natural, item)));
}

template <class N, std::uint8_t C>
typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::translateAsciiInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t bufferLength, bool terminate, bool) {
  return textInput("fixed_typeTranslator::translateAsciiInput", part, item, ORVEX_HOSTTYPE_ASCII,
                   data, indicator, bufferLength, terminate);
}

#define ORVEX_FIXED_TEXT(name, hostType)                                                       \
  template <class N, std::uint8_t C>                                                           \
  typename FixedTypeTranslator<N, C>::Retcode FixedTypeTranslator<N, C>::name(                 \
      ParametersPart& part, const TranslatorItem& item, const void* data,                      \
      const std::int64_t* indicator, std::int64_t bufferLength, bool terminate) {              \
    return textInput("fixed_typeTranslator::" #name, part, item, hostType, data, indicator,    \
                     bufferLength, terminate);                                                 \
  }
ORVEX_FIXED_TEXT(translateUCS2BEInput, ORVEX_HOSTTYPE_UCS2_BE)
ORVEX_FIXED_TEXT(translateUCS2LEInput, ORVEX_HOSTTYPE_UCS2_LE)
ORVEX_FIXED_TEXT(translateUCS4LEInput, ORVEX_HOSTTYPE_UCS4_LE)
ORVEX_FIXED_TEXT(translateUCS4BEInput, ORVEX_HOSTTYPE_UCS4_BE)
ORVEX_FIXED_TEXT(translateUTF8Input, ORVEX_HOSTTYPE_UTF8)
ORVEX_FIXED_TEXT(translateCESU8Input, ORVEX_HOSTTYPE_CESU8)
#undef ORVEX_FIXED_TEXT

template class FixedTypeTranslator<Fixed8, ORVEX_SQLTYPE_FIXED8>;
template class FixedTypeTranslator<Fixed12, ORVEX_SQLTYPE_FIXED12>;
template class FixedTypeTranslator<Fixed16, ORVEX_SQLTYPE_FIXED16>;

}  // namespace ORVEX::Conversion
