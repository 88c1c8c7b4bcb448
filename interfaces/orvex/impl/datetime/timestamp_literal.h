// Date and timestamp literals as applications write them: the parser that
// turns a partition key's text into a timestamp, and the validity checks of
// dates and times that the converters share.
//
// Three literal forms are read (the parser decides by the first non-blank
// character):
//   bare     2020, 2020-5, 2020/05/07 8, 2020.05.07T08:30:00.5+05:30
//            (year 1-4 digits; month and day 1-2 digits after "-", "/" or
//            "."; a "T" or one blank, or nothing, before the hour; minute
//            and second after ":"; a fraction after "."; a zone Z, +hh,
//            -hhmm or +hh:mm that is checked but not applied)
//   quoted   '2020-01-01' or '2020-01-01 10:20:30.5' (fixed digit counts)
//   escape   {ts '2020-01-01 10:20:30'}
// Blanks are space and 09-0D. Fields the text leaves out keep the defaults
// year 0, month 1, day 1, 00:00:00, fraction 0; the fraction counts
// nanoseconds (its first nine digits; further digits are dropped).
//
// Rules every parser keeps:
// * The text is the code units in [begin, end): single bytes (ASCII or
//   UTF-8 text, where a byte 80-FF matches nothing) or UCS-2 units in either
//   byte order, of which only units with a zero high byte match ASCII
//   characters. A trailing half unit counts as the end.
// * Nothing past end is read, nothing allocated, nothing reported: a parser
//   answers true or false, and after false the value is partly filled and
//   must not be used.
// Pure; any thread may call.
//
// The library orvex_datetime (interfaces/orvex/impl/datetime/) holds dates and times as
// applications and partition keys write them: the date and timestamp literal parser (bare, quoted
// and escape forms, in bytes or UCS-2 of either byte order), the text forms of date and time
// parameters, the date and time validity checks, and the day-number calendar of the DAYDATE family
// (calendar.h) that the converters and translators share.
#pragma once

#include <cstdint>

#include "interfaces/orvex/host_type.h"

namespace ORVEX {

// How the literal's code units are stored.
enum class LiteralCodeUnit { Byte, UCS2LE, UCS2BE };

// The whole text as a bare, quoted or escape literal whose result passes
// DateTimeLiteral::isValid.
bool parseTimestampLiteral(OdbcTimestamp& value, const void* begin, const void* end,
                           LiteralCodeUnit unit) noexcept;

// What a literal's reading found besides its fields.
struct LiteralFlags {
  bool dateOnly = true;  // no time part was read
  // Every digit read was 0, no zone was given and a quoted literal had no
  // fraction; reported for every literal whose form is complete, also when
  // its fields fail DateTimeLiteral::isValid (0000-00-00).
  bool allZero = false;
};

// parseTimestampLiteral with the flags of the reading.
bool parseTimestampLiteral(OdbcTimestamp& value, const void* begin, const void* end,
                           LiteralCodeUnit unit, LiteralFlags& flags) noexcept;

// The quoted or the escape form, from `begin` (leading blanks allowed).
bool parseQuotedTimestampLiteral(OdbcTimestamp& value, const void* begin, const void* end,
                                 LiteralCodeUnit unit) noexcept;

// A zone suffix at `cursor` (Z, or a sign with hh, hhmm or hh:mm up to 24:00),
// ending at `end` or a blank; moves the cursor behind what it read.
bool parseTimeZoneSuffix(const std::uint8_t*& cursor, const std::uint8_t* end,
                         LiteralCodeUnit unit) noexcept;

// Reads up to two digits at `cursor` into `number` (0 when none), moving the
// cursor; true when exactly two were read.
bool readTwoDigits(const std::uint8_t*& cursor, const std::uint8_t* end, std::uint16_t& number,
                   LiteralCodeUnit unit) noexcept;

// 29 for a leap year of the Gregorian calendar (divisible by 4, and not by
// 100 unless by 400), else 28.
int daysInFebruary(int year) noexcept;

// The four blanks the key normalisers skip: space, tab, CR and LF.
bool isKeyBlank(std::uint32_t character) noexcept;

struct DateTimeLiteral {
  // Year not negative, month 1-12, day within the month, and hour 0-23,
  // minute 0-59, second 0-59, or exactly 23:59:60. The fraction is not
  // checked; 24:00:00 is no valid timestamp.
  static bool isValid(const OdbcTimestamp& value) noexcept;
};

struct TimeLiteral {
  // Hour 0-23 with minute and second 0-59, exactly 23:59:60, or exactly
  // 24:00:00.
  static bool isValid(const OdbcTime& value) noexcept;
};

}  // namespace ORVEX
