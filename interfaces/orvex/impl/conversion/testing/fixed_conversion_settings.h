// A ConversionSettings double: the data format version and SQL mode a test
// sets.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/conversion/conversion_records.h"

namespace ORVEX::Conversion::testing {

class FixedConversionSettings final : public ConversionSettings {
 public:
  FixedConversionSettings(std::uint8_t dataFormatVersion, std::int32_t sqlMode) noexcept
      : version_(dataFormatVersion), sqlMode_(sqlMode) {}
  std::uint8_t dataFormatVersion() const noexcept override { return version_; }
  std::int32_t sqlMode() const noexcept override { return sqlMode_; }

 private:
  std::uint8_t version_;
  std::int32_t sqlMode_;
};

}  // namespace ORVEX::Conversion::testing
