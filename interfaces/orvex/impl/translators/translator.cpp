// The translator base: construction, the default of every operation, the
// input and output dispatchers and the client-side encryption hooks.
#include "interfaces/orvex/impl/translators/translator.h"

#include <cstring>

#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/cesu8_conversion.h"
#include "interfaces/orvex/impl/wire_types/wire_type_table.h"
#include "interfaces/orvex/sql_type.h"
#include "zqt/base/stdexcept.h"

namespace ORVEX::Conversion {

namespace {

// The table of a translator that takes no typed input.
constexpr InputTable NO_INPUTS{};

}  // namespace

Translator::Translator(std::uint32_t index, const ParameterMetaData& metadata,
                       const TranslatorItem& item)
    : cipher_(metadata.cipher), inputs_(&NO_INPUTS) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "Translator::Translator(ParameterMetaData)");
  typeCode_ = metadata.typeCode;
  if ((typeCode_ == ORVEX_SQLTYPE_ST_GEOMETRY || typeCode_ == ORVEX_SQLTYPE_ST_POINT) &&
      item.settings().spatialTypes == 0) {
    typeCode_ = ORVEX_SQLTYPE_VARBINARY;
  }
  precision_ = metadata.length < 0 ? 5000 : metadata.length;
  scale_ = metadata.fraction < 0 ? 32767 : metadata.fraction;
  index_ = index;
  mode_ = metadata.mode;
  nullable_ = metadata.nullable;
}

Translator::~Translator() = default;

const char* Translator::sqlTypeName() const noexcept { return printSQLTypeName(typeCode_); }

void Translator::setConversionFailedError(const TranslatorItem& item,
                                          std::int32_t hostType) const noexcept {
  item.setRuntimeError<std::int32_t, const char*, const char*>(
      RuntimeError::CONVERSION_FROM_TYPE_FAILED, indexArgument(), printHostTypeName(hostType),
      sqlTypeName());
}

void Translator::setConversionNotSupportedError(const TranslatorItem& item,
                                                std::int32_t hostType) const noexcept {
  item.setRuntimeError<std::int32_t, const char*, const char*>(
      RuntimeError::CONVERSION_NOT_SUPPORTED, indexArgument(), printHostTypeName(hostType),
      sqlTypeName());
}

void Translator::setNullPointerError(const TranslatorItem& item,
                                     std::int32_t hostType) const noexcept {
  item.setRuntimeError<std::int32_t, const char*, const char*>(
      RuntimeError::CONVERSION_NULL_BUFFER, indexArgument(), printHostTypeName(hostType),
      sqlTypeName());
}

Translator::Retcode Translator::unsupported(const TranslatorItem& item,
                                            std::int32_t hostType) const noexcept {
  setConversionNotSupportedError(item, hostType);
  return ORVEX_NOT_OK;
}

// ---- Defaults ----

Translator::Retcode Translator::isNull(const ColumnData& row, std::int64_t& indicator,
                                       const TranslatorItem& item) {
  // A value with a length header: 255 is its NULL. A value that cannot be
  // located is a column this translator cannot read.
  if (row.field == nullptr || row.length == 0) return unsupported(item, ORVEX_HOSTTYPE_NOT_SET);
  if (row.field[0] == 0xFF) indicator = NULL_DATA;
  return ORVEX_OK;
}

#define ORVEX_DEFAULT(signature, hostType) \
  Translator::Retcode Translator::signature { return unsupported(item, hostType); }

ORVEX_DEFAULT(appendBinaryOutput(const ColumnData&, OutputBuffer&, const TranslatorItem& item),
              ORVEX_HOSTTYPE_BINARY)
ORVEX_DEFAULT(appendAsciiOutput(const ColumnData&, OutputBuffer&, bool sevenBit,
                                const TranslatorItem& item),
              sevenBit ? ORVEX_HOSTTYPE_ASCII_7BIT : ORVEX_HOSTTYPE_ASCII)
ORVEX_DEFAULT(appendUTF8Output(const ColumnData&, OutputBuffer&, const TranslatorItem& item),
              ORVEX_HOSTTYPE_UTF8)
ORVEX_DEFAULT(appendCESU8Output(const ColumnData&, OutputBuffer&, const TranslatorItem& item),
              ORVEX_HOSTTYPE_CESU8)
ORVEX_DEFAULT(appendUCS4LEOutput(const ColumnData&, OutputBuffer&, const TranslatorItem& item),
              ORVEX_HOSTTYPE_UCS4_LE)
ORVEX_DEFAULT(appendUCS4BEOutput(const ColumnData&, OutputBuffer&, const TranslatorItem& item),
              ORVEX_HOSTTYPE_UCS4_BE)
ORVEX_DEFAULT(appendUCS2Output(const ColumnData&, OutputBuffer&, bool littleEndian,
                               const TranslatorItem& item),
              littleEndian ? ORVEX_HOSTTYPE_UCS2_LE : ORVEX_HOSTTYPE_UCS2_BE)
ORVEX_DEFAULT(translateBinaryLOBOutput(const ColumnData&, OutputBuffer&, std::int64_t,
                                       const TranslatorItem& item),
              ORVEX_HOSTTYPE_BLOB)
ORVEX_DEFAULT(translateAsciiLOBOutput(const ColumnData&, OutputBuffer&, std::int64_t,
                                      const TranslatorItem& item),
              ORVEX_HOSTTYPE_ASCII_CLOB)
ORVEX_DEFAULT(translateUCS2LOBOutput(const ColumnData&, OutputBuffer&, bool littleEndian,
                                     std::int64_t, const TranslatorItem& item),
              littleEndian ? ORVEX_HOSTTYPE_UCS2_LE_CLOB : ORVEX_HOSTTYPE_UCS2_BE_CLOB)
ORVEX_DEFAULT(translateUTF8LOBOutput(const ColumnData&, OutputBuffer&, std::int64_t,
                                     const TranslatorItem& item),
              ORVEX_HOSTTYPE_UTF8_CLOB)
ORVEX_DEFAULT(translateDefaultInput(ParametersPart&, const TranslatorItem& item),
              ORVEX_HOSTTYPE_NOT_SET)
ORVEX_DEFAULT(appendBinaryInput(WriteLOBRequestPart&, const TranslatorItem& item, const void*,
                                const std::int64_t*, std::int64_t, std::int64_t*),
              ORVEX_HOSTTYPE_BINARY)
ORVEX_DEFAULT(appendBinaryInput(ParametersPart&, const TranslatorItem& item, const void*,
                                const std::int64_t*, std::int64_t, bool, std::int64_t*, bool),
              ORVEX_HOSTTYPE_BINARY)
ORVEX_DEFAULT(appendAsciiInput(WriteLOBRequestPart&, const TranslatorItem& item, const void*,
                               const std::int64_t*, std::int64_t, bool strict7Bit, std::int64_t*),
              strict7Bit ? ORVEX_HOSTTYPE_ASCII_7BIT : ORVEX_HOSTTYPE_ASCII)
ORVEX_DEFAULT(appendAsciiInput(ParametersPart&, const TranslatorItem& item, const void*,
                               const std::int64_t*, std::int64_t, bool, bool strict7Bit,
                               std::int64_t*, bool),
              strict7Bit ? ORVEX_HOSTTYPE_ASCII_7BIT : ORVEX_HOSTTYPE_ASCII)

#define ORVEX_DEFAULT_APPEND(name, hostType)                                        \
  ORVEX_DEFAULT(name(WriteLOBRequestPart&, const TranslatorItem& item, const void*, \
                     const std::int64_t*, std::int64_t, std::int64_t*),             \
                hostType)                                                           \
  ORVEX_DEFAULT(name(ParametersPart&, const TranslatorItem& item, const void*,      \
                     const std::int64_t*, std::int64_t, bool, std::int64_t*, bool), \
                hostType)
ORVEX_DEFAULT_APPEND(appendUCS2BEInput, ORVEX_HOSTTYPE_UCS2_BE)
ORVEX_DEFAULT_APPEND(appendUCS2LEInput, ORVEX_HOSTTYPE_UCS2_LE)
ORVEX_DEFAULT_APPEND(appendUTF8Input, ORVEX_HOSTTYPE_UTF8)
ORVEX_DEFAULT_APPEND(appendCESU8Input, ORVEX_HOSTTYPE_CESU8)
#undef ORVEX_DEFAULT_APPEND

ORVEX_DEFAULT(putBRISCStream(Communication::Protocol::Part&, const Parameter&,
                             const TranslatorItem& item, const BRISCStreamRequest&, std::int32_t),
              ORVEX_HOSTTYPE_BRISC_STREAM)
ORVEX_DEFAULT(getBRISCStream(const Communication::Protocol::Part*, const Parameter&,
                             const TranslatorItem& item, const BRISCStreamRequest&, std::int32_t&),
              ORVEX_HOSTTYPE_BRISC_STREAM)
#undef ORVEX_DEFAULT

ReadLOB* Translator::createReadLOB(const ColumnData&, const TranslatorItem& item, std::int64_t,
                                   std::int64_t, std::int32_t) {
  setConversionNotSupportedError(item, ORVEX_HOSTTYPE_BLOB);
  return nullptr;
}

WriteLOB* Translator::createWriteLOB(const Parameter& binding, const TranslatorItem& item,
                                     std::int64_t) {
  setConversionNotSupportedError(item, binding.hostType);
  return nullptr;
}

WriteLOB* Translator::createWriteLOB(ParametersPart&, const Parameter& binding,
                                     const TranslatorItem& item, std::int64_t, bool& bufferFull) {
  bufferFull = false;
  setConversionNotSupportedError(item, binding.hostType);
  return nullptr;
}

std::int64_t Translator::getBRISCStreamRowSize() { return 0; }

bool Translator::getChopBlanksInput() const noexcept { return false; }

void Translator::traceReadData(Retcode, const OutputBuffer&, const TranslatorItem&) {}

void Translator::reportParameterSizeTooLarge(const TranslatorItem& item, const char* text) {
  setParameterSizeTooLargeError(item, text);
}

void Translator::setParameterSizeTooLargeError(const TranslatorItem& item, const char* text) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "Translator::setParameterSizeTooLargeError");
  item.setRuntimeError<std::int32_t, const char*>(
      RuntimeError::VALUE_TOO_LARGE_FOR_COLUMN_WITH_VALUE, indexArgument(), text);
}

// ---- The input dispatcher ----

namespace {

bool marksDataAtExecute(std::int64_t indicator) noexcept {
  return indicator == DATA_AT_EXEC || indicator <= DATA_AT_EXEC_OFFSET;
}

// BINARY and the character host types whose empty value may come without
// a buffer (not CESU8).
bool mayBeEmptyWithoutBuffer(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_BINARY:
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_ASCII_7BIT:
    case ORVEX_HOSTTYPE_UTF8:
    case ORVEX_HOSTTYPE_UCS2_BE:
    case ORVEX_HOSTTYPE_UCS2_LE:
    case ORVEX_HOSTTYPE_UCS4_BE:
    case ORVEX_HOSTTYPE_UCS4_LE:
      return true;
    default:
      return false;
  }
}

}  // namespace

Translator::Retcode Translator::translateBoundInput(ParametersPart& part,
                                                    const Parameter& binding,
                                                    const TranslatorItem& item, std::int64_t row,
                                                    std::int64_t rowSize) {
  std::int64_t* indicator = binding.indicatorAt(row, rowSize);
  if (indicator != nullptr && *indicator == NULL_DATA) return translateNullInput(part, item);
  if (indicator != nullptr && *indicator == DEFAULT_PARAM) return translateDefaultInput(part, item);
  const void* data = binding.valueAt(row, rowSize);
  // A stream parameter reports its own null descriptor (error 103).
  if (data == nullptr && binding.hostType != ORVEX_HOSTTYPE_BRISC_STREAM) {
    const bool atExecute = indicator != nullptr && marksDataAtExecute(*indicator);
    const bool empty = binding.bufferLength == 0 || (indicator != nullptr && *indicator == 0);
    if (!atExecute && !(mayBeEmptyWithoutBuffer(binding.hostType) && empty)) {
      item.setRuntimeError<std::int32_t>(RuntimeError::PARAMETER_NULL_POINTER, indexArgument());
      return ORVEX_NOT_OK;
    }
  }
  HostInput in{data, indicator};
  in.length = binding.getBytesLength();
  in.terminate = binding.terminate;
  in.row = row;
  in.numericScale = binding.numericScale;
  return input(part, item, binding.hostType, in);
}


// The type code of a parameter's NULL field: the NULL form of its own type
// code, or of the code its values travel as where the type has no NULL form
// of its own (SHORTTEXT and ALPHANUM travel as STRING, ST_GEOMETRY and
// ST_POINT as VARBINARY: the bytes 180, 183, 202 and 203 are no type's NULL).
std::uint8_t Translator::nullFieldTypeCode(std::uint8_t typeCode) noexcept {
  const std::uint8_t travelsAs = WireTypes::wireType(typeCode).travelsAs;
  return static_cast<std::uint8_t>((travelsAs != 0 ? travelsAs : typeCode) |
                                   ORVEX_SQLTYPE_NULL_BIT);
}

Translator::Retcode Translator::translateNullInput(ParametersPart& part,
                                                   const TranslatorItem& item) {
  Retcode rc;
  if (isEncrypted()) {
    rc = putEncryptedNullValue(part, printHostTypeName(ORVEX_HOSTTYPE_NOT_SET), item);
    if (rc != ORVEX_OK) return rc;
  } else {
    const std::int32_t added = part.addParameter(nullFieldTypeCode(typeCode_), 0, false);
    if (added == Communication::Protocol::PartStatus::BUFFER_FULL) return ORVEX_BUFFER_FULL;
    if (added != 0) {
      setConversionFailedError(item, ORVEX_HOSTTYPE_NOT_SET);
      return ORVEX_NOT_OK;
    }
  }
  part.finishField();
  return ORVEX_OK;
}

// ---- Data at execute ----

namespace {

// The append operation a host type's pieces go to.
enum class PieceKind { None, Binary, Ascii, Ascii7Bit, UTF8, UCS2BE, UCS2LE, CESU8 };

PieceKind pieceKindOf(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_BINARY:
    case ORVEX_HOSTTYPE_BLOB:
      return PieceKind::Binary;
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_ASCII_CLOB:
      return PieceKind::Ascii;
    case ORVEX_HOSTTYPE_ASCII_7BIT:
      return PieceKind::Ascii7Bit;
    case ORVEX_HOSTTYPE_UTF8:
    case ORVEX_HOSTTYPE_UTF8_CLOB:
      return PieceKind::UTF8;
    case ORVEX_HOSTTYPE_UCS2_BE:
    case ORVEX_HOSTTYPE_UCS2_BE_CLOB:
      return PieceKind::UCS2BE;
    case ORVEX_HOSTTYPE_UCS2_LE:
    case ORVEX_HOSTTYPE_UCS2_LE_CLOB:
      return PieceKind::UCS2LE;
    case ORVEX_HOSTTYPE_CESU8:
    case HOSTTYPE_CESU8_LOB:
      return PieceKind::CESU8;
    default:
      return PieceKind::None;
  }
}

}  // namespace

// The checks of every piece: 0 when the piece goes on, else the result.
Translator::Retcode Translator::checkPiece(const TranslatorItem& item, std::int32_t hostType,
                                           const std::int64_t* indicator) const noexcept {
  if (indicator != nullptr && (*indicator == NULL_DATA || *indicator == DEFAULT_PARAM)) {
    item.setRuntimeError<std::int32_t>(RuntimeError::LOB_INSERT_NULL_OR_DEFAULT, indexArgument());
    return ORVEX_NOT_OK;
  }
  if (hostType == ORVEX_HOSTTYPE_BLOB && indicator != nullptr && *indicator == 0) {
    return ORVEX_NO_DATA_FOUND;
  }
  if (pieceKindOf(hostType) == PieceKind::None) return unsupported(item, hostType);
  return ORVEX_OK;
}

Translator::Retcode Translator::putData(ParametersPart& part, const TranslatorItem& item,
                                        std::int32_t hostType, const void* data,
                                        const std::int64_t* indicator, bool terminate,
                                        std::int64_t* putDataOffset) {
  const Retcode checked = checkPiece(item, hostType, indicator);
  if (checked != ORVEX_OK) return checked;
  if (isEncrypted()) {
    // The append operations have no encryption step: a piece would reach
    // the server in plain text.
    setConversionFailedError(item, hostType);
    return ORVEX_NOT_OK;
  }
  const bool longForm = putDataOffset == nullptr || *putDataOffset != -1;
  const PieceKind kind = pieceKindOf(hostType);
  switch (kind) {
    case PieceKind::Binary:
      return appendBinaryInput(part, item, data, indicator, 0, terminate, putDataOffset, longForm);
    case PieceKind::Ascii:
    case PieceKind::Ascii7Bit:
      return appendAsciiInput(part, item, data, indicator, 0, terminate,
                              kind == PieceKind::Ascii7Bit, putDataOffset, longForm);
    case PieceKind::UTF8:
      return appendUTF8Input(part, item, data, indicator, 0, terminate, putDataOffset, longForm);
    case PieceKind::UCS2BE:
      return appendUCS2BEInput(part, item, data, indicator, 0, terminate, putDataOffset, longForm);
    case PieceKind::UCS2LE:
      return appendUCS2LEInput(part, item, data, indicator, 0, terminate, putDataOffset, longForm);
    default:
      return appendCESU8Input(part, item, data, indicator, 0, terminate, putDataOffset, longForm);
  }
}

Translator::Retcode Translator::putData(WriteLOBRequestPart& part, const TranslatorItem& item,
                                        std::int32_t hostType, const void* data,
                                        const std::int64_t* indicator, std::int64_t bufferLength,
                                        std::int64_t* putDataOffset) {
  const Retcode checked = checkPiece(item, hostType, indicator);
  if (checked != ORVEX_OK) return checked;
  const PieceKind kind = pieceKindOf(hostType);
  switch (kind) {
    case PieceKind::Binary:
      return appendBinaryInput(part, item, data, indicator, bufferLength, putDataOffset);
    case PieceKind::Ascii:
    case PieceKind::Ascii7Bit:
      return appendAsciiInput(part, item, data, indicator, bufferLength,
                              kind == PieceKind::Ascii7Bit, putDataOffset);
    case PieceKind::UTF8:
      return appendUTF8Input(part, item, data, indicator, bufferLength, putDataOffset);
    case PieceKind::UCS2BE:
      return appendUCS2BEInput(part, item, data, indicator, bufferLength, putDataOffset);
    case PieceKind::UCS2LE:
      return appendUCS2LEInput(part, item, data, indicator, bufferLength, putDataOffset);
    default:
      return appendCESU8Input(part, item, data, indicator, bufferLength, putDataOffset);
  }
}

// ---- Output ----

namespace {

// The terminator width of a host type's text (0: none).
std::int64_t terminatorWidth(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_ASCII_7BIT:
    case ORVEX_HOSTTYPE_UTF8:
    case ORVEX_HOSTTYPE_CESU8:
      return 1;
    case ORVEX_HOSTTYPE_UCS2_BE:
    case ORVEX_HOSTTYPE_UCS2_LE:
      return 2;
    case ORVEX_HOSTTYPE_UCS4_BE:
    case ORVEX_HOSTTYPE_UCS4_LE:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

Translator::Retcode Translator::getData(const ColumnData& row, OutputBuffer& host,
                                        std::int32_t hostType, const TranslatorItem& item) {
  std::int64_t indicator = 0;
  const Retcode nullCheck = isNull(row, indicator, item);
  if (nullCheck != ORVEX_OK) return nullCheck;
  if (indicator == NULL_DATA) {
    if (host.lengthIndicator != nullptr) *host.lengthIndicator = NULL_DATA;
    const std::int64_t width = terminatorWidth(hostType);
    if (host.terminate && host.data != nullptr && width != 0 && host.byteLength >= width) {
      std::memset(host.data, 0, static_cast<std::size_t>(width));
    }
    return ORVEX_OK;
  }
  const bool lob = isLOBHandleHostType(hostType);
  if (lob && host.dataOffset != nullptr && *host.dataOffset != 0 && *host.dataOffset != 1) {
    item.setRuntimeError<std::int32_t>(RuntimeError::PIECEWISE_READ_NOT_CHARACTER_OR_BINARY,
                                       indexArgument());
    return ORVEX_NOT_OK;
  }
  try {
    return translateOutput(row, host, hostType, lob, item);
  } catch (const zqtc::invalid_argument&) {
    item.setRuntimeError<const char*, std::int32_t>(RuntimeError::INVALID_HOST_TYPE,
                                                    printHostTypeName(hostType), indexArgument());
    return ORVEX_NOT_OK;
  }
}

Translator::Retcode Translator::translateOutput(const ColumnData& row, OutputBuffer& host,
                                                std::int32_t hostType, bool lob,
                                                const TranslatorItem& item) {
  const std::int64_t offset = host.dataOffset != nullptr ? *host.dataOffset : 0;
  Retcode rc;
  if (lob) {
    switch (hostType) {
      case ORVEX_HOSTTYPE_BLOB:
        rc = translateBinaryLOBOutput(row, host, offset, item);
        break;
      case ORVEX_HOSTTYPE_ASCII_CLOB:
        rc = translateAsciiLOBOutput(row, host, offset, item);
        break;
      case ORVEX_HOSTTYPE_UTF8_CLOB:
        rc = translateUTF8LOBOutput(row, host, offset, item);
        break;
      case ORVEX_HOSTTYPE_UCS2_BE_CLOB:
      case ORVEX_HOSTTYPE_UCS2_LE_CLOB:
        rc = translateUCS2LOBOutput(row, host, hostType == ORVEX_HOSTTYPE_UCS2_LE_CLOB, offset,
                                    item);
        break;
      default:
        throw zqtc::invalid_argument(__FILE__, __LINE__);
    }
  } else {
    switch (hostType) {
      case ORVEX_HOSTTYPE_BINARY:
        rc = appendBinaryOutput(row, host, item);
        break;
      case ORVEX_HOSTTYPE_ASCII:
      case ORVEX_HOSTTYPE_ASCII_7BIT:
        rc = appendAsciiOutput(row, host, hostType == ORVEX_HOSTTYPE_ASCII_7BIT, item);
        break;
      case ORVEX_HOSTTYPE_UTF8:
        rc = appendUTF8Output(row, host, item);
        break;
      case ORVEX_HOSTTYPE_UCS2_BE:
      case ORVEX_HOSTTYPE_UCS2_LE:
        rc = appendUCS2Output(row, host, hostType == ORVEX_HOSTTYPE_UCS2_LE, item);
        break;
      case ORVEX_HOSTTYPE_CESU8:
        rc = appendCESU8Output(row, host, item);
        break;
      case ORVEX_HOSTTYPE_UCS4_BE:
        rc = appendUCS4BEOutput(row, host, item);
        break;
      case ORVEX_HOSTTYPE_UCS4_LE:
        rc = appendUCS4LEOutput(row, host, item);
        break;
      default:
        throw zqtc::invalid_argument(__FILE__, __LINE__);
    }
  }
  if (rc != ORVEX_OK && rc != ORVEX_DATA_TRUNC && rc != ORVEX_NEED_DATA) {
    traceReadData(rc, host, item);
  }
  return rc;
}

// ---- Client-side encryption ----

std::int32_t Translator::getEncryptionType() const noexcept {
  if (cipher_ == nullptr || cipher_->isAsymmetric() || !cipher_->hasIV()) return 0;
  return cipher_->getIVType();
}

Translator::Retcode Translator::encryptAndAddData(ParametersPart& part, const TranslatorItem& item,
                                                  const std::uint8_t* plaintext,
                                                  std::uint64_t length) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "Translator::encryptAndAddData");
  return trace.returns(encryptIntoPart(part, item, plaintext, length));
}

Translator::Retcode Translator::encryptIntoPart(ParametersPart& part, const TranslatorItem& item,
                                                const std::uint8_t* plaintext,
                                                std::uint64_t length) {
  if (cipher_ == nullptr) {
    item.setRuntimeError<std::int32_t>(RuntimeError::ENCRYPTION_FAILED, indexArgument());
    return ORVEX_NOT_OK;
  }
  if (part.currentDataLength != 0) return ORVEX_NOT_OK;
  const std::uint64_t cipherLength = cipher_->getCipherTextLength(length);
  if (cipherLength == 0) {
    item.setRuntimeError<std::int32_t>(RuntimeError::ENCRYPTION_FAILED, indexArgument());
    return ORVEX_NOT_OK;
  }
  // The room is checked before anything is encrypted or written.
  const std::int32_t added = part.addParameter(90, cipherLength, false);
  if (added == Communication::Protocol::PartStatus::BUFFER_FULL) return ORVEX_BUFFER_FULL;
  if (added != 0) return ORVEX_NOT_OK;
  const char* failure = nullptr;
  const std::int64_t written = cipher_->encrypt(plaintext, length, part.getFieldData(), failure);
  if (written <= 0 || static_cast<std::uint64_t>(written) != cipherLength) {
    part.dropField();
    if (failure != nullptr) {
      item.setRuntimeError<std::int32_t, const char*>(RuntimeError::ENCRYPTION_FAILED_WITH_REASON,
                                                      indexArgument(), failure);
    } else {
      item.setRuntimeError<std::int32_t>(RuntimeError::ENCRYPTION_FAILED, indexArgument());
    }
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

Translator::Retcode Translator::addEncryptedValue(ParametersPart& part, const TranslatorItem& item,
                                                  const std::uint8_t* value, std::uint64_t length) {
  Retcode rc;
  if (getEncryptionType() == 1) {
    OwnedBytes plaintext;
    if (!plaintext.allocate(item.allocator(), length + 1)) {
      item.error().addMemoryAllocationFailed(1);
      return ORVEX_NOT_OK;
    }
    plaintext.block()[0] = 1;  // the value is present
    if (length != 0) std::memcpy(plaintext.block() + 1, value, length);
    rc = encryptAndAddData(part, item, plaintext.data(), length + 1);
  } else {
    rc = encryptAndAddData(part, item, value, length);
  }
  if (rc == ORVEX_OK) part.finishField();
  return rc;
}

Translator::Retcode Translator::putEncryptedNullValue(ParametersPart& part, const char*,
                                                      const TranslatorItem& item) {
  if (getEncryptionType() == 1) {
    // The NULL value of the type where its values are encrypted bare, else
    // the null marker 0 alone.
    static const std::uint8_t ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    static const std::uint8_t decimalNull[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x70};
    static const std::uint8_t marker[1] = {0};
    std::uint8_t value[8];
    const auto littleEndian = [&](std::uint64_t number, std::uint32_t width) {
      for (std::uint32_t i = 0; i < width; ++i) value[i] = static_cast<std::uint8_t>(number >> (8 * i));
      return encryptAndAddData(part, item, value, width);
    };
    switch (typeCode_) {
      case ORVEX_SQLTYPE_REAL:
        return encryptAndAddData(part, item, ones, 4);
      case ORVEX_SQLTYPE_DOUBLE:
        return encryptAndAddData(part, item, ones, 8);
      case ORVEX_SQLTYPE_DECIMAL:
        return encryptAndAddData(part, item, decimalNull, sizeof decimalNull);
      case ORVEX_SQLTYPE_BOOLEAN:
        return littleEndian(1, 1);
      case ORVEX_SQLTYPE_LONGDATE:
        return littleEndian(3155380704000000001ULL, 8);
      case ORVEX_SQLTYPE_SECONDDATE:
        return littleEndian(315538070401ULL, 8);
      case ORVEX_SQLTYPE_DAYDATE:
        return littleEndian(3652062, 4);
      case ORVEX_SQLTYPE_SECONDTIME:
        return littleEndian(86402, 4);
      default:
        return encryptAndAddData(part, item, marker, 1);
    }
  }
  const std::int32_t added =
      part.addParameter(ORVEX_SQLTYPE_VARBINARY | ORVEX_SQLTYPE_NULL_BIT, 0, false);
  if (added == Communication::Protocol::PartStatus::BUFFER_FULL) return ORVEX_BUFFER_FULL;
  if (added != 0) {
    setConversionFailedError(item, ORVEX_HOSTTYPE_NOT_SET);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

bool Translator::createEncodedStringFromInput(const TranslatorItem& item, std::int32_t hostType,
                                              const void* data, std::uint64_t length,
                                              OwnedBytes& text) const noexcept {
  const auto* begin = static_cast<const std::uint8_t*>(data);
  SourceEncoding source;
  switch (hostType) {
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_UTF8:
    case ORVEX_HOSTTYPE_CESU8:
      text.lend(begin, length);
      return true;
    case ORVEX_HOSTTYPE_UCS2_BE:
      source = SourceEncoding::UCS2_BE;
      break;
    case ORVEX_HOSTTYPE_UCS2_LE:
      source = SourceEncoding::UCS2_LE;
      break;
    case ORVEX_HOSTTYPE_UCS4_BE:
      source = SourceEncoding::UCS4_BE;
      break;
    case ORVEX_HOSTTYPE_UCS4_LE:
      source = SourceEncoding::UCS4_LE;
      break;
    default:
      setConversionFailedError(item, hostType);
      return false;
  }
  const CESU8Scan scan = scanCESU8Length(source, begin, begin + length);
  if (!text.allocate(item.allocator(), scan.length)) {
    item.error().addMemoryAllocationFailed(1);
    return false;
  }
  writeCESU8(source, begin, begin + length, scan.sevenBit, text.block());
  return true;
}

}  // namespace ORVEX::Conversion
