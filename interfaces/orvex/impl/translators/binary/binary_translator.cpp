#include "interfaces/orvex/impl/translators/binary/binary_translator.h"

#include <cstring>

#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/parameter_trace.h"
#include "interfaces/orvex/impl/translators/binary/hex_text.h"
#include "interfaces/orvex/impl/translators/character_host_length.h"
#include "interfaces/orvex/impl/translators/host_data_trace.h"
#include "interfaces/orvex/impl/translators/input_table.h"
#include "interfaces/orvex/impl/wire_types/value_length_header.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {

namespace {

constexpr std::uint64_t MAX_BINARY_LENGTH = 0x7FFFFFFF;

}  // namespace

BinaryTranslator::BinaryTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                                   const TranslatorItem& item)
    : Translator(index, metadata, item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "BinaryTranslator::BinaryTranslator(ParameterMetaData)");
  setInputOperations(INPUT_TABLE<BinaryTranslator>);
}

BinaryTranslator::~BinaryTranslator() = default;

std::uint8_t BinaryTranslator::switchSpatialType(std::uint8_t typeCode) noexcept {
  return typeCode == ORVEX_SQLTYPE_ST_GEOMETRY || typeCode == ORVEX_SQLTYPE_ST_POINT
             ? static_cast<std::uint8_t>(ORVEX_SQLTYPE_VARBINARY)
             : typeCode;
}

bool BinaryTranslator::binaryLength(const TranslatorItem& item, const std::int64_t* indicator,
                                    std::int64_t bufferLength,
                                    std::uint64_t& length) const noexcept {
  const std::int64_t given = indicator != nullptr ? *indicator : bufferLength;
  if (given < 0) {
    item.setRuntimeError<std::int32_t>(RuntimeError::INVALID_LENGTH_OR_INDICATOR, indexArgument());
    return false;
  }
  // A value beyond a field's 31-bit length can never be sent; it is not
  // cut to fit.
  if (static_cast<std::uint64_t>(given) > MAX_BINARY_LENGTH) {
    item.setRuntimeError<>(RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
    return false;
  }
  length = static_cast<std::uint64_t>(given);
  return true;
}

BinaryTranslator::Retcode BinaryTranslator::translateBinaryInput(ParametersPart& part,
                                                                 const TranslatorItem& item,
                                                                 const void* data,
                                                                 const std::int64_t* indicator,
                                                                 std::int64_t bufferLength) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "BinaryTranslator::translateBinaryInput");
  std::uint64_t length = 0;
  if (!binaryLength(item, indicator, bufferLength, length)) return trace.returns(ORVEX_NOT_OK);
  return trace.returns(addBinaryData(part, item, static_cast<const std::uint8_t*>(data), length));
}

bool BinaryTranslator::refusesEncryptedSpatial(const TranslatorItem& item,
                                               std::int32_t hostType) const noexcept {
  if (!isEncrypted() || getTypeCode() == switchSpatialType(getTypeCode())) return false;
  setConversionFailedError(item, hostType);
  return true;
}

BinaryTranslator::Retcode BinaryTranslator::addBinaryData(ParametersPart& part,
                                                          const TranslatorItem& item,
                                                          const std::uint8_t* data,
                                                          std::uint64_t length) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "BinaryTranslator::addInputData(BINARY)");
  if (refusesEncryptedSpatial(item, ORVEX_HOSTTYPE_BINARY)) return trace.returns(ORVEX_NOT_OK);
  if (data == nullptr) {
    setNullPointerError(item, ORVEX_HOSTTYPE_BINARY);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(addDataToDataPart(part, data, length, item));
}

BinaryTranslator::Retcode BinaryTranslator::addTextData(ParametersPart& part,
                                                        const TranslatorItem& item,
                                                        SourceEncoding source,
                                                        std::int32_t hostType, const void* data,
                                                        std::int64_t length) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "BinaryTranslator::addInputData(STRING)");
  if (refusesEncryptedSpatial(item, hostType)) return trace.returns(ORVEX_NOT_OK);
  OwnedBytes decoded;
  const Retcode rc = convertDataToNaturalType(item, source, hostType, data, length, decoded);
  if (rc != ORVEX_OK) return trace.returns(rc);
  return trace.returns(addDataToDataPart(part, decoded.data(), decoded.length(), item));
}

BinaryTranslator::Retcode BinaryTranslator::convertDataToNaturalType(
    const TranslatorItem& item, SourceEncoding source, std::int32_t hostType, const void* data,
    std::int64_t length, OwnedBytes& decoded) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "BinaryTranslator::convertDataToNaturalType(ASCII_STRING)");
  if (data == nullptr) {
    // A missing buffer is refused even when the value is empty.
    setNullPointerError(item, hostType);
    return trace.returns(ORVEX_NOT_OK);
  }
  const auto* begin = static_cast<const std::uint8_t*>(data);
  const std::uint8_t* end = begin + length;
  const HexTextScan scan = scanHexText(source, begin, end);
  if (!scan.valid) {
    setStringConversionError(item, hostType, source, scan.quoted, end);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (!decoded.allocate(item.allocator(), (scan.digits + 1) / 2)) {
    item.error().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  decodeHexText(source, scan, end, decoded.block());
  return trace.returns(ORVEX_OK);
}

BinaryTranslator::Retcode BinaryTranslator::addDataToDataPart(ParametersPart& part,
                                                              const std::uint8_t* data,
                                                              std::uint64_t length,
                                                              const TranslatorItem& item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "BinaryTranslator::addDataToDataPart()");
  if (isEncrypted()) {
    if (getLength() >= 0 && length > static_cast<std::uint64_t>(getLength())) {
      // The error text never quotes the value: it would reach the trace.
      setParameterSizeTooLargeError(item, ENCRYPTED_VALUE_TEXT);
      return trace.returns(ORVEX_NOT_OK);
    }
    return trace.returns(addEncryptedValue(part, item, data, length));
  }
  const std::int32_t added = part.addParameter(switchSpatialType(getTypeCode()), length, false);
  if (added == Communication::Protocol::PartStatus::BUFFER_FULL) {
    return trace.returns(ORVEX_BUFFER_FULL);
  }
  if (added != 0) {
    item.setRuntimeError<std::int32_t, const char*>(RuntimeError::CONVERSION_FAILED,
                                                    indexArgument(), "BINARY");
    return trace.returns(ORVEX_NOT_OK);
  }
  if (length != 0) std::memcpy(part.getFieldData(), data, length);
  part.finishField();
  return trace.returns(ORVEX_OK);
}

BinaryTranslator::Retcode BinaryTranslator::appendBinaryInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t bufferLength, bool, std::int64_t*, bool) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "BinaryTranslator::appendBinaryInput");
  return trace.returns(appendPiece(part, item, data, indicator, bufferLength));
}

BinaryTranslator::Retcode BinaryTranslator::appendPiece(ParametersPart& part,
                                                        const TranslatorItem& item,
                                                        const void* data,
                                                        const std::int64_t* indicator,
                                                        std::int64_t bufferLength) {
  std::uint64_t length = 0;
  if (!binaryLength(item, indicator, bufferLength, length)) return ORVEX_NOT_OK;
  if (data == nullptr && length != 0) {
    setNullPointerError(item, ORVEX_HOSTTYPE_BINARY);
    return ORVEX_NOT_OK;
  }
  if (part.currentDataLength != 0) {
    // The piece continues the open value, whose header has the 32-bit form.
    const std::uint64_t total = std::uint64_t{part.currentDataLength} + length;
    const bool longHeader =
        part.currentHeaderLength == 6 &&
        part.getRowAt(part.usedLength)[1] == ORVEX::WireTypes::LENGTH_HEADER_INT32;
    if (!longHeader || total > MAX_BINARY_LENGTH ||
        std::uint64_t{part.usedLength} + part.currentHeaderLength + total > part.getRoom()) {
      item.setRuntimeError<std::int32_t, const char*>(RuntimeError::CONVERSION_FAILED,
                                                      indexArgument(), "BINARY");
      return ORVEX_NOT_OK;
    }
    if (length != 0) std::memcpy(part.getFieldData() + part.currentDataLength, data, length);
    part.currentDataLength = static_cast<std::uint32_t>(total);
    Communication::Protocol::storeUInt32(part.getRowAt(part.usedLength + 2),
                                         part.currentDataLength);
    return ORVEX_OK;
  }
  const std::int32_t added = part.addParameter(switchSpatialType(getTypeCode()), length, true);
  if (added != 0) return ORVEX_BUFFER_FULL;
  if (length != 0) std::memcpy(part.getFieldData(), data, length);
  return ORVEX_OK;
}

// ---- Hexadecimal text ----

BinaryTranslator::Retcode BinaryTranslator::textInput(const char* traceName, ParametersPart& part,
                                                      const TranslatorItem& item,
                                                      SourceEncoding source, std::int32_t hostType,
                                                      const void* data,
                                                      const std::int64_t* indicator,
                                                      std::int64_t bufferLength, bool terminate) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), traceName);
  traceHostData(trace, isEncrypted(), characterHostEncoding(hostType), data, bufferLength,
                indicator);
  std::int64_t length = 0;
  CharacterHost host = characterHostOf(hostType);
  if (!characterHostLength(*this, item, host, data, indicator, bufferLength, terminate, true,
                           length)) {
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(addTextData(part, item, source, hostType, data, length));
}

void BinaryTranslator::setStringConversionError(const TranslatorItem& item, std::int32_t hostType,
                                                SourceEncoding source, const std::uint8_t* begin,
                                                const std::uint8_t* end) const noexcept {
  // The text of a CESU-8 host is quoted as it stands: read by its
  // sequences, every one is written again unchanged.
  const SourceEncoding quoted = hostType == ORVEX_HOSTTYPE_CESU8 ? SourceEncoding::UTF8 : source;
  const CESU8Scan scan = scanCESU8Length(quoted, begin, end);
  OwnedBytes text;
  if (!text.allocate(item.allocator(), scan.length + 1)) {
    item.error().addMemoryAllocationFailed(1);
    return;
  }
  writeCESU8(quoted, begin, end, scan.sevenBit, text.block());
  text.block()[scan.length] = 0;
  item.setRuntimeError<std::int32_t, const char*, const char*, const char*>(
      RuntimeError::CONVERSION_INVALID_HEX, indexArgument(), printHostTypeName(hostType),
      sqlTypeName(), reinterpret_cast<const char*>(text.data()));
}

BinaryTranslator::Retcode BinaryTranslator::translateAsciiInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t bufferLength, bool terminate, bool) {
  return textInput("BinaryTranslator::translateAsciiInput", part, item, SourceEncoding::ASCII,
                   ORVEX_HOSTTYPE_ASCII, data, indicator, bufferLength, terminate);
}

#define ORVEX_HEX_INPUT(name, source, hostType)                                                 \
  BinaryTranslator::Retcode BinaryTranslator::name(                                             \
      ParametersPart& part, const TranslatorItem& item, const void* data,                       \
      const std::int64_t* indicator, std::int64_t bufferLength, bool terminate) {               \
    return textInput("BinaryTranslator::" #name, part, item, source, hostType, data, indicator, \
                     bufferLength, terminate);                                                  \
  }
ORVEX_HEX_INPUT(translateUCS2BEInput, SourceEncoding::UCS2_BE, ORVEX_HOSTTYPE_UCS2_BE)
ORVEX_HEX_INPUT(translateUCS2LEInput, SourceEncoding::UCS2_LE, ORVEX_HOSTTYPE_UCS2_LE)
ORVEX_HEX_INPUT(translateUCS4BEInput, SourceEncoding::UCS4_BE, ORVEX_HOSTTYPE_UCS4_BE)
ORVEX_HEX_INPUT(translateUCS4LEInput, SourceEncoding::UCS4_LE, ORVEX_HOSTTYPE_UCS4_LE)
ORVEX_HEX_INPUT(translateUTF8Input, SourceEncoding::UTF8, ORVEX_HOSTTYPE_UTF8)
ORVEX_HEX_INPUT(translateCESU8Input, SourceEncoding::ASCII, ORVEX_HOSTTYPE_CESU8)
#undef ORVEX_HEX_INPUT

}  // namespace ORVEX::Conversion
