// The families of wire type codes as the output conversion groups them,
// read from the wire type table (wire_types/wire_type_table.h).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/wire_types/wire_type_table.h"

namespace ORVEX::Conversion {

// CHAR, VARCHAR1, NCHAR, NVARCHAR, STRING, NSTRING, VARCHAR2, SHORTTEXT.
constexpr bool isCharacterTypeCode(std::uint32_t code) noexcept {
  return code <= 0xFF &&
         WireTypes::wireType(static_cast<std::uint8_t>(code)).family == WireTypes::Family::Character;
}

// BINARY, VARBINARY, BSTRING, ST_GEOMETRY, ST_POINT and BRISCSTRUCT.
constexpr bool isBinaryTypeCode(std::uint32_t code) noexcept {
  return code <= 0xFF &&
         WireTypes::wireType(static_cast<std::uint8_t>(code)).family == WireTypes::Family::Binary;
}

}  // namespace ORVEX::Conversion
