// The application-side types of bound variables (ORVEX_HostType) and the
// fixed layouts of the ODBC structures among them.
//
// The numbers are part of the exported interface; they never change. 0
// marks a variable that is not bound. The structures are laid out as the
// applications' ODBC headers lay them out (natural alignment, no padding
// beyond it).
#pragma once

#include <cstdint>

enum ORVEX_HostType : std::int32_t {
  ORVEX_HOSTTYPE_NOT_SET = 0,
  ORVEX_HOSTTYPE_BINARY = 1,
  ORVEX_HOSTTYPE_ASCII = 2,
  ORVEX_HOSTTYPE_UTF8 = 4,
  ORVEX_HOSTTYPE_UINT1 = 5,
  ORVEX_HOSTTYPE_INT1 = 6,
  ORVEX_HOSTTYPE_UINT2 = 7,
  ORVEX_HOSTTYPE_INT2 = 8,
  ORVEX_HOSTTYPE_UINT4 = 9,
  ORVEX_HOSTTYPE_INT4 = 10,
  ORVEX_HOSTTYPE_UINT8 = 11,
  ORVEX_HOSTTYPE_INT8 = 12,
  ORVEX_HOSTTYPE_DOUBLE = 13,
  ORVEX_HOSTTYPE_FLOAT = 14,
  ORVEX_HOSTTYPE_DATE = 15,       // OdbcDate
  ORVEX_HOSTTYPE_TIME = 16,       // OdbcTime
  ORVEX_HOSTTYPE_TIMESTAMP = 17,  // OdbcTimestamp
  ORVEX_HOSTTYPE_NUMERIC = 18,    // OdbcNumeric
  ORVEX_HOSTTYPE_GUID = 19,
  ORVEX_HOSTTYPE_UCS2_BE = 20,
  ORVEX_HOSTTYPE_UCS2_LE = 21,
  ORVEX_HOSTTYPE_BLOB = 22,
  ORVEX_HOSTTYPE_ASCII_CLOB = 23,
  ORVEX_HOSTTYPE_UTF8_CLOB = 24,
  ORVEX_HOSTTYPE_UCS2_BE_CLOB = 25,
  ORVEX_HOSTTYPE_UCS2_LE_CLOB = 26,
  ORVEX_HOSTTYPE_BRISC_STREAM = 27,
  ORVEX_HOSTTYPE_RAW_HEX = 28,
  ORVEX_HOSTTYPE_DECIMAL = 29,  // packed decimal; the indicator holds precision and scale
  ORVEX_HOSTTYPE_PACKED_8_3 = 30,
  ORVEX_HOSTTYPE_PACKED_15_3 = 31,
  ORVEX_HOSTTYPE_ORBISTIMESTAMP = 32,
  ORVEX_HOSTTYPE_ASCII_7BIT = 33,  // no display name
  ORVEX_HOSTTYPE_DECFLOAT_IBM = 34,
  ORVEX_HOSTTYPE_CESU8 = 37,
  ORVEX_HOSTTYPE_UCS4_BE = 41,
  ORVEX_HOSTTYPE_UCS4_LE = 42,
  ORVEX_HOSTTYPE_DECFLOAT_INTEL = 43,
  ORVEX_HOSTTYPE_BRISC_ITAB = 44,
  ORVEX_HOSTTYPE_USERDEFINED = 100,
};

namespace ORVEX {

// The ODBC date structure of ORVEX_HOSTTYPE_DATE.
struct OdbcDate {
  std::int16_t year;
  std::uint16_t month;
  std::uint16_t day;
};

// The ODBC time structure of ORVEX_HOSTTYPE_TIME.
struct OdbcTime {
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
};

// The ODBC timestamp structure of ORVEX_HOSTTYPE_TIMESTAMP; the fraction
// counts nanoseconds.
struct OdbcTimestamp {
  std::int16_t year;
  std::uint16_t month;
  std::uint16_t day;
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::uint32_t fraction;
};

// The ODBC numeric structure of ORVEX_HOSTTYPE_NUMERIC: the magnitude is
// an unsigned little-endian integer.
struct OdbcNumeric {
  std::uint8_t precision;
  std::int8_t scale;
  std::uint8_t sign;
  std::uint8_t val[16];
};

static_assert(sizeof(OdbcDate) == 6 && sizeof(OdbcTime) == 6);
static_assert(sizeof(OdbcTimestamp) == 16 && sizeof(OdbcNumeric) == 19);

}  // namespace ORVEX
