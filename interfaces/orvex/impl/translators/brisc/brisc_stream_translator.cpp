#include "interfaces/orvex/impl/translators/brisc/brisc_stream_translator.h"

#include <cstring>

#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/input_table.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Conversion {

namespace P = Communication::Protocol;

namespace {

constexpr std::uint8_t BRISCSTREAM_TYPE_CODE = 48;
constexpr std::uint8_t LAST_PACKET = 1;
constexpr std::int32_t RESET_ROWS = -2;

std::uint32_t blockUInt16(const void* block, std::uint32_t offset) noexcept {
  const auto* p = static_cast<const std::uint8_t*>(block) + offset;
  return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
}

std::int32_t blockInt32(const void* block, std::uint32_t offset) noexcept {
  const auto* p = static_cast<const std::uint8_t*>(block) + offset;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (std::uint32_t{p[1]} << 8) |
                                   (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24));
}

// The descriptor a binding holds (under address binding the bound address
// holds its address); null when none.
const BRISCStreamDescriptor* descriptorOf(const Parameter& binding) noexcept {
  return static_cast<const BRISCStreamDescriptor*>(binding.valueAt(0, 0));
}

const void* maskOf(const BRISCStreamRequest& request) noexcept {
  return request.maskLength != 0 ? request.mask : nullptr;
}

// "CALLBACK RETURNED: " and the result's name.
void traceResult(zqtc::ostream* out, std::int32_t result, const char* unknown) {
  if (out == nullptr) return;
  *out << "CALLBACK RETURNED: ";
  switch (result) {
    case STREAM_OK:
      *out << "OK";
      break;
    case STREAM_NO_MORE_DATA:
      *out << "NO MORE DATA";
      break;
    case STREAM_ERROR:
      *out << "ERROR";
      break;
    default:
      *out << unknown << result << ")";
  }
  *out << '\n';
}

}  // namespace

BRISCStreamTranslator::BRISCStreamTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                                             const TranslatorItem& item)
    : Translator(index, metadata, item) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "BRISCStreamTranslator::BRISCStreamTranslator(ParameterMetaData)");
  setInputOperations(INPUT_TABLE<BRISCStreamTranslator>);
}

BRISCStreamTranslator::~BRISCStreamTranslator() = default;

Translator::Retcode BRISCStreamTranslator::translateBRISCStreamInput(
    ParametersPart& part, const TranslatorItem& item, BRISCStreamDescriptor* stream) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "BRISCStreamTranslator::translateBRISCStreamInput");
  if (stream == nullptr) {
    rowSize_ = 0;
    item.setRuntimeError<std::int32_t>(RuntimeError::NULL_STREAM_HANDLE, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  if (stream->streamParameter == nullptr) {
    item.setRuntimeError<std::int32_t>(RuntimeError::NULL_STREAM_PARAMETER_FIELD, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  if (stream->readProcedure == nullptr && stream->writeProcedure == nullptr) {
    item.setRuntimeError<std::int32_t>(RuntimeError::STREAM_CALLBACK_MISSING, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  const void* block = stream->streamParameter;
  rowSize_ = blockUInt16(block, STREAM_BLOCK_ROW_SIZE);
  const std::uint32_t length =
      STREAM_BLOCK_HEADER + STREAM_BLOCK_COLUMN * blockUInt16(block, STREAM_BLOCK_COLUMN_COUNT);
  switch (part.addParameter(BRISCSTREAM_TYPE_CODE, length, false)) {
    case P::PartStatus::OK:
      std::memcpy(part.getFieldData(), block, length);
      part.finishField();
      return trace.returns(ORVEX_OK);
    case P::PartStatus::BUFFER_FULL:
      return trace.returns(ORVEX_BUFFER_FULL);
    default:
      item.setRuntimeError<std::int32_t, const char*, const char*>(
          RuntimeError::CONVERSION_FROM_TYPE_FAILED, indexArgument(), "BRISC STREAM",
          sqlTypeName());
      return trace.returns(ORVEX_NOT_OK);
  }
}

std::int64_t BRISCStreamTranslator::getBRISCStreamRowSize() {
  return static_cast<std::int64_t>((rowSize_ + 8) & ~std::uint32_t{7});
}

Translator::Retcode BRISCStreamTranslator::putBRISCStream(P::Part& rows, const Parameter& binding,
                                                          const TranslatorItem& item,
                                                          const BRISCStreamRequest& request,
                                                          std::int32_t reservedSize) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "BRISCStreamTranslator::putBRISCStream");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "reserved_size=" << reservedSize << '\n';
  }
  const BRISCStreamDescriptor* stream = descriptorOf(binding);
  if (stream == nullptr || stream->readProcedure == nullptr) {
    item.setRuntimeError<std::int32_t>(RuntimeError::STREAM_NOT_INPUT_PARAMETER, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  // The part's real free space (never more than its buffer holds), less
  // what the other streams of the round keep; none when that is all of it.
  const std::int64_t room = std::int64_t{rows.getFreeSpace()} - reservedSize;
  const std::int32_t offered = room <= 0           ? 0
                               : room > 0x7FFFFFFF ? 0x7FFFFFFF
                                                   : static_cast<std::int32_t>(room);
  std::int32_t length = 0;
  std::int32_t rowCount = request.requestedRows;
  const std::int32_t result =
      stream->readProcedure(stream->streamParameter, rows.getData() + rows.getReadableLength(),
                            offered, &length, &rowCount, maskOf(request));
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO)) {
    *out << "STREAM LENGTH: " << length << '\n' << "STREAM ROWS: " << rowCount << '\n';
    traceResult(out, result, "UNKNOWN ERROR(");
  }
  if (length > offered || length < 0) {
    item.setRuntimeError<std::int32_t, std::int32_t, std::int32_t>(
        RuntimeError::STREAM_CALLBACK_BUFFER_OVERFLOW,
        blockInt32(stream->streamParameter, STREAM_BLOCK_TABLE_ID), offered, length);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (result != STREAM_OK && result != STREAM_NO_MORE_DATA) {
    item.setRuntimeError<std::int32_t, std::int32_t>(RuntimeError::STREAM_READ_FAILED,
                                                     indexArgument(), result);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (result == STREAM_NO_MORE_DATA) {
    rows.setPartAttributes(static_cast<std::uint8_t>(rows.getPartAttributes() | LAST_PACKET));
  }
  rows.setArgumentCount(rowCount);
  rows.setBufferLength(static_cast<std::int32_t>(rows.getReadableLength()) + length);
  return trace.returns(ORVEX_OK);
}

Translator::Retcode BRISCStreamTranslator::getBRISCStream(const P::Part* rows,
                                                          const Parameter& binding,
                                                          const TranslatorItem& item,
                                                          const BRISCStreamRequest& request,
                                                          std::int32_t& procedureResult) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "BRISCStreamTranslator::getBRISCStream");
  const BRISCStreamDescriptor* stream = descriptorOf(binding);
  if (stream == nullptr || stream->writeProcedure == nullptr) {
    item.setRuntimeError<std::int32_t>(RuntimeError::STREAM_NOT_OUTPUT_PARAMETER, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  const std::int32_t rowCount = rows != nullptr ? rows->getArgumentCount() : 0;
  // Only the bytes the reply holds: a buffer length beyond them is clipped.
  const auto length = rows != nullptr ? static_cast<std::int32_t>(rows->getReadableLength()) : 0;
  zqtc::ostream* out = trace.stream(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO);
  if (out != nullptr) {
    *out << "STREAM ROWS   : " << rowCount << '\n' << "STREAM LENGTH : " << length << '\n';
  }
  if (rowCount <= 0 && rowCount != RESET_ROWS) {
    if (out != nullptr) *out << "NO CALL TO WRITE PROC: (NO MORE DATA)" << '\n';
    procedureResult = STREAM_NO_MORE_DATA;
    return trace.returns(ORVEX_OK);
  }
  procedureResult = stream->writeProcedure(stream->streamParameter, rows->getData(), rowCount,
                                           length, maskOf(request));
  traceResult(out, procedureResult, "UNKNOWN RESULT(");
  if (procedureResult != STREAM_OK) {
    item.setRuntimeError<std::int32_t>(RuntimeError::STREAM_WRITE_FAILED, indexArgument());
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(ORVEX_OK);
}

}  // namespace ORVEX::Conversion
