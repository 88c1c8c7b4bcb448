// A column description for converter tests: the type code, precision and
// scale the converters read through ConversionOptions::valueMetaData.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/conversion/value_metadata.h"

namespace ORVEX::Conversion::testing {

class ColumnDescription final : public ValueMetaData {
 public:
  ColumnDescription(std::uint8_t typeCode, std::int32_t precision, std::int32_t scale) noexcept {
    typeCode_ = typeCode;
    precision_ = precision;
    scale_ = scale;
    index_ = 1;
  }
};

}  // namespace ORVEX::Conversion::testing
