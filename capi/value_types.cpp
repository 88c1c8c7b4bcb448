#include "capi/value_types.h"

#include "capi/connection.h"
#include "capi/include/calder/clientlib.h"
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/orvex_parameter_metadata.h"
#include "interfaces/orvex/sql_type.h"

namespace capi {

namespace {

// Codes with no type of their own that a server may report for a column:
// they read as VARCHAR2, NVARCHAR and VARBINARY.
constexpr std::int32_t VARCHAR2_ALIAS = 36;
constexpr std::int32_t NVARCHAR_ALIAS = 37;
constexpr std::int32_t VARBINARY_ALIAS = 38;

// The character types whose host type follows the encoding.
bool isPlainCharacter(std::int32_t sqlType) noexcept {
  switch (sqlType) {
    case ORVEX_SQLTYPE_CHAR:
    case ORVEX_SQLTYPE_VARCHAR1:
    case ORVEX_SQLTYPE_NCHAR:
    case ORVEX_SQLTYPE_NVARCHAR:
    case ORVEX_SQLTYPE_STRING:
    case ORVEX_SQLTYPE_NSTRING:
    case ORVEX_SQLTYPE_VARCHAR2:
    case VARCHAR2_ALIAS:
    case NVARCHAR_ALIAS:
    case ORVEX_SQLTYPE_SHORTTEXT:
    case ORVEX_SQLTYPE_ALPHANUM:
      return true;
    default:
      return false;
  }
}

bool isCharacterLob(std::int32_t sqlType) noexcept {
  return sqlType == ORVEX_SQLTYPE_CLOB || sqlType == ORVEX_SQLTYPE_NCLOB ||
         sqlType == ORVEX_SQLTYPE_TEXT || sqlType == ORVEX_SQLTYPE_BINTEXT;
}

bool isBinaryLob(std::int32_t sqlType) noexcept {
  return sqlType == ORVEX_SQLTYPE_BLOB || sqlType == ORVEX_SQLTYPE_ST_GEOMETRY ||
         sqlType == ORVEX_SQLTYPE_ST_POINT;
}

std::int32_t characterHostType(std::int32_t encoding) noexcept {
  switch (encoding) {
    case kEncodingUtf8:
      return ORVEX_HOSTTYPE_UTF8;
    case kEncodingUcs2:
      return ORVEX_HOSTTYPE_UCS2_LE;
    default:
      return ORVEX_HOSTTYPE_ASCII;
  }
}

// The character LOB host type of the encoding. UCS-2 is the little-endian
// form: the application's text is UCS-2 in little-endian order everywhere.
std::int32_t characterLobHostType(std::int32_t encoding) noexcept {
  switch (encoding) {
    case kEncodingUtf8:
      return ORVEX_HOSTTYPE_UTF8_CLOB;
    case kEncodingUcs2:
      return ORVEX_HOSTTYPE_UCS2_LE_CLOB;
    default:
      return ORVEX_HOSTTYPE_ASCII_CLOB;
  }
}

// Numbers, dates and times as text: ASCII, which UTF-8 reads alike, or
// UCS-2 under the UCS-2 encoding.
std::int32_t textHostType(std::int32_t encoding) noexcept {
  return encoding == kEncodingUcs2 ? ORVEX_HOSTTYPE_UCS2_LE : ORVEX_HOSTTYPE_ASCII;
}

}  // namespace

bool describeSqlType(std::int32_t sqlType, std::int64_t length, TypeDescription& out) noexcept {
  const auto set = [&](std::int32_t type, std::int32_t shown, std::int64_t described) {
    out.type = type;
    out.sqlType = shown;
    out.length = described;
    return true;
  };
  switch (sqlType) {
    case ORVEX_SQLTYPE_TINYINT:
    case ORVEX_SQLTYPE_BOOLEAN:
      return set(CLIENTLIB_TYPE_UINT8, sqlType, 1);
    case ORVEX_SQLTYPE_SMALLINT:
      return set(CLIENTLIB_TYPE_INT16, ORVEX_SQLTYPE_SMALLINT, 2);
    case ORVEX_SQLTYPE_INT:
      return set(CLIENTLIB_TYPE_INT32, ORVEX_SQLTYPE_INT, 4);
    case ORVEX_SQLTYPE_BIGINT:
      return set(CLIENTLIB_TYPE_INT64, ORVEX_SQLTYPE_BIGINT, 8);
    case ORVEX_SQLTYPE_DECIMAL:
      return set(CLIENTLIB_TYPE_CHAR, ORVEX_SQLTYPE_DECIMAL, length + 1);
    case ORVEX_SQLTYPE_REAL:
    case ORVEX_SQLTYPE_DOUBLE:
      return set(CLIENTLIB_TYPE_DOUBLE, sqlType, 8);
    case ORVEX_SQLTYPE_CHAR:
    case ORVEX_SQLTYPE_STRING:
    case ORVEX_SQLTYPE_ALPHANUM:
    case ORVEX_SQLTYPE_NCHAR:
    case ORVEX_SQLTYPE_NSTRING:
    case ORVEX_SQLTYPE_SHORTTEXT:
      return set(CLIENTLIB_TYPE_CHAR, sqlType, length);
    case ORVEX_SQLTYPE_VARCHAR1:
      return set(CLIENTLIB_TYPE_CHAR, ORVEX_SQLTYPE_VARCHAR1, length);
    case ORVEX_SQLTYPE_VARCHAR2:
    case VARCHAR2_ALIAS:
      return set(CLIENTLIB_TYPE_CHAR, ORVEX_SQLTYPE_VARCHAR2, length);
    case ORVEX_SQLTYPE_NVARCHAR:
    case NVARCHAR_ALIAS:
      return set(CLIENTLIB_TYPE_CHAR, ORVEX_SQLTYPE_NVARCHAR, length);
    case ORVEX_SQLTYPE_BINARY:
    case ORVEX_SQLTYPE_BSTRING:
      return set(CLIENTLIB_TYPE_BINARY, sqlType, length);
    case ORVEX_SQLTYPE_VARBINARY:
    case VARBINARY_ALIAS:
      return set(CLIENTLIB_TYPE_BINARY, ORVEX_SQLTYPE_VARBINARY, length == 0 ? INT32_MAX : length);
    case ORVEX_SQLTYPE_DATE:
    case ORVEX_SQLTYPE_DAYDATE:
      return set(CLIENTLIB_TYPE_CHAR, sqlType, 10);
    case ORVEX_SQLTYPE_TIME:
    case ORVEX_SQLTYPE_SECONDTIME:
      return set(CLIENTLIB_TYPE_CHAR, sqlType, 8);
    case ORVEX_SQLTYPE_TIMESTAMP:
    case ORVEX_SQLTYPE_LONGDATE:
      return set(CLIENTLIB_TYPE_CHAR, sqlType, 29);
    case ORVEX_SQLTYPE_SECONDDATE:
      return set(CLIENTLIB_TYPE_CHAR, ORVEX_SQLTYPE_SECONDDATE, 19);
    case ORVEX_SQLTYPE_CLOB:
    case ORVEX_SQLTYPE_NCLOB:
    case ORVEX_SQLTYPE_TEXT:
      return set(CLIENTLIB_TYPE_CHAR, sqlType, length);
    case ORVEX_SQLTYPE_LOCATOR:
    case ORVEX_SQLTYPE_NLOCATOR:
    case ORVEX_SQLTYPE_BINTEXT:
      return set(CLIENTLIB_TYPE_CHAR, ORVEX_SQLTYPE_BINTEXT, length);
    case ORVEX_SQLTYPE_BLOB:
      return set(CLIENTLIB_TYPE_BINARY, ORVEX_SQLTYPE_BLOB, length);
    case ORVEX_SQLTYPE_ST_GEOMETRY:
    case ORVEX_SQLTYPE_ST_POINT:
      return set(CLIENTLIB_TYPE_BINARY, sqlType, INT32_MAX);
    default:
      out = TypeDescription{0, kUndescribedSqlType, length};
      return false;
  }
}

bool hasPrecision(std::int32_t sqlType) noexcept {
  switch (sqlType) {
    case ORVEX_SQLTYPE_CLOB:
    case ORVEX_SQLTYPE_NCLOB:
    case ORVEX_SQLTYPE_BLOB:
    case ORVEX_SQLTYPE_LOCATOR:
    case ORVEX_SQLTYPE_NLOCATOR:
      return false;
    default:
      return true;
  }
}

std::int32_t hostTypeForBinding(std::int32_t type, std::int32_t sqlType,
                                std::int32_t encoding) noexcept {
  switch (type) {
    case CLIENTLIB_TYPE_BINARY:
      return isBinaryLob(sqlType) ? ORVEX_HOSTTYPE_BLOB : ORVEX_HOSTTYPE_BINARY;
    case CLIENTLIB_TYPE_CHAR:
      if (isPlainCharacter(sqlType)) return characterHostType(encoding);
      if (isCharacterLob(sqlType)) return characterLobHostType(encoding);
      return textHostType(encoding);
    case CLIENTLIB_TYPE_DOUBLE:
      return ORVEX_HOSTTYPE_DOUBLE;
    case CLIENTLIB_TYPE_INT64:
      return ORVEX_HOSTTYPE_INT8;
    case CLIENTLIB_TYPE_UINT64:
      return ORVEX_HOSTTYPE_UINT8;
    case CLIENTLIB_TYPE_INT32:
      return ORVEX_HOSTTYPE_INT4;
    case CLIENTLIB_TYPE_UINT32:
      return ORVEX_HOSTTYPE_UINT4;
    case CLIENTLIB_TYPE_INT16:
      return ORVEX_HOSTTYPE_INT2;
    case CLIENTLIB_TYPE_UINT16:
      return ORVEX_HOSTTYPE_UINT2;
    case CLIENTLIB_TYPE_INT8:
      return ORVEX_HOSTTYPE_INT1;
    case CLIENTLIB_TYPE_UINT8:
      return ORVEX_HOSTTYPE_UINT1;
    case CLIENTLIB_TYPE_FLOAT:
      return ORVEX_HOSTTYPE_FLOAT;
    default:
      return 0;
  }
}

std::int32_t defaultHostType(std::int32_t sqlType, std::int32_t encoding) noexcept {
  switch (sqlType) {
    case ORVEX_SQLTYPE_TINYINT:
    case ORVEX_SQLTYPE_BOOLEAN:
      return ORVEX_HOSTTYPE_UINT1;
    case ORVEX_SQLTYPE_SMALLINT:
      return ORVEX_HOSTTYPE_INT2;
    case ORVEX_SQLTYPE_INT:
      return ORVEX_HOSTTYPE_INT4;
    case ORVEX_SQLTYPE_BIGINT:
      return ORVEX_HOSTTYPE_INT8;
    case ORVEX_SQLTYPE_DECIMAL:
    case ORVEX_SQLTYPE_DATE:
    case ORVEX_SQLTYPE_TIME:
    case ORVEX_SQLTYPE_TIMESTAMP:
    case ORVEX_SQLTYPE_LONGDATE:
    case ORVEX_SQLTYPE_SECONDDATE:
    case ORVEX_SQLTYPE_DAYDATE:
    case ORVEX_SQLTYPE_SECONDTIME:
      return textHostType(encoding);
    case ORVEX_SQLTYPE_REAL:
    case ORVEX_SQLTYPE_DOUBLE:
      return ORVEX_HOSTTYPE_DOUBLE;
    case ORVEX_SQLTYPE_BINARY:
    case ORVEX_SQLTYPE_VARBINARY:
    case ORVEX_SQLTYPE_BSTRING:
    case VARBINARY_ALIAS:
      return ORVEX_HOSTTYPE_BINARY;
    case ORVEX_SQLTYPE_BLOB:
    case ORVEX_SQLTYPE_ST_GEOMETRY:
    case ORVEX_SQLTYPE_ST_POINT:
      return ORVEX_HOSTTYPE_BLOB;
    default:
      if (isPlainCharacter(sqlType)) return characterHostType(encoding);
      if (isCharacterLob(sqlType)) return characterLobHostType(encoding);
      return 0;
  }
}

std::int32_t pieceHostType(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_ASCII_CLOB:
      return ORVEX_HOSTTYPE_ASCII;
    case ORVEX_HOSTTYPE_UTF8_CLOB:
      return ORVEX_HOSTTYPE_UTF8;
    case ORVEX_HOSTTYPE_UCS2_BE_CLOB:
      return ORVEX_HOSTTYPE_UCS2_BE;
    case ORVEX_HOSTTYPE_UCS2_LE_CLOB:
      return ORVEX_HOSTTYPE_UCS2_LE;
    case ORVEX_HOSTTYPE_BLOB:
      return ORVEX_HOSTTYPE_BINARY;
    default:
      return hostType;
  }
}

bool isLobOrSpatial(std::int32_t sqlType) noexcept {
  return isCharacterLob(sqlType) || isBinaryLob(sqlType);
}

bool isCharacterSqlType(std::int32_t sqlType) noexcept {
  switch (sqlType) {
    case ORVEX_SQLTYPE_CHAR:
    case ORVEX_SQLTYPE_VARCHAR1:
    case ORVEX_SQLTYPE_NCHAR:
    case ORVEX_SQLTYPE_NVARCHAR:
    case ORVEX_SQLTYPE_CLOB:
    case ORVEX_SQLTYPE_NCLOB:
    case ORVEX_SQLTYPE_STRING:
    case ORVEX_SQLTYPE_NSTRING:
    case ORVEX_SQLTYPE_VARCHAR2:
    case ORVEX_SQLTYPE_TEXT:
    case ORVEX_SQLTYPE_SHORTTEXT:
    case ORVEX_SQLTYPE_BINTEXT:
    case ORVEX_SQLTYPE_ALPHANUM:
      return true;
    default:
      return false;
  }
}

std::int32_t parameterModeOf(std::int32_t classMode) noexcept {
  switch (classMode) {
    case ORVEX_ParameterMetaData::PARAMETER_MODE_IN:
      return CLIENTLIB_PARAMETER_INPUT;
    case ORVEX_ParameterMetaData::PARAMETER_MODE_OUT:
      return CLIENTLIB_PARAMETER_OUTPUT;
    case ORVEX_ParameterMetaData::PARAMETER_MODE_INOUT:
      return CLIENTLIB_PARAMETER_INPUT_OUTPUT;
    default:
      return CLIENTLIB_PARAMETER_UNKNOWN;
  }
}

std::int64_t terminatorSize(std::int32_t encoding) noexcept {
  return encoding == kEncodingUtf8 || encoding == kEncodingUcs2 ? 2 : 1;
}

std::int64_t unitSize(std::int32_t encoding) noexcept { return encoding == kEncodingUcs2 ? 2 : 1; }

}  // namespace capi
