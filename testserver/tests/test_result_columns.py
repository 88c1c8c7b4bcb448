"""The column types and row fields of the test server's result sets: each
declared type's wire type and the bytes of a value and of NULL, against the
layouts of docs/wire-protocol.md written out here and against what Python's
sqlite3 reads from the same table; the metadata with its names; the columns
and values the server does not serve."""

import decimal
import sqlite3
import struct

import pytest

from calder_testserver.cesu8_reference import cesu8
from calder_testserver.protocol.result_set_metadata import Column, metadata_part
from calder_testserver.result_columns import result_columns
from calder_testserver.sql_session import SharedDatabase, SqlSession
from calder_testserver.sql_text import NOT_SERVED, SqlError
from calder_testserver.testing.result_reading import read_metadata, read_rows

NO = 0xFFFFFFFF


def bid(coefficient: int, exponent: int, sign: int = 0) -> bytes:
    """A decimal128 of a coefficient below 2**113 in binary integer decimal,
    its two 64-bit words low first."""
    bits = (sign << 127) | ((exponent + 6176) << 113) | coefficient
    return bits.to_bytes(16, "little")


def header(data: bytes) -> bytes:
    n = len(data)
    return bytes([n]) + data if n <= 245 else (
        b"\xf6" + struct.pack("<H", n) + data if n <= 0xFFFF else
        b"\xf7" + struct.pack("<I", n) + data)


NULL_INTEGER, NULL_TEXT = b"\x00", b"\xff"
NULL_DECIMAL = struct.pack("<QQ", 0, 0x7000000000000000)
NULL_DOUBLE = b"\xff" * 8
LONG_TEXT = "é" * 200  # 400 bytes: the uint16 length form


@pytest.fixture
def session(tmp_path):
    path = SharedDatabase.create(str(tmp_path)).path
    opened = SqlSession(path, "CALDER")
    yield opened
    opened.close()


def served(session, query: str):
    outcome = session.execute(query, auto_commit=False)
    (result,) = outcome.results
    return result_columns(result.columns, result.rows, session.schema)


# declaration, the value as SQL, (type code, length, fraction), the field,
# the field of NULL, what Python's sqlite3 value reads as on the wire
@pytest.mark.parametrize("declared, literal, wire, field, null, expected", [
    ("TINYINT", "255", (1, 0, 0), b"\x01\xff", NULL_INTEGER, int),
    ("SMALLINT", "-2", (2, 0, 0), b"\x01\xfe\xff", NULL_INTEGER, int),
    ("INT", "-2147483648", (3, 0, 0), b"\x01\x00\x00\x00\x80", NULL_INTEGER, int),
    ("integer", "7", (3, 0, 0), b"\x01\x07\x00\x00\x00", NULL_INTEGER, int),
    ("BIGINT", "9223372036854775807", (4, 0, 0), b"\x01" + b"\xff" * 7 + b"\x7f",
     NULL_INTEGER, int),
    ("DECIMAL(10,2)", "1.5", (5, 10, 2), bid(150, -2), NULL_DECIMAL,
     lambda v: decimal.Decimal(repr(v)).quantize(decimal.Decimal("0.01"))),
    ("NUMERIC(10, 3)", "-0.0005", (5, 10, 3), bid(1, -3, sign=1), NULL_DECIMAL,
     lambda v: decimal.Decimal("-0.001")),  # half away from zero
    ("DECIMAL(5)", "12", (5, 5, 0), bid(12, 0), NULL_DECIMAL, decimal.Decimal),
    ("DECIMAL", "'12345678901234567890.123'", (5, 34, 32767),  # SQLite keeps a float
     bid(12345678901234567, 3), NULL_DECIMAL, lambda v: decimal.Decimal(repr(v))),
    ("DECIMAL", "0.1", (5, 34, 32767), bid(1, -1), NULL_DECIMAL,
     lambda v: decimal.Decimal(repr(v))),
    ("REAL", "2.5", (7, 0, 0), struct.pack("<d", 2.5), NULL_DOUBLE, float),
    ("DOUBLE PRECISION", "-1e308", (7, 0, 0), struct.pack("<d", -1e308), NULL_DOUBLE, float),
    ("FLOAT", "3", (7, 0, 0), struct.pack("<d", 3.0), NULL_DOUBLE, float),
    ("BOOLEAN", "1", (28, 0, 0), b"\x02", b"\x01", lambda v: v == 1),
    ("BOOLEAN", "FALSE", (28, 0, 0), b"\x00", b"\x01", lambda v: v == 1),
    ("CHAR(3)", "'ab '", (8, 3, 0), b"\x03ab ", NULL_TEXT, str),
    ("VARCHAR(10)", "'x😀'", (9, 10, 0), header(cesu8("x😀")), NULL_TEXT, str),
    ("NCHAR(2)", "'é'", (10, 2, 0), b"\x02\xc3\xa9", NULL_TEXT, str),
    ("NVARCHAR(300)", f"'{LONG_TEXT}'", (11, 300, 0), header(cesu8(LONG_TEXT)), NULL_TEXT,
     str),
    ("TEXT", "''", (11, 5000, 0), b"\x00", NULL_TEXT, str),
    ("BINARY(2)", "X'00FF'", (12, 2, 0), b"\x02\x00\xff", NULL_TEXT, bytes),
    ("VARBINARY(4)", "X''", (13, 4, 0), b"\x00", NULL_TEXT, bytes),
    ("", "-5", (4, 0, 0), b"\x01" + struct.pack("<q", -5), NULL_INTEGER, int),
    ("", "0.5", (7, 0, 0), struct.pack("<d", 0.5), NULL_DOUBLE, float),
    ("", "'t'", (11, 5000, 0), b"\x01t", NULL_TEXT, str),
    ("", "X'01'", (13, 5000, 0), b"\x01\x01", NULL_TEXT, bytes),
    ("", "NULL", (11, 5000, 0), NULL_TEXT, NULL_TEXT, lambda v: v),
])
def test_each_type_and_its_fields(session, tmp_path, declared, literal, wire, field, null,
                                  expected):
    session.execute(f"CREATE TABLE T (V {declared})", auto_commit=False)
    session.execute(f"INSERT INTO T VALUES ({literal}), (NULL)", auto_commit=True)
    columns, rows = served(session, "SELECT V FROM T ORDER BY rowid")
    (column,) = columns
    assert (column.type_code, column.length, column.fraction) == wire
    assert rows == [field, null]
    with sqlite3.connect(tmp_path / "sessions.sqlite") as reference:
        value = reference.execute("SELECT V FROM T ORDER BY rowid").fetchone()[0]
    read = read_rows(b"".join(rows), 2, [column.type_code])
    assert read == [[None if value is None else expected(value)], [None]]


def lob(source_type: int, options: int, chars: int, size: int, locator: int,
        data: bytes) -> bytes:
    """A LOB descriptor as docs/wire-protocol.md lays it out."""
    return struct.pack("<BBHqqQi", source_type, options, 0, chars, size, locator,
                       len(data)) + data


def test_lob_columns_and_their_descriptors(session):
    session.execute("CREATE TABLE T (N NCLOB, C CLOB, B BLOB)", auto_commit=False)
    session.execute("INSERT INTO T VALUES ('x😀', 'ab', zeroblob(1500)), "
                    "(NULL, NULL, NULL), ('', '', X'')", auto_commit=True)
    registered = []

    def register(value):
        registered.append(value)
        return 100 + len(registered)
    outcome = session.execute("SELECT N, C, B FROM T ORDER BY rowid", auto_commit=False)
    (result,) = outcome.results
    columns, rows = result_columns(result.columns, result.rows, session.schema,
                                   register_lob=register)
    assert [(c.type_code, c.length, c.fraction) for c in columns] == [(26, 0, 0), (25, 0, 0),
                                                                      (27, 0, 0)]
    assert rows == [
        lob(3, 6, 3, 7, 101, cesu8("x😀")) + lob(2, 6, 2, 2, 102, b"ab")
        + lob(1, 2, 1500, 1500, 103, bytes(1024)),
        b"\x03\x01" + b"\x02\x01" + b"\x01\x01",
        lob(3, 6, 0, 0, 104, b"") + lob(2, 6, 0, 0, 105, b"") + lob(1, 6, 0, 0, 106, b"")]
    assert [v.kind for v in registered] == [26, 25, 27] * 2
    # without a place for locators only NULL is served
    with pytest.raises(SqlError) as refused:
        served(session, "SELECT B FROM T ORDER BY rowid")
    assert refused.value.code == NOT_SERVED


def test_rows_and_their_columns_one_after_another(session):
    session.execute("CREATE TABLE T (A INT, B NVARCHAR(5), C DOUBLE)", auto_commit=False)
    session.execute("INSERT INTO T VALUES (1, 'a', NULL), (NULL, NULL, 0.0)", auto_commit=True)
    _, rows = served(session, "SELECT A, B, C FROM T ORDER BY rowid")
    assert rows == [b"\x01\x01\x00\x00\x00" + b"\x01a" + NULL_DOUBLE,
                    b"\x00" + b"\xff" + bytes(8)]


def test_the_metadata_and_its_name_area(session):
    session.execute('SET SCHEMA "Sch"', auto_commit=False)
    session.execute("CREATE TABLE T (A INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "B VARCHAR(4) NOT NULL, C DECIMAL(6,2))", auto_commit=False)
    session.execute("CREATE VIEW V AS SELECT C FROM T", auto_commit=False)
    session.execute("INSERT INTO T (B) VALUES ('b')", auto_commit=False)
    columns, _ = served(session, "SELECT A, B AS Bee, A + 1, C FROM T")
    assert columns == [Column(3, 0, 0, 0x03, "T", "Sch", "A", "A"),
                       Column(9, 4, 0, 0x00, "T", "Sch", "B", "Bee"),
                       Column(4, 0, 0, 0x01, None, None, "A + 1", "A + 1"),
                       Column(5, 6, 2, 0x01, "T", "Sch", "C", "C")]
    assert served(session, "SELECT C AS Z FROM V")[0] == [
        Column(5, 6, 2, 0x01, "T", "Sch", "C", "Z")]
    part = metadata_part(columns[:3])
    names = b"\x01T\x03Sch\x01A\x01A" b"\x01T\x03Sch\x01B\x03Bee" b"\x05A + 1\x05A + 1"
    assert part.argument_count == 3 and part.data == (
        struct.pack("<BBhiIIII", 0x03, 3, 0, 0, 0, 2, 6, 8)
        + struct.pack("<BBhiIIII", 0x00, 9, 0, 4, 10, 12, 16, 18)
        + struct.pack("<BBhiIIII", 0x01, 4, 0, 0, NO, NO, 22, 28) + names)
    extended = metadata_part(columns[:3], extension=True)
    assert extended.data == part.data[:72] + bytes(3) + part.data[72:]
    assert [(c.table, c.schema, c.name, c.label) for c in
            read_metadata(extended.data, 3, extension=True)] == [
        ("T", "Sch", "A", "A"), ("T", "Sch", "B", "Bee"), ("", "", "A + 1", "A + 1")]


def test_what_the_session_sees_is_described(session):
    """A table created in the session's open transaction, and no row."""
    session.execute("SET TRANSACTION AUTOCOMMIT DDL OFF", auto_commit=False)
    session.execute("CREATE TABLE FRESH (D NCHAR(7))", auto_commit=False)
    assert served(session, "SELECT D FROM FRESH") == (
        [Column(10, 7, 0, 0x01, "FRESH", "CALDER", "D", "D")], [])


@pytest.mark.parametrize("declared, literal", [
    ("INT", "2147483648"), ("INT", "'abc'"), ("INTEGER", "1.5"), ("TINYINT", "-1"),
    ("SMALLINT", "32768"), ("BIGINT", "X'00'"), ("BOOLEAN", "2"), ("DOUBLE", "'x'"),
    ("VARCHAR(5)", "X'00'"), ("BLOB", "'text'"), ("DECIMAL", "'abc'"),
    ("DECIMAL", "1e999"), ("DECIMAL(38,30)", "1e10"), ("NUMERIC", "X'01'"),
    ("DATE", "'2023-02-29'"), ("SECONDTIME", "'12:00'"), ("DAYDATE", "'2024-01-01 10:00:00'"),
    ("LONGDATE", "42"), ("FIXED8", "1e19"), ("FIXED12(29)", "1"), ("FLOAT(54)", "1.5"),
    ("INT(11)", "1"), ("DECIMAL(40,2)", "1"), ("DECIMAL(2,3)", "1"),
    ("VARCHAR(1,2)", "'a'"), ("CLOB", "X'61'"), ("NCLOB", "1"),
])
def test_what_is_not_served(session, declared, literal):
    session.execute(f"CREATE TABLE T (V {declared})", auto_commit=False)
    # stored past the session's writes, which refuse such a value
    # (test_written_values.py): SQLite keeps it whatever the declaration
    session.db.execute(f"INSERT INTO T VALUES ({literal})")
    with pytest.raises(SqlError) as refused:
        served(session, "SELECT V FROM T")
    assert refused.value.code == NOT_SERVED and "'V'" in refused.value.text


def test_an_expression_of_mixed_values_is_not_served(session):
    with pytest.raises(SqlError) as refused:
        served(session, "SELECT 1 AS M UNION ALL SELECT 'a'")
    assert refused.value.code == NOT_SERVED and "mix" in refused.value.text
    assert served(session, "SELECT 1 AS M UNION ALL SELECT 2.5")[0][0].type_code == 7
