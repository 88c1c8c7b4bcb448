#!/usr/bin/python3
"""Writes timestamp_literal_rows.inc (parseTimestampLiteral: the bare, quoted
and escape forms and the zone suffix) and datetime_validity_rows.inc
(DateTimeLiteral::isValid and TimeLiteral::isValid), worked out by a second
reading of the literal rules in this script; calendar facts from Python's
calendar module.

Run from anywhere: /usr/bin/python3 timestamp_literal_tables.py [--check]
"""

import calendar
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Table, main  # noqa: E402

GENERATOR = "timestamp_literal_tables.py"
BLANKS = " \t\n\v\f\r"
SEPARATORS = "-/."
DIGITS = "0123456789"


def valid_timestamp(year, month, day, hour, minute, second):
    if year < 0 or not 1 <= month <= 12:
        return False
    length = (29 if calendar.isleap(year) else 28) if month == 2 else \
        (30 if month in (4, 6, 9, 11) else 31)
    if not 1 <= day <= length:
        return False
    return (hour < 24 and minute < 60 and second < 60) or (hour, minute, second) == (23, 59, 60)


def valid_time(hour, minute, second):
    return (hour <= 23 and minute <= 59 and second <= 59) or \
        (hour, minute, second) in ((23, 59, 60), (24, 0, 0))


class Cursor:
    def __init__(self, text):
        self.text, self.pos = text, 0

    def end(self):
        return self.pos >= len(self.text)

    def peek(self):
        return "" if self.end() else self.text[self.pos]

    def take(self):
        c = self.peek()
        self.pos += 1
        return c

    def skip_blanks(self):
        while not self.end() and self.peek() in BLANKS:
            self.pos += 1

    def digits(self, most):
        """Up to most digits: (value, count)."""
        value = count = 0
        while count < most and not self.end() and self.peek() in DIGITS:
            value = value * 10 + int(self.take())
            count += 1
        return value, count


def fraction_of(cursor, at_least_one):
    """Digits after a '.': the first nine scaled to nanoseconds, the rest
    skipped; None when a digit is required and missing."""
    value, count = cursor.digits(9)
    if count == 0 and at_least_one:
        return None
    cursor.digits(10**9)
    return value * 10**(9 - count)


def zone_suffix(cursor):
    zulu, groups, hours, minutes, first = False, 0, 99, 0, True
    while not cursor.end() and cursor.peek() not in BLANKS:
        c = cursor.peek()
        if c in "+-Z":
            if not first:
                return False
            zulu = zulu or c == "Z"
            cursor.take()
        elif c == ":":
            if zulu or groups != 1:
                return False
            cursor.take()
            if cursor.end() or cursor.peek() not in DIGITS:
                return False
        elif zulu:
            return False
        elif c in DIGITS:
            value, count = cursor.digits(2)
            if count != 2 or groups == 2:
                return False
            if groups == 0:
                hours = value
            else:
                minutes = value
            groups += 1
        else:
            return False
        first = False
    return zulu or (hours < 24 and minutes < 60) or (hours == 24 and minutes == 0)


def parse(text):
    """parseTimestampLiteral: the fields, or None for false."""
    v = {"year": 0, "month": 1, "day": 1, "hour": 0, "minute": 0, "second": 0, "fraction": 0}
    c = Cursor(text)
    c.skip_blanks()
    if c.end():
        return None
    if c.peek() in "'{":
        return parse_quoted(text)
    if c.peek() not in DIGITS:
        return None

    def finish():
        ok = valid_timestamp(v["year"], v["month"], v["day"], v["hour"], v["minute"],
                             v["second"])
        return v if ok else None

    v["year"], _ = c.digits(4)
    if c.end():
        return finish()
    if c.peek() in DIGITS:
        return None
    if c.peek() in SEPARATORS:
        c.take()
        if c.end() or c.peek() not in DIGITS:
            return None
        v["month"], _ = c.digits(2)
        if c.end():
            return finish()
        if c.peek() in SEPARATORS:
            c.take()
            if c.end() or c.peek() not in DIGITS:
                return None
            v["day"], _ = c.digits(2)
            if c.end():
                return finish()
    # Time separator: one 'T' or one blank at most.
    if c.peek() == "T":
        c.take()
        if c.end():
            return None
    elif c.peek() in BLANKS:
        c.take()
        if c.end():
            return finish()
    if c.end() or c.peek() not in DIGITS:
        return None
    v["hour"], _ = c.digits(2)
    if c.end():
        return finish()
    for field in ("minute", "second"):
        if c.peek() != ":":
            break
        c.take()
        if c.end() or c.peek() not in DIGITS:
            return None
        v[field], _ = c.digits(2)
        if c.end():
            return finish()
    if c.peek() == ".":
        c.take()
        fraction = fraction_of(c, True)
        if fraction is None:
            return None
        v["fraction"] = fraction
        if c.end():
            return finish()
    if c.peek() in "Z+-":
        if not zone_suffix(c):
            return None
    c.skip_blanks()
    if not c.end():
        return None
    return finish()


def parse_quoted(text):
    v = {"year": 0, "month": 1, "day": 1, "hour": 0, "minute": 0, "second": 0, "fraction": 0}
    c = Cursor(text)
    c.skip_blanks()
    if c.end():
        return None
    escape = c.peek() == "{"
    if escape:
        c.take()
        if c.take() != "t" or c.take() != "s":
            return None
        c.skip_blanks()
        if c.end():
            return None
    if c.take() != "'":
        return None
    c.skip_blanks()
    if c.end():
        return None
    year, count = c.digits(4)
    if count != 4 or c.take() not in SEPARATORS or c.peek() not in ("0", "1"):
        return None
    month, count = c.digits(2)
    if count != 2 or c.take() not in SEPARATORS:
        return None
    day, count = c.digits(2)
    if count != 2:
        return None
    v.update(year=year, month=month, day=day)
    if not c.end() and c.peek() in BLANKS:
        c.take()
        fields = []
        for n in range(3):
            value, count = c.digits(2)
            if count != 2:
                return None
            fields.append(value)
            if n < 2 and c.take() != ":":
                return None
        v.update(hour=fields[0], minute=fields[1], second=fields[2])
        if c.peek() == ".":
            c.take()
            v["fraction"] = fraction_of(c, False)
    if not valid_timestamp(v["year"], v["month"], v["day"], v["hour"], v["minute"],
                           v["second"]):
        return None
    c.skip_blanks()
    if c.take() != "'":
        return None
    if escape:
        if c.end():
            return None
        c.skip_blanks()
        if c.end() or c.take() != "}":
            return None
    c.skip_blanks()
    return v if c.end() else None


EDGE_TEXTS = [
    "2020", "7", "12345", "2020-5", "2020/5/7 8", "2020.05.07T08:30", "2020-05-0710:20",
    "2020 10:20", "2020-05-07 ", "2020-05-07  ", "2020-05-07T", "2020-02-29", "2000-02-29",
    "1900-02-29", "2021-02-29", "2020-04-31", "2020-13-01", "2020-01-01 23:59:60",
    "2020-01-01 24:00:00", "2020-01-01 10:20:30.1", "2020-01-01 10:20:30.1234567891",
    "2020-01-01 10:20:30.", "'2020-01-01 10:20:30.'", "2020-01-01 10:20Z",
    "2020-01-01 10:20+05", "2020-01-01 10:20-0530", "2020-01-01 10:20+05:30",
    "2020-01-01 10:20+24", "2020-01-01 10:20+2400", "2020-01-01 10:20+5",
    "2020-01-01 10:20+05:", "2020-01-01 10:20+05:30:00", "2020-01-01 10:20Z1",
    "2020-01-01 10:20+24:01", "2020-01-01 10:20+", "'2020-01-01'", "  ' 2020-01-01' ",
    "'2020-01-01 10:20:30 '", "{ts '2020-01-01 10:20:30.5'}", "'2020-1-01'", "'2020-01-01 '",
    "'2020-21-01'", "{TS '2020-01-01'}", "{ts '2020-01-01'", "{d '2020-01-01'}",
    "2020-01-01 1\uff10:00",
]

MORE_TEXTS = [
    "", "   ", "x2020", "2020-", "2020-1-", "2020-01-01 10", "2020-01-01 10:", "2020-01-01 10:2",
    "2020-01-01 10:20:30", "2020-01-01 10:20:30.999999999", "2020-01-01 10.5",
    "2020-01-01 10:20.25", "2020-01-01 10:20:30Z", "2020-01-01 10:20:30.5+01:00",
    "2020-01-01 10:20:30  ", "2020-01-01 10:20:30 x", "  2020-01-01", "\t2020-01-01\n",
    "2020-1-1 1:2:3", "0-1-1", "9999-12-31 23:59:59", "2020-01-01 123", "2020-123",
    "2020x", "2020-01-01x", "2020-01-01 25:00", "2020-01-01 10:60", "2020-01-01T10:20:30",
    "2020/01/01", "2020.1.1", "'2020-01-01 10:20:30.123456789123'", "'2020-01-01 1:20:30'",
    "'2020/01/01'", "'2020-01-01' x", "{ts'2020-01-01'}", "{ts '2020-01-01' }",
    "{ts '2020-01-01'}   ", "{ ts '2020-01-01'}", "{ts '2020-01-01'x}", "''", "'",
    "'2020-02-30'", "{ts '2020-01-01 24:00:00'}", "2020-01-01 10:20Z ", "2020-01-01 10:20z",
    "2020-01-01 10:20 +05", "2020-01-01 10:20+05 ", "2020-01-01 10:20-24:00",
]


def literal_table():
    table = Table("timestamp_literal_rows.inc", GENERATOR, [
        "parseTimestampLiteral(value, begin, end). text is UTF-8; the 1-byte variant reads",
        "its bytes, the UCS-2 LE and BE variants its UTF-16 code units; every variant gives",
        "the same answer. ok: the result; the fields (year, month, day, hour, minute,",
        "second, fraction in ns) are checked only when ok is true.",
    ], ["group", "id", "text", "ok", "year", "month", "day", "hour", "minute", "second",
        "fraction"])
    for group, comment, texts in [
            ("edge_cases", "the literal parser's edge cases", EDGE_TEXTS),
            ("forms", "more bare, quoted and escape forms, blanks, fractions and zones",
             MORE_TEXTS)]:
        table.group(group, comment)
        for n, text in enumerate(texts):
            v = parse(text)
            fields = [0, 1, 1, 0, 0, 0, 0] if v is None else [
                v["year"], v["month"], v["day"], v["hour"], v["minute"], v["second"],
                v["fraction"]]
            table.row(f"{group}_{n:02d}", text, v is not None, *fields)
    return table


def validity_table():
    table = Table("datetime_validity_rows.inc", GENERATOR, [
        "DateTimeLiteral::isValid on {year, month, day, hour, minute, second, fraction 0}",
        "and TimeLiteral::isValid on {hour, minute, second}.",
    ], ["group", "id", "year", "month", "day", "hour", "minute", "second", "timestamp_valid",
        "time_valid"])
    table.group("calendar", "month lengths and leap years (divisible by 4, not by 100 unless "
                "by 400)")
    n = 0
    for year in (0, 1, 1900, 2000, 2019, 2020, 2100, 2400, 9999, -1):
        for month in (0, 1, 2, 3, 4, 6, 9, 11, 12, 13):
            for day in (0, 1, 28, 29, 30, 31, 32):
                table.row(f"date_{n:04d}", year, month, day, 0, 0, 0,
                          valid_timestamp(year, month, day, 0, 0, 0), valid_time(0, 0, 0))
                n += 1
    table.group("clock", "hours, minutes, seconds; 23:59:60 in both, 24:00:00 only as a time")
    n = 0
    for hour in (0, 12, 23, 24, 25):
        for minute in (0, 1, 59, 60):
            for second in (0, 59, 60, 61):
                table.row(f"time_{n:03d}", 2020, 6, 15, hour, minute, second,
                          valid_timestamp(2020, 6, 15, hour, minute, second),
                          valid_time(hour, minute, second))
                n += 1
    return table


if __name__ == "__main__":
    sys.exit(main(HERE, [literal_table(), validity_table()]))
