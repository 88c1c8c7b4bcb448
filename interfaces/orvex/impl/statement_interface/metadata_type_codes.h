// The type codes the metadata handles report: the newer codes reported as
// older ones with COMPATIBLEMETADATA, and FIXED8, FIXED12 and FIXED16
// always reported as DECIMAL.
//
//   code                    columns   parameters (with COMPATIBLEMETADATA)
//   30 NSTRING              30        11 NVARCHAR
//   51 TEXT, 53 BINTEXT     26 NCLOB  26 NCLOB
//   52 SHORTTEXT, 55 ALPHANUM 11 NVARCHAR 11 NVARCHAR
//   61 LONGDATE, 62 SECONDDATE 16 TIMESTAMP 16 TIMESTAMP
//   63 DAYDATE              14 DATE   14 DATE
//   64 SECONDTIME           15 TIME   15 TIME
//   76, 81, 82 FIXED*       5 DECIMAL unchanged (then 5 all the same)
//   any other               unchanged unchanged
#pragma once

#include <cstdint>

namespace ORVEX {

// The code of a column that does not exist.
inline constexpr std::uint8_t NO_SUCH_COLUMN_TYPE = 80;

// `code` as COMPATIBLEMETADATA reports it for a column (`forParameter`
// false) or a parameter.
std::uint8_t compatibleTypeCode(std::uint8_t code, bool forParameter) noexcept;

// The type getColumnType reports for `column`: with cached-view
// timestamps (`options` of ResultSetMetaData) the negative columns -2
// (LONGDATE) and -1 (INT), any other negative one 80; a column without a
// translator (`exists` false) 80; else `code`, mapped with
// COMPATIBLEMETADATA, the fixed-point codes as DECIMAL.
std::uint8_t reportedColumnType(std::int32_t column, std::uint8_t code, bool exists,
                                std::uint8_t options) noexcept;

}  // namespace ORVEX
