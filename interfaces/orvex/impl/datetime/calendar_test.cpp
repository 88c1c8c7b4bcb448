// The calendar against the tables of testing/calendar_tables.py: sampled
// dates and instants, and digests of every day of years 1 to 9999 worked
// out from Python's datetime (and, before 1582-10-15, a Julian count).
#include "interfaces/orvex/impl/datetime/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ORVEX::DateTime {
namespace {

struct CalendarRow {
  const char* group;
  const char* id;
  int year, month, day, hour, minute, second;
  std::uint32_t fraction;
  bool valid, defined;
  std::int32_t daydate;
  std::int64_t seconddate, longdate;
  std::int32_t secondtime;
};
const CalendarRow CALENDAR_ROWS[] = {
#include "interfaces/orvex/impl/datetime/testing/calendar_rows.inc"
};

struct CalendarSummary {
  const char* group;
  const char* id;
  std::uint32_t count;
  std::uint32_t crc;
};
const CalendarSummary CALENDAR_SUMMARY[] = {
#include "interfaces/orvex/impl/datetime/testing/calendar_summary.inc"
};

OdbcTimestamp timestampOf(const CalendarRow& r) {
  return OdbcTimestamp{static_cast<std::int16_t>(r.year),
                       static_cast<std::uint16_t>(r.month),
                       static_cast<std::uint16_t>(r.day),
                       static_cast<std::uint16_t>(r.hour),
                       static_cast<std::uint16_t>(r.minute),
                       static_cast<std::uint16_t>(r.second),
                       r.fraction};
}

TEST(Calendar, SampledDatesAndInstants) {
  for (const CalendarRow& r : CALENDAR_ROWS) {
    const OdbcTimestamp t = timestampOf(r);
    const OdbcDate date{t.year, t.month, t.day};
    SCOPED_TRACE(r.id);
    if (r.group[0] != 'a') {  // the date groups
      EXPECT_EQ(isValidDate(date), r.valid);
      if (!r.valid || (r.year == 0 && r.month == 0)) continue;
      EXPECT_EQ(dayNumberDefined(r.year, t.month, t.day), r.defined);
      if (r.defined) {
        EXPECT_EQ(daydateValue(r.year, t.month, t.day), r.daydate);
      }
      continue;
    }
    EXPECT_TRUE(isValidTimestamp(t));
    EXPECT_EQ(daydateValue(r.year, t.month, t.day), r.daydate);
    EXPECT_EQ(seconddateValue(t), r.seconddate);
    EXPECT_EQ(longdateValue(t), r.longdate);
    EXPECT_EQ(secondtimeValue(t.hour, t.minute, t.second), r.secondtime);
  }
}

// The CRC-32 (zlib's) of the little-endian bytes put into it, worked out
// as they come: the digests cover millions of bytes, which the test keeps
// no copy of.
class LittleEndianCrc32 {
 public:
  LittleEndianCrc32() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table_[i] = c;
    }
  }
  void put(std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) crc_ = table_[(crc_ ^ (value >> (8 * i))) & 0xFF] ^ (crc_ >> 8);
  }
  std::uint32_t value() const { return crc_ ^ 0xFFFFFFFFu; }

 private:
  std::uint32_t table_[256];
  std::uint32_t crc_ = 0xFFFFFFFFu;
};

// Every date the checks accept, in order, and every day index back to its
// date; each day number is one more than the previous one's, and each day's
// last second and tick end right before the next day's first.
TEST(Calendar, EveryDayMatchesTheReferenceDigests) {
  LittleEndianCrc32 forward;
  std::uint32_t count = 0;
  std::int32_t previous = 0;
  for (std::int32_t y = 1; y <= 9999; ++y) {
    for (std::uint16_t m = 1; m <= 12; ++m) {
      for (std::uint16_t d = 1; d <= 31; ++d) {
        if (!isValidDate(OdbcDate{static_cast<std::int16_t>(y), m, d})) continue;
        ++count;
        if (!dayNumberDefined(y, m, d)) {
          forward.put(0, 4);
          continue;
        }
        const std::int32_t v = daydateValue(y, m, d);
        forward.put(static_cast<std::uint32_t>(v), 4);
        // 1500-02-29 and its like are refused, so the count jumps there.
        const bool julianLeapDay = y < 1582 && y % 100 == 0 && y % 400 != 0 && m == 3 && d == 1;
        ASSERT_EQ(v, previous + (julianLeapDay ? 2 : 1)) << y << "-" << m << "-" << d;
        previous = v;
        // The last second and the last tick of the day, and 24:00:00 as
        // the next day's midnight.
        const auto year = static_cast<std::int16_t>(y);
        const OdbcTimestamp last{year, m, d, 23, 59, 59, 999999999};
        const OdbcTimestamp end{year, m, d, 24, 0, 0, 0};
        ASSERT_EQ(seconddateValue(last), std::int64_t{v} * 86400);
        ASSERT_EQ(longdateValue(last), std::int64_t{v} * TICKS_PER_DAY);
        ASSERT_EQ(seconddateValue(end), std::int64_t{v} * 86400 + 1);
        ASSERT_EQ(longdateValue(end), std::int64_t{v} * TICKS_PER_DAY + 1);
      }
    }
  }
  EXPECT_EQ(previous, LAST_DAYDATE);
  EXPECT_EQ(count, CALENDAR_SUMMARY[0].count);
  EXPECT_EQ(forward.value(), CALENDAR_SUMMARY[0].crc);

  LittleEndianCrc32 backward;
  for (std::int64_t k = 0; k < LAST_DAYDATE; ++k) {
    const CalendarDate c = dateOfDayIndex(k);
    backward.put(static_cast<std::uint32_t>(c.year), 2);
    backward.put(c.month, 2);
    backward.put(c.day, 2);
  }
  EXPECT_EQ(static_cast<std::uint32_t>(LAST_DAYDATE), CALENDAR_SUMMARY[1].count);
  EXPECT_EQ(backward.value(), CALENDAR_SUMMARY[1].crc);
}

// Wire values are not validated: far outside the calendar the inversion
// still gives a month and a day in range, and there is no year 0.
TEST(Calendar, DayIndicesOutsideTheCalendar) {
  for (const std::int64_t k : {std::int64_t{-1}, std::int64_t{-366}, std::int64_t{INT32_MIN},
                               std::int64_t{INT32_MAX}, std::int64_t{1} << 40}) {
    const CalendarDate c = dateOfDayIndex(k);
    EXPECT_NE(c.year, 0) << k;
    EXPECT_TRUE(c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= 31) << k;
  }
  EXPECT_EQ(dateOfDayIndex(-1).year, -1);
  EXPECT_EQ(dateOfDayIndex(-1).month, 12u);
  EXPECT_EQ(dateOfDayIndex(-1).day, 31u);
}

}  // namespace
}  // namespace ORVEX::DateTime
