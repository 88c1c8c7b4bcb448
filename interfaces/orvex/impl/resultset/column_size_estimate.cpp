#include "interfaces/orvex/impl/resultset/column_size_estimate.h"

#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX {

namespace {

std::int64_t lengthRule(std::int64_t m) noexcept {
  if (m <= 245) return m + 1;
  if (m <= 65535) return m + 3;
  return m + 5;
}

}  // namespace

std::int64_t getEstimatedColumnSize(std::uint8_t typeCode, std::int32_t declaredLength) noexcept {
  const std::int64_t length = declaredLength;
  switch (typeCode) {
    case 1:
      return 2;
    case 2:
      return 3;
    case 3:
      return 5;
    case 4:
    case 81:
      return 9;
    case 5:
      return 16;
    case 6:
    case 14:
    case 15:
    case 63:
    case 64:
      return 4;
    case 7:
    case 16:
    case 61:
    case 62:
      return 8;
    case 28:
      return 1;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 29:
    case 30:
    case 33:
    case 35:
    case 49:
    case 52:
      return lengthRule(length);
    case 55:
      return lengthRule(length + 1);
    case 25:
    case 26:
    case 27:
    case 31:
    case 32:
    case 51:
    case 53:
    case 70:
    case 74:
    case 75:
      return 1056;
    case 76:
      return 17;
    case 82:
      return 13;
    default:
      return 5000;
  }
}

std::int64_t getEstimatedColumnSize(const Conversion::ValueMetaData& metadata) noexcept {
  return getEstimatedColumnSize(metadata.getTypeCode(), metadata.getLength());
}

}  // namespace ORVEX
