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
    BOOLEAN                      BOOLEAN 28 (SQLite's 0 and 1)
    CHAR, VARCHAR, NCHAR,        CHAR 8, VARCHAR1 9, NCHAR 10, NVARCHAR 11,
      NVARCHAR [(n)]             length n (5000 without)
    TEXT                         NVARCHAR 11, length 5000
    BINARY, VARBINARY [(n)]      BINARY 12, VARBINARY 13, length n (5000)
    BLOB                         VARBINARY 13, length 5000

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
a number given as text as one of the two.
"""

import decimal
import re
from dataclasses import dataclass

from .protocol.column_values import (BIGINT, BINARY, BOOLEAN, CHAR, DECIMAL, DOUBLE, INT,
                                     NCHAR, NVARCHAR, SMALLINT, TINYINT, VARBINARY, VARCHAR1,
                                     field_writer)
from .protocol.result_set_metadata import IDENTITY, NULLABLE, UNDECLARED_SCALE, Column
from .sqlite_columns import ResultColumn
from .sql_text import NOT_SERVED, SqlError

DEFAULT_LENGTH = 5000
DECIMAL_DIGITS = 34  # what a decimal128 holds
DECLARED_DIGITS = 38  # what a declaration may name
_DECIMAL_CONTEXT = decimal.Context(prec=DECIMAL_DIGITS, rounding=decimal.ROUND_HALF_UP,
                                   traps=[decimal.InvalidOperation, decimal.Overflow])
_DECLARATION = re.compile(r"([A-Za-z][A-Za-z ]*?)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?")

# name -> (type code, what the parentheses may hold: None, "length", "precision")
_DECLARED = {
    "TINYINT": (TINYINT, None), "SMALLINT": (SMALLINT, None), "INT": (INT, None),
    "INTEGER": (INT, None), "BIGINT": (BIGINT, None),
    "DECIMAL": (DECIMAL, "precision"), "NUMERIC": (DECIMAL, "precision"),
    "REAL": (DOUBLE, None), "FLOAT": (DOUBLE, None), "DOUBLE": (DOUBLE, None),
    "DOUBLE PRECISION": (DOUBLE, None), "BOOLEAN": (BOOLEAN, None),
    "CHAR": (CHAR, "length"), "VARCHAR": (VARCHAR1, "length"), "NCHAR": (NCHAR, "length"),
    "NVARCHAR": (NVARCHAR, "length"), "TEXT": (NVARCHAR, None),
    "BINARY": (BINARY, "length"), "VARBINARY": (VARBINARY, "length"), "BLOB": (VARBINARY, None),
}
_LENGTHENED = frozenset({CHAR, VARCHAR1, NCHAR, NVARCHAR, BINARY, VARBINARY})


@dataclass(frozen=True)
class WireType:
    type_code: int
    length: int = 0
    fraction: int = 0

    @property
    def scale(self) -> int | None:
        """The digits a DECIMAL value is rounded to; None: as it is."""
        if self.type_code != DECIMAL or self.fraction == UNDECLARED_SCALE:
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


def _to_decimal(value, scale: int | None) -> decimal.Decimal:
    # A numeric text never gets here: SQLite stores it in a DECIMAL column
    # as an integer or a float.
    if isinstance(value, int):
        number = decimal.Decimal(value)
    elif isinstance(value, float):
        number = decimal.Decimal(repr(value))
    else:
        raise ValueError(f"{value!r} is no number")
    if scale is None:
        return number
    try:
        return number.quantize(decimal.Decimal(1).scaleb(-scale), context=_DECIMAL_CONTEXT)
    except decimal.DecimalException:
        raise ValueError(f"{value!r} takes more than {DECIMAL_DIGITS} digits with {scale} "
                         "after the point") from None


def _value_reader(wire: WireType):
    """What the field writer of the wire type takes, from an SQLite value;
    ValueError for a value it cannot carry."""
    code = wire.type_code
    if code in (TINYINT, SMALLINT, INT, BIGINT):
        return None  # SQLite's integers as they are; the writer checks the range
    if code == DOUBLE:
        return lambda v: float(v) if isinstance(v, int) else v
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


def _field(wire: WireType):
    write = field_writer(wire.type_code)
    read = _value_reader(wire)
    return write if read is None else (lambda v: write(read(v)))


def result_columns(described: list[ResultColumn], rows: list[tuple],
                   schema: str) -> tuple[list[Column], list[bytes]]:
    """The column descriptions of the result and its rows as row bytes; a
    table's column names the table, its column and, as its schema, the
    session's current schema."""
    columns, fields = [], []
    for index, column in enumerate(described):
        try:
            wire = declared_type(column.declared) if column.declared else \
                type_of_values(row[index] for row in rows)
        except ValueError as error:
            raise SqlError(NOT_SERVED, f"column {column.label!r}: {error}") from None
        options = (NULLABLE if column.nullable else 0) | (IDENTITY if column.identity else 0)
        in_table = column.table is not None
        columns.append(Column(wire.type_code, wire.length, wire.fraction, options,
                              column.table, schema if in_table else None,
                              column.column if in_table else column.label, column.label))
        fields.append(_field(wire))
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
