"""Each parameter type code read into SQLite and back out through a column of
its declared type: the field's value against Python's struct, decimal and
datetime, the value SQLite keeps, and the column field a SELECT returns; the
calendar of the date types; the fields the server refuses."""

import datetime
import struct

import pytest

from calder_testserver import date_time_values
from calder_testserver.parameter_values import sqlite_value
from calder_testserver.protocol import ParameterField
from calder_testserver.result_columns import result_columns
from calder_testserver.sql_session import SharedDatabase, SqlSession

EPOCH = datetime.datetime(1, 1, 1)
GREGORIAN_SHIFT = 2  # days the Julian count of 0001-01-01 on is ahead of datetime's


def bid(coefficient: int, exponent: int, sign: int = 0) -> bytes:
    return ((sign << 127) | ((exponent + 6176) << 113) | coefficient).to_bytes(16, "little")


def daydate(day: datetime.date) -> int:
    return day.toordinal() + GREGORIAN_SHIFT


def seconds(moment: datetime.datetime) -> int:
    return int((moment - EPOCH).total_seconds()) + GREGORIAN_SHIFT * 86400


def ticks(moment: datetime.datetime, hundreds: int = 0) -> int:
    delta = moment - EPOCH
    return ((delta.days + GREGORIAN_SHIFT) * 86400 + delta.seconds) * 10_000_000 + \
        delta.microseconds * 10 + hundreds


LEAP = datetime.date(2024, 2, 29)
NOON = datetime.datetime(2024, 2, 29, 12, 34, 56, 789012)
WIDE = 1234567890123456789012345678901234  # 34 digits, 6 after the point: no float holds it

# declared column, parameter type code, field bytes, scale, the SQLite value,
# the column's field
CASES = [
    ("TINYINT", 1, b"\xff", 0, 255, b"\x01\xff"),
    ("SMALLINT", 2, struct.pack("<h", -2), 0, -2, b"\x01" + struct.pack("<h", -2)),
    ("INTEGER", 3, struct.pack("<i", -7), 0, -7, b"\x01" + struct.pack("<i", -7)),
    ("BIGINT", 4, struct.pack("<q", 2**62), 0, 2**62, b"\x01" + struct.pack("<q", 2**62)),
    ("FLOAT(24)", 6, struct.pack("<f", 1.5), 0, 1.5, struct.pack("<f", 1.5)),
    ("DOUBLE", 7, struct.pack("<d", -0.1), 0, -0.1, struct.pack("<d", -0.1)),
    ("DECIMAL(10,2)", 5, bid(12345, -2), 0, 123.45, bid(12345, -2)),
    ("DECIMAL(10,2)", 5, bid(7, 0, 1), 0, -7, bid(700, -2, 1)),
    ("DECIMAL", 5, bid(WIDE, -6), 0, b"1234567890123456789012345678.901234", bid(WIDE, -6)),
    ("FIXED8(10,2)", 81, (12345).to_bytes(8, "little", signed=True), 2, 123.45,
     b"\x01" + (12345).to_bytes(8, "little", signed=True)),
    ("FIXED12(28,3)", 82, (-(10**20)).to_bytes(12, "little", signed=True), 3, -(10**17),
     b"\x01" + (-(10**20)).to_bytes(12, "little", signed=True)),
    ("FIXED16(38,4)", 76, (10**37 + 1).to_bytes(16, "little", signed=True), 4,
     b"1" + b"0" * 33 + b".0001",
     b"\x01" + (10**37 + 1).to_bytes(16, "little", signed=True)),
    ("BOOLEAN", 28, b"\x02", 0, 1, b"\x02"),
    ("BOOLEAN", 28, b"\x00", 0, 0, b"\x00"),
    ("BOOLEAN", 28, b"\x01", 0, None, b"\x01"),
    ("DAYDATE", 63, struct.pack("<i", daydate(LEAP)), 0, "2024-02-29",
     struct.pack("<I", daydate(LEAP))),
    ("DAYDATE", 63, struct.pack("<i", 0), 0, "", struct.pack("<I", 0)),
    ("SECONDTIME", 64, struct.pack("<i", 45296 + 1), 0, "12:34:56", struct.pack("<I", 45297)),
    ("SECONDDATE", 62, struct.pack("<q", seconds(NOON) + 1), 0, "2024-02-29 12:34:56",
     struct.pack("<q", seconds(NOON) + 1)),
    ("LONGDATE", 61, struct.pack("<q", ticks(NOON, 3) + 1), 0, "2024-02-29 12:34:56.7890123",
     struct.pack("<q", ticks(NOON, 3) + 1)),
    ("DATE", 14, struct.pack("<HBB", 2024 | 0x8000, 1, 29), 0, "2024-02-29",
     struct.pack("<I", daydate(LEAP))),
    ("TIME", 15, struct.pack("<BBH", 12 | 0x80, 34, 56789), 0, "12:34:56.789",
     struct.pack("<I", 45297)),
    ("TIMESTAMP", 16, struct.pack("<HBBBBH", 2024 | 0x8000, 1, 29, 12 | 0x80, 34, 56789), 0,
     "2024-02-29 12:34:56.789", struct.pack("<HBBBBH", 2024 | 0x8000, 1, 29, 12 | 0x80, 34,
                                              56789)),
    # CESU-8: U+1F600 as its two surrogates, three bytes each
    ("NVARCHAR(10)", 29, b"\xed\xa0\xbd\xed\xb8\x80", 0, "\U0001F600",
     b"\x06\xed\xa0\xbd\xed\xb8\x80"),
    ("VARBINARY(4)", 13, b"\x00\xff", 0, b"\x00\xff", b"\x02\x00\xff"),
]


@pytest.fixture
def session(tmp_path):
    opened = SqlSession(SharedDatabase.create(str(tmp_path)).path, "CALDER")
    yield opened
    opened.close()


@pytest.mark.parametrize("declared, code, data, scale, stored, column_field", CASES)
def test_a_parameter_reads_back_through_its_column(session, declared, code, data, scale, stored,
                                                   column_field):
    value = sqlite_value(ParameterField(code, data, 1), scale)
    assert value == stored and type(value) is type(stored)
    session.execute(f"CREATE TABLE T (V {declared})", auto_commit=True)
    session.change_rows("INSERT INTO T VALUES (?)", [(value,)], 2, auto_commit=True)
    outcome = session.execute("SELECT V FROM T", auto_commit=False)
    (result,) = outcome.results
    columns, rows = result_columns(result.columns, result.rows, "CALDER")
    assert rows == [column_field]


def test_a_null_field_is_null_whatever_its_type():
    assert sqlite_value(ParameterField(0x83, None, 1)) is None


@pytest.mark.parametrize("code, data", [
    (5, bid(0, 0)[:15] + b"\x78"),  # an infinity
    (28, b"\x03"), (63, struct.pack("<i", 3652062)), (64, struct.pack("<i", 86402)),
    (14, struct.pack("<HBB", 2023 | 0x8000, 1, 29)), (15, struct.pack("<BBH", 25 | 0x80, 0, 0)),
    (29, b"\xed\xa0\xbd"),  # a lone surrogate
    (27, b"\x00" * 32),  # a LOB
])
def test_fields_the_server_cannot_store(code, data):
    with pytest.raises(ValueError):
        sqlite_value(ParameterField(code, data, 1))


@pytest.mark.parametrize("date, number", [
    ((1, 1, 1), 1), ((1, 3, 1), 60), ((1582, 10, 4), 577737), ((1582, 10, 15), 577738),
    ((9999, 12, 31), 3652061),
])
def test_the_calendar_turns_julian_before_1582_10_15(date, number):
    """Anchors: the first day, the days of the switch (consecutive numbers),
    the last day."""
    assert date_time_values.date_of_day(number) == date
    assert date_time_values.day_number(*date) == number


def test_every_day_number_round_trips_through_its_text():
    for number in range(1, date_time_values.LAST_DAY + 1, 997):
        text = date_time_values.text_of_field(63, struct.pack("<i", number))
        assert date_time_values.field_of_text(63, text) == struct.pack("<I", number)
    for day in (datetime.date(1582, 10, 15), datetime.date(2000, 1, 1), datetime.date(9999, 12, 31)):
        assert date_time_values.day_number(day.year, day.month, day.day) == daydate(day)
