#include "interfaces/orvex/impl/lob_exchange/lob_data_transfer.h"

#include "interfaces/orvex/impl/lob_exchange/lob_round_trips.h"
#include "interfaces/orvex/impl/lob_exchange/lob_value_reads.h"
#include "interfaces/orvex/impl/trace/code_printers.h"
#include "zqt/base/exception.h"

namespace ORVEX {

std::optional<ORVEX_Retcode> readNullLOBValue(Conversion::Translator& translator,
                                              const Conversion::ColumnData& field,
                                              const Conversion::TranslatorItem& item,
                                              const LOBDataRequest& request) noexcept {
  std::int64_t nullIndicator = 0;
  if (translator.isNull(field, nullIndicator, item) != ORVEX_OK) return ORVEX_NOT_OK;
  if (nullIndicator != Conversion::NULL_DATA) return std::nullopt;
  Conversion::OutputBuffer buffer;
  buffer.data = request.data;
  buffer.lengthIndicator = request.lengthIndicator;
  buffer.byteLength = request.bufferLength;
  buffer.terminate = request.terminate;
  return translator.getData(field, buffer, request.hostType, item);
}

ORVEX_Retcode transferLOBData(const Session::ItemRoles& connection, ReadLOBHost& host,
                              const LOBItem& lobItem, Conversion::Translator& translator,
                              const Conversion::ColumnData& field,
                              const Conversion::TranslatorItem& item, ReadLOB& lob,
                              std::int32_t index, const LOBDataRequest& request,
                              LOBReadPosition readPosition, bool keepAliveOnRequest) noexcept {
  const std::int32_t hostType = request.hostType;
  std::int64_t localIndicator = 0;
  Conversion::OutputBuffer buffer;
  buffer.data = request.data;
  buffer.lengthIndicator =
      request.lengthIndicator != nullptr ? request.lengthIndicator : &localIndicator;
  buffer.byteLength = request.bufferLength;
  buffer.terminate = request.terminate;
  buffer.readLOB = &lob;
  const bool handle = isLOBHandleHostType(hostType);
  if (!keepAliveOnRequest || !handle || *buffer.lengthIndicator != -7) *buffer.lengthIndicator = 0;
  const auto translate = [&](bool toHandle) {
    try {
      return translator.translateOutput(field, buffer, hostType, toHandle, item);
    } catch (const zqtc::exception&) {
      lobItem.setRuntimeError(RuntimeError::INVALID_HOST_TYPE, printHostTypeName(hostType), index);
      return ORVEX_NOT_OK;
    }
  };
  if (handle) {
    std::int64_t noOffset = 0;
    buffer.dataOffset = &noOffset;
    return translate(true);
  }
  if (index != readPosition.index) {
    readPosition.index = index;
    readPosition.position = 1;
  }
  if (request.startPosition != nullptr) {
    readPosition.position = *request.startPosition == 0 ? 1 : *request.startPosition;
  }
  std::int64_t filled = 0;
  buffer.dataOffset = &readPosition.position;
  buffer.filled = &filled;
  return readThroughChunks(connection, host, lob, true, lobItem, [&] { return translate(false); });
}

}  // namespace ORVEX
