"""The date and time values of the wire (docs/wire-protocol.md, "Column
values" and "Parameter fields") and the texts the test server keeps them as
in SQLite, so that SQL literals and bound parameters meet in one form.

    text_of_field(DAYDATE, b"\\x01\\x00\\x00\\x00") -> "0001-01-01"
    field_of_text(LONGDATE, "2024-02-29 12:00:00.5")  -> 8 bytes of int64
    field_of_text(DATE, "2024-02-29", data_format_version=8) -> DAYDATE bytes

Texts, by type code:

    DAYDATE 63, DATE 14          YYYY-MM-DD
    SECONDTIME 64, TIME 15       HH:MM:SS (TIME: .fff when it has milliseconds)
    SECONDDATE 62                YYYY-MM-DD HH:MM:SS
    LONGDATE 61                  YYYY-MM-DD HH:MM:SS.fffffff
    TIMESTAMP 16                 YYYY-MM-DD HH:MM:SS.fff
    the empty value (0)          the empty text

A column's text may leave out the time (midnight) and may give up to nine
digits of fraction (cut to what the type holds); 24:00:00 is the end of the
day. Days count from 0001-01-01 in the Julian calendar up to 1582-10-04,
then from 1582-10-15 in the Gregorian calendar, without a gap. A DATE, TIME
or TIMESTAMP parameter is always the word layout; a column of DATE or TIME
is the DAYDATE or SECONDTIME layout at data format version 3 and above.
ValueError for a text or value that is no date of its type.
"""

import datetime
import re
import struct

LONGDATE, SECONDDATE, DAYDATE, SECONDTIME = 61, 62, 63, 64
DATE, TIME, TIMESTAMP = 14, 15, 16
TYPE_CODES = frozenset({LONGDATE, SECONDDATE, DAYDATE, SECONDTIME, DATE, TIME, TIMESTAMP})

DAY_SECONDS = 86400
TICKS = 10_000_000  # of 100 ns in a second
_GREGORIAN_START = datetime.date(1582, 10, 15)
# the day number (1 = 0001-01-01) of 1582-10-15: the Julian days before it
_FIRST_GREGORIAN_DAY = 577738
_ORDINAL_SHIFT = _FIRST_GREGORIAN_DAY - _GREGORIAN_START.toordinal()
LAST_DAY = datetime.date(9999, 12, 31).toordinal() + _ORDINAL_SHIFT  # 3,652,061

# NULL of a result column of each type (every other layout: see null_field)
_COLUMN_NULLS = {DAYDATE: LAST_DAY + 1, SECONDTIME: DAY_SECONDS + 2,
                 SECONDDATE: LAST_DAY * DAY_SECONDS + 1,
                 LONGDATE: LAST_DAY * DAY_SECONDS * TICKS + 1}
_TEXT = re.compile(r"(?:(\d{4})-(\d{2})-(\d{2}))?(?:(?:^| )(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?)?")


def _julian_day(year: int, month: int, day: int) -> int:
    """The day number of a date of the Julian calendar."""
    a = (14 - month) // 12
    y, m = year + 4800 - a, month + 12 * a - 3
    jdn = day + (153 * m + 2) // 5 + 365 * y + y // 4 - 32083
    return jdn - 1721423


def _julian_date(number: int) -> tuple[int, int, int]:
    c = number + 1721423 + 32082
    d = (4 * c + 3) // 1461
    e = c - 1461 * d // 4
    m = (5 * e + 2) // 153
    return d - 4800 + m // 10, m + 3 - 12 * (m // 10), e - (153 * m + 2) // 5 + 1


def day_number(year: int, month: int, day: int) -> int:
    """The DAYDATE value of a date (1 for 0001-01-01); ValueError when the
    calendar has no such day."""
    datetime.date(year, month, day)  # the field checks: Gregorian months and leap days
    if (year, month, day) >= (1582, 10, 15):
        return datetime.date(year, month, day).toordinal() + _ORDINAL_SHIFT
    if (year, month, day) > (1582, 10, 4):
        raise ValueError(f"{year:04}-{month:02}-{day:02} is no day of the calendar")
    return _julian_day(year, month, day)


def date_of_day(number: int) -> tuple[int, int, int]:
    """The date of a DAYDATE value 1 .. LAST_DAY."""
    if not 1 <= number <= LAST_DAY:
        raise ValueError(f"day number {number} lies outside 0001-01-01 .. 9999-12-31")
    if number >= _FIRST_GREGORIAN_DAY:
        date = datetime.date.fromordinal(number - _ORDINAL_SHIFT)
        return date.year, date.month, date.day
    return _julian_date(number)


def _date_text(number: int) -> str:
    return "%04d-%02d-%02d" % date_of_day(number)


def _clock(seconds: int, ticks: int = 0, digits: int = 0) -> str:
    text = "%02d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)
    if digits:
        text += "." + f"{ticks:07d}"[:digits]
    return text


def _moment_text(ticks: int, digits: int) -> str:
    """The text of ticks of 100 ns since 0001-01-01 00:00:00."""
    days, rest = divmod(ticks, DAY_SECONDS * TICKS)
    if days == LAST_DAY and rest == 0:  # the end of 9999-12-31
        return _date_text(LAST_DAY) + " " + "24:00:00" + ("." + "0" * digits if digits else "")
    seconds, fraction = divmod(rest, TICKS)
    return _date_text(days + 1) + " " + _clock(seconds, fraction, digits)


def _parse(text: str, type_code: int) -> tuple[int | None, int | None]:
    """(day number or None, ticks since midnight or None) of a text."""
    match = _TEXT.fullmatch(text)
    if match is None or not text:
        raise ValueError(f"{text!r} is no date or time")
    year, month, day, hour, minute, second, fraction = match.groups()
    number = None if year is None else day_number(int(year), int(month), int(day))
    if hour is None:
        return number, None
    hour, minute, second = int(hour), int(minute), int(second)
    ticks = int((fraction or "").ljust(9, "0")[:7])
    if (hour, minute, second, ticks) != (24, 0, 0, 0) and (hour > 23 or minute > 59
                                                           or second > 59):
        raise ValueError(f"{text!r}: no time of day")
    return number, (hour * 3600 + minute * 60 + second) * TICKS + ticks


def _words_date(number: int) -> bytes:
    year, month, day = date_of_day(number)
    return struct.pack("<HBB", year | 0x8000, month - 1, day)


def _words_time(ticks: int) -> bytes:
    seconds = ticks // TICKS
    hour, minute = seconds // 3600, seconds // 60 % 60
    milliseconds = seconds % 60 * 1000 + ticks % TICKS // 10_000
    return struct.pack("<BBH", hour | 0x80, minute, milliseconds)


def _read_words_date(data: bytes) -> int | None:
    year, month, day = struct.unpack("<HBB", data)
    if not year & 0x8000:
        if data != bytes(4):
            raise ValueError(f"DATE bytes {data.hex()} without the value bit")
        return None
    return day_number(year & 0x7FFF, month + 1, day)


def _read_words_time(data: bytes) -> int | None:
    hour, minute, milliseconds = struct.unpack("<BBH", data)
    if not hour & 0x80:
        if data != bytes(4):
            raise ValueError(f"TIME bytes {data.hex()} without the value bit")
        return None
    hour &= 0x7F
    if hour > 24 or minute > 59 or milliseconds > 59999 or (
            hour == 24 and (minute or milliseconds)):
        raise ValueError(f"TIME bytes {data.hex()} are no time of day")
    return (hour * 3600 + minute * 60) * TICKS + milliseconds * 10_000


def text_of_field(type_code: int, data: bytes) -> str:
    """The text of a parameter field's value bytes (the word layout for
    DATE, TIME and TIMESTAMP); the empty text for the empty value."""
    if type_code in (DAYDATE, SECONDTIME):
        (value,) = struct.unpack("<i", data)
        if value == 0:
            return ""
        if type_code == DAYDATE:
            return _date_text(value)
        if not 1 <= value <= DAY_SECONDS + 1:
            raise ValueError(f"SECONDTIME {value} lies outside 1 .. 86401")
        return _clock(value - 1)
    if type_code in (SECONDDATE, LONGDATE):
        (value,) = struct.unpack("<q", data)
        if value == 0:
            return ""
        scale = TICKS if type_code == SECONDDATE else 1
        if not 1 <= value <= LAST_DAY * DAY_SECONDS * TICKS // scale + 1:
            raise ValueError(f"{'SECONDDATE' if scale > 1 else 'LONGDATE'} {value} lies "
                             "outside 0001-01-01 .. 9999-12-31 24:00:00")
        return _moment_text((value - 1) * scale, 0 if scale > 1 else 7)
    if type_code == DATE:
        number = _read_words_date(data)
        return "" if number is None else _date_text(number)
    if type_code == TIME:
        ticks = _read_words_time(data)
        if ticks is None:
            return ""
        return _clock(ticks // TICKS, ticks % TICKS, 3 if ticks % TICKS else 0)
    if type_code == TIMESTAMP:
        number, ticks = _read_words_date(data[:4]), _read_words_time(data[4:])
        if number is None and ticks is None:
            return ""
        if number is None or ticks is None:
            raise ValueError(f"TIMESTAMP bytes {data.hex()}: a date without a time")
        return _moment_text((number - 1) * DAY_SECONDS * TICKS + ticks, 3)
    raise ValueError(f"type code {type_code} is no date or time type")


def field_of_text(type_code: int, text: str | None, data_format_version: int = 8) -> bytes:
    """The result column field of a kept text (None: NULL)."""
    new_layout = data_format_version >= 3
    if type_code == DATE and new_layout:
        type_code = DAYDATE
    elif type_code == TIME and new_layout:
        type_code = SECONDTIME
    if text is None:
        return null_field(type_code)
    if not isinstance(text, str):
        raise ValueError(f"a date or time column takes a text, not {text!r}")
    if text == "":
        return bytes(8 if type_code in (LONGDATE, SECONDDATE, TIMESTAMP) else 4)
    number, ticks = _parse(text, type_code)
    if type_code in (SECONDTIME, TIME):
        if number is not None or ticks is None:
            raise ValueError(f"{text!r} is no time of day")
        if type_code == TIME:
            return _words_time(ticks)
        return struct.pack("<I", ticks // TICKS + 1)
    if number is None:
        raise ValueError(f"{text!r} has no date")
    if type_code in (DAYDATE, DATE):
        if ticks is not None:
            raise ValueError(f"{text!r} is a date with a time")
        return struct.pack("<I", number) if type_code == DAYDATE else _words_date(number)
    moment = (number - 1) * DAY_SECONDS * TICKS + (ticks or 0)
    if type_code == LONGDATE:
        return struct.pack("<q", moment + 1)
    if type_code == SECONDDATE:
        return struct.pack("<q", moment // TICKS + 1)
    if ticks == DAY_SECONDS * TICKS:  # TIMESTAMP keeps 24:00:00 as it stands
        return _words_date(number) + _words_time(ticks)
    days, rest = divmod(moment, DAY_SECONDS * TICKS)
    return _words_date(days + 1) + _words_time(rest)


def null_field(type_code: int) -> bytes:
    """The NULL of a result column of the type (after the layout's choice)."""
    if type_code in _COLUMN_NULLS:
        return struct.pack("<q" if type_code in (LONGDATE, SECONDDATE) else "<I",
                           _COLUMN_NULLS[type_code])
    if type_code in (DATE, TIME):
        return bytes(4)
    if type_code == TIMESTAMP:
        return bytes(8)
    raise ValueError(f"type code {type_code} is no date or time type")
