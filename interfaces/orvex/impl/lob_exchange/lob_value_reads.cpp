#include "interfaces/orvex/impl/lob_exchange/lob_value_reads.h"

#include "interfaces/orvex/impl/host_types/internal_host_types.h"
#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/exception.h"

namespace ORVEX {

const Conversion::ConnectionSettings& lobTranslatorSettings() noexcept {
  static const Conversion::ConnectionSettings settings;
  return settings;
}

std::int32_t lobCharacterEncoding(std::int32_t dataHostType) noexcept {
  const std::int32_t encoding = characterHostEncoding(dataHostType);
  return encoding != 0 ? encoding : -1;
}

std::int32_t lobPatternEncoding(std::int32_t dataHostType) noexcept {
  const std::int32_t encoding = lobCharacterEncoding(dataHostType);
  return encoding < 0 ? ORVEX_StringEncodingType::Ascii : encoding;
}

ReadLOB* filedReadLOB(ReadLOBHost& host, Conversion::Translator& translator,
                      const Conversion::ColumnData& field, const Conversion::TranslatorItem& item,
                      std::int32_t column, std::int64_t row, std::int64_t rowOffset,
                      std::int32_t bindingType) noexcept {
  ReadLOB* lob = host.getReadLOB(column, row);
  if (lob != nullptr && lob->getColumn() == column && lob->getRow() == row) return lob;
  lob = translator.createReadLOB(field, item, row, rowOffset, bindingType);
  if (lob == nullptr) return nullptr;
  try {
    if (!host.addReadLOB(lob)) {
      // A ReadLOB under that key already: it serves the value.
      host.destroyReadLOB(lob);
      lob = host.getReadLOB(column, row);
    }
  } catch (const zqtc::exception&) {
    host.destroyReadLOB(lob);
    item.error().addMemoryAllocationFailed(1);
    return nullptr;
  }
  return lob;
}

}  // namespace ORVEX
