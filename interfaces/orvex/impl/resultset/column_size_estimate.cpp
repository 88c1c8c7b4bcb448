#include "interfaces/orvex/impl/resultset/column_size_estimate.h"

#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/impl/wire_types/value_length_header.h"
#include "interfaces/orvex/impl/wire_types/wire_type_table.h"

namespace ORVEX {

namespace {

// A field of m bytes behind the length header of m (a negative declared
// length counts the one-byte header).
std::int64_t lengthRule(std::int64_t m) noexcept {
  return m + WireTypes::lengthHeaderSize(m < 0 ? 0 : static_cast<std::uint64_t>(m));
}

}  // namespace

std::int64_t getEstimatedColumnSize(std::uint8_t typeCode, std::int32_t declaredLength) noexcept {
  using WireTypes::SizeEstimate;
  const WireTypes::WireType& row = WireTypes::wireType(typeCode);
  const std::int64_t length = declaredLength;
  switch (row.estimate) {
    case SizeEstimate::Field:
      return row.valueSize + (row.layout == WireTypes::FieldLayout::Flagged ? 1 : 0);
    case SizeEstimate::LengthRule:
      return lengthRule(length);
    case SizeEstimate::LengthRulePlusByte:
      return lengthRule(length + 1);
    case SizeEstimate::Locator:
      return 1056;
    case SizeEstimate::Unknown:
      break;
  }
  return 5000;
}

std::int64_t getEstimatedColumnSize(const Conversion::ValueMetaData& metadata) noexcept {
  return getEstimatedColumnSize(metadata.getTypeCode(), metadata.getLength());
}

}  // namespace ORVEX
