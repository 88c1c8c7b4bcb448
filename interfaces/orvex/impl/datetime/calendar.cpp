// Day numbers by integer arithmetic (the date to day number formulas of the
// Julian and the Gregorian calendar, and their inversion).
#include "interfaces/orvex/impl/datetime/calendar.h"

namespace ORVEX::DateTime {
namespace {

constexpr std::int32_t FIRST_GREGORIAN_JDN = 2299161;  // 1582-10-15
constexpr std::int32_t JDN_OF_DAY_INDEX_0 = 1721424;   // 0001-01-01 (Julian)

// From 1582-10-15 on (the order of year, month and day as one key).
bool isGregorian(std::int32_t year, std::uint32_t month, std::uint32_t day) noexcept {
  return 372 * year + 31 * static_cast<std::int32_t>(month) + static_cast<std::int32_t>(day) >=
         588829;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) noexcept {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

bool dayNumberDefined(std::int32_t year, std::uint32_t month, std::uint32_t day) noexcept {
  return !(year == 1582 && month == 10 && day >= 5 && day <= 14);
}

std::int32_t julianDayNumber(std::int32_t year, std::uint32_t month, std::uint32_t day) noexcept {
  const std::int32_t a = month <= 2 ? 1 : 0;
  const std::int32_t y = year + 4800 - a;
  const std::int32_t m = static_cast<std::int32_t>(month) + 12 * a - 3;
  const std::int32_t common = static_cast<std::int32_t>(day) + (153 * m + 2) / 5 + 365 * y + y / 4;
  return isGregorian(year, month, day) ? common - y / 100 + y / 400 - 32045 : common - 32083;
}

std::int32_t daydateValue(std::int32_t year, std::uint32_t month, std::uint32_t day) noexcept {
  return julianDayNumber(year, month, day) - (JDN_OF_DAY_INDEX_0 - 1);
}

std::int32_t secondtimeValue(std::uint32_t hour, std::uint32_t minute,
                             std::uint32_t second) noexcept {
  return static_cast<std::int32_t>(hour * 3600 + minute * 60 + second + 1);
}

std::int64_t seconddateValue(const OdbcTimestamp& v) noexcept {
  const std::int64_t days = daydateValue(v.year, v.month, v.day) - 1;
  return days * 86400 + std::int64_t{v.hour} * 3600 + v.minute * 60 + v.second + 1;
}

std::int64_t longdateValue(const OdbcTimestamp& v) noexcept {
  return (seconddateValue(v) - 1) * TICKS_PER_SECOND + v.fraction / 100 + 1;
}

bool checkDayOfMonth(std::uint32_t day, std::uint32_t month, std::int32_t year) noexcept {
  static constexpr std::uint8_t DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day <= DAYS[month - 1]) return true;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && day == 29 && leap;
}

namespace {

bool isValidCalendarDate(std::int16_t year, std::uint16_t month, std::uint16_t day) noexcept {
  const auto y = static_cast<std::uint16_t>(year);  // a negative year fails as a large one
  if (y < 1 || y > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  return checkDayOfMonth(day, month, year);
}

}  // namespace

bool isValidDate(const OdbcDate& v) noexcept {
  if (v.year == 0 && v.month == 0 && v.day == 0) return true;
  return isValidCalendarDate(v.year, v.month, v.day);
}

bool isValidTime(const OdbcTime& v) noexcept {
  if (v.hour == 24) return v.minute == 0 && v.second == 0;
  return v.hour < 24 && v.minute < 60 && v.second < 60;
}

bool isValidTimestamp(const OdbcTimestamp& v) noexcept {
  if (v.year == 0 && v.month == 0 && v.day == 0 && v.hour == 0 && v.minute == 0 &&
      v.second == 0 && v.fraction == 0) {
    return true;
  }
  return isValidCalendarDate(v.year, v.month, v.day) &&
         isValidTime(OdbcTime{v.hour, v.minute, v.second});
}

CalendarDate dateOfDayIndex(std::int64_t k) noexcept {
  const std::int64_t j = k + JDN_OF_DAY_INDEX_0;
  std::int64_t f = j + 1401;
  if (j >= FIRST_GREGORIAN_JDN) f += floorDiv(floorDiv(4 * j + 274277, 146097) * 3, 4) - 38;
  const std::int64_t e = 4 * f + 3;
  const std::int64_t g = floorDiv(e - floorDiv(e, 1461) * 1461, 4);
  const std::int64_t h = 5 * g + 2;
  const auto day = static_cast<std::uint32_t>((h % 153) / 5 + 1);
  const auto month = static_cast<std::uint32_t>((h / 153 + 2) % 12 + 1);
  std::int64_t year = floorDiv(e, 1461) - 4716 + (14 - static_cast<std::int64_t>(month)) / 12;
  if (year <= 0) --year;
  return {year, month, day};
}

}  // namespace ORVEX::DateTime
