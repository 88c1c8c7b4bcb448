// Trace printers of identifiers and time stamps: result set and statement
// ids as the server hands them out, and calendar times.
//
// Nothing allocates or raises except through the stream's own exception
// mask; no line end is written.
#pragma once

#include <cstdint>

#include "zqt/base/iosfwd.h"

namespace ORVEX {

// An identifier of the server (8 bytes in wire order) and the number the
// library gives it.
struct TraceIdentifier {
  std::uint8_t id[8];
  std::int32_t number;
};

// A calendar time; nothing is printed unless `valid` is set.
struct TraceTimeRecord {
  std::uint8_t valid;
  std::uint16_t year;
  std::uint16_t month;
  std::uint16_t dayOfWeek;
  std::uint16_t day;
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::uint16_t millisecond;
};

// "RESULT[", the 8 bytes as 16 upper-case hex digits in memory order, ":",
// the number, "]".
zqtc::ostream& printResultSetID(zqtc::ostream& out, const TraceIdentifier& id);

// "STATEMENT[", the 16 hex digits, "(", the 8 bytes read as an unsigned
// 64-bit number in the machine's order in decimal, "):", the number, "] ".
zqtc::ostream& printStatementID(zqtc::ostream& out, const TraceIdentifier& id);

// "YYYY-MM-DD HH:MM:SS.mmm000" (four digits of the year, two of the other
// fields, three of the millisecond, then three zeros); nothing when the
// record is not valid.
zqtc::ostream& printTimestamp(zqtc::ostream& out, const TraceTimeRecord& time);

// printTimestamp of the current local time.
zqtc::ostream& printCurrentTime(zqtc::ostream& out);

}  // namespace ORVEX
