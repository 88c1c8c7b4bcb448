#include "capi/value_types.h"

#include "capi/connection.h"
#include "capi/include/calder/clientlib.h"
#include "interfaces/orvex/host_type.h"

namespace capi {

namespace {

// The character types whose host type follows the encoding.
bool isPlainCharacter(std::int32_t sqlType) noexcept {
  switch (sqlType) {
    case 8:
    case 9:
    case 10:
    case 11:
    case 29:
    case 30:
    case 35:
    case 36:
    case 37:
    case 52:
    case 55:
      return true;
    default:
      return false;
  }
}

bool isCharacterLob(std::int32_t sqlType) noexcept {
  return sqlType == 25 || sqlType == 26 || sqlType == 51 || sqlType == 53;
}

bool isBinaryLob(std::int32_t sqlType) noexcept {
  return sqlType == 27 || sqlType == 74 || sqlType == 75;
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
    case 1:
    case 28:
      return set(CLIENTLIB_TYPE_UINT8, sqlType, 1);
    case 2:
      return set(CLIENTLIB_TYPE_INT16, 2, 2);
    case 3:
      return set(CLIENTLIB_TYPE_INT32, 3, 4);
    case 4:
      return set(CLIENTLIB_TYPE_INT64, 4, 8);
    case 5:
      return set(CLIENTLIB_TYPE_CHAR, 5, length + 1);
    case 6:
    case 7:
      return set(CLIENTLIB_TYPE_DOUBLE, sqlType, 8);
    case 8:
    case 29:
    case 55:
    case 10:
    case 30:
    case 52:
      return set(CLIENTLIB_TYPE_CHAR, sqlType, length);
    case 9:
      return set(CLIENTLIB_TYPE_CHAR, 9, length);
    case 35:
    case 36:
      return set(CLIENTLIB_TYPE_CHAR, 35, length);
    case 11:
    case 37:
      return set(CLIENTLIB_TYPE_CHAR, 11, length);
    case 12:
    case 33:
      return set(CLIENTLIB_TYPE_BINARY, sqlType, length);
    case 13:
    case 38:
      return set(CLIENTLIB_TYPE_BINARY, 13, length == 0 ? INT32_MAX : length);
    case 14:
    case 63:
      return set(CLIENTLIB_TYPE_CHAR, sqlType, 10);
    case 15:
    case 64:
      return set(CLIENTLIB_TYPE_CHAR, sqlType, 8);
    case 16:
    case 61:
      return set(CLIENTLIB_TYPE_CHAR, sqlType, 29);
    case 62:
      return set(CLIENTLIB_TYPE_CHAR, 62, 19);
    case 25:
    case 26:
    case 51:
      return set(CLIENTLIB_TYPE_CHAR, sqlType, length);
    case 31:
    case 32:
    case 53:
      return set(CLIENTLIB_TYPE_CHAR, 53, length);
    case 27:
      return set(CLIENTLIB_TYPE_BINARY, 27, length);
    case 74:
    case 75:
      return set(CLIENTLIB_TYPE_BINARY, sqlType, INT32_MAX);
    default:
      out = TypeDescription{0, 255, length};
      return false;
  }
}

bool hasPrecision(std::int32_t sqlType) noexcept {
  return !(sqlType == 25 || sqlType == 26 || sqlType == 27 || sqlType == 31 || sqlType == 32);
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
    case 1:
    case 28:
      return ORVEX_HOSTTYPE_UINT1;
    case 2:
      return ORVEX_HOSTTYPE_INT2;
    case 3:
      return ORVEX_HOSTTYPE_INT4;
    case 4:
      return ORVEX_HOSTTYPE_INT8;
    case 5:
    case 14:
    case 15:
    case 16:
    case 61:
    case 62:
    case 63:
    case 64:
      return textHostType(encoding);
    case 6:
    case 7:
      return ORVEX_HOSTTYPE_DOUBLE;
    case 12:
    case 13:
    case 33:
    case 38:
      return ORVEX_HOSTTYPE_BINARY;
    case 27:
    case 74:
    case 75:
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
    case 8:
    case 9:
    case 10:
    case 11:
    case 25:
    case 26:
    case 29:
    case 30:
    case 35:
    case 51:
    case 52:
    case 53:
    case 55:
      return true;
    default:
      return false;
  }
}

std::int32_t parameterModeOf(std::int32_t classMode) noexcept {
  switch (classMode) {
    case 1:
      return CLIENTLIB_PARAMETER_INPUT;
    case 4:
      return CLIENTLIB_PARAMETER_OUTPUT;
    case 2:
      return CLIENTLIB_PARAMETER_INPUT_OUTPUT;
    default:
      return CLIENTLIB_PARAMETER_UNKNOWN;
  }
}

std::int64_t terminatorSize(std::int32_t encoding) noexcept {
  return encoding == kEncodingUtf8 || encoding == kEncodingUcs2 ? 2 : 1;
}

std::int64_t unitSize(std::int32_t encoding) noexcept {
  return encoding == kEncodingUcs2 ? 2 : 1;
}

}  // namespace capi
