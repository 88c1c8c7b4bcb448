// The families of wire type codes as the output conversion groups them.
#pragma once

#include <cstdint>

#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {

// CHAR, VARCHAR1, NCHAR, NVARCHAR, STRING, NSTRING, VARCHAR2, SHORTTEXT.
constexpr bool isCharacterTypeCode(std::uint32_t code) noexcept {
  switch (code) {
    case ORVEX_SQLTYPE_CHAR:
    case ORVEX_SQLTYPE_VARCHAR1:
    case ORVEX_SQLTYPE_NCHAR:
    case ORVEX_SQLTYPE_NVARCHAR:
    case ORVEX_SQLTYPE_STRING:
    case ORVEX_SQLTYPE_NSTRING:
    case ORVEX_SQLTYPE_VARCHAR2:
    case ORVEX_SQLTYPE_SHORTTEXT:
      return true;
    default:
      return false;
  }
}

// BINARY, VARBINARY, BSTRING, ST_GEOMETRY, ST_POINT and BRISCSTRUCT.
constexpr bool isBinaryTypeCode(std::uint32_t code) noexcept {
  switch (code) {
    case ORVEX_SQLTYPE_BINARY:
    case ORVEX_SQLTYPE_VARBINARY:
    case ORVEX_SQLTYPE_BSTRING:
    case ORVEX_SQLTYPE_ST_GEOMETRY:
    case ORVEX_SQLTYPE_ST_POINT:
    case ORVEX_SQLTYPE_BRISCSTRUCT:
      return true;
    default:
      return false;
  }
}

}  // namespace ORVEX::Conversion
