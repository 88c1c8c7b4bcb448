// The converter rows of the dispatch matrix: for each family of type codes,
// the converter of every host type (indexed by ORVEX_HostType), null where
// the family refuses the host type. Each family's file defines its rows;
// dispatch_matrix.cpp names the row of every type code.
#pragma once

#include <array>

#include "interfaces/orvex/impl/conversion/conversion_records.h"

namespace ORVEX::Conversion {

using ConverterRow = std::array<OutputConverter, HOST_TYPE_COUNT>;

// binary/binary_output_converter.cpp: BINARY, VARBINARY, BSTRING, ST_GEOMETRY,
// ST_POINT; BRISCSTRUCT.
extern const ConverterRow BINARY_CONVERTERS;
extern const ConverterRow BRISCSTRUCT_CONVERTERS;

// integer/integer_output_converter.cpp: TINYINT, SMALLINT, INT, BIGINT.
extern const ConverterRow TINYINT_CONVERTERS;
extern const ConverterRow SMALLINT_CONVERTERS;
extern const ConverterRow INT_CONVERTERS;
extern const ConverterRow BIGINT_CONVERTERS;

// floating/floating_output_converter.cpp: REAL, DOUBLE.
extern const ConverterRow REAL_CONVERTERS;
extern const ConverterRow DOUBLE_CONVERTERS;

// character/string_output_converter.cpp: the character columns and ALPHANUM.
extern const ConverterRow CHARACTER_CONVERTERS;
extern const ConverterRow ALPHANUM_CONVERTERS;

// datetime/timestamp_output_converter.cpp: DATE, TIME, TIMESTAMP.
extern const ConverterRow DATE_CONVERTERS;
extern const ConverterRow TIME_CONVERTERS;
extern const ConverterRow TIMESTAMP_CONVERTERS;

// datetime/daydate_output_converter.cpp: the DAYDATE family.
extern const ConverterRow DAYDATE_CONVERTERS;
extern const ConverterRow SECONDTIME_CONVERTERS;
extern const ConverterRow LONGDATE_CONVERTERS;
extern const ConverterRow SECONDDATE_CONVERTERS;

// boolean/boolean_output_converter.cpp: BOOLEAN.
extern const ConverterRow BOOLEAN_CONVERTERS;

// table_output_converter.cpp: TABLE.
extern const ConverterRow TABLE_CONVERTERS;

// decimal/decimal_output_converter.cpp: DECIMAL.
extern const ConverterRow DECIMAL_CONVERTERS;

// fixed/fixed_output_converter.cpp: FIXED8, FIXED12, FIXED16.
extern const ConverterRow FIXED8_CONVERTERS;
extern const ConverterRow FIXED12_CONVERTERS;
extern const ConverterRow FIXED16_CONVERTERS;

// A row built from a list of (host type, converter) pairs.
struct RowEntry {
  std::int32_t hostType;
  OutputConverter converter;
};

template <std::size_t N>
constexpr ConverterRow makeRow(const RowEntry (&entries)[N]) noexcept {
  ConverterRow row{};
  for (const RowEntry& e : entries) row[static_cast<std::size_t>(e.hostType)] = e.converter;
  return row;
}

}  // namespace ORVEX::Conversion
