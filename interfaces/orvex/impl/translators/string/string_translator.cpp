#include "interfaces/orvex/impl/translators/string/string_translator.h"

#include <cstring>

#include "interfaces/orvex/impl/conversion/delivered_characters.h"
#include "interfaces/orvex/impl/trace/parameter_trace.h"
#include "interfaces/orvex/impl/translators/character_field_writer.h"
#include "interfaces/orvex/impl/translators/character_host_length.h"
#include "interfaces/orvex/impl/translators/host_data_trace.h"
#include "interfaces/orvex/impl/translators/input_table.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX::Conversion {

namespace {

using GenericTranslator::STRING_TYPE_CODE;

// One blank in the unit of each source: what SPACEOPTION sends for an
// empty value.
struct Blank {
  std::uint8_t bytes[4];
  std::int64_t length;
};

Blank blankOf(const CharacterHost& host) noexcept {
  if (host.unitSize == 2) {
    return host.littleEndian ? Blank{{0x20, 0, 0, 0}, 2} : Blank{{0, 0x20, 0, 0}, 2};
  }
  if (host.unitSize == 4) {
    return host.littleEndian ? Blank{{0x20, 0, 0, 0}, 4} : Blank{{0, 0, 0, 0x20}, 4};
  }
  return Blank{{0x20, 0, 0, 0}, 1};
}

const std::uint8_t* bytes(const void* data) noexcept {
  return static_cast<const std::uint8_t*>(data);
}

bool allBelow0x80(const void* data, std::int64_t length) noexcept {
  const std::uint8_t* p = bytes(data);
  for (std::int64_t i = 0; i < length; ++i) {
    if (p[i] >= 0x80) return false;
  }
  return true;
}

}  // namespace

// The direct writers of the host texts that are their own CESU-8 when
// 7-bit.
constexpr TextValueWriters STRING_TEXT_WRITERS = [] {
  TextValueWriters writers{};
  writers[ORVEX_HOSTTYPE_ASCII] = &StringTranslator::writeTextValue<ORVEX_HOSTTYPE_ASCII>;
  writers[ORVEX_HOSTTYPE_UTF8] = &StringTranslator::writeTextValue<ORVEX_HOSTTYPE_UTF8>;
  return writers;
}();

StringTranslator::StringTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                                   const TranslatorItem& item, bool chopBlanks,
                                   bool chopBlanksInput, bool spaceOption)
    : Translator(index, metadata, item),
      chopBlanks_(chopBlanks),
      chopBlanksInput_(chopBlanksInput),
      spaceOption_(spaceOption) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "StringTranslator::StringTranslator(ParameterMetaData)");
  setInputOperations(INPUT_TABLE<StringTranslator>);
  // (Chopped blanks change the host length; the cipher takes every value.)
  if (!isEncrypted() && !chopBlanksInput_) setTextValueWriters(STRING_TEXT_WRITERS);
}

StringTranslator::~StringTranslator() = default;

AlphanumTranslator::~AlphanumTranslator() = default;

// ---- Whole values ----

StringTranslator::Retcode StringTranslator::translateAsciiInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t bufferLength, bool terminate, bool strict7Bit) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "StringTranslator::translateAsciiInput");
  traceHostData(trace, isEncrypted(), ORVEX_StringEncodingType::Ascii, data, bufferLength,
                indicator);
  return trace.returns(
      asciiInput(part, item, data, indicator, bufferLength, terminate, strict7Bit));
}

StringTranslator::Retcode StringTranslator::asciiInput(ParametersPart& part,
                                                       const TranslatorItem& item, const void* data,
                                                       const std::int64_t* indicator,
                                                       std::int64_t bufferLength, bool terminate,
                                                       bool strict7Bit) {
  const CharacterHost host = characterHostOf(ORVEX_HOSTTYPE_ASCII);
  std::int64_t length = 0;
  if (!characterHostLength(*this, item, host, data, indicator, bufferLength, terminate,
                           chopBlanksInput_, length)) {
    return ORVEX_NOT_OK;
  }
  const bool sevenBit = allBelow0x80(data, length);
  if (strict7Bit && !sevenBit) {
    item.setRuntimeError<std::int32_t>(RuntimeError::NON_ASCII_CHARACTERS, indexArgument());
    return ORVEX_NOT_OK;
  }
  const Blank blank = blankOf(host);
  const bool blanked = length == 0 && spaceOption_;
  if (blanked) {
    data = blank.bytes;
    length = 1;
  }
  if (isEncrypted()) {
    return addBytesInput(part, item, ORVEX_HOSTTYPE_ASCII, data,
                         static_cast<std::uint64_t>(length));
  }
  if (sevenBit || blanked) {
    return GenericTranslator::fastAdd7BitData(*this, part, item, data, length, ORVEX_HOSTTYPE_ASCII,
                                              true, false, false);
  }
  return GenericTranslator::addCharacterData(*this, part, item, SourceEncoding::ASCII, bytes(data),
                                             bytes(data) + length, true, false, false, true);
}

StringTranslator::Retcode StringTranslator::wholeInput(const char* traceName, ParametersPart& part,
                                                       const TranslatorItem& item,
                                                       SourceEncoding source, const void* data,
                                                       const std::int64_t* indicator,
                                                       std::int64_t bufferLength, bool terminate) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  traceHostData(trace, isEncrypted(), characterHostEncoding(hostTypeOf(source)), data, bufferLength,
                indicator);
  std::int64_t length = 0;
  if (!characterHostLength(*this, item, characterHostOf(hostTypeOf(source)), data, indicator,
                           bufferLength, terminate, chopBlanksInput_, length)) {
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(addCharacterInput(part, item, source, data, length));
}

StringTranslator::Retcode StringTranslator::addCharacterInput(ParametersPart& part,
                                                              const TranslatorItem& item,
                                                              SourceEncoding source,
                                                              const void* data,
                                                              std::int64_t length) {
  const std::int32_t hostType = hostTypeOf(source);
  const bool blanked = length == 0 && spaceOption_;
  static const std::uint8_t BLANK[1] = {0x20};
  if (isEncrypted()) {
    if (blanked) return addBytesInput(part, item, hostType, BLANK, 1);
    return addTextInput(part, item, hostType, data, static_cast<std::uint64_t>(length));
  }
  if (!blanked) {
    return GenericTranslator::addCharacterData(*this, part, item, source, bytes(data),
                                               bytes(data) + length, true, false, false, true);
  }
  return GenericTranslator::fastAdd7BitData(*this, part, item, BLANK, 1, hostType, true, false,
                                            false);
}

#define ORVEX_WHOLE_INPUT(name, source)                                                \
  StringTranslator::Retcode StringTranslator::name(                                    \
      ParametersPart& part, const TranslatorItem& item, const void* data,              \
      const std::int64_t* indicator, std::int64_t bufferLength, bool terminate) {      \
    return wholeInput("StringTranslator::" #name, part, item, source, data, indicator, \
                      bufferLength, terminate);                                        \
  }
ORVEX_WHOLE_INPUT(translateUCS2BEInput, SourceEncoding::UCS2_BE)
ORVEX_WHOLE_INPUT(translateUCS2LEInput, SourceEncoding::UCS2_LE)
ORVEX_WHOLE_INPUT(translateUCS4BEInput, SourceEncoding::UCS4_BE)
ORVEX_WHOLE_INPUT(translateUCS4LEInput, SourceEncoding::UCS4_LE)
ORVEX_WHOLE_INPUT(translateUTF8Input, SourceEncoding::UTF8)
#undef ORVEX_WHOLE_INPUT

StringTranslator::Retcode StringTranslator::translateCESU8Input(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t bufferLength, bool terminate) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "StringTranslator::translateCESU8Input");
  traceHostData(trace, isEncrypted(), ORVEX_StringEncodingType::CESU8, data, bufferLength,
                indicator);
  return trace.returns(cesu8Input(part, item, data, indicator, bufferLength, terminate));
}

StringTranslator::Retcode StringTranslator::cesu8Input(ParametersPart& part,
                                                       const TranslatorItem& item, const void* data,
                                                       const std::int64_t* indicator,
                                                       std::int64_t bufferLength, bool terminate) {
  std::int64_t length = 0;
  if (!characterHostLength(*this, item, characterHostOf(ORVEX_HOSTTYPE_CESU8), data, indicator,
                           bufferLength, terminate, chopBlanksInput_, length)) {
    return ORVEX_NOT_OK;
  }
  static const std::uint8_t BLANK[1] = {0x20};
  if (length == 0 && spaceOption_) {
    data = BLANK;
    length = 1;
  }
  if (isEncrypted()) {
    return addBytesInput(part, item, ORVEX_HOSTTYPE_CESU8, data,
                         static_cast<std::uint64_t>(length));
  }
  return GenericTranslator::fastAddCESU8Data(*this, part, item, data, length, true, false, false);
}

template <std::int32_t HostType>
StringTranslator::Retcode StringTranslator::writeTextValue(Translator& translator,
                                                           ParametersPart& part,
                                                           const TranslatorItem& item,
                                                           const void* data, std::int64_t length) {
  auto& self = static_cast<StringTranslator&>(translator);
  // An empty value may become a blank (SPACEOPTION); a UTF-8 value that
  // ends in a blank may be refused by the trailing blank check.
  if (!(length == 0 && self.spaceOption_) &&
      GenericTranslator::addShortSevenBitValue(
          part, bytes(data), static_cast<std::uint64_t>(length), HostType == ORVEX_HOSTTYPE_UTF8)) {
    return ORVEX_OK;
  }
  if constexpr (HostType == ORVEX_HOSTTYPE_ASCII) {
    return self.asciiInput(part, item, data, &length, length, false, false);
  } else {
    return self.addCharacterInput(part, item, SourceEncoding::UTF8, data, length);
  }
}

// ---- Pieces ----

StringTranslator::Retcode StringTranslator::appendInput(
    const char* traceName, ParametersPart& part, const TranslatorItem& item, std::int32_t hostType,
    const void* data, const std::int64_t* indicator, std::int64_t bufferLength, bool terminate,
    bool strict7Bit, const std::int64_t* putDataOffset, bool longForm) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  return trace.returns(appendPiece(part, item, hostType, data, indicator, bufferLength, terminate,
                                   strict7Bit, putDataOffset, longForm));
}

StringTranslator::Retcode StringTranslator::appendPiece(
    ParametersPart& part, const TranslatorItem& item, std::int32_t hostType, const void* data,
    const std::int64_t* indicator, std::int64_t bufferLength, bool terminate, bool strict7Bit,
    const std::int64_t* putDataOffset, bool longForm) {
  const CharacterHost host = characterHostOf(hostType);
  // The UCS-2 pieces keep their trailing blanks.
  const bool chop = chopBlanksInput_ && host.unitSize == 1;
  std::int64_t length = 0;
  if (!characterHostLength(*this, item, host, data, indicator, bufferLength, terminate, chop,
                           length)) {
    return ORVEX_NOT_OK;
  }
  if (strict7Bit && !allBelow0x80(data, length)) {
    item.setRuntimeError<std::int32_t>(RuntimeError::NON_ASCII_CHARACTERS, indexArgument());
    return ORVEX_NOT_OK;
  }
  if (part.currentDataLength != 0) {
    setConversionFailedError(item, hostType);
    return ORVEX_NOT_OK;
  }
  const bool append = putDataOffset != nullptr && *putDataOffset == -1;
  const Blank blank = blankOf(host);
  if (length == 0 && spaceOption_) {
    data = blank.bytes;
    length = blank.length;
  }
  if (hostType == ORVEX_HOSTTYPE_CESU8) {
    return GenericTranslator::fastAddCESU8Data(*this, part, item, data, length, true, append,
                                               longForm);
  }
  return GenericTranslator::addCharacterData(*this, part, item, sourceEncodingOf(hostType),
                                             bytes(data), bytes(data) + length, true, append,
                                             longForm, false);
}

StringTranslator::Retcode StringTranslator::appendAsciiInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t bufferLength, bool terminate, bool strict7Bit,
    std::int64_t* putDataOffset, bool longForm) {
  return appendInput("StringTranslator::appendAsciiInput", part, item, ORVEX_HOSTTYPE_ASCII, data,
                     indicator, bufferLength, terminate, strict7Bit, putDataOffset, longForm);
}

#define ORVEX_APPEND_INPUT(name, hostType)                                                \
  StringTranslator::Retcode StringTranslator::name(                                       \
      ParametersPart& part, const TranslatorItem& item, const void* data,                 \
      const std::int64_t* indicator, std::int64_t bufferLength, bool terminate,           \
      std::int64_t* putDataOffset, bool longForm) {                                       \
    return appendInput("StringTranslator::" #name, part, item, hostType, data, indicator, \
                       bufferLength, terminate, false, putDataOffset, longForm);          \
  }
ORVEX_APPEND_INPUT(appendUCS2BEInput, ORVEX_HOSTTYPE_UCS2_BE)
ORVEX_APPEND_INPUT(appendUCS2LEInput, ORVEX_HOSTTYPE_UCS2_LE)
ORVEX_APPEND_INPUT(appendUTF8Input, ORVEX_HOSTTYPE_UTF8)
ORVEX_APPEND_INPUT(appendCESU8Input, ORVEX_HOSTTYPE_CESU8)
#undef ORVEX_APPEND_INPUT

// ---- The writer ----

StringTranslator::Retcode StringTranslator::addBytesInput(ParametersPart& part,
                                                          const TranslatorItem& item,
                                                          std::int32_t hostType, const void* data,
                                                          std::uint64_t length) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "StringTranslator::addInputData(CESU8_STRING)");
  if (data == nullptr) {
    setNullPointerError(item, hostType);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(addDataToParametersPart(part, STRING_TYPE_CODE, data, length, item));
}

StringTranslator::Retcode StringTranslator::addTextInput(ParametersPart& part,
                                                         const TranslatorItem& item,
                                                         std::int32_t hostType, const void* data,
                                                         std::uint64_t length) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "StringTranslator::addInputData(STRING)");
  if (data == nullptr) {
    setNullPointerError(item, hostType);
    return trace.returns(ORVEX_NOT_OK);
  }
  OwnedBytes text;
  if (!createEncodedStringFromInput(item, hostType, data, length, text)) {
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(
      addDataToParametersPart(part, STRING_TYPE_CODE, text.data(), text.length(), item));
}

StringTranslator::Retcode StringTranslator::addDataToParametersPart(ParametersPart& part,
                                                                    std::uint8_t typeCode,
                                                                    const void* data,
                                                                    std::uint64_t length,
                                                                    const TranslatorItem& item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "StringTranslator::addDataToParametersPart()");
  return trace.returns(writeField(part, typeCode, data, length, item));
}

StringTranslator::Retcode StringTranslator::writeField(ParametersPart& part, std::uint8_t typeCode,
                                                       const void* data, std::uint64_t length,
                                                       const TranslatorItem& item) {
  if (length > 0x7FFFFFFF) {
    item.setRuntimeError<>(RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
    return ORVEX_NOT_OK;
  }
  if (!isEncrypted()) {
    const std::int32_t added = part.addParameter(typeCode, length, false);
    if (added == Communication::Protocol::PartStatus::BUFFER_FULL) return ORVEX_BUFFER_FULL;
    if (added != 0) {
      setConversionFailedError(item, ORVEX_HOSTTYPE_CESU8);
      return ORVEX_NOT_OK;
    }
    if (length != 0) std::memcpy(part.getFieldData(), data, length);
    part.finishField();
    return ORVEX_OK;
  }
  if (length != 0 && countCESU8Characters(bytes(data), length) > getLength()) {
    // The error text never quotes the value: it would reach the trace.
    setParameterSizeTooLargeError(item, ENCRYPTED_VALUE_TEXT);
    return ORVEX_NOT_OK;
  }
  return addEncryptedValue(part, item, bytes(data), length);
}

}  // namespace ORVEX::Conversion
