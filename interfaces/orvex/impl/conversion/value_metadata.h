// ORVEX::Conversion::ValueMetaData: the description of a parameter or
// column that translators and output converters read (type code, declared
// length or precision, scale, index, mode). The translator core fills it;
// the converters reach it through ConversionOptions::valueMetaData.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/conversion/conversion_records.h"

namespace ORVEX::Conversion {

class ValueMetaData {
 public:
  // The mode of a parameter that is only read (PARAMETER_MODE_IN).
  static constexpr std::uint8_t MODE_IN = 1;

  std::uint8_t getTypeCode() const noexcept { return typeCode_; }
  std::int32_t getPrecision() const noexcept { return precision_; }  // the declared length
  std::int32_t getLength() const noexcept { return precision_; }
  std::int32_t getScale() const noexcept { return scale_; }   // 32767: none declared
  std::uint32_t getIndex() const noexcept { return index_; }  // 1-based
  std::uint8_t getMode() const noexcept { return mode_; }
  bool isNullable() const noexcept { return nullable_; }

  // The converter of this value's type code for `hostType` where the data
  // format version does not choose it (versionIndependentConverter,
  // data_conversion.h; null elsewhere), remembered for the last type code
  // and host type asked, so that a column read value by value, result
  // after result of a kept translator, looks it up once. Called, as every
  // use of the value's translator, under the lock that serialises its
  // owner (the API mutex of its connection).
  OutputConverter plannedConverter(std::int32_t hostType) const noexcept;

 protected:
  std::uint8_t typeCode_ = 0;
  std::int32_t precision_ = 0;
  std::int32_t scale_ = 32767;
  std::uint32_t index_ = 0;
  std::uint8_t mode_ = MODE_IN;
  bool nullable_ = true;

 private:
  // What plannedConverter decided last, under the owner's lock.
  mutable std::uint8_t plannedTypeCode_ = 0;
  mutable std::int32_t plannedHostType_ = -1;  // -1: nothing decided yet
  mutable OutputConverter plannedConverter_ = nullptr;
};

}  // namespace ORVEX::Conversion
