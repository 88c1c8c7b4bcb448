// Trace printers of codes and their names: return codes, wire type codes,
// host types and the partition parameters of statement routing.
//
// Each prints a known value by its fixed name and an unknown one in a form
// that shows the number ("INVALID(7)") or as "UNKNOWN", so that no value is
// ever printed wrongly. The name functions return static texts. Nothing
// allocates or raises except through the stream's own exception mask.
#pragma once

#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/sql_type.h"
#include "zqt/base/iosfwd.h"

namespace ORVEX {

// The name of a return code ("ORVEX_OK" ... "ORVEX_INVALID_OBJECT"), or
// null for any other value.
const char* retcodeName(std::int32_t code) noexcept;

// The wire type code's name; the NULL form of a code that has one (the
// code plus 0x80) as that name and "_NULL"; any other code "INVALID(",
// the number, ")".
zqtc::ostream& printTypeCode(zqtc::ostream& out, std::uint8_t typeCode);

// The name of a type code as text (no NULL forms; 8 is "UNKNOWN", 74
// "ST_GEOMETRY", 75 "ST_POINT"; 48, 49 and 77 are known here); any other
// code "UNKNOWN".
const char* printSQLTypeName(std::uint8_t typeCode) noexcept;

// The name of a host type ("*** NOT SET ***" for 0); any other value
// "UNKNOWN".
const char* printHostTypeName(std::int32_t hostType) noexcept;

// A parameter that decides the partition of a routed statement.
struct PartitionParameter {
  std::int32_t index;
  std::uint8_t function;    // 1 YEAR, 2 MONTH, else none
  std::uint8_t typeLetter;  // the partitioning type
  std::uint8_t comparison;  // 0 GT, 1 GE, 2 EQ, 3 NE, 4 LE, 5 LT, else none
};

// The index, ": ", "YEAR(" or "MONTH(" for a function, the type's name or
// "INVALID(", the letter's number, ")", ")" for a function, then " GT",
// " GE", " EQ", " NE", " LE" or " LT".
zqtc::ostream& printPartitionParameter(zqtc::ostream& out, const PartitionParameter& parameter);

}  // namespace ORVEX

// The return code by name; any other value "INVALID(", the number, ")".
zqtc::ostream& operator<<(zqtc::ostream& out, ORVEX_Retcode code);
