#include "interfaces/orvex/impl/statement_interface/metadata_type_codes.h"

#include "interfaces/orvex/impl/resultset/result_set_metadata.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX {

namespace {

bool isFixedPoint(std::uint8_t code) noexcept {
  return code == ORVEX_SQLTYPE_FIXED8 || code == ORVEX_SQLTYPE_FIXED12 ||
         code == ORVEX_SQLTYPE_FIXED16;
}

}  // namespace

std::uint8_t compatibleTypeCode(std::uint8_t code, bool forParameter) noexcept {
  switch (code) {
    case ORVEX_SQLTYPE_NSTRING:
      return forParameter ? std::uint8_t{ORVEX_SQLTYPE_NVARCHAR} : code;
    case ORVEX_SQLTYPE_TEXT:
    case ORVEX_SQLTYPE_BINTEXT:
      return ORVEX_SQLTYPE_NCLOB;
    case ORVEX_SQLTYPE_SHORTTEXT:
    case ORVEX_SQLTYPE_ALPHANUM:
      return ORVEX_SQLTYPE_NVARCHAR;
    case ORVEX_SQLTYPE_LONGDATE:
    case ORVEX_SQLTYPE_SECONDDATE:
      return ORVEX_SQLTYPE_TIMESTAMP;
    case ORVEX_SQLTYPE_DAYDATE:
      return ORVEX_SQLTYPE_DATE;
    case ORVEX_SQLTYPE_SECONDTIME:
      return ORVEX_SQLTYPE_TIME;
    default:
      return isFixedPoint(code) && !forParameter ? std::uint8_t{ORVEX_SQLTYPE_DECIMAL} : code;
  }
}

std::uint8_t reportedColumnType(std::int32_t column, std::uint8_t code, bool exists,
                                std::uint8_t options) noexcept {
  if ((options & ResultSetMetaData::CACHED_VIEW_TIMESTAMPS) != 0 && column < 0) {
    if (column == -2) return ORVEX_SQLTYPE_LONGDATE;
    if (column == -1) return ORVEX_SQLTYPE_INT;
    return NO_SUCH_COLUMN_TYPE;
  }
  if (!exists) return NO_SUCH_COLUMN_TYPE;
  if ((options & ResultSetMetaData::COMPATIBLE_METADATA) != 0) {
    code = compatibleTypeCode(code, false);
  }
  return isFixedPoint(code) ? std::uint8_t{ORVEX_SQLTYPE_DECIMAL} : code;
}

}  // namespace ORVEX
