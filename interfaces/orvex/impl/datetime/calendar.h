// The calendar of the day-numbered date and time types (DAYDATE,
// SECONDTIME, SECONDDATE, LONGDATE) and the field checks of the ODBC date,
// time and timestamp structures.
//
// Day numbers count from 0001-01-01 in the Julian calendar up to 1582-10-04;
// the next day is 1582-10-15, from which the Gregorian calendar applies.
// The values (1 is the first of each type, 0 is the empty value):
//   DAYDATE     days since 0001-01-01, plus 1 (9999-12-31 is 3652061)
//   SECONDTIME  seconds since midnight, plus 1 (24:00:00 is 86401)
//   SECONDDATE  seconds since 0001-01-01 00:00:00, plus 1
//   LONGDATE    100-nanosecond ticks since 0001-01-01 00:00:00, plus 1
//               (nanoseconds truncated to whole ticks)
// The field checks apply the Gregorian leap-year rule to every year, so
// that 1500-02-29 is refused although the Julian count has that day. The
// ten dates 1582-10-05 to 1582-10-14 pass the field checks but have no day
// number: dayNumberDefined refuses them, so that no caller turns them into
// another date.
//
// Pure functions without state; any thread may call them.
#pragma once

#include <cstdint>

#include "interfaces/orvex/host_type.h"

namespace ORVEX::DateTime {

inline constexpr std::int32_t LAST_DAYDATE = 3652061;               // 9999-12-31
inline constexpr std::int32_t DAYDATE_NULL = 3652062;               // the wire's NULL
inline constexpr std::int32_t SECONDTIME_NULL = 86402;              // the wire's NULL
inline constexpr std::int64_t SECONDDATE_NULL = 315538070401;       // the wire's NULL
inline constexpr std::int64_t LONGDATE_NULL = 3155380704000000001;  // the wire's NULL
inline constexpr std::int64_t TICKS_PER_SECOND = 10000000;
inline constexpr std::int64_t TICKS_PER_DAY = 864000000000;

// True when a day number exists for the valid date: every date but
// 1582-10-05 to 1582-10-14.
bool dayNumberDefined(std::int32_t year, std::uint32_t month, std::uint32_t day) noexcept;

// The Julian day number of a valid date (0001-01-01 is 1721424).
std::int32_t julianDayNumber(std::int32_t year, std::uint32_t month, std::uint32_t day) noexcept;

// The values of valid fields whose date has a day number (hour 24 only as
// 24:00:00, counting as the next day's midnight).
std::int32_t daydateValue(std::int32_t year, std::uint32_t month, std::uint32_t day) noexcept;
std::int32_t secondtimeValue(std::uint32_t hour, std::uint32_t minute,
                             std::uint32_t second) noexcept;
std::int64_t seconddateValue(const OdbcTimestamp& value) noexcept;
std::int64_t longdateValue(const OdbcTimestamp& value) noexcept;

// No more days than the month (1-12) has; 29 February in Gregorian leap
// years only.
bool checkDayOfMonth(std::uint32_t day, std::uint32_t month, std::int32_t year) noexcept;
// 0000-00-00, or year 1-9999, month 1-12 and a day of the month.
bool isValidDate(const OdbcDate& value) noexcept;
// Hour below 24 with minute and second below 60, or exactly 24:00:00.
bool isValidTime(const OdbcTime& value) noexcept;
// All seven fields 0, or a valid date (not the empty one) and a valid
// time; the fraction is not examined.
bool isValidTimestamp(const OdbcTimestamp& value) noexcept;

// The calendar date of day index k (days since 0001-01-01, any value: the
// wire's values are not validated). There is no year 0: the year before 1
// is -1. `year` is the full year; callers narrow it.
struct CalendarDate {
  std::int64_t year;
  std::uint32_t month;
  std::uint32_t day;
};
CalendarDate dateOfDayIndex(std::int64_t k) noexcept;

}  // namespace ORVEX::DateTime
