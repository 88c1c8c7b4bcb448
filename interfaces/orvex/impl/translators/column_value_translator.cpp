#include "interfaces/orvex/impl/translators/column_value_translator.h"

#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {

namespace {

// The NULL test of one fixed field layout.
enum class NullForm : std::uint8_t {
  LengthHeader,     // 255
  FlagByte,         // first byte 0
  DecimalHighWord,  // bits 60-62 of the second 64-bit word
  AllBytesFF,
  Byte1,
  Value32,   // a little-endian uint32 equal to `value`
  Value64,   // a little-endian int64 equal to `value`
  ClearBit,  // bit `value` of the first 32-bit word clear
  TimestampBits,
};

struct Layout {
  NullForm form;
  std::uint32_t size;  // the bytes the test reads
  std::uint64_t value = 0;
};

constexpr std::uint64_t DAYDATE_NULL = 3652062;
constexpr std::uint64_t SECONDTIME_NULL = 86402;

Layout layoutOf(std::uint8_t typeCode, bool dayBasedDates) noexcept {
  switch (typeCode) {
    case ORVEX_SQLTYPE_TINYINT:
    case ORVEX_SQLTYPE_SMALLINT:
    case ORVEX_SQLTYPE_INT:
    case ORVEX_SQLTYPE_BIGINT:
    case ORVEX_SQLTYPE_FIXED8:
    case ORVEX_SQLTYPE_FIXED12:
    case ORVEX_SQLTYPE_FIXED16:
      return {NullForm::FlagByte, 1};
    case ORVEX_SQLTYPE_DECIMAL:
      return {NullForm::DecimalHighWord, 16};
    case ORVEX_SQLTYPE_REAL:
      return {NullForm::AllBytesFF, 4};
    case ORVEX_SQLTYPE_DOUBLE:
      return {NullForm::AllBytesFF, 8};
    case ORVEX_SQLTYPE_BOOLEAN:
      return {NullForm::Byte1, 1};
    case ORVEX_SQLTYPE_DAYDATE:
      return {NullForm::Value32, 4, DAYDATE_NULL};
    case ORVEX_SQLTYPE_SECONDTIME:
      return {NullForm::Value32, 4, SECONDTIME_NULL};
    case ORVEX_SQLTYPE_LONGDATE:
      return {NullForm::Value64, 8, 3155380704000000001ULL};
    case ORVEX_SQLTYPE_SECONDDATE:
      return {NullForm::Value64, 8, 315538070401ULL};
    case ORVEX_SQLTYPE_DATE:
      return dayBasedDates ? Layout{NullForm::Value32, 4, DAYDATE_NULL}
                           : Layout{NullForm::ClearBit, 4, 15};
    case ORVEX_SQLTYPE_TIME:
      return dayBasedDates ? Layout{NullForm::Value32, 4, SECONDTIME_NULL}
                           : Layout{NullForm::ClearBit, 4, 7};
    case ORVEX_SQLTYPE_TIMESTAMP:
      return {NullForm::TimestampBits, 8};
    default:
      return {NullForm::LengthHeader, 1};
  }
}

std::uint64_t littleEndian(const std::uint8_t* bytes, std::size_t n) noexcept {
  std::uint64_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = (v << 8) | bytes[i];
  return v;
}

bool isNullField(const Layout& layout, const std::uint8_t* f) noexcept {
  switch (layout.form) {
    case NullForm::LengthHeader:
      return f[0] == 0xFF;
    case NullForm::FlagByte:
      return f[0] == 0;
    case NullForm::DecimalHighWord:
      return (f[15] & 0x70) == 0x70;
    case NullForm::AllBytesFF:
      for (std::uint32_t i = 0; i < layout.size; ++i) {
        if (f[i] != 0xFF) return false;
      }
      return true;
    case NullForm::Byte1:
      return f[0] == 1;
    case NullForm::Value32:
      return littleEndian(f, 4) == layout.value;
    case NullForm::Value64:
      return littleEndian(f, 8) == layout.value;
    case NullForm::ClearBit:
      return (littleEndian(f, 4) & (std::uint64_t{1} << layout.value)) == 0;
    case NullForm::TimestampBits:
      // The DATE word's bit 15 and the TIME word's bit 7.
      return (f[1] & 0x80) == 0 && (f[4] & 0x80) == 0;
  }
  return false;
}

}  // namespace

ColumnValueTranslator::ColumnValueTranslator(std::uint32_t index, const ParameterMetaData& metadata,
                                             const TranslatorItem& item)
    : Translator(index, metadata, item), dayBasedDates_(item.settings().dataFormatVersion >= 3) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(),
                     "ColumnValueTranslator::ColumnValueTranslator(ParameterMetaData)");
}

ColumnValueTranslator::~ColumnValueTranslator() = default;

Translator::Retcode ColumnValueTranslator::isNull(const ColumnData& row, std::int64_t& indicator,
                                                  const TranslatorItem& item) {
  const Layout layout = layoutOf(getTypeCode(), dayBasedDates_);
  if (row.field == nullptr || row.length < layout.size) {
    setConversionNotSupportedError(item, ORVEX_HOSTTYPE_NOT_SET);
    return ORVEX_NOT_OK;
  }
  if (isNullField(layout, row.field)) indicator = NULL_DATA;
  return ORVEX_OK;
}

}  // namespace ORVEX::Conversion
