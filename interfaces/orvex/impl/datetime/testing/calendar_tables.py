#!/usr/bin/python3
"""Writes calendar_rows.inc (sampled dates and instants with their day
numbers and values) and calendar_summary.inc (FNV-1a digests over every day
from 0001-01-01 to 9999-12-31, which the C++ test recomputes in a loop).

Gregorian days (from 1582-10-15) come from Python's datetime (proleptic
Gregorian ordinals); the days before come from the Julian calendar worked out
here by hand (a leap year every fourth year), since Python has no Julian
calendar. The field checks follow calendar.isleap for every year; the ten
days 1582-10-05 to 1582-10-14 have no day number.

Run from anywhere: /usr/bin/python3 calendar_tables.py [--check]
"""

import array
import calendar
import datetime
import os
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Hex, Table, main  # noqa: E402

GENERATOR = "calendar_tables.py"
FIRST_GREGORIAN = datetime.date(1582, 10, 15)
# DAYDATE of 1582-10-15: the Julian days before it, plus 1.
JULIAN_MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]


def julian_days_before(year, month, day):
    """Days from Julian 0001-01-01 to the Julian date."""
    days = 365 * (year - 1) + (year - 1) // 4
    for m in range(1, month):
        days += 29 if m == 2 and year % 4 == 0 else JULIAN_MONTH_DAYS[m - 1]
    return days + day - 1


GREGORIAN_OFFSET = julian_days_before(1582, 10, 5) - (FIRST_GREGORIAN.toordinal() - 1)


def field_valid(year, month, day):
    if (year, month, day) == (0, 0, 0):
        return True
    if not (1 <= year <= 9999 and 1 <= month <= 12 and 1 <= day <= 31):
        return False
    return day <= calendar.monthrange(year, month)[1]


def daydate(year, month, day):
    """The DAYDATE of a valid date, None for the ten days without one."""
    if (year, month, day) >= (1582, 10, 15):
        return datetime.date(year, month, day).toordinal() - 1 + GREGORIAN_OFFSET + 1
    if (year, month, day) >= (1582, 10, 5):
        return None
    return julian_days_before(year, month, day) + 1


def seconddate(y, mo, d, h, mi, s):
    return (daydate(y, mo, d) - 1) * 86400 + h * 3600 + mi * 60 + s + 1


def longdate(y, mo, d, h, mi, s, f):
    return (seconddate(y, mo, d, h, mi, s) - 1) * 10_000_000 + f // 100 + 1


def summary_table():
    table = Table("calendar_summary.inc", GENERATOR, [
        "CRC-32 (zlib's) over every date the field checks accept, year 1 to 9999 in order:",
        "'daydate' covers each date's DAYDATE as 4 bytes little-endian (0 for a date without a",
        "day number) and 'dates' the year, month and day (2 bytes each, little-endian) of every",
        "day index 0 to 3652060 in order; count is the number of values covered.",
    ], ["group", "id", "count", "crc"])
    forward = array.array("i")
    for year in range(1, 10000):
        for month in range(1, 13):
            for day in range(1, calendar.monthrange(year, month)[1] + 1):
                forward.append(daydate(year, month, day) or 0)
    backward = array.array("H")
    day = datetime.date(1, 1, 1)
    for year in range(1, 1583):
        for month in range(1, 13):
            length = 29 if month == 2 and year % 4 == 0 else JULIAN_MONTH_DAYS[month - 1]
            for d in range(1, length + 1):
                if (year, month, d) == (1582, 10, 5):
                    break
                backward.extend((year, month, d))
            else:
                continue
            break
    day = FIRST_GREGORIAN
    for ordinal in range(FIRST_GREGORIAN.toordinal(), datetime.date(9999, 12, 31).toordinal() + 1):
        d = datetime.date.fromordinal(ordinal)
        backward.extend((d.year, d.month, d.day))
    if sys.byteorder != "little":
        forward.byteswap()
        backward.byteswap()
    table.group("all_days", "every day of the field calendar and every day index")
    table.row("daydate", len(forward), Hex(zlib.crc32(forward.tobytes()), 8))
    table.row("dates", len(backward) // 3, Hex(zlib.crc32(backward.tobytes()), 8))
    return table


DATES = {
    "edges": [(1, 1, 1), (1, 1, 31), (1, 2, 28), (1, 3, 1), (1, 12, 31), (2, 1, 1),
              (9999, 12, 31), (9999, 12, 30), (0, 0, 0), (0, 1, 1), (10000, 1, 1), (-1, 1, 1),
              (2024, 0, 10), (2024, 1, 0), (2024, 13, 1), (2024, 1, 32), (2024, 4, 31)],
    "leap": [(y, 2, d) for y in (1600, 1900, 2000, 2023, 2024, 2100, 2400) for d in (28, 29)] +
            [(y, 3, 1) for y in (1900, 2000, 2024, 2100)],
    "julian": [(4, 2, 29), (100, 2, 28), (100, 2, 29), (100, 3, 1), (1000, 12, 31),
               (1500, 2, 28), (1500, 2, 29), (1500, 3, 1), (1582, 10, 4)],
    "reform": [(1582, 10, d) for d in range(4, 17)],
    "modern": [(1970, 1, 1), (2020, 1, 1), (2024, 2, 9), (2024, 5, 1), (2024, 5, 2)],
}

INSTANTS = {
    "midnight": [(1, 1, 1, 0, 0, 0, 0), (1, 1, 1, 0, 0, 1, 0), (1, 1, 2, 0, 0, 0, 0),
                 (2021, 1, 1, 0, 0, 0, 0)],
    "last_second": [(y, m, d, 23, 59, 59, 999_999_999) for (y, m, d) in
                    [(1, 1, 1), (1582, 10, 4), (1582, 10, 15), (2000, 2, 29), (9999, 12, 31)]],
    "end_of_day": [(2020, 12, 31, 24, 0, 0, 0), (2024, 5, 1, 24, 0, 0, 0),
                   (9999, 12, 31, 24, 0, 0, 0)],
    "ticks": [(1, 1, 1, 0, 0, 0, f) for f in (99, 100, 199, 999_999_900, 999_999_999)] +
             [(2024, 2, 9, 12, 34, 56, 123_456_789)],
}


def rows_table():
    table = Table("calendar_rows.inc", GENERATOR, [
        "Dates: {group, id, year, month, day, valid, defined, daydate}: valid is isValidDate,",
        "defined is dayNumberDefined for a valid non-empty date and daydate its DAYDATE (else 0).",
        "Instants: the same with hour, minute, second, fraction and seconddate, longdate and",
        "secondtime (group names start with 'at_').",
    ], ["group", "id", "year", "month", "day", "hour", "minute", "second", "fraction", "valid",
        "defined", "daydate", "seconddate", "longdate", "secondtime"])
    for group, dates in DATES.items():
        table.group(group, "dates: " + group)
        for n, (y, mo, d) in enumerate(dates):
            valid = field_valid(y, mo, d)
            value = daydate(y, mo, d) if valid and (y, mo, d) != (0, 0, 0) else None
            table.row(f"{group}_{n:02d}", y, mo, d, 0, 0, 0, 0, valid, value is not None,
                      value or 0, 0, 0, 0)
    for group, instants in INSTANTS.items():
        table.group("at_" + group, "instants: " + group)
        for n, (y, mo, d, h, mi, s, f) in enumerate(instants):
            table.row(f"{group}_{n:02d}", y, mo, d, h, mi, s, f, True, True, daydate(y, mo, d),
                      seconddate(y, mo, d, h, mi, s), longdate(y, mo, d, h, mi, s, f),
                      h * 3600 + mi * 60 + s + 1)
    return table


if __name__ == "__main__":
    sys.exit(main(HERE, [rows_table(), summary_table()]))
