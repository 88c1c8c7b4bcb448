// The byte size of one value of each fixed-size host type (ORVEX_HostType):
// the stride between the rows of a column-wise binding and the byte length
// a binding of such a type has, whatever buffer length the application
// gives. The parameter record, the parameter trace and the conversion of
// an empty date or time into an integer host variable all read it here.
//
// clang-format off
// | host types                                              | bytes |
// |---------------------------------------------------------|-------|
// | 5 UINT1, 6 INT1                                         | 1     |
// | 7 UINT2, 8 INT2                                         | 2     |
// | 9 UINT4, 10 INT4, 14 FLOAT                              | 4     |
// | 11 UINT8, 12 INT8, 13 DOUBLE, 30 PACKED(8,3),           | 8     |
// | 32 ORBISTIMESTAMP                                       |       |
// | 15 DATE, 16 TIME                                        | 6     |
// | 17 TIMESTAMP, 19 GUID, 22-26 (the LOB variables)        | 16    |
// | 18 NUMERIC                                              | 19    |
// | 31 PACKED(15,3)                                         | 15    |
// | every other                                             | 0     |
// clang-format on
//
// 0 means that the binding gives the size (the character, binary, DECFLOAT,
// DECIMAL and BRISC stream host types), or that the host type has none.
#pragma once

#include <cstdint>

#include "interfaces/orvex/host_type.h"

namespace ORVEX {

constexpr std::int64_t fixedHostTypeSize(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_UINT1:
    case ORVEX_HOSTTYPE_INT1:
      return 1;
    case ORVEX_HOSTTYPE_UINT2:
    case ORVEX_HOSTTYPE_INT2:
      return 2;
    case ORVEX_HOSTTYPE_UINT4:
    case ORVEX_HOSTTYPE_INT4:
    case ORVEX_HOSTTYPE_FLOAT:
      return 4;
    case ORVEX_HOSTTYPE_UINT8:
    case ORVEX_HOSTTYPE_INT8:
    case ORVEX_HOSTTYPE_DOUBLE:
    case ORVEX_HOSTTYPE_PACKED_8_3:
    case ORVEX_HOSTTYPE_ORBISTIMESTAMP:
      return 8;
    case ORVEX_HOSTTYPE_DATE:
      return sizeof(OdbcDate);
    case ORVEX_HOSTTYPE_TIME:
      return sizeof(OdbcTime);
    case ORVEX_HOSTTYPE_TIMESTAMP:
      return sizeof(OdbcTimestamp);
    case ORVEX_HOSTTYPE_NUMERIC:
      return sizeof(OdbcNumeric);
    case ORVEX_HOSTTYPE_GUID:
    case ORVEX_HOSTTYPE_BLOB:
    case ORVEX_HOSTTYPE_ASCII_CLOB:
    case ORVEX_HOSTTYPE_UTF8_CLOB:
    case ORVEX_HOSTTYPE_UCS2_BE_CLOB:
    case ORVEX_HOSTTYPE_UCS2_LE_CLOB:
      return 16;
    case ORVEX_HOSTTYPE_PACKED_15_3:
      return 15;
    default:
      return 0;
  }
}

}  // namespace ORVEX
