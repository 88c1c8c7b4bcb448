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

// The estimate of each type code is its row's rule in the wire type table
// (wire_types/wire_type_table.h): the field of a fixed-size value (with its
// flag byte), the length rule, the length rule of L + 1 for ALPHANUM, 1056
// for a LOB descriptor or a spatial value, 5000 for every other code.
std::int64_t getEstimatedColumnSize(std::uint8_t typeCode, std::int32_t declaredLength) noexcept;
// The estimate of a column's metadata (its type code and declared length).
std::int64_t getEstimatedColumnSize(const Conversion::ValueMetaData& metadata) noexcept;

}  // namespace ORVEX
