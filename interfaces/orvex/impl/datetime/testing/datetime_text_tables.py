#!/usr/bin/python3
"""Writes datetime_text_rows.inc: texts bound to TIME, DATE and TIMESTAMP
parameters with what they must give, grouped by rule. The expected fields
are written by hand from the text rules (the forms of datetime_text.h); the
calendar verdict of every accepted date comes from Python's datetime, so a
row whose hand value names no real day fails here, not in C++.

Run from anywhere: /usr/bin/python3 datetime_text_tables.py [--check]
"""

import datetime
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Table, main  # noqa: E402

GENERATOR = "datetime_text_tables.py"
EMPTY = "empty"
BAD = None

# (text, result): result is BAD, EMPTY, or the fields (h, mi, s) for times,
# (y, mo, d) for dates and (y, mo, d, h, mi, s, fraction) for timestamps.
TIME = {
    "blank": [("", EMPTY), ("   ", EMPTY), ("\t\r\n", EMPTY), (" 12:30 ", (12, 30, 0))],
    "compact": [("7", (7, 0, 0)), ("0730", (7, 30, 0)), ("073015", (7, 30, 15)),
                ("20240209073015", (7, 30, 15)), ("073", BAD), ("07301", BAD),
                ("000000", (0, 0, 0)), ("240000", (24, 0, 0)), ("240001", BAD),
                ("2400", (24, 0, 0)), ("25", BAD), ("0760", BAD)],
    "literal": [("9:5", (9, 5, 0)), ("9:05:30.999", (9, 5, 30)), ("12:3", (12, 3, 0)),
                ("12:3:4", (12, 3, 4)), ("123:4", (12, 3, 4)), ("12:3.5", BAD),
                ("12:30:5", (12, 30, 5)), ("12:3015", (12, 30, 15)), ("12:301", BAD),
                ("24:00:00", (24, 0, 0)), ("24:00:01", BAD), ("23:59:60", BAD),
                ("12:30 PM", BAD), ("12:", BAD), ("12:30:", BAD), ("12:60", BAD),
                ("12:30:00.", (12, 30, 0)), ("12:30:00 x", BAD)],
    "quoted": [("'12:30:00'", (12, 30, 0)), ("{t '12:30:00'}", (12, 30, 0)),
               ("{t'12:30:00'}", (12, 30, 0)), (" ' 12:30:00 ' ", (12, 30, 0)),
               ("'12:30'", BAD), ("'12:30:00.5'", BAD), ("'24:00:00'", BAD),
               ("{t '12:30:00'", BAD), ("{d '12:30:00'}", BAD)],
    "via_timestamp": [("2024-02-09 12:30:00", (12, 30, 0)),
                      ("{ts '2024-02-09 12:30:00'}", (12, 30, 0)), ("2024-02-09", BAD),
                      ("12:30:00Z", BAD), ("2024-02-09 12:30:00Z", (12, 30, 0)),
                      ("2024-02-09T07:08", (7, 8, 0))],
    "foreign": [("\uff11\uff12:30", BAD), ("12:3\u00e9", BAD)],
}

DATE = {
    "blank": [("", EMPTY), (" \t ", EMPTY), ("  2024-02-09  ", (2024, 2, 9))],
    "compact": [("2024", (2024, 1, 1)), ("202402", (2024, 2, 1)), ("20240209", (2024, 2, 9)),
                ("20240209123456", (2024, 2, 9)), ("20240209996199", (2024, 2, 9)),
                ("0", EMPTY), ("0000", EMPTY), ("000000", EMPTY), ("00000000", EMPTY),
                ("00000000123456", EMPTY), ("000005", BAD), ("1", (1, 1, 1)),
                ("12", (12, 1, 1)), ("123", (123, 1, 1)), ("20240230", BAD),
                ("2024020912", BAD), ("20240209123456000000", BAD), ("12345", BAD)],
    "separators": [("2024-2-9", (2024, 2, 9)), ("2024/02/09", (2024, 2, 9)),
                   ("2024.02.09", (2024, 2, 9)), ("2024-02/09", (2024, 2, 9)),
                   ("2024-02", (2024, 2, 1)), ("2024-02-09 12:30:00", (2024, 2, 9)),
                   ("2024-02-09T12:30", (2024, 2, 9)), ("2024_02_09", BAD),
                   ("2024-", BAD), ("2024--09", BAD), ("20245-01-01", BAD)],
    "calendar": [("0000-00-00", EMPTY), ("0-0-0", EMPTY), ("0000-01-01", BAD),
                 ("2023-02-29", BAD), ("2024-02-29", (2024, 2, 29)), ("1900-02-29", BAD),
                 ("2000-02-29", (2000, 2, 29)), ("2100-02-29", BAD), ("2024-04-31", BAD),
                 ("2024-13-01", BAD), ("2024-00-10", BAD), ("9999-12-31", (9999, 12, 31)),
                 ("1582-10-10", (1582, 10, 10)), ("2024-02-09 25:00", BAD)],
    "quoted": [("{d '2024-02-09'}", BAD), ("'2024-02-09'", (2024, 2, 9)),
               ("{ts '2024-02-09 01:02:03'}", (2024, 2, 9)), ("'0000-00-00'", EMPTY)],
}

TIMESTAMP = {
    "blank": [("", EMPTY), ("\n", EMPTY)],
    "compact": [("2024", (2024, 1, 1, 0, 0, 0, 0)), ("2024020912", (2024, 2, 9, 12, 0, 0, 0)),
                ("202402091234", (2024, 2, 9, 12, 34, 0, 0)),
                ("20240209123456", (2024, 2, 9, 12, 34, 56, 0)),
                ("20240209123456000001", (2024, 2, 9, 12, 34, 56, 1000)),
                ("20240209240000", (2024, 2, 9, 24, 0, 0, 0)), ("20240209240100", BAD),
                ("00000000000000000000", EMPTY), ("00000000000001", BAD),
                ("2024020912345", BAD), ("202402091234567", BAD)],
    "literal": [("2024-02-09T12:30:00.5", (2024, 2, 9, 12, 30, 0, 500000000)),
                ("2024-02-09 12:30:00.1234567891", (2024, 2, 9, 12, 30, 0, 123456789)),
                ("2024-02-09 12", (2024, 2, 9, 12, 0, 0, 0)),
                ("2024-02-0912", (2024, 2, 9, 12, 0, 0, 0)),
                ("2024-02-09 ", (2024, 2, 9, 0, 0, 0, 0)),
                ("2024-02-09T", BAD), ("2024-02-09 24:00:00", BAD),
                ("2024-02-09 23:59:60", BAD), ("2024-02-09 12:30:00.", BAD),
                ("2024-02-09x", BAD), ("2024-02-09  12:00", BAD),
                ("0000-00-00 00:00:00.000", EMPTY), ("0000-00-00 00:00:00.0001", BAD),
                ("0000-00-00 00:00:00Z", BAD)],
    "zones": [("2024-02-09 12:30:00Z", (2024, 2, 9, 12, 30, 0, 0)),
              ("2024-02-09 12:30:00+01", (2024, 2, 9, 12, 30, 0, 0)),
              ("2024-02-09 12:30:00+0130", (2024, 2, 9, 12, 30, 0, 0)),
              ("2024-02-09 12:30:00+01:30", (2024, 2, 9, 12, 30, 0, 0)),
              ("2024-02-09 12:30:00-05:00", (2024, 2, 9, 12, 30, 0, 0)),
              ("2024-02-09 12:30:00+24:00", (2024, 2, 9, 12, 30, 0, 0)),
              ("2024-02-09 12:30:00+1", BAD), ("2024-02-09 12:30:00+01:3", BAD),
              ("2024-02-09 12:30:00+0130:00", BAD), ("2024-02-09 12:30:00Z1", BAD),
              ("2024-02-09 12:30:00+24:01", BAD), ("2024-02-09 12:30:00+01+01", BAD)],
    "quoted": [("'2024-02-09'", (2024, 2, 9, 0, 0, 0, 0)),
               ("'2024-02-09 12:30:00'", (2024, 2, 9, 12, 30, 0, 0)),
               ("'2024-02-09 12:30:00.'", (2024, 2, 9, 12, 30, 0, 0)),
               ("{ts '2024-02-09 12:30:00.123456'}", (2024, 2, 9, 12, 30, 0, 123456000)),
               ("{ts'2024-02-09'}", (2024, 2, 9, 0, 0, 0, 0)),
               (" { ts '2024-02-09'}", BAD), ("'2024-2-9'", BAD),
               ("'2024-02-09T12:30:00'", BAD), ("'2024-02-09  12:30:00'", BAD),
               ("'0000-00-00 00:00:00.000'", BAD), ("'2024-02-09", BAD),
               ("{ts '2024-02-09' }x", BAD), ("'2024-22-09'", BAD)],
    "foreign": [("2024-02-0\uff19", BAD)],
}


def check_real(kind, fields):
    """A hand value must name a real day and time (24:00:00 allowed)."""
    if kind != "T":
        datetime.date(*fields[:3])
    if kind != "D":
        h, mi, s = fields[-3:] if kind == "T" else fields[3:6]
        if (h, mi, s) != (24, 0, 0):
            datetime.time(h, mi, s)


def table():
    t = Table("datetime_text_rows.inc", GENERATOR, [
        "Texts for parseTimeText (kind T), parseDateText (D) and parseTimestampText (S):",
        "ok, empty, then year, month, day, hour, minute, second, fraction (0 where the kind has",
        "no such field or the text is refused or empty). Texts are UTF-8.",
    ], ["group", "id", "kind", "text", "ok", "empty", "year", "month", "day", "hour", "minute",
        "second", "fraction"])
    for kind, name, groups in (("T", "time", TIME), ("D", "date", DATE),
                               ("S", "timestamp", TIMESTAMP)):
        for group, rows in groups.items():
            t.group(f"{name}_{group}", f"{name} texts: {group}")
            for n, (text, result) in enumerate(rows):
                fields = [0] * 7
                if isinstance(result, tuple):
                    check_real(kind, result)
                    if kind == "T":
                        fields[3:6] = result
                    else:
                        fields[:len(result)] = result
                t.row(f"{name}_{group}_{n:02d}", kind, text, result is not BAD,
                      result is EMPTY, *fields)
    return t


if __name__ == "__main__":
    sys.exit(main(HERE, [table()]))
