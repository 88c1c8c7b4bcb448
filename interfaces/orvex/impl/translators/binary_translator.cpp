#include "interfaces/orvex/impl/translators/binary_translator.h"

#include <cstring>

#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/translators/character_host_length.h"
#include "interfaces/orvex/impl/translators/hex_text.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {

namespace {

constexpr std::uint64_t MAX_BINARY_LENGTH = 0x7FFFFFFF;

}  // namespace

BinaryTranslator::BinaryTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                                   const TranslatorItem& item)
    : Translator(index, metadata, item) {}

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
    item.setRuntimeError<std::int32_t>(71, indexArgument());
    return false;
  }
  // A value beyond a field's 31-bit length can never be sent; it is not
  // cut to fit.
  if (static_cast<std::uint64_t>(given) > MAX_BINARY_LENGTH) {
    item.setRuntimeError<>(67);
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
  std::uint64_t length = 0;
  if (!binaryLength(item, indicator, bufferLength, length)) return ORVEX_NOT_OK;
  if (isEncrypted() && getTypeCode() != switchSpatialType(getTypeCode())) {
    setConversionFailedError(item, ORVEX_HOSTTYPE_BINARY);
    return ORVEX_NOT_OK;
  }
  if (data == nullptr) {
    setNullPointerError(item, ORVEX_HOSTTYPE_BINARY);
    return ORVEX_NOT_OK;
  }
  return addDataToDataPart(part, static_cast<const std::uint8_t*>(data), length, item);
}

BinaryTranslator::Retcode BinaryTranslator::addInputData(ParametersPart& part,
                                                         const TranslatorItem& item,
                                                         std::int32_t hostType,
                                                         const std::uint8_t* data,
                                                         std::uint64_t length) {
  if (isEncrypted() && getTypeCode() != switchSpatialType(getTypeCode())) {
    setConversionFailedError(item, hostType);
    return ORVEX_NOT_OK;
  }
  return addDataToDataPart(part, data, length, item);
}

BinaryTranslator::Retcode BinaryTranslator::addDataToDataPart(ParametersPart& part,
                                                              const std::uint8_t* data,
                                                              std::uint64_t length,
                                                              const TranslatorItem& item) {
  if (isEncrypted()) {
    if (getLength() >= 0 && length > static_cast<std::uint64_t>(getLength())) {
      OwnedBytes text;
      if (!text.allocate(item.allocator(), 2 * length + 1)) {
        item.error().addMemoryAllocationFailed(1);
        return ORVEX_NOT_OK;
      }
      writeUpperHex(data, length, reinterpret_cast<char*>(text.block()));
      text.block()[2 * length] = 0;
      setParameterSizeTooLargeError(item, reinterpret_cast<const char*>(text.data()));
      return ORVEX_NOT_OK;
    }
    return addEncryptedValue(part, item, data, length);
  }
  const std::int32_t added = part.addParameter(switchSpatialType(getTypeCode()), length, false);
  if (added == Communication::Protocol::PartStatus::BUFFER_FULL) return ORVEX_BUFFER_FULL;
  if (added != 0) {
    item.setRuntimeError<std::int32_t, const char*>(32, indexArgument(), "BINARY");
    return ORVEX_NOT_OK;
  }
  if (length != 0) std::memcpy(part.getFieldData(), data, length);
  part.finishField();
  return ORVEX_OK;
}

BinaryTranslator::Retcode BinaryTranslator::appendBinaryInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t bufferLength, bool, std::int64_t*, bool) {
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
        part.currentHeaderLength == 6 && part.getRowAt(part.usedLength)[1] == 247;
    if (!longHeader || total > MAX_BINARY_LENGTH ||
        std::uint64_t{part.usedLength} + part.currentHeaderLength + total > part.getRoom()) {
      item.setRuntimeError<std::int32_t, const char*>(32, indexArgument(), "BINARY");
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

BinaryTranslator::Retcode BinaryTranslator::textInput(
    ParametersPart& part, const TranslatorItem& item, SourceEncoding source, std::int32_t hostType,
    const void* data, const std::int64_t* indicator, std::int64_t bufferLength, bool terminate) {
  std::int64_t length = 0;
  CharacterHost host = characterHostOf(hostType);
  if (!characterHostLength(*this, item, host, data, indicator, bufferLength, terminate, true,
                           length)) {
    return ORVEX_NOT_OK;
  }
  if (data == nullptr) {
    // convertDataToNaturalType refuses a missing buffer even when empty.
    setNullPointerError(item, hostType);
    return ORVEX_NOT_OK;
  }
  const auto* begin = static_cast<const std::uint8_t*>(data);
  const std::uint8_t* end = begin + length;
  const HexTextScan scan = scanHexText(source, begin, end);
  if (!scan.valid) {
    setStringConversionError(item, hostType, source, scan.quoted, end);
    return ORVEX_NOT_OK;
  }
  OwnedBytes decoded;
  if (!decoded.allocate(item.allocator(), (scan.digits + 1) / 2)) {
    item.error().addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
  decodeHexText(source, scan, end, decoded.block());
  return addInputData(part, item, hostType, decoded.data(), decoded.length());
}

void BinaryTranslator::setStringConversionError(const TranslatorItem& item, std::int32_t hostType,
                                                SourceEncoding source, const std::uint8_t* begin,
                                                const std::uint8_t* end) const noexcept {
  const CESU8Scan scan = scanCESU8Length(source, begin, end);
  OwnedBytes text;
  if (!text.allocate(item.allocator(), scan.length + 1)) {
    item.error().addMemoryAllocationFailed(1);
    return;
  }
  writeCESU8(source, begin, end, scan.sevenBit, text.block());
  text.block()[scan.length] = 0;
  item.setRuntimeError<std::int32_t, const char*, const char*, const char*>(
      36, indexArgument(), printHostTypeName(hostType), sqlTypeName(),
      reinterpret_cast<const char*>(text.data()));
}

BinaryTranslator::Retcode BinaryTranslator::translateAsciiInput(
    ParametersPart& part, const TranslatorItem& item, const void* data,
    const std::int64_t* indicator, std::int64_t bufferLength, bool terminate, bool) {
  return textInput(part, item, SourceEncoding::ASCII, ORVEX_HOSTTYPE_ASCII, data, indicator,
                   bufferLength, terminate);
}

#define ORVEX_HEX_INPUT(name, source, hostType)                                               \
  BinaryTranslator::Retcode BinaryTranslator::name(                                           \
      ParametersPart& part, const TranslatorItem& item, const void* data,                     \
      const std::int64_t* indicator, std::int64_t bufferLength, bool terminate) {             \
    return textInput(part, item, source, hostType, data, indicator, bufferLength, terminate); \
  }
ORVEX_HEX_INPUT(translateUCS2BEInput, SourceEncoding::UCS2_BE, ORVEX_HOSTTYPE_UCS2_BE)
ORVEX_HEX_INPUT(translateUCS2LEInput, SourceEncoding::UCS2_LE, ORVEX_HOSTTYPE_UCS2_LE)
ORVEX_HEX_INPUT(translateUCS4BEInput, SourceEncoding::UCS4_BE, ORVEX_HOSTTYPE_UCS4_BE)
ORVEX_HEX_INPUT(translateUCS4LEInput, SourceEncoding::UCS4_LE, ORVEX_HOSTTYPE_UCS4_LE)
ORVEX_HEX_INPUT(translateUTF8Input, SourceEncoding::UTF8, ORVEX_HOSTTYPE_UTF8)
ORVEX_HEX_INPUT(translateCESU8Input, SourceEncoding::ASCII, ORVEX_HOSTTYPE_CESU8)
#undef ORVEX_HEX_INPUT

}  // namespace ORVEX::Conversion
