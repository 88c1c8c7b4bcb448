// The dispatch matrix: the converter of every (type code, host type) pair
// that the output conversion accepts.
//
// clang-format off
// | type codes                           | accepted host types                            |
// |--------------------------------------|------------------------------------------------|
// | TINYINT 1, SMALLINT 2, INT 3         | 2, 4, 37; 5-12; 13, 14; 18; 20, 21; 29; 34;    |
// |                                      | 41, 42; 43                                     |
// | BIGINT 4, DECIMAL 5, FIXED16 76,     | as INT, and 30, 31                             |
// | FIXED8 81, FIXED12 82                |                                                |
// | REAL 6, DOUBLE 7                     | as INT, and 30                                 |
// | CHAR 8, VARCHAR1 9, NCHAR 10,        | 1; 2; 4; 5-12; 13, 14; 15, 16, 17; 18; 20, 21; |
// | NVARCHAR 11, STRING 29, NSTRING 30,  | 29; 34; 37; 41, 42; 43                         |
// | VARCHAR2 35, SHORTTEXT 52            |                                                |
// | BINARY 12, VARBINARY 13, BSTRING 33, | 1; 2, 4, 37; 20; 21; 41; 42                    |
// | ST_GEOMETRY 74, ST_POINT 75          |                                                |
// | DATE 14, TIME 15, TIMESTAMP 16       | 2, 4, 37; 15, 16, 17; 20, 21; 41, 42           |
// | BOOLEAN 28                           | as INT                                         |
// | TABLE 45                             | 2, 20, 21                                      |
// | BRISCSTRUCT 49                       | 1; 2; 20; 21                                   |
// | ALPHANUM 55                          | 2, 4, 37; 20, 21; 41, 42                       |
// | LONGDATE 61, SECONDDATE 62,          | 2, 4, 33, 37; 5-12; 15, 16, 17; 20, 21; 41, 42 |
// | DAYDATE 63, SECONDTIME 64            |                                                |
// clang-format on
//
// Every other pair, and every other type code (0, 17-27, 31, 32, 34, 36-44,
// 46-48, 50, 51, 53, 54, 56-60, 65-73, 77-80, above 82), has no converter.
#pragma once

#include <array>
#include <cstdint>

#include "interfaces/orvex/impl/conversion/converter_rows.h"

namespace ORVEX::Conversion {

inline constexpr std::size_t TYPE_CODE_COUNT = 83;

// The row of every type code below TYPE_CODE_COUNT, null for a code without
// converters.
extern const std::array<const ConverterRow*, TYPE_CODE_COUNT> OUTPUT_CONVERTER_ROWS;

// The converter of the pair, or null when the matrix does not list it.
inline OutputConverter findOutputConverter(std::uint32_t typeCode, std::int32_t hostType) noexcept {
  if (typeCode >= TYPE_CODE_COUNT || static_cast<std::uint32_t>(hostType) >= HOST_TYPE_COUNT) {
    return nullptr;
  }
  const ConverterRow* row = OUTPUT_CONVERTER_ROWS[typeCode];
  return row == nullptr ? nullptr : (*row)[static_cast<std::size_t>(hostType)];
}

}  // namespace ORVEX::Conversion
