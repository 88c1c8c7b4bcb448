#include "interfaces/orvex/impl/translators/numeric/numeric_translator.h"

#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "basisclient/ascii_case.h"
#include "interfaces/orvex/impl/conversion/decimal_host_variable.h"
#include "interfaces/orvex/impl/conversion/numeric_range.h"
#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/parameter_trace.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "interfaces/orvex/impl/translators/character_host_length.h"
#include "interfaces/orvex/impl/translators/decfloat_host_value.h"
#include "interfaces/orvex/impl/translators/host_data_trace.h"
#include "interfaces/orvex/impl/translators/input_table.h"
#include "interfaces/orvex/impl/translators/numeric/number_text.h"
#include "interfaces/orvex/impl/translators/out_of_range_error.h"
#include "interfaces/orvex/sql_type.h"
#include "zqt/base/ostream.h"
#include "zqt/base/wide_arithmetic.h"

namespace ORVEX::Conversion {

namespace {

namespace P = Communication::Protocol;

// The method trace of a layer; the item's runtime is looked up only while
// the trace is switched on (a switched-off trace stays one byte test).
#define NUMERIC_TRACE(var, name) \
  ORVEX_METHOD_TRACE(            \
      var, [&item]() noexcept { return item.traceRuntime(); }, name)

// Integers widened to 64 bits with their own signedness; floating values
// as they are.
template <class Host>
auto widen(Host value) noexcept {
  if constexpr (std::is_floating_point_v<Host>) {
    return value;
  } else if constexpr (std::is_signed_v<Host>) {
    return static_cast<std::int64_t>(value);
  } else {
    return static_cast<std::uint64_t>(value);
  }
}

// True when every value of the integer type Host is one of the integer
// type Natural.
template <class Natural, class Host>
constexpr bool holdsEveryValueOf() noexcept {
  if constexpr (std::is_integral_v<Host> && std::is_integral_v<Natural>) {
    return std::cmp_greater_equal(std::numeric_limits<Host>::min(),
                                  std::numeric_limits<Natural>::min()) &&
           std::cmp_less_equal(std::numeric_limits<Host>::max(),
                               std::numeric_limits<Natural>::max());
  } else {
    return false;
  }
}

// True when the `length` bytes at `text` are `word` but for ASCII case.
bool isWord(const std::uint8_t* text, std::uint64_t length, const char* word) noexcept {
  const std::size_t n = std::strlen(word);
  if (length != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (Basis::toUpperASCII(text[i]) != static_cast<std::uint8_t>(word[i])) return false;
  }
  return true;
}

}  // namespace

// The direct writers of a numeric family F, one for each integer and
// floating host type.
template <class F>
constexpr FixedValueWriters NUMERIC_FIXED_WRITERS = [] {
  FixedValueWriters writers{};
  writers[ORVEX_HOSTTYPE_UINT1] = &F::template writeFixedValue<std::uint8_t>;
  writers[ORVEX_HOSTTYPE_INT1] = &F::template writeFixedValue<std::int8_t>;
  writers[ORVEX_HOSTTYPE_UINT2] = &F::template writeFixedValue<std::uint16_t>;
  writers[ORVEX_HOSTTYPE_INT2] = &F::template writeFixedValue<std::int16_t>;
  writers[ORVEX_HOSTTYPE_UINT4] = &F::template writeFixedValue<std::uint32_t>;
  writers[ORVEX_HOSTTYPE_INT4] = &F::template writeFixedValue<std::int32_t>;
  writers[ORVEX_HOSTTYPE_UINT8] = &F::template writeFixedValue<std::uint64_t>;
  writers[ORVEX_HOSTTYPE_INT8] = &F::template writeFixedValue<std::int64_t>;
  writers[ORVEX_HOSTTYPE_FLOAT] = &F::template writeFixedValue<float>;
  writers[ORVEX_HOSTTYPE_DOUBLE] = &F::template writeFixedValue<double>;
  return writers;
}();

// The integer host types a numeric family of natural type Natural takes
// as they are: those of Natural's width whose every value is one of
// Natural's.
template <class Natural, std::uint8_t TypeCode>
constexpr FixedFieldCopies NUMERIC_FIELD_COPIES = [] {
  FixedFieldCopies copies{};
  const auto copyOf = [&copies]<class Host>(std::int32_t hostType) {
    if constexpr (sizeof(Host) == sizeof(Natural) && holdsEveryValueOf<Natural, Host>()) {
      copies[static_cast<std::size_t>(hostType)] = {TypeCode, sizeof(Host)};
    }
  };
  copyOf.template operator()<std::uint8_t>(ORVEX_HOSTTYPE_UINT1);
  copyOf.template operator()<std::int8_t>(ORVEX_HOSTTYPE_INT1);
  copyOf.template operator()<std::uint16_t>(ORVEX_HOSTTYPE_UINT2);
  copyOf.template operator()<std::int16_t>(ORVEX_HOSTTYPE_INT2);
  copyOf.template operator()<std::uint32_t>(ORVEX_HOSTTYPE_UINT4);
  copyOf.template operator()<std::int32_t>(ORVEX_HOSTTYPE_INT4);
  copyOf.template operator()<std::uint64_t>(ORVEX_HOSTTYPE_UINT8);
  copyOf.template operator()<std::int64_t>(ORVEX_HOSTTYPE_INT8);
  return copies;
}();

// ---- Construction ----

template <class Natural, std::uint8_t TypeCode>
GenericNumericTranslator<Natural, TypeCode>::GenericNumericTranslator(
    std::uint32_t index, const ParameterMetaData& metadata, const TranslatorItem& item)
    : Translator(index, metadata, item) {
  NUMERIC_TRACE(trace, "GenericNumericTranslator::GenericNumericTranslator(ParameterMetaData)");
  setInputOperations(INPUT_TABLE<GenericNumericTranslator>);
  if (!isEncrypted()) {
    setFixedValueWriters(NUMERIC_FIXED_WRITERS<GenericNumericTranslator>);
    if constexpr (std::is_floating_point_v<Natural>) setAsciiValueWriter(&writeAsciiValue);
    setFixedFieldCopies(NUMERIC_FIELD_COPIES<Natural, TypeCode>);
  }
}

template <class Natural, std::uint8_t TypeCode>
GenericNumericTranslator<Natural, TypeCode>::~GenericNumericTranslator() = default;

#define ORVEX_NUMERIC_CLASS(Class)                                                                 \
  Class::Class(std::uint32_t index, const ParameterMetaData& metadata, const TranslatorItem& item) \
      : GenericNumericTranslator(index, metadata, item) {                                          \
    NUMERIC_TRACE(trace, #Class "::" #Class "(ParameterMetaData)");                                \
  }                                                                                                \
  Class::~Class() = default
ORVEX_NUMERIC_CLASS(TinyIntTranslator);
ORVEX_NUMERIC_CLASS(SmallIntTranslator);
ORVEX_NUMERIC_CLASS(IntTranslator);
ORVEX_NUMERIC_CLASS(BigIntTranslator);
ORVEX_NUMERIC_CLASS(RealTranslator);
ORVEX_NUMERIC_CLASS(DoubleTranslator);
#undef ORVEX_NUMERIC_CLASS

// ---- Binary host values ----

template <class Natural, std::uint8_t TypeCode>
template <class Host>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::binaryInput(const char* traceName,
                                                         ParametersPart& part,
                                                         const TranslatorItem& item,
                                                         std::int32_t hostType, const Host& value) {
  NUMERIC_TRACE(trace, traceName);
  traceHostNumber(trace, isEncrypted(), value);
  return trace.returns(addNumber(part, item, hostType, widen(value)));
}

#define ORVEX_NUMERIC_BINARY_INPUT(Host, HostType, Text)                                           \
  template <class Natural, std::uint8_t TypeCode>                                                  \
  typename GenericNumericTranslator<Natural, TypeCode>::Retcode                                    \
  GenericNumericTranslator<Natural, TypeCode>::translateInput(                                     \
      ParametersPart& part, const TranslatorItem& item, const Host& value) {                       \
    return binaryInput("GenericNumericTranslator::translateInput(" Text ")", part, item, HostType, \
                       value);                                                                     \
  }
ORVEX_NUMERIC_BINARY_INPUT(float, ORVEX_HOSTTYPE_FLOAT, "const float&")
ORVEX_NUMERIC_BINARY_INPUT(double, ORVEX_HOSTTYPE_DOUBLE, "const double&")
ORVEX_NUMERIC_BINARY_INPUT(std::uint64_t, ORVEX_HOSTTYPE_UINT8, "const uint64_t&")
ORVEX_NUMERIC_BINARY_INPUT(std::uint32_t, ORVEX_HOSTTYPE_UINT4, "const unsigned int&")
ORVEX_NUMERIC_BINARY_INPUT(std::uint16_t, ORVEX_HOSTTYPE_UINT2, "const unsigned short&")
ORVEX_NUMERIC_BINARY_INPUT(std::uint8_t, ORVEX_HOSTTYPE_UINT1, "const unsigned char&")
ORVEX_NUMERIC_BINARY_INPUT(std::int64_t, ORVEX_HOSTTYPE_INT8, "const int64_t&")
ORVEX_NUMERIC_BINARY_INPUT(std::int32_t, ORVEX_HOSTTYPE_INT4, "const int&")
ORVEX_NUMERIC_BINARY_INPUT(std::int16_t, ORVEX_HOSTTYPE_INT2, "const short&")
ORVEX_NUMERIC_BINARY_INPUT(std::int8_t, ORVEX_HOSTTYPE_INT1, "const signed char&")
#undef ORVEX_NUMERIC_BINARY_INPUT

template <class Natural, std::uint8_t TypeCode>
template <class Wide>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::addNumber(ParametersPart& part,
                                                       const TranslatorItem& item,
                                                       std::int32_t hostType, Wide value) {
  NUMERIC_TRACE(trace, "GenericNumericTranslator::addInputData");
  Natural natural{};
  const Retcode rc = convertNumber(hostType, value, natural, item);
  if (rc != ORVEX_OK) return trace.returns(rc);
  return trace.returns(addNaturalValue(part, natural, hostType, item));
}

template <class Natural, std::uint8_t TypeCode>
template <class Wide>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::convertNumber(
    std::int32_t hostType, Wide value, Natural& natural,
    const TranslatorItem& item) const noexcept {
  NUMERIC_TRACE(trace, "GenericNumericTranslator::convertDataToNaturalType(NUMBER)");
  bool fits;
  if constexpr (std::is_integral_v<Natural> && std::is_integral_v<Wide>) {
    fits = NumericRange::integerFits<Natural>(value);
  } else if constexpr (std::is_integral_v<Natural>) {
    fits = NumericRange::floatingFits<Natural>(value);
  } else if constexpr (std::is_integral_v<Wide>) {
    fits = true;  // one rounding step to the nearest float or double
  } else if constexpr (std::is_same_v<Natural, float> && std::is_same_v<Wide, double>) {
    fits = NumericRange::doubleFitsReal(value);
  } else {
    fits = std::isfinite(value);
  }
  if (!fits) {
    setOutOfRangeError(*this, item, hostType, value);
    return trace.returns(ORVEX_NOT_OK);
  }
  natural = static_cast<Natural>(value);
  return trace.returns(ORVEX_OK);
}

// ---- Character host values ----

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::textInput(const char* traceName, ParametersPart& part,
                                                       const TranslatorItem& item,
                                                       std::int32_t hostType, const void* data,
                                                       const std::int64_t* indicator,
                                                       std::int64_t bufferLength, bool terminate) {
  NUMERIC_TRACE(trace, traceName);
  traceHostData(trace, isEncrypted(), characterHostEncoding(hostType), data, bufferLength,
                indicator);
  if (indicator == nullptr && !terminate && bufferLength < 0) {
    // No length at all: refused as an invalid length, nothing read.
    item.setRuntimeError<std::int32_t>(RuntimeError::INVALID_LENGTH_OR_INDICATOR, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  const CharacterHost host = characterHostOf(hostType);
  std::int64_t length = 0;
  // Wide texts lose their trailing blanks; 1-byte texts keep them (the
  // syntax check skips them).
  if (!characterHostLength(*this, item, host, data, indicator, bufferLength, terminate,
                           host.unitSize != 1, length)) {
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(addTextData(part, item, hostType, data, length));
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::translateAsciiInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t bufferLength, bool terminate, bool) {
  if constexpr (std::is_floating_point_v<Natural>) {
    // A text of the length its indicator gives may take the one step.
    Retcode rc = ORVEX_OK;
    if (data != nullptr && indicator != nullptr && *indicator >= 0 &&
        writePlainText(part, item, data, *indicator, rc)) {
      return rc;
    }
  }
  return textInput("GenericNumericTranslator::translateAsciiInput", part, item,
                   ORVEX_HOSTTYPE_ASCII, data, indicator, bufferLength, terminate);
}

template <class Natural, std::uint8_t TypeCode>
bool GenericNumericTranslator<Natural, TypeCode>::writePlainText(ParametersPart& part,
                                                                 const TranslatorItem& item,
                                                                 const void* data,
                                                                 std::int64_t length,
                                                                 Retcode& result) {
  double d = 0;
  if (isEncrypted() || TraceSwitches::isOn(TraceSwitches::methodSwitchFor(TRACE_SHIFT_METHOD)) ||
      !NumberText::readPlainDouble(static_cast<const std::uint8_t*>(data),
                                   static_cast<std::size_t>(length), d)) {
    return false;
  }
  Natural natural{};
  result = naturalOfDouble(ORVEX_HOSTTYPE_ASCII, d, natural, item);
  if (result == ORVEX_OK) result = appendNaturalField(part, natural, ORVEX_HOSTTYPE_ASCII, item);
  return true;
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::writeAsciiValue(Translator& translator,
                                                             ParametersPart& part,
                                                             const Parameter& binding,
                                                             const TranslatorItem& item,
                                                             std::int64_t row,
                                                             std::int64_t rowSize) {
  auto& self = static_cast<GenericNumericTranslator&>(translator);
  // NULL, DEFAULT, data at execute and a zero-terminated text have negative
  // indicators: none of them is present with its length.
  const std::int64_t* indicator = binding.indicatorAt(row, rowSize);
  if (indicator != nullptr && *indicator >= 0) {
    if (const void* data = binding.valueAt(row, rowSize); data != nullptr) {
      Retcode rc = ORVEX_OK;
      if (self.writePlainText(part, item, data, *indicator, rc)) return rc;
    }
  }
  return self.translateBoundInput(part, binding, item, row, rowSize);
}

#define ORVEX_NUMERIC_TEXT_INPUT(name, HostType)                                                \
  template <class Natural, std::uint8_t TypeCode>                                               \
  typename GenericNumericTranslator<Natural, TypeCode>::Retcode                                 \
  GenericNumericTranslator<Natural, TypeCode>::name(                                            \
      ParametersPart& part, const TranslatorItem& item, const void* data,                       \
      const std::int64_t* indicator, std::int64_t bufferLength, bool terminate) {               \
    return textInput("GenericNumericTranslator::" #name, part, item, HostType, data, indicator, \
                     bufferLength, terminate);                                                  \
  }
ORVEX_NUMERIC_TEXT_INPUT(translateUCS2BEInput, ORVEX_HOSTTYPE_UCS2_BE)
ORVEX_NUMERIC_TEXT_INPUT(translateUCS2LEInput, ORVEX_HOSTTYPE_UCS2_LE)
ORVEX_NUMERIC_TEXT_INPUT(translateUCS4LEInput, ORVEX_HOSTTYPE_UCS4_LE)
ORVEX_NUMERIC_TEXT_INPUT(translateUCS4BEInput, ORVEX_HOSTTYPE_UCS4_BE)
ORVEX_NUMERIC_TEXT_INPUT(translateUTF8Input, ORVEX_HOSTTYPE_UTF8)
ORVEX_NUMERIC_TEXT_INPUT(translateCESU8Input, ORVEX_HOSTTYPE_CESU8)
#undef ORVEX_NUMERIC_TEXT_INPUT

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::addTextData(ParametersPart& part,
                                                         const TranslatorItem& item,
                                                         std::int32_t hostType, const void* data,
                                                         std::int64_t length) {
  NUMERIC_TRACE(trace, "GenericNumericTranslator::addInputData(STRING)");
  if (data == nullptr) {
    setNullPointerError(item, hostType);
    return trace.returns(ORVEX_NOT_OK);
  }
  Natural natural{};
  bool isNull = false;
  Retcode rc;
  const bool singleByte = hostType == ORVEX_HOSTTYPE_ASCII || hostType == ORVEX_HOSTTYPE_UTF8 ||
                          hostType == ORVEX_HOSTTYPE_CESU8;
  if (singleByte) {
    NUMERIC_TRACE(convert, "GenericNumericTranslator::convertDataToNaturalType(ASCII)");
    // The text is read in place and never past its length: no copy.
    rc = convert.returns(
        convertStringToNaturalType(hostType, static_cast<const std::uint8_t*>(data),
                                   static_cast<std::uint64_t>(length), natural, isNull, item));
  } else {
    NUMERIC_TRACE(convert, "GenericNumericTranslator::convertDataToNaturalType(UNICODE)");
    OwnedBytes text;
    if (!createEncodedStringFromInput(item, hostType, data, static_cast<std::uint64_t>(length),
                                      text)) {
      return trace.returns(convert.returns(ORVEX_NOT_OK));
    }
    // The text ends at its first zero character.
    const void* zero = text.length() == 0 ? nullptr : std::memchr(text.data(), 0, text.length());
    const std::uint64_t n =
        zero == nullptr
            ? text.length()
            : static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(zero) - text.data());
    rc = convert.returns(
        convertStringToNaturalType(hostType, text.data(), n, natural, isNull, item));
  }
  if (rc != ORVEX_OK) return trace.returns(rc);
  return trace.returns(addDataToParametersPart(part, natural, isNull, hostType, item));
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::convertStringToNaturalType(
    std::int32_t hostType, const std::uint8_t* text, std::uint64_t length, Natural& natural,
    bool& isNull, const TranslatorItem& item) const noexcept {
  if constexpr (TypeCode == ORVEX_SQLTYPE_TINYINT) {
    isNull = false;
    if (static_cast<std::uint8_t>(item.settings().dataFormatVersion) < 7) {
      if (isWord(text, length, "TRUE")) {
        natural = 1;
        return ORVEX_OK;
      }
      if (isWord(text, length, "FALSE")) {
        natural = 0;
        return ORVEX_OK;
      }
      if (isWord(text, length, "UNKNOWN")) {
        isNull = true;
        return ORVEX_OK;
      }
    }
  }
  if constexpr (std::is_floating_point_v<Natural>) {
    // The common text takes one pass; any other the check and the reading below.
    double d = 0;
    if (NumberText::readPlainDouble(text, length, d))
      return naturalOfDouble(hostType, d, natural, item);
  }
  if (!NumberText::isValidNumberString(text, length)) {
    setInvalidNumberArgumentError(*this, item, hostType, text, length);
    return ORVEX_NOT_OK;
  }
  const char* quoted = reinterpret_cast<const char*>(text);
  if constexpr (std::is_integral_v<Natural>) {
    const NumberText::IntegerValue v =
        NumberText::integerValue(NumberText::readInteger(text, length));
    switch (v.kind) {
      case NumberText::IntegerValue::Kind::BeyondRange:
        setOutOfRangeError(*this, item, hostType, quoted, length);
        return ORVEX_NOT_OK;
      case NumberText::IntegerValue::Kind::Signed:
        if (!NumericRange::integerFits<Natural>(v.signedValue)) {
          setOutOfRangeError(*this, item, hostType, v.signedValue);
          return ORVEX_NOT_OK;
        }
        natural = static_cast<Natural>(v.signedValue);
        return ORVEX_OK;
      case NumberText::IntegerValue::Kind::Unsigned:
        if (!NumericRange::integerFits<Natural>(v.unsignedValue)) {
          setOutOfRangeError(*this, item, hostType, v.unsignedValue);
          return ORVEX_NOT_OK;
        }
        natural = static_cast<Natural>(v.unsignedValue);
        return ORVEX_OK;
    }
    return ORVEX_NOT_OK;
  } else {
    double d = 0;
    if (!NumberText::readDouble(text, length, d)) {
      setOutOfRangeError(*this, item, hostType, quoted, length);
      return ORVEX_NOT_OK;
    }
    return naturalOfDouble(hostType, d, natural, item);
  }
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::naturalOfDouble(
    std::int32_t hostType, double d, Natural& natural, const TranslatorItem& item) const noexcept {
  if constexpr (std::is_same_v<Natural, float>) {
    if (!NumericRange::doubleFitsReal(d)) {
      setOutOfRangeError(*this, item, hostType, d);
      return ORVEX_NOT_OK;
    }
  }
  natural = static_cast<Natural>(d);
  return ORVEX_OK;
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::addDataToParametersPart(ParametersPart& part,
                                                                     Natural natural, bool isNull,
                                                                     std::int32_t hostType,
                                                                     const TranslatorItem& item) {
  if (isNull) return addNullValue(part, hostType, item);
  return addNaturalValue(part, natural, hostType, item);
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::addNullValue(ParametersPart& part,
                                                          std::int32_t hostType,
                                                          const TranslatorItem& item) {
  if (isEncrypted()) {
    const Retcode rc = putEncryptedNullValue(part, printHostTypeName(hostType), item);
    if (rc == ORVEX_OK) part.finishField();
    return rc;
  }
  const std::int32_t added = part.addParameter(nullFieldTypeCode(TypeCode), 0, false);
  if (added == P::PartStatus::BUFFER_FULL) return ORVEX_BUFFER_FULL;
  if (added != 0) {
    item.setRuntimeError<std::int32_t, const char*>(RuntimeError::CONVERSION_FAILED,
                                                    indexArgument(), printHostTypeName(hostType));
    return ORVEX_NOT_OK;
  }
  part.finishField();
  return ORVEX_OK;
}

// ---- The value writer ----

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::addNaturalValue(ParametersPart& part, Natural natural,
                                                             std::int32_t hostType,
                                                             const TranslatorItem& item) {
  std::uint8_t bytes[sizeof(Natural)];
  std::memcpy(bytes, &natural, sizeof bytes);  // the wire and the host are little-endian
  if (isEncrypted()) {
    if constexpr (hasNullMarker) {
      return addEncryptedValue(part, item, bytes, sizeof bytes);
    } else {
      const Retcode rc = encryptAndAddData(part, item, bytes, sizeof bytes);
      if (rc == ORVEX_OK) part.finishField();
      return rc;
    }
  }
  const std::int32_t added = part.addParameter(TypeCode, sizeof bytes, false);
  if (added == P::PartStatus::BUFFER_FULL) return ORVEX_BUFFER_FULL;
  if (added != 0) {
    item.setRuntimeError<std::int32_t, const char*>(RuntimeError::CONVERSION_FAILED,
                                                    indexArgument(), printHostTypeName(hostType));
    return ORVEX_NOT_OK;
  }
  std::memcpy(part.getFieldData(), bytes, sizeof bytes);
  part.finishField();
  return ORVEX_OK;
}

template <class Natural, std::uint8_t TypeCode>
template <class Host>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::writeFixedValue(Translator& translator,
                                                             ParametersPart& part,
                                                             const TranslatorItem& item,
                                                             const void* data) {
  auto& self = static_cast<GenericNumericTranslator&>(translator);
  Host value;
  std::memcpy(&value, data, sizeof value);
  // The method trace shows each layer of the typed operation.
  if (TraceSwitches::isOn(TraceSwitches::methodSwitchFor(TRACE_SHIFT_METHOD))) {
    return self.translateInput(part, item, value);
  }
  constexpr std::int32_t hostType = HostTypeOf<Host>::value;
  Natural natural{};
  if constexpr (holdsEveryValueOf<Natural, Host>()) {
    natural = static_cast<Natural>(value);  // every value of Host fits
  } else if constexpr (std::is_integral_v<Host> && std::is_floating_point_v<Natural>) {
    natural = static_cast<Natural>(widen(value));  // never refused, rounded once
  } else if (self.convertNumber(hostType, widen(value), natural, item) != ORVEX_OK) {
    return ORVEX_NOT_OK;
  }
  return self.appendNaturalField(part, natural, hostType, item);
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::appendNaturalField(ParametersPart& part,
                                                                Natural natural,
                                                                std::int32_t hostType,
                                                                const TranslatorItem& item) {
  // A fixed-size field: the type code byte and the value, no length.
  constexpr std::uint32_t FIELD = 1 + sizeof(Natural);
  if (part.currentDataLength != 0 || std::uint64_t{part.usedLength} + FIELD > part.getRoom()) {
    return addNaturalValue(part, natural, hostType, item);
  }
  // Room for it: the part has a header, the row lies behind its buffer length.
  std::uint8_t* at = part.getHeader() + P::PartHeader::SIZE +
                     static_cast<std::uint32_t>(part.getBufferLength()) + part.usedLength;
  at[0] = TypeCode;
  std::memcpy(at + 1, &natural, sizeof natural);  // the wire and the host are little-endian
  part.usedLength += FIELD;
  return ORVEX_OK;
}

// ---- Decimal host values ----

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::convertDecimalToNaturalType(
    std::int32_t hostType, const Decimal128& value, Natural& natural,
    const TranslatorItem& item) const noexcept {
  int r;
  Natural v{};
  if constexpr (std::is_same_v<Natural, std::uint8_t>) {
    r = Decimal128::toUInt8(value, v);
  } else if constexpr (std::is_same_v<Natural, std::int16_t>) {
    r = Decimal128::toInt16(value, v);
  } else if constexpr (std::is_same_v<Natural, std::int32_t>) {
    r = Decimal128::toInt32(value, v);
  } else if constexpr (std::is_same_v<Natural, std::int64_t>) {
    r = Decimal128::toInt64(value, v);
  } else {
    double d = 0;
    r = Decimal128::toDouble(value, d);
    if (r == 0) {
      v = static_cast<Natural>(d);  // REAL: the nearest float
      if (!std::isfinite(v)) {
        setOutOfRangeError(*this, item, hostType, v);
        return ORVEX_NOT_OK;
      }
    }
  }
  if (r == 3) {
    setOutOfRangeError(*this, item, hostType, value);
    return ORVEX_NOT_OK;
  }
  if (r == 1) {
    setConversionFailedError(item, hostType);
    return ORVEX_NOT_OK;
  }
  natural = v;  // fraction digits dropped without a report
  return ORVEX_OK;
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::addDecimalData(ParametersPart& part,
                                                            const TranslatorItem& item,
                                                            std::int32_t hostType, const void* data,
                                                            std::uint32_t definition,
                                                            std::int64_t room) {
  NUMERIC_TRACE(trace, "GenericNumericTranslator::addInputData");
  Natural natural{};
  Retcode rc;
  {
    NUMERIC_TRACE(convert, "GenericNumericTranslator::convertDataToNaturalType(DECIMAL)");
    const auto p = static_cast<std::int32_t>((definition >> 8) & 0xFF);
    const auto s = static_cast<std::int32_t>(definition & 0xFF);
    Decimal128 d{};
    if (data == nullptr) {
      setNullPointerError(item, hostType);
      rc = ORVEX_NOT_OK;
    } else if (!isDecimalLengthWord(definition)) {
      item.setRuntimeError<std::int32_t>(RuntimeError::DECIMAL_INVALID_INDICATOR, indexArgument());
      rc = ORVEX_NOT_OK;
    } else if (s > p) {
      item.setRuntimeError<std::int32_t, std::int32_t, std::int32_t>(
          RuntimeError::DECIMAL_INVALID_DEFINITION, indexArgument(), p, s);
      rc = ORVEX_NOT_OK;
    } else if (room > 0 && room < (p + 2) / 2) {
      // The packed value would run past the bound buffer: nothing is read.
      item.setRuntimeError<std::int32_t>(RuntimeError::DECIMAL_BUFFER_TOO_SHORT, indexArgument());
      rc = ORVEX_NOT_OK;
    } else if (!Decimal128::fromPackedDecimal(d, static_cast<const std::uint8_t*>(data),
                                              static_cast<std::size_t>((p + 2) / 2), p, s)) {
      // A bad nibble, or more digits than a coefficient holds.
      item.setRuntimeError<std::int32_t, const char*, const char*>(
          RuntimeError::INVALID_NUMBER, indexArgument(), printHostTypeName(hostType),
          sqlTypeName());
      rc = ORVEX_NOT_OK;
    } else {
      rc = convertDecimalToNaturalType(hostType, d, natural, item);
    }
    convert.returns(rc);
  }
  if (rc != ORVEX_OK) return trace.returns(rc);
  return trace.returns(addNaturalValue(part, natural, hostType, item));
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::translateDecimalInput(ParametersPart& part,
                                                                   const TranslatorItem& item,
                                                                   const void* data,
                                                                   const std::int64_t* indicator,
                                                                   std::int64_t byteLength) {
  NUMERIC_TRACE(trace, "GenericNumericTranslator::translateDecimalInput");
  if (indicator == nullptr) {
    item.setRuntimeError<std::int32_t>(RuntimeError::DECIMAL_NULL_INDICATOR, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  const auto definition = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*indicator));
  if (!isDecimalLengthWord(definition)) {
    item.setRuntimeError<std::int32_t>(RuntimeError::DECIMAL_INVALID_INDICATOR, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(
      addDecimalData(part, item, ORVEX_HOSTTYPE_DECIMAL, data, definition, byteLength));
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::packedInput(const char* traceName,
                                                         ParametersPart& part,
                                                         const TranslatorItem& item,
                                                         std::int32_t hostType, const void* data,
                                                         std::uint32_t definition) {
  NUMERIC_TRACE(trace, traceName);
  return trace.returns(addDecimalData(part, item, hostType, data, definition));
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::translateOrbisPacked_8_3_Input(
    ParametersPart& part, const TranslatorItem& item, const void* data) {
  return packedInput("GenericNumericTranslator::translateOrbisPacked_8_3__Input", part, item,
                     ORVEX_HOSTTYPE_PACKED_8_3, data, PACKED_8_3_WORD);
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::translateOrbisPacked_15_3_Input(
    ParametersPart& part, const TranslatorItem& item, const void* data) {
  return packedInput("GenericNumericTranslator::translateOrbisPacked_15_3__Input", part, item,
                     ORVEX_HOSTTYPE_PACKED_15_3, data, PACKED_15_3_WORD);
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::translateOrbisTimestampInput(
    ParametersPart& part, const TranslatorItem& item, const void* data) {
  return packedInput("GenericNumericTranslator::translateOrbisTimestamp_Input", part, item,
                     ORVEX_HOSTTYPE_ORBISTIMESTAMP, data, PACKED_TIMESTAMP_WORD);
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::decFloatInput(
    const char* traceName, ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
    const void* data, const std::int64_t* indicator, std::int64_t byteLength) {
  NUMERIC_TRACE(trace, traceName);
  NUMERIC_TRACE(add, "GenericNumericTranslator::addInputData");
  Natural natural{};
  Retcode rc;
  {
    NUMERIC_TRACE(convert, "GenericNumericTranslator::convertDataToNaturalType(DECFLOAT)");
    const std::int64_t length = indicator != nullptr ? *indicator : byteLength;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Decimal128 d{};
    rc = ORVEX_NOT_OK;
    if (data == nullptr) {
      setNullPointerError(item, hostType);
    } else if ((length != 8 && length != 16) || (byteLength > 0 && length > byteLength)) {
      // Also an indicator beyond the bound buffer: nothing outside it is read.
      const std::int32_t shown = length > INT32_MAX   ? INT32_MAX
                                 : length < INT32_MIN ? INT32_MIN
                                                      : static_cast<std::int32_t>(length);
      item.setRuntimeError<std::int32_t, std::int32_t>(RuntimeError::DECFLOAT_UNSUPPORTED_LENGTH,
                                                       shown, indexArgument());
    } else {
      if (!readDecFloatHostValue(bytes, length, hostType == ORVEX_HOSTTYPE_DECFLOAT_INTEL, true,
                                 d)) {
        setConversionFailedError(item, hostType);
      } else {
        rc = convertDecimalToNaturalType(hostType, d, natural, item);
      }
    }
    convert.returns(rc);
  }
  if (rc != ORVEX_OK) return trace.returns(add.returns(rc));
  return trace.returns(add.returns(addNaturalValue(part, natural, hostType, item)));
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::translateIBMDecFloatInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t byteLength) {
  return decFloatInput("GenericNumericTranslator::translateIBMDecFloatInput", part, item,
                       ORVEX_HOSTTYPE_DECFLOAT_IBM, data, indicator, byteLength);
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::translateIntelDecFloatInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t byteLength) {
  return decFloatInput("GenericNumericTranslator::translateIntelDecFloatInput", part, item,
                       ORVEX_HOSTTYPE_DECFLOAT_INTEL, data, indicator, byteLength);
}

template <class Natural, std::uint8_t TypeCode>
typename GenericNumericTranslator<Natural, TypeCode>::Retcode
GenericNumericTranslator<Natural, TypeCode>::translateInput(ParametersPart& part,
                                                            const TranslatorItem& item,
                                                            const OdbcNumeric& value,
                                                            std::int32_t scale) {
  NUMERIC_TRACE(trace, "GenericNumericTranslator::translateInput(SQL_NUMERIC_STRUCT)");
  const OdbcNumeric copy = value;
  NUMERIC_TRACE(add, "GenericNumericTranslator::addInputData");
  Natural natural{};
  Retcode rc;
  {
    NUMERIC_TRACE(convert, "GenericNumericTranslator::convertDataToNaturalType(ODBCNUMERIC)");
    Decimal128 d{};
    constexpr std::int32_t OWN_SCALE = 32767;
    if ((scale != OWN_SCALE && (scale < -6144 || scale > 6143)) ||
        Decimal128::fromNumericStruct(d, copy, scale) != ORVEX_OK) {
      setConversionFailedError(item, ORVEX_HOSTTYPE_NUMERIC);
      rc = ORVEX_NOT_OK;
    } else {
      rc = convertDecimalToNaturalType(ORVEX_HOSTTYPE_NUMERIC, d, natural, item);
    }
    convert.returns(rc);
  }
  if (rc != ORVEX_OK) return trace.returns(add.returns(rc));
  return trace.returns(add.returns(addNaturalValue(part, natural, ORVEX_HOSTTYPE_NUMERIC, item)));
}

template class GenericNumericTranslator<std::uint8_t, ORVEX_SQLTYPE_TINYINT>;
template class GenericNumericTranslator<std::int16_t, ORVEX_SQLTYPE_SMALLINT>;
template class GenericNumericTranslator<std::int32_t, ORVEX_SQLTYPE_INT>;
template class GenericNumericTranslator<std::int64_t, ORVEX_SQLTYPE_BIGINT>;
template class GenericNumericTranslator<float, ORVEX_SQLTYPE_REAL>;
template class GenericNumericTranslator<double, ORVEX_SQLTYPE_DOUBLE>;

}  // namespace ORVEX::Conversion

#undef NUMERIC_TRACE
