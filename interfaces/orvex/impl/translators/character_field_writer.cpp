#include "interfaces/orvex/impl/translators/character_field_writer.h"

#include <cstring>

#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/wire_types/value_length_header.h"
#include "zqt/base/ostream.h"
#include "zqt/base/streambuf.h"

namespace ORVEX::Conversion::GenericTranslator {

namespace {

using Communication::Protocol::PartStatus::BUFFER_FULL;

constexpr std::uint64_t MAX_VALUE_LENGTH = 0x7FFFFFFF;

void noSpaceLeft(const TranslatorItem& item) {
  item.setRuntimeError<>(RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
}

void pieceRefused(const Translator& translator, const TranslatorItem& item, std::int32_t hostType) {
  item.setRuntimeError<std::int32_t, const char*>(
      RuntimeError::CONVERSION_FAILED, translator.indexArgument(), printHostTypeName(hostType));
}

// The text printTimestamp writes of a time, zero-terminated (empty when
// the time is not valid), made without allocating.
class TimestampText final : private zqtc::basic_streambuf<char> {
 public:
  explicit TimestampText(const TraceTimeRecord& time) {
    setp(text_, text_ + sizeof text_ - 1);
    zqtc::ostream out(this);
    printTimestamp(out, time);
    *pptr() = 0;
  }
  const char* c_str() const noexcept { return text_; }

 private:
  char text_[sizeof "YYYY-MM-DD HH:MM:SS.mmm000"] = {};
};

// The address of `length` more bytes of the last value of the row, with
// its 32-bit length raised; null (error 67 or 32 naming `hostType`,
// nothing written) when the piece cannot extend it. The piece fits when
// the room behind the used bytes holds it: the value's earlier bytes are
// among the used ones and are not counted again, so a piece that exactly
// fills the room is taken.
std::uint8_t* extendLastValue(const Translator& translator, ParametersPart& part,
                              const TranslatorItem& item, std::uint64_t length,
                              std::int32_t hostType) {
  if (std::uint64_t{part.lastValueLength} + length > MAX_VALUE_LENGTH) {
    noSpaceLeft(item);
    return nullptr;
  }
  // The last value must be the last field of the row, in the 6-byte form,
  // and the piece must fit behind it.
  const std::uint64_t valueEnd = std::uint64_t{part.lastValueStart} + 6 + part.lastValueLength;
  const bool isLastLongValue =
      part.currentDataLength == 0 && valueEnd == part.usedLength && part.getRowAt(0) != nullptr &&
      part.getRowAt(part.lastValueStart)[1] == ORVEX::WireTypes::LENGTH_HEADER_INT32;
  if (!isLastLongValue || std::uint64_t{part.usedLength} + length > part.getRoom()) {
    pieceRefused(translator, item, hostType);
    return nullptr;
  }
  const auto total = static_cast<std::uint32_t>(part.lastValueLength + length);
  Communication::Protocol::storeUInt32(part.getRowAt(part.lastValueStart + 2), total);
  std::uint8_t* at = part.getRowAt(part.usedLength);
  part.usedLength += static_cast<std::uint32_t>(length);
  part.lastValueLength = total;
  part.currentHeaderLength = 0;
  part.currentDataLength = 0;
  return at;
}

// Begins a new STRING value of `length` bytes: its data address, or null
// with the result in `rc` (5, or 1 with error 33).
std::uint8_t* beginValue(const Translator& translator, ParametersPart& part,
                         const TranslatorItem& item, std::uint64_t length, bool longForm,
                         std::int32_t hostType, ORVEX_Retcode& rc) {
  const std::uint32_t start = part.usedLength;
  const std::int32_t added = part.addParameter(STRING_TYPE_CODE, length, longForm);
  if (added == BUFFER_FULL) {
    rc = ORVEX_BUFFER_FULL;
    return nullptr;
  }
  if (added != 0) {
    translator.setConversionFailedError(item, hostType);
    rc = ORVEX_NOT_OK;
    return nullptr;
  }
  part.lastValueStart = start;
  part.lastValueLength = static_cast<std::uint32_t>(length);
  rc = ORVEX_OK;
  return part.getFieldData();
}

// Ends a written STRING value: the trailing blank check, then the field.
ORVEX_Retcode endValue(const Translator& translator, ParametersPart& part,
                       const TranslatorItem& item, SourceEncoding source, const std::uint8_t* begin,
                       const std::uint8_t* end, bool finish, bool checkTrailingBlank,
                       const std::uint8_t* at, std::uint64_t length, bool sevenBit) {
  // (The check looks further only at a value that ends in a blank.)
  if (checkTrailingBlank && length != 0 && at[length - 1] == 0x20 &&
      checkTrailingBlankChopped(translator, item, at, length, source, begin, end, sevenBit)) {
    part.dropField();
    return ORVEX_NOT_OK;
  }
  if (finish) part.finishField();
  return ORVEX_OK;
}

ORVEX_Retcode writeCharacterData(const Translator& translator, ParametersPart& part,
                                 const TranslatorItem& item, SourceEncoding source,
                                 const std::uint8_t* begin, const std::uint8_t* end, bool finish,
                                 bool append, bool longForm, bool checkTrailingBlank) {
  const std::int32_t hostType = hostTypeOf(source);
  const auto bytes = static_cast<std::uint64_t>(end - begin);
  if (!append && (source == SourceEncoding::ASCII || source == SourceEncoding::UTF8) &&
      bytes <= MAX_VALUE_LENGTH) {
    // Seven-bit text, the common case, is its own CESU-8: copied and
    // checked in one pass into a field of its length. Any other text
    // (never shorter in CESU-8) takes the field again, scanned first.
    const std::uint32_t lastStart = part.lastValueStart;
    const std::uint32_t lastLength = part.lastValueLength;
    ORVEX_Retcode rc = ORVEX_OK;
    std::uint8_t* at = beginValue(translator, part, item, bytes, longForm, hostType, rc);
    if (at == nullptr && rc != ORVEX_BUFFER_FULL) return rc;
    if (at != nullptr) {
      if (copySevenBit(at, begin, static_cast<std::size_t>(bytes))) {
        return endValue(translator, part, item, source, begin, end, finish, checkTrailingBlank, at,
                        bytes, true);
      }
      // The row as it was: a value that does not fit leaves nothing.
      part.dropField();
      part.lastValueStart = lastStart;
      part.lastValueLength = lastLength;
    }
  }
  const CESU8Scan scan = scanCESU8Length(source, begin, end);
  if (scan.length > MAX_VALUE_LENGTH) {
    noSpaceLeft(item);
    return ORVEX_NOT_OK;
  }
  if (append) {
    // A converted piece that cannot extend the value names the binary host
    // type, whatever the source encoding (the copying writers name theirs).
    std::uint8_t* at =
        extendLastValue(translator, part, item, scan.length, ORVEX_HOSTTYPE_BINARY);
    if (at == nullptr) return ORVEX_NOT_OK;
    writeCESU8(source, begin, end, scan.sevenBit, at);
    return ORVEX_OK;
  }
  ORVEX_Retcode rc = ORVEX_OK;
  std::uint8_t* at = beginValue(translator, part, item, scan.length, longForm, hostType, rc);
  if (at == nullptr) return rc;
  writeCESU8(source, begin, end, scan.sevenBit, at);
  return endValue(translator, part, item, source, begin, end, finish, checkTrailingBlank, at,
                  scan.length, scan.sevenBit);
}

ORVEX_Retcode copyCharacterData(const Translator& translator, ParametersPart& part,
                                const TranslatorItem& item, const void* data, std::int64_t length,
                                std::int32_t hostType, bool finish, bool append, bool longForm) {
  if (length < 0 || static_cast<std::uint64_t>(length) > MAX_VALUE_LENGTH) {
    noSpaceLeft(item);
    return ORVEX_NOT_OK;
  }
  const auto n = static_cast<std::uint64_t>(length);
  std::uint8_t* at = nullptr;
  if (append) {
    at = extendLastValue(translator, part, item, n, hostType);
    if (at == nullptr) return ORVEX_NOT_OK;
  } else {
    ORVEX_Retcode rc = ORVEX_OK;
    at = beginValue(translator, part, item, n, longForm, hostType, rc);
    if (at == nullptr) return rc;
  }
  if (n != 0) std::memcpy(at, data, n);
  if (!append && finish) part.finishField();
  return ORVEX_OK;
}

}  // namespace

ORVEX_Retcode addCharacterData(const Translator& translator, ParametersPart& part,
                               const TranslatorItem& item, SourceEncoding source,
                               const std::uint8_t* begin, const std::uint8_t* end, bool finish,
                               bool append, bool longForm, bool checkTrailingBlank) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "GenericTranslator::addCharacterData");
  return trace.returns(writeCharacterData(translator, part, item, source, begin, end, finish,
                                          append, longForm, checkTrailingBlank));
}

ORVEX_Retcode fastAddCharacterData(const Translator& translator, ParametersPart& part,
                                   const TranslatorItem& item, const void* data,
                                   std::int64_t length, std::int32_t hostType, bool finish,
                                   bool append, bool longForm) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "GenericTranslator::fastAddCharacterData");
  return trace.returns(
      copyCharacterData(translator, part, item, data, length, hostType, finish, append, longForm));
}

ORVEX_Retcode fastAdd7BitData(const Translator& translator, ParametersPart& part,
                              const TranslatorItem& item, const void* data, std::int64_t length,
                              std::int32_t hostType, bool finish, bool append, bool longForm) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "GenericTranslator::fastAdd7BitData");
  return trace.returns(fastAddCharacterData(translator, part, item, data, length, hostType, finish,
                                            append, longForm));
}

ORVEX_Retcode fastAddCESU8Data(const Translator& translator, ParametersPart& part,
                               const TranslatorItem& item, const void* data, std::int64_t length,
                               bool finish, bool append, bool longForm) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "GenericTranslator::fastAddCESU8Data");
  return trace.returns(fastAddCharacterData(translator, part, item, data, length,
                                            ORVEX_HOSTTYPE_CESU8, finish, append, longForm));
}

bool checkTrailingBlankChopped(const Translator& translator, const TranslatorItem& item,
                               const std::uint8_t* converted, std::uint64_t length, SourceEncoding,
                               const std::uint8_t*, const std::uint8_t*, bool sevenBit) {
  const ConnectionSettings& settings = item.settings();
  const bool applies =
      settings.everBusinessSuiteMode || settings.chopBlanksInput || translator.getChopBlanksInput();
  if (!applies || length == 0 || converted[length - 1] != 0x20) return false;
  // The value text (the converted bytes are those the source gives again):
  // whole up to 200 bytes, else its first 199 bytes and "...".
  char text[1 + 200 + 4 + 1];
  std::size_t t = 0;
  text[t++] = '"';
  const std::uint64_t quoted = length > 200 ? 199 : length;
  std::memcpy(text + t, converted, quoted);
  t += quoted;
  text[t++] = '"';
  if (length > 200) {
    std::memcpy(text + t, "...", 3);
    t += 3;
  }
  text[t] = 0;
  // The hexadecimal of the first 200 bytes, a line feed before each 16.
  static const char DIGITS[] = "0123456789abcdef";
  char hexText[200 * 2 + 13 + 3 + 1];
  std::size_t h = 0;
  const std::uint64_t shown = length > 200 ? 200 : length;
  for (std::uint64_t i = 0; i < shown; ++i) {
    if (i % 16 == 0) hexText[h++] = '\n';
    hexText[h++] = DIGITS[converted[i] >> 4];
    hexText[h++] = DIGITS[converted[i] & 0x0F];
  }
  if (length > 200) {
    std::memcpy(hexText + h, "...", 3);
    h += 3;
  }
  hexText[h] = 0;
  const ConnectionDiagnostics d = settings.diagnostics != nullptr
                                      ? settings.diagnostics->connectionDiagnostics()
                                      : ConnectionDiagnostics{};
  const TimestampText initialConnect(d.initialConnect), lastConnect(d.lastConnect),
      disconnect(d.disconnect), lastCommunicationError(d.lastCommunicationError);
  item.setRuntimeError<std::int32_t, const char*, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, const char*, const char*, const char*, const char*,
                       std::int32_t, const char*, const char*, const char*, std::int32_t,
                       std::int32_t, std::int32_t, const char*, const char*>(
      RuntimeError::TRAILING_BLANK_NOT_CHOPPED, settings.everBusinessSuiteMode ? 1 : 0,
      d.sqlModeName, d.setSqlModeCount, settings.chopBlanksInput ? 1 : 0,
      translator.getChopBlanksInput() ? 1 : 0, d.initCount, initialConnect.c_str(),
      lastConnect.c_str(), disconnect.c_str(), lastCommunicationError.c_str(),
      settings.dataFormatVersion, d.propertyDataFormatSupport, d.propertySqlMode,
      d.propertyChopBlanksInput, sevenBit ? 1 : 0, translator.indexArgument(),
      static_cast<std::int32_t>(length), text, hexText);
  return true;
}

}  // namespace ORVEX::Conversion::GenericTranslator
