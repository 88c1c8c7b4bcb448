// The estimated bytes of one column's field in a row, from its type code
// and declared length: what a result set expects a row to take before it
// has seen any, summed over the columns by the translator array.
//
// The length rule of the variable types is the field of the declared
// length m: m + 1 up to 245, m + 3 up to 65,535, else m + 5 (the value
// length header and the data); ALPHANUM counts one byte more (its prefix).
#pragma once

#include <cstdint>

namespace ORVEX::Conversion {
class ValueMetaData;
}

namespace ORVEX {

// clang-format off
// | type codes                                  | estimate            |
// |---------------------------------------------|---------------------|
// | 1, 2, 3, 4 TINYINT ... BIGINT               | 2, 3, 5, 9          |
// | 5 DECIMAL, 6 REAL, 7 DOUBLE                 | 16, 4, 8            |
// | 8-13, 29, 30, 33, 35, 49, 52                | length rule         |
// | 55 ALPHANUM                                 | length rule of L + 1|
// | 14, 15, 63, 64 / 16, 61, 62                 | 4 / 8               |
// | 28 BOOLEAN                                  | 1                   |
// | 25, 26, 27, 31, 32, 51, 53, 70, 74, 75      | 1056                |
// | 76, 81, 82 FIXED16, FIXED8, FIXED12         | 17, 9, 13           |
// | 45, 48, 77, 90 and every other code         | 5000                |
// clang-format on
std::int64_t getEstimatedColumnSize(std::uint8_t typeCode, std::int32_t declaredLength) noexcept;
// The estimate of a column's metadata (its type code and declared length).
std::int64_t getEstimatedColumnSize(const Conversion::ValueMetaData& metadata) noexcept;

}  // namespace ORVEX
