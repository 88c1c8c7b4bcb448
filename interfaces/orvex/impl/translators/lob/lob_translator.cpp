#include "interfaces/orvex/impl/translators/lob/lob_translator.h"

#include <new>

#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/lob/lob_descriptor.h"
#include "interfaces/orvex/impl/lob/lob_hosts.h"
#include "interfaces/orvex/impl/lob/lob_item.h"
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "interfaces/orvex/impl/lob/write_lob.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "interfaces/orvex/impl/translators/input_table.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"

namespace ORVEX::Conversion {

namespace {

constexpr std::int64_t LOB_COPY = -8;
constexpr std::int64_t LOB_KEEP_ALIVE = -7;

LOBItem lobItemOf(const TranslatorItem& item) noexcept {
  return LOBItem(item.connectionItem(), item.error());
}

template <class T, class... Args>
T* makeOn(zqtc::allocator& allocator, Args&&... args) noexcept {
  void* block = zqtc::allocator::allocate_no_throw(allocator, sizeof(T));
  return block == nullptr ? nullptr : new (block) T(static_cast<Args&&>(args)...);
}

// A piece goes into a WRITELOB request as far as the request takes it,
// into the PARAMETERS part with all of the part's room; neither ends the
// value.
ORVEX_Retcode transferPiece(WriteLOB& lob, WriteLOBRequestPart& part, const LOBItem& item) {
  return lob.transferStream(part, item, false, false, nullptr);
}
ORVEX_Retcode transferPiece(WriteLOB& lob, ParametersPart& part, const LOBItem& item) {
  return lob.transferStream(part, item, false, true, false);
}

}  // namespace

LOBTranslator::LOBTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                             const TranslatorItem& item)
    : Translator(index, metadata, item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::LOBTranslator(ParameterMetaData)");
  setInputOperations(INPUT_TABLE<LOBTranslator>);
}

LOBTranslator::LOBTranslator(ResultColumn, std::uint32_t index, const ParameterMetaData& metadata,
                             const TranslatorItem& item)
    : Translator(index, metadata, item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::LOBTranslator(ResultSetMetaData)");
  setInputOperations(INPUT_TABLE<LOBTranslator>);
}

LOBTranslator::~LOBTranslator() = default;

LOBTranslator::Retcode LOBTranslator::isNull(const ColumnData& row, std::int64_t& indicator,
                                             const TranslatorItem& item) {
  if (row.field == nullptr || row.length < 2) {
    item.setRuntimeError(RuntimeError::RESULT_SET_PROTOCOL_ERROR);
    return ORVEX_NOT_OK;
  }
  if ((row.field[1] & LOB_OPTION_NULL) != 0) indicator = NULL_DATA;
  return ORVEX_OK;
}

LOBTranslator::Retcode LOBTranslator::transfer(OutputBuffer& host, std::int32_t encoding,
                                               bool sevenBit, const TranslatorItem& item) {
  ReadLOB* lob = host.readLOB;
  if (lob == nullptr || host.filled == nullptr) {
    item.setRuntimeError(RuntimeError::GETVAL_REQUIRED);
    return ORVEX_NOT_OK;
  }
  if (host.dataOffset != nullptr && *host.dataOffset != 0) lob->setPosition(*host.dataOffset);
  const LOBItem lobItem = lobItemOf(item);
  const Retcode rc =
      encoding == 0 ? lob->transferBinaryStream(nullptr, host.data, host.byteLength,
                                                host.lengthIndicator, host.filled, lobItem)
                    : lob->transferStream(nullptr, host.data, host.byteLength, host.lengthIndicator,
                                          host.filled, encoding, host.terminate, sevenBit, lobItem);
  if (host.dataOffset != nullptr) {
    const bool positioned = rc == ORVEX_OK || rc == ORVEX_DATA_TRUNC || rc == ORVEX_NEED_DATA ||
                            rc == ORVEX_NO_DATA_FOUND;
    *host.dataOffset = positioned ? lob->getPosition() : 1;
  }
  return rc;
}

#define ORVEX_LOB_APPEND(name, encoding, trace_name)                                \
  LOBTranslator::Retcode LOBTranslator::name(const ColumnData&, OutputBuffer& host, \
                                             const TranslatorItem& item) {          \
    ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::" trace_name);   \
    return trace.returns(transfer(host, encoding, false, item));                    \
  }
ORVEX_LOB_APPEND(appendBinaryOutput, 0, "appendBinaryOutput")
ORVEX_LOB_APPEND(appendUTF8Output, 4, "appendUTF8Output")
ORVEX_LOB_APPEND(appendCESU8Output, 5, "appendCESU8Output")
ORVEX_LOB_APPEND(appendUCS4LEOutput, 9, "appendUCS4LEOutput")
ORVEX_LOB_APPEND(appendUCS4BEOutput, 8, "appendUCS4BEOutput")
#undef ORVEX_LOB_APPEND

LOBTranslator::Retcode LOBTranslator::appendAsciiOutput(const ColumnData&, OutputBuffer& host,
                                                        bool sevenBit, const TranslatorItem& item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::appendAsciiOutput");
  return trace.returns(transfer(host, 1, sevenBit, item));
}

LOBTranslator::Retcode LOBTranslator::appendUCS2Output(const ColumnData&, OutputBuffer& host,
                                                       bool littleEndian,
                                                       const TranslatorItem& item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::appendUCS2Output");
  return trace.returns(transfer(host, littleEndian ? 3 : 2, false, item));
}

LOBTranslator::Retcode LOBTranslator::handleOutput(OutputBuffer& host, std::int32_t hostType,
                                                   std::int64_t offset,
                                                   const TranslatorItem& item) {
  auto* variable = static_cast<LOBVariable*>(host.data);
  LOBOwner* owner = item.lobOwner();
  if (variable == nullptr || owner == nullptr || owner->lobReadHost() == nullptr) {
    item.setRuntimeError(RuntimeError::INVALID_LOB);
    return ORVEX_NOT_OK;
  }
  variable->owner = owner;
  const ReadLOB* readLOB = host.readLOB;
  LOB* lob = readLOB != nullptr
                 ? LOB::create(indexArgument(), readLOB->getRow(), hostType, true,
                               readLOB->getLocator(), *owner)
                 : LOB::create(indexArgument(), offset + 1, hostType, true, LocatorID{}, *owner);
  if (lob == nullptr) {
    variable->handle = nullptr;
    item.error().addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
  variable->handle = lob;
  try {
    owner->lobReadHost()->addLOB(lob);
  } catch (const zqtc::exception&) {
    lob->setStatus(LOB::INVALID);
    LOB::destroy(lob);
    variable->handle = nullptr;
    item.error().addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
  if (host.lengthIndicator != nullptr && *host.lengthIndicator == LOB_KEEP_ALIVE) {
    return owner->lobReadHost()->setKeepAlive(true, &variable->owner, &variable->handle, true);
  }
  return ORVEX_OK;
}

LOBTranslator::Retcode LOBTranslator::translateBinaryLOBOutput(const ColumnData&,
                                                               OutputBuffer& host,
                                                               std::int64_t offset,
                                                               const TranslatorItem& item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::translateBinaryLOBOutput");
  return trace.returns(handleOutput(host, LOB_HOSTTYPE_BLOB, offset, item));
}

LOBTranslator::Retcode LOBTranslator::translateAsciiLOBOutput(const ColumnData&, OutputBuffer& host,
                                                              std::int64_t offset,
                                                              const TranslatorItem& item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::translateAsciiLOBOutput");
  return trace.returns(handleOutput(host, LOB_HOSTTYPE_ASCII_CLOB, offset, item));
}

LOBTranslator::Retcode LOBTranslator::translateUCS2LOBOutput(const ColumnData&, OutputBuffer& host,
                                                             bool littleEndian, std::int64_t offset,
                                                             const TranslatorItem& item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::translateUCS2LOBOutput");
  return trace.returns(handleOutput(
      host, littleEndian ? LOB_HOSTTYPE_UCS2_LE_CLOB : LOB_HOSTTYPE_UCS2_BE_CLOB, offset, item));
}

LOBTranslator::Retcode LOBTranslator::translateUTF8LOBOutput(const ColumnData&, OutputBuffer& host,
                                                             std::int64_t offset,
                                                             const TranslatorItem& item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::translateUTF8LOBOutput");
  return trace.returns(handleOutput(host, LOB_HOSTTYPE_UTF8_CLOB, offset, item));
}

LOBTranslator::Retcode LOBTranslator::translateBinaryInput(ParametersPart&,
                                                           const TranslatorItem& item, const void*,
                                                           const std::int64_t*, std::int64_t) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::translateBinaryInput");
  return trace.returns(ORVEX_OK);
}

LOBTranslator::Retcode LOBTranslator::translateAsciiInput(ParametersPart&,
                                                          const TranslatorItem& item, const void*,
                                                          const std::int64_t*, std::int64_t, bool,
                                                          bool) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::translateAsciiInput");
  return trace.returns(ORVEX_OK);
}

#define ORVEX_LOB_TEXT_INPUT(name, trace_name)                                               \
  LOBTranslator::Retcode LOBTranslator::name(ParametersPart&, const TranslatorItem& item,    \
                                             const void*, const std::int64_t*, std::int64_t, \
                                             bool) {                                         \
    ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::" trace_name);            \
    return trace.returns(ORVEX_OK);                                                          \
  }
ORVEX_LOB_TEXT_INPUT(translateUCS2BEInput, "translateUCS2BEInput")
ORVEX_LOB_TEXT_INPUT(translateUCS2LEInput, "translateUCS2LEInput")
ORVEX_LOB_TEXT_INPUT(translateUCS4LEInput, "translateUCS4LEInput")
ORVEX_LOB_TEXT_INPUT(translateUCS4BEInput, "translateUCS4BEnput")
ORVEX_LOB_TEXT_INPUT(translateUTF8Input, "translateUTF8Input")
ORVEX_LOB_TEXT_INPUT(translateCESU8Input, "translateCESU8Input")
#undef ORVEX_LOB_TEXT_INPUT

template <class Part>
LOBTranslator::Retcode LOBTranslator::appendPiece(Part& part, const TranslatorItem& item,
                                                  const void* data, const std::int64_t* indicator,
                                                  std::int64_t bufferLength, bool terminate,
                                                  std::int64_t* consumed) {
  WriteLOB* lob = item.writeLOB();
  if (lob == nullptr) {
    item.setRuntimeError(RuntimeError::INVALID_LOB);
    return ORVEX_NOT_OK;
  }
  const LOBItem lobItem = lobItemOf(item);
  const std::uint64_t length = bufferLength < 0 ? 0 : static_cast<std::uint64_t>(bufferLength);
  const Retcode set = lob->setData(data, indicator, length, terminate, lobItem);
  if (set != ORVEX_OK) return set;
  // The piece's end is found first: a value bound with a LOB host type
  // would otherwise keep its pieces back, as the data of a handle.
  const bool atExecute =
      indicator != nullptr && (*indicator == DATA_AT_EXEC || *indicator <= DATA_AT_EXEC_OFFSET);
  if (!atExecute && lob->computeDataEnd(lobItem) != ORVEX_OK) return ORVEX_NOT_OK;
  const Retcode rc = transferPiece(*lob, part, lobItem);
  if ((rc == ORVEX_OK || rc == ORVEX_DATA_TRUNC) && consumed != nullptr) {
    *consumed = static_cast<std::int64_t>(lob->getConsumed());
  }
  return rc;
}

LOBTranslator::Retcode LOBTranslator::appendBinaryInput(WriteLOBRequestPart& part,
                                                        const TranslatorItem& item,
                                                        const void* data,
                                                        const std::int64_t* indicator,
                                                        std::int64_t bufferLength,
                                                        std::int64_t* consumed) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::appendBinaryInput");
  return trace.returns(appendPiece(part, item, data, indicator, bufferLength, false, consumed));
}

LOBTranslator::Retcode LOBTranslator::appendBinaryInput(ParametersPart& part,
                                                        const TranslatorItem& item,
                                                        const void* data,
                                                        const std::int64_t* indicator,
                                                        std::int64_t bufferLength, bool,
                                                        std::int64_t* consumed, bool) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::appendBinaryInput");
  return trace.returns(appendPiece(part, item, data, indicator, bufferLength, false, consumed));
}

LOBTranslator::Retcode LOBTranslator::appendAsciiInput(WriteLOBRequestPart& part,
                                                       const TranslatorItem& item,
                                                       const void* data,
                                                       const std::int64_t* indicator,
                                                       std::int64_t bufferLength, bool,
                                                       std::int64_t* consumed) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::appendAsciiInput");
  return trace.returns(appendPiece(part, item, data, indicator, bufferLength, false, consumed));
}

LOBTranslator::Retcode LOBTranslator::appendAsciiInput(ParametersPart& part,
                                                       const TranslatorItem& item,
                                                       const void* data,
                                                       const std::int64_t* indicator,
                                                       std::int64_t bufferLength, bool terminate,
                                                       bool, std::int64_t* consumed, bool) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::appendAsciiInput");
  return trace.returns(
      appendPiece(part, item, data, indicator, bufferLength, terminate, consumed));
}

#define ORVEX_LOB_TEXT_APPEND(name, trace_name)                                                  \
  LOBTranslator::Retcode LOBTranslator::name(WriteLOBRequestPart& part,                          \
                                             const TranslatorItem& item, const void* data,       \
                                             const std::int64_t* indicator,                      \
                                             std::int64_t bufferLength, std::int64_t* consumed) { \
    ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::" trace_name);                \
    return trace.returns(appendPiece(part, item, data, indicator, bufferLength, false, consumed)); \
  }                                                                                              \
  LOBTranslator::Retcode LOBTranslator::name(                                                    \
      ParametersPart& part, const TranslatorItem& item, const void* data,                        \
      const std::int64_t* indicator, std::int64_t bufferLength, bool terminate,                  \
      std::int64_t* consumed, bool) {                                                            \
    ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::" trace_name);                \
    return trace.returns(                                                                        \
        appendPiece(part, item, data, indicator, bufferLength, terminate, consumed));            \
  }
ORVEX_LOB_TEXT_APPEND(appendUCS2BEInput, "appendUCS2BEInput")
ORVEX_LOB_TEXT_APPEND(appendUCS2LEInput, "appendUCS2LEInput")
ORVEX_LOB_TEXT_APPEND(appendUTF8Input, "appendUTF8Input")
ORVEX_LOB_TEXT_APPEND(appendCESU8Input, "appendCESU8Input")
#undef ORVEX_LOB_TEXT_APPEND

LOBTranslator::Retcode LOBTranslator::handleInput(const TranslatorItem& item, std::int32_t hostType,
                                                  LOBVariable* variable,
                                                  const std::int64_t* indicator, std::int64_t row) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::translateLOBInput");
  if (indicator != nullptr && *indicator == LOB_COPY) return trace.returns(ORVEX_OK);
  LOBOwner* owner = item.lobOwner();
  if (variable == nullptr || owner == nullptr || owner->lobWriteHost() == nullptr) {
    item.setRuntimeError(RuntimeError::INVALID_LOB);
    return trace.returns(ORVEX_NOT_OK);
  }
  LOB* lob = LOB::create(indexArgument(), row + 1, hostType, false, LocatorID{}, *owner);
  if (lob == nullptr) {
    variable->handle = nullptr;
    item.error().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  variable->handle = lob;
  variable->owner = owner;
  try {
    owner->lobWriteHost()->addLOB(lob);
  } catch (const zqtc::exception&) {
    lob->setStatus(LOB::INVALID);
    LOB::destroy(lob);
    variable->handle = nullptr;
    item.error().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(ORVEX_OK);
}

#define ORVEX_LOB_HANDLE_INPUT(name, hostType)                                            \
  LOBTranslator::Retcode LOBTranslator::name(ParametersPart&, const TranslatorItem& item, \
                                             LOBVariable* lob, std::int64_t* indicator,   \
                                             std::int64_t row) {                          \
    return handleInput(item, hostType, lob, indicator, row);                              \
  }
ORVEX_LOB_HANDLE_INPUT(translateBinaryLOBInput, LOB_HOSTTYPE_BLOB)
ORVEX_LOB_HANDLE_INPUT(translateAsciiLOBInput, LOB_HOSTTYPE_ASCII_CLOB)
ORVEX_LOB_HANDLE_INPUT(translateUCS2BELOBInput, LOB_HOSTTYPE_UCS2_BE_CLOB)
ORVEX_LOB_HANDLE_INPUT(translateUCS2LELOBInput, LOB_HOSTTYPE_UCS2_LE_CLOB)
ORVEX_LOB_HANDLE_INPUT(translateUTF8LOBInput, LOB_HOSTTYPE_UTF8_CLOB)
ORVEX_LOB_HANDLE_INPUT(translateCESU8LOBInput, HOSTTYPE_CESU8_LOB)
ORVEX_LOB_HANDLE_INPUT(translateUTF16BELOBInput, HOSTTYPE_UTF16_BE_LOB)
ORVEX_LOB_HANDLE_INPUT(translateUTF16LELOBInput, HOSTTYPE_UTF16_LE_LOB)
#undef ORVEX_LOB_HANDLE_INPUT

ReadLOB* LOBTranslator::createReadLOB(const ColumnData& row, const TranslatorItem& item,
                                      std::int64_t rowNumber, std::int64_t, std::int32_t) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::createReadLOB");
  LOBDescriptor descriptor;
  if (row.field == nullptr || !readLOBDescriptor(row.field, row.length, descriptor)) {
    item.setRuntimeError(RuntimeError::RESULT_SET_PROTOCOL_ERROR);
    return trace.returns(static_cast<ReadLOB*>(nullptr));
  }
  const std::uint64_t errorsBefore = item.error().getErrorCount();
  ReadLOB* lob =
      makeOn<ReadLOB>(item.allocator(), indexArgument(), rowNumber, getTypeCode(), descriptor,
                      item.lobConnectionId(), true, item.allocator(), lobItemOf(item));
  if (lob == nullptr) {
    item.error().addMemoryAllocationFailed(1);
    return trace.returns(static_cast<ReadLOB*>(nullptr));
  }
  if (item.error().getErrorCount() > errorsBefore && item.error().hasError()) {
    lob->~ReadLOB();
    zqtc::allocator::deallocate(item.allocator(), lob);
    return trace.returns(static_cast<ReadLOB*>(nullptr));
  }
  return trace.returns(lob);
}

std::uint8_t LOBTranslator::lobTypeCode(std::int32_t hostType) const noexcept {
  const std::uint8_t code = getTypeCode();
  if (code == 25 || code == 26 || code == 27) return code;
  if (code == 32 || code == 51 || code == 53) return 26;
  const bool binaryLike = hostType == 0 || hostType == 1 || hostType == 3 || hostType == 19 ||
                          hostType == 22 || hostType == 27 || hostType == 33 || hostType > 42;
  return binaryLike ? 27 : 25;
}

WriteLOB* LOBTranslator::createWriteLOB(const Parameter& binding, const TranslatorItem& item,
                                        std::int64_t row) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::createWriteLOB");
  const std::int64_t rowSize = item.lobRowSize();
  const std::int64_t* indicator = binding.indicatorAt(row, rowSize);
  const std::uint8_t typeCode = lobTypeCode(binding.hostType);
  WriteLOB* lob = nullptr;
  if (indicator != nullptr && *indicator == LOB_COPY) {
    auto* source = static_cast<LOBVariable*>(binding.valueAt(row, rowSize));
    lob = makeOn<WriteLOBCopy>(item.allocator(), indexArgument(), row + 1, typeCode,
                               binding.hostType, source, item.allocator());
  } else {
    lob = makeOn<WriteLOB>(
        item.allocator(), indexArgument(), row + 1, typeCode, binding.hostType,
        binding.valueAt(row, rowSize),
        static_cast<std::uint64_t>(binding.bufferLength < 0 ? 0 : binding.bufferLength), indicator,
        binding.terminate, false);
  }
  if (lob == nullptr) item.error().addMemoryAllocationFailed(1);
  return trace.returns(lob);
}

WriteLOB* LOBTranslator::createWriteLOB(ParametersPart& part, const Parameter& binding,
                                        const TranslatorItem& item, std::int64_t row,
                                        bool& bufferFull) {
  bufferFull = false;
  WriteLOB* lob = createWriteLOB(binding, item, row);
  if (lob == nullptr) return nullptr;
  const ORVEX_Retcode rc = lob->putExecuteDescriptor(part, lobItemOf(item));
  if (rc != ORVEX_OK) {
    WriteLOB::destroy(lob, item.allocator());
    bufferFull = rc == ORVEX_BUFFER_FULL;
    return nullptr;
  }
  return lob;
}

void LOBTranslator::traceReadData(Retcode, const OutputBuffer&, const TranslatorItem& item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "LOBTranslator::traceReadData");
  if (!TraceSwitches::isOn(TraceSwitches::SQL_ANY)) return;
  ConnectionTrace(item.traceRuntime(), nullptr)
      .line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "SOURCE DATA: ***NOT IMPLEMENTED***");
}

}  // namespace ORVEX::Conversion
