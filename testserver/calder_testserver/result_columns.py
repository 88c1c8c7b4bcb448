"""How the columns and values of an SQLite query become the column
descriptions and row fields of a result set (README.md, "Column types").

A table's column has the type its declaration names:

    TINYINT                      TINYINT 1
    SMALLINT                     SMALLINT 2
    INT, INTEGER                 INT 3
    BIGINT                       BIGINT 4
    DECIMAL, NUMERIC [(p[, s])]  DECIMAL 5, length p (1-38; 34 without),
                                 fraction s (0 for DECIMAL(p), 32767 without
                                 p); a value is rounded half away from zero
                                 to s digits, and holds at most 34 digits
    REAL, FLOAT, DOUBLE,         DOUBLE 7
      DOUBLE PRECISION
    FLOAT(p)                     REAL 6 for p 1-24, DOUBLE 7 for 25-53
    FIXED8, FIXED12, FIXED16     FIXED8 81, FIXED12 82, FIXED16 76, length p
      [(p[, s])]                 (at most 18, 28, 38; that without), fraction s
                                 (0 without); a value is rounded half away
                                 from zero to s digits and must fit the
                                 64, 96 or 128 bits of its unscaled integer
    DATE, TIME, TIMESTAMP,       DATE 14, TIME 15, TIMESTAMP 16, DAYDATE 63,
      DAYDATE, SECONDTIME,       SECONDTIME 64, SECONDDATE 62, LONGDATE 61,
      SECONDDATE, LONGDATE       a text of date_time_values (DATE and TIME in
                                 the DAYDATE and SECONDTIME layouts from data
                                 format version 3)
    BOOLEAN                      BOOLEAN 28 (SQLite's 0 and 1)
    CHAR, VARCHAR, NCHAR,        CHAR 8, VARCHAR1 9, NCHAR 10, NVARCHAR 11,
      NVARCHAR [(n)]             length n (5000 without)
    TEXT                         NVARCHAR 11, length 5000
    BINARY, VARBINARY [(n)]      BINARY 12, VARBINARY 13, length n (5000)
    CLOB, NCLOB, BLOB            CLOB 25, NCLOB 26, BLOB 27 (length 0): a text
                                 (CLOB, NCLOB) or bytes (BLOB), sent as a LOB
                                 descriptor with its first bytes and a locator
                                 (lob_values.py)

Type names are read without case, blanks inside collapsed. Any other
declared type is not served. A column without a declared type (an
expression, or a table's column declared without one) takes its type from
its values: integers BIGINT, floats (and integers among them) DOUBLE, texts
NVARCHAR(5000), byte strings VARBINARY(5000), only NULLs or no row at all
NVARCHAR(5000).

SQLite stores what it is given, whatever the declaration; a value the
column's type cannot carry (a text in an INT column, 2**31 in an INT, a
float in an integer column) is not served either: SqlError NOT_SERVED names
the column and the row. Integers go into DOUBLE columns as floats; integers
and floats (by their shortest text) into DECIMAL columns, where SQLite keeps
a number given as text as one of the two, so a DECIMAL or FIXED
parameter that neither holds exactly is kept as its text in a byte string,
which such a column reads as that number.
"""

import decimal
import re
from dataclasses import dataclass

from . import date_time_values
from .lob_values import lob_field_writer
from .protocol.column_values import (BIGINT, BINARY, BOOLEAN, CHAR, DECIMAL, DOUBLE, FIXED8,
                                     FIXED12, FIXED16, INT, NCHAR, NVARCHAR, REAL, SMALLINT,
                                     TINYINT, VARBINARY, VARCHAR1, field_writer)
from .protocol.lob_contents import BLOB, CLOB, LOB_TYPE_CODES, NCLOB
from .protocol.result_set_metadata import IDENTITY, NULLABLE, UNDECLARED_SCALE, Column
from .sqlite_columns import ResultColumn
from .sql_text import NOT_SERVED, SqlError

DEFAULT_LENGTH = 5000
DECIMAL_DIGITS = 34  # what a decimal128 holds
DECLARED_DIGITS = 38  # what a declaration may name
_DECIMAL_CONTEXT = decimal.Context(prec=DECIMAL_DIGITS, rounding=decimal.ROUND_HALF_UP,
                                   traps=[decimal.InvalidOperation, decimal.Overflow])
# a FIXED16 holds 38 digits, one more than a decimal128
_FIXED_CONTEXT = decimal.Context(prec=DECLARED_DIGITS + 1, rounding=decimal.ROUND_HALF_UP,
                                 traps=[decimal.InvalidOperation, decimal.Overflow])
_DECLARATION = re.compile(r"([A-Za-z][A-Za-z0-9 ]*?)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?")

# name -> (type code, what the parentheses may hold: None, "length", "precision")
_DECLARED = {
    "TINYINT": (TINYINT, None), "SMALLINT": (SMALLINT, None), "INT": (INT, None),
    "INTEGER": (INT, None), "BIGINT": (BIGINT, None),
    "DECIMAL": (DECIMAL, "precision"), "NUMERIC": (DECIMAL, "precision"),
    "REAL": (DOUBLE, None), "FLOAT": (DOUBLE, None), "DOUBLE": (DOUBLE, None),
    "DOUBLE PRECISION": (DOUBLE, None), "BOOLEAN": (BOOLEAN, None),
    "FIXED8": (FIXED8, "precision"), "FIXED12": (FIXED12, "precision"),
    "FIXED16": (FIXED16, "precision"),
    "DATE": (date_time_values.DATE, None), "TIME": (date_time_values.TIME, None),
    "TIMESTAMP": (date_time_values.TIMESTAMP, None),
    "DAYDATE": (date_time_values.DAYDATE, None),
    "SECONDTIME": (date_time_values.SECONDTIME, None),
    "SECONDDATE": (date_time_values.SECONDDATE, None),
    "LONGDATE": (date_time_values.LONGDATE, None),
    "CHAR": (CHAR, "length"), "VARCHAR": (VARCHAR1, "length"), "NCHAR": (NCHAR, "length"),
    "NVARCHAR": (NVARCHAR, "length"), "TEXT": (NVARCHAR, None),
    "BINARY": (BINARY, "length"), "VARBINARY": (VARBINARY, "length"),
    "CLOB": (CLOB, None), "NCLOB": (NCLOB, None), "BLOB": (BLOB, None),
}
_LENGTHENED = frozenset({CHAR, VARCHAR1, NCHAR, NVARCHAR, BINARY, VARBINARY})
# the digits a FIXED type's unscaled integer of 64, 96 or 128 bits may name
FIXED_DIGITS = {FIXED8: 18, FIXED12: 28, FIXED16: 38}
FIXED_BITS = {FIXED8: 64, FIXED12: 96, FIXED16: 128}
SINGLE_PRECISION_BITS = 24  # FLOAT(p) up to this is REAL
DOUBLE_PRECISION_BITS = 53


@dataclass(frozen=True)
class WireType:
    type_code: int
    length: int = 0
    fraction: int = 0

    @property
    def scale(self) -> int | None:
        """The digits a DECIMAL or FIXED value is rounded to; None: as it is."""
        if self.type_code not in (DECIMAL, *FIXED_DIGITS) or self.fraction == UNDECLARED_SCALE:
            return None
        return self.fraction


def declared_type(declaration: str) -> WireType:
    """The wire type of a column so declared; SqlError when none is served."""
    match = _DECLARATION.fullmatch(declaration.strip())
    name = " ".join(match.group(1).upper().split()) if match else None
    if name not in _DECLARED:
        raise SqlError(NOT_SERVED, f"the test server serves no column of type {declaration!r}")
    code, takes = _DECLARED[name]
    first, second = match.group(2), match.group(3)
    if name == "FLOAT" and first is not None and second is None:
        bits = int(first)
        if not 1 <= bits <= DOUBLE_PRECISION_BITS:
            raise SqlError(NOT_SERVED, f"{declaration!r}: a FLOAT has 1 to "
                           f"{DOUBLE_PRECISION_BITS} bits of precision")
        return WireType(REAL if bits <= SINGLE_PRECISION_BITS else DOUBLE)
    if (first is not None and takes is None) or (second is not None and takes != "precision"):
        raise SqlError(NOT_SERVED, f"the test server serves no column of type {declaration!r}")
    if code == DECIMAL:
        if first is None:
            return WireType(DECIMAL, DECIMAL_DIGITS, UNDECLARED_SCALE)
        precision, scale = int(first), int(second or 0)
        if not 1 <= precision <= DECLARED_DIGITS or scale > precision:
            raise SqlError(NOT_SERVED, f"{declaration!r}: a DECIMAL has 1 to {DECLARED_DIGITS} "
                           "digits and no more after the point")
        return WireType(DECIMAL, precision, scale)
    if code in FIXED_DIGITS:
        digits = FIXED_DIGITS[code]
        precision, scale = int(first or digits), int(second or 0)
        if not 1 <= precision <= digits or scale > precision:
            raise SqlError(NOT_SERVED, f"{declaration!r}: a {name} has 1 to {digits} digits "
                           "and no more after the point")
        return WireType(code, precision, scale)
    if code in _LENGTHENED:
        return WireType(code, DEFAULT_LENGTH if first is None else int(first))
    return WireType(code)


def type_of_values(values) -> WireType:
    """The wire type of a column without a declared type."""
    kinds = {type(v) for v in values if v is not None}
    if kinds <= {str}:
        return WireType(NVARCHAR, DEFAULT_LENGTH)
    if kinds == {int}:
        return WireType(BIGINT)
    if kinds <= {int, float}:
        return WireType(DOUBLE)
    if kinds == {bytes}:
        return WireType(VARBINARY, DEFAULT_LENGTH)
    raise ValueError(f"its values mix {', '.join(sorted(k.__name__ for k in kinds))}")


_NUMBER_TEXT = re.compile(rb"[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?")


def _to_decimal(value, scale: int | None,
                context: decimal.Context = _DECIMAL_CONTEXT) -> decimal.Decimal:
    # A numeric text never gets here: SQLite stores it in a DECIMAL column
    # as an integer or a float. A number that neither holds exactly comes
    # as its text in a byte string.
    if isinstance(value, int):
        number = decimal.Decimal(value)
    elif isinstance(value, float):
        number = decimal.Decimal(repr(value))
    elif isinstance(value, bytes) and _NUMBER_TEXT.fullmatch(value):
        number = decimal.Decimal(value.decode("ascii"))
    else:
        raise ValueError(f"{value!r} is no number")
    if scale is None:
        return number
    try:
        return number.quantize(decimal.Decimal(1).scaleb(-scale), context=context)
    except decimal.DecimalException:
        raise ValueError(f"{value!r} takes more than {context.prec} digits with {scale} "
                         "after the point") from None


def _unscaled(value, wire: WireType) -> int | None:
    """The integer of a FIXED column's value: the number times 10 to the scale."""
    if value is None:
        return None
    unscaled = int(_to_decimal(value, wire.scale, _FIXED_CONTEXT).scaleb(wire.scale,
                                                                         _FIXED_CONTEXT))
    if unscaled.bit_length() >= FIXED_BITS[wire.type_code]:
        raise ValueError(f"{value!r} does not fit {FIXED_BITS[wire.type_code]} bits with "
                         f"{wire.scale} digits after the point")
    return unscaled


def _value_reader(wire: WireType):
    """What the field writer of the wire type takes, from an SQLite value;
    ValueError for a value it cannot carry."""
    code = wire.type_code
    if code in (TINYINT, SMALLINT, INT, BIGINT):
        return None  # SQLite's integers as they are; the writer checks the range
    if code in (DOUBLE, REAL):
        return lambda v: float(v) if isinstance(v, int) else v
    if code in FIXED_DIGITS:
        return lambda v: _unscaled(v, wire)
    if code == DECIMAL:
        scale = wire.scale
        return lambda v: None if v is None else _to_decimal(v, scale)
    if code == BOOLEAN:
        def boolean(v):
            if v not in (None, 0, 1) or isinstance(v, float):
                raise ValueError(f"{v!r} is neither 0 nor 1")
            return None if v is None else v == 1
        return boolean
    return None


def field_of(wire: WireType, data_format_version: int = 8, register_lob=None):
    """The writer of the fields of a column or output parameter of the wire
    type, from SQLite values; ValueError for a value it cannot carry. A LOB
    value gets its locator from register_lob(LobValue) (without one, only
    NULL is written)."""
    if wire.type_code in LOB_TYPE_CODES:
        return lob_field_writer(wire.type_code, register_lob)
    if wire.type_code in date_time_values.TYPE_CODES:
        return lambda v: date_time_values.field_of_text(wire.type_code, v, data_format_version)
    write = field_writer(wire.type_code)
    read = _value_reader(wire)
    return write if read is None else (lambda v: write(read(v)))


def _cipher_text(value) -> bytes:
    """The VARBINARY field of a value encrypted on the client, as stored."""
    if value is not None and not isinstance(value, bytes):
        raise ValueError(f"{value!r} is no cipher text")
    return field_writer(VARBINARY)(value)


def encryption_of(column: ResultColumn, encrypted: dict):
    """The entry of a table's column in encrypted: (table, column) in upper
    case -> its extension flag and key id, or None when the client cannot
    be told; KeyError when the column is not encrypted on the client."""
    if column.table is None or column.column is None:
        raise KeyError(column.label)
    return encrypted[(column.table.upper(), column.column.upper())]


def result_columns(described: list[ResultColumn], rows: list[tuple], schema: str,
                   data_format_version: int = 8,
                   register_lob=None,
                   encrypted: dict | None = None) -> tuple[list[Column], list[bytes]]:
    """The column descriptions of the result and its rows as row bytes; a
    table's column names the table, its column and, as its schema, the
    session's current schema. Each LOB value gets a locator from
    register_lob (field_of). A column encrypted on the client (encrypted,
    see encryption_of) keeps its declared type with its extension flag and
    key id, and its values travel as VARBINARY fields of the stored cipher
    text; without an entry for the client it is a VARBINARY column."""
    columns, fields = [], []
    for index, column in enumerate(described):
        try:
            encryption = encryption_of(column, encrypted or {})
        except KeyError:
            encryption = False
        try:
            wire = WireType(VARBINARY, DEFAULT_LENGTH) if encryption is None else \
                declared_type(column.declared) if column.declared else \
                type_of_values(row[index] for row in rows)
        except ValueError as error:
            raise SqlError(NOT_SERVED, f"column {column.label!r}: {error}") from None
        options = (NULLABLE if column.nullable else 0) | (IDENTITY if column.identity else 0)
        in_table = column.table is not None
        columns.append(Column(wire.type_code, wire.length, wire.fraction, options,
                              column.table, schema if in_table else None,
                              column.column if in_table else column.label, column.label,
                              encryption or None))
        fields.append(field_of(wire, data_format_version, register_lob) if encryption is False
                      else _cipher_text)
    encoded = []
    for number, row in enumerate(rows, start=1):
        try:
            encoded.append(b"".join([field(value) for field, value in zip(fields, row)]))
        except ValueError as error:
            index = next(i for i, (f, v) in enumerate(zip(fields, row)) if _fails(f, v))
            raise SqlError(NOT_SERVED, f"column {described[index].label!r}, row {number}: "
                           f"{error}") from None
    return columns, encoded


def _fails(field, value) -> bool:
    try:
        field(value)
    except ValueError:
        return True
    return False
