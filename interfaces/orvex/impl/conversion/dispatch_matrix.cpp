// The dispatch matrix: one converter row per type code.
#include "interfaces/orvex/impl/conversion/dispatch_matrix.h"

#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {
namespace {

using RowTable = std::array<const ConverterRow*, TYPE_CODE_COUNT>;

constexpr RowTable makeRows() noexcept {
  RowTable rows{};
  rows[ORVEX_SQLTYPE_TINYINT] = &TINYINT_CONVERTERS;
  rows[ORVEX_SQLTYPE_SMALLINT] = &SMALLINT_CONVERTERS;
  rows[ORVEX_SQLTYPE_INT] = &INT_CONVERTERS;
  rows[ORVEX_SQLTYPE_BIGINT] = &BIGINT_CONVERTERS;
  rows[ORVEX_SQLTYPE_DECIMAL] = &DECIMAL_CONVERTERS;
  rows[ORVEX_SQLTYPE_REAL] = &REAL_CONVERTERS;
  rows[ORVEX_SQLTYPE_DOUBLE] = &DOUBLE_CONVERTERS;
  for (const std::uint8_t code :
       {ORVEX_SQLTYPE_CHAR, ORVEX_SQLTYPE_VARCHAR1, ORVEX_SQLTYPE_NCHAR, ORVEX_SQLTYPE_NVARCHAR,
        ORVEX_SQLTYPE_STRING, ORVEX_SQLTYPE_NSTRING, ORVEX_SQLTYPE_VARCHAR2,
        ORVEX_SQLTYPE_SHORTTEXT}) {
    rows[code] = &CHARACTER_CONVERTERS;
  }
  for (const std::uint8_t code :
       {ORVEX_SQLTYPE_BINARY, ORVEX_SQLTYPE_VARBINARY, ORVEX_SQLTYPE_BSTRING,
        ORVEX_SQLTYPE_ST_GEOMETRY, ORVEX_SQLTYPE_ST_POINT}) {
    rows[code] = &BINARY_CONVERTERS;
  }
  rows[ORVEX_SQLTYPE_DATE] = &DATE_TIME_CONVERTERS;
  rows[ORVEX_SQLTYPE_TIME] = &DATE_TIME_CONVERTERS;
  rows[ORVEX_SQLTYPE_TIMESTAMP] = &DATE_TIME_CONVERTERS;
  rows[ORVEX_SQLTYPE_BOOLEAN] = &BOOLEAN_CONVERTERS;
  rows[ORVEX_SQLTYPE_TABLE] = &TABLE_CONVERTERS;
  rows[ORVEX_SQLTYPE_BRISCSTRUCT] = &BRISCSTRUCT_CONVERTERS;
  rows[ORVEX_SQLTYPE_ALPHANUM] = &ALPHANUM_CONVERTERS;
  for (const std::uint8_t code : {ORVEX_SQLTYPE_LONGDATE, ORVEX_SQLTYPE_SECONDDATE,
                                  ORVEX_SQLTYPE_DAYDATE, ORVEX_SQLTYPE_SECONDTIME}) {
    rows[code] = &DAYDATE_FAMILY_CONVERTERS;
  }
  for (const std::uint8_t code :
       {ORVEX_SQLTYPE_FIXED16, ORVEX_SQLTYPE_FIXED8, ORVEX_SQLTYPE_FIXED12}) {
    rows[code] = &FIXED_POINT_CONVERTERS;
  }
  return rows;
}

}  // namespace

constexpr RowTable OUTPUT_CONVERTER_ROWS = makeRows();

}  // namespace ORVEX::Conversion
