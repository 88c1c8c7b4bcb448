// The text forms of dates, times and timestamps that applications bind to
// date and time parameters, read into the ODBC structures.
//
// Forms (after leading and trailing blanks, space and 09-0D, are dropped;
// an empty or blank text is the empty value):
//   digits only   by their count: times HH, HHMM, HHMMSS, or 14 digits of
//                 a timestamp (the time taken); dates and timestamps YYYY
//                 (1-4 digits), YYYYMM, YYYYMMDD, and for timestamps also
//                 YYYYMMDDHH, YYYYMMDDHHMM, YYYYMMDDHHMMSS and 20 digits
//                 (six of them microseconds); dates take the first eight of
//                 14. All zeros are the empty date and timestamp; a time of
//                 zeros is midnight.
//   time literal  H[H][[:]M[M][[:]S[S]]][.digits] (a one-digit minute or
//                 second needs its colon), or '12:30:00' and {t '12:30:00'}
//                 with exactly two digits a field
//   timestamp     the literals of timestamp_literal.h; a time takes the
//                 time of a timestamp that has one, a date the date of any
//   literal
// A date or timestamp literal whose digits are all 0 is the empty value.
// The results pass isValidTime, isValidDate or isValidTimestamp
// (calendar.h): 24:00:00 is a time and a compact timestamp's time, 23:59:60
// never.
//
// The text is `length` bytes of ASCII, UTF-8 or CESU-8 (nothing outside
// them is read, nothing allocated); a byte outside ASCII makes it illegal.
// Each parser answers false for an illegal text; on true `empty` says the
// text is the empty value, and the structure is then all zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/host_type.h"

namespace ORVEX::DateTime {

bool parseTimeText(const std::uint8_t* text, std::size_t length, OdbcTime& value,
                   bool& empty) noexcept;
bool parseDateText(const std::uint8_t* text, std::size_t length, OdbcDate& value,
                   bool& empty) noexcept;
bool parseTimestampText(const std::uint8_t* text, std::size_t length, OdbcTimestamp& value,
                        bool& empty) noexcept;

}  // namespace ORVEX::DateTime
