"""Whether the values a write leaves in a table's typed columns are values
of those columns, as a server converts what it is given into the column's
type and refuses what does not convert.

    refusal(columns, row) -> None, or the SqlError of the first value its
                             column's type cannot carry

SQLite stores whatever it is given, whatever the declaration: a text in an
INT column, 2**31 in an INT, 2 in a BOOLEAN. A result set could not carry
such a value (result_columns.py), so every later query of the table would
fail; the server refuses the write instead, as the database does:

    a text, or bytes that are no number, into a      CONVERSION_FAILED (-10427)
      numeric column                                 "Conversion of parameter/column (N)
                                                      from data type S to T failed
                                                      (invalid number: not a valid
                                                      number string 'V')"
    a number beyond what the numeric column holds    NUMERIC_OVERFLOW (-10811)
                                                     "Numeric overflow for parameter/column
                                                      (N) source type S, target type T,
                                                      value 'V'"
    any other value the column's type cannot carry   CONVERSION_FAILED
                                                     "Conversion of parameter/column (N)
                                                      from data type S to T failed (why)"

N is the column's position in its table (from 1), S the kind of the value
SQLite holds (BIGINT, DOUBLE, NVARCHAR, VARBINARY), T the column's declared
type. A column without a declared type takes any value, and so do a column
of a type the server serves no result of and a column encrypted on the
client (its values are the cipher text).
"""

from . import date_time_values
from .lob_values import LobValue
from .protocol.column_values import (BIGINT, DECIMAL, DOUBLE, FIXED8, FIXED12, FIXED16, INT,
                                     REAL, SMALLINT, TINYINT)
from .protocol.lob_contents import LOB_TYPE_CODES
from .result_columns import declared_type, field_of
from .sql_text import CONVERSION_FAILED, NUMERIC_OVERFLOW, SqlError
from .sqlite_columns import ResultColumn

_NUMERIC = frozenset({TINYINT, SMALLINT, INT, BIGINT, REAL, DOUBLE, DECIMAL,
                      FIXED8, FIXED12, FIXED16})
_INTEGERS = frozenset({TINYINT, SMALLINT, INT, BIGINT})
# the type a client sends such a value as, by the kind SQLite keeps it in
_SOURCE_TYPES = {int: "BIGINT", float: "DOUBLE", str: "NVARCHAR", bytes: "VARBINARY"}
SHOWN_CHARACTERS = 64  # of a value named in the error text


def _carried(wire, value) -> None:
    """Nothing when a column of the wire type carries the SQLite value;
    ValueError when it cannot."""
    if wire.type_code in LOB_TYPE_CODES:
        if value is not None:
            LobValue.of(wire.type_code, value)
        return
    if wire.type_code in date_time_values.TYPE_CODES:
        date_time_values.field_of_text(wire.type_code, value)
        return
    field_of(wire)(value)


def _shown(value) -> str:
    text = value.hex().upper() if isinstance(value, bytes) else str(value)
    if len(text) > SHOWN_CHARACTERS:
        return text[:SHOWN_CHARACTERS] + "..."
    return text


def refusal(columns: list[ResultColumn], row: tuple, unchecked=frozenset()) -> SqlError | None:
    """The error of the first value of the row (a table's columns in their
    order, as stored) that its column cannot carry; None when all fit.
    unchecked: the names (in upper case) of columns whose values are taken
    as they are."""
    for position, (column, value) in enumerate(zip(columns, row), start=1):
        if value is None or not column.declared or (column.column or "").upper() in unchecked:
            continue
        try:
            wire = declared_type(column.declared)
        except SqlError:  # a type no result serves: the column is not read either
            continue
        try:
            _carried(wire, value)
        except ValueError as error:
            return _error(position, " ".join(column.declared.upper().split()), wire.type_code,
                          value, str(error))
    return None


def _error(position: int, target: str, type_code: int, value, why: str) -> SqlError:
    source = _SOURCE_TYPES[type(value)]
    if type_code in _NUMERIC and isinstance(value, str):
        return SqlError(CONVERSION_FAILED, f"Conversion of parameter/column ({position}) from "
                        f"data type {source} to {target} failed (invalid number: not a valid "
                        f"number string '{_shown(value)}')")
    if type_code in _NUMERIC and (isinstance(value, int)
                                  or (isinstance(value, float) and type_code not in _INTEGERS)):
        return SqlError(NUMERIC_OVERFLOW, f"Numeric overflow for parameter/column ({position}) "
                        f"source type {source}, target type {target}, value '{_shown(value)}'")
    return SqlError(CONVERSION_FAILED, f"Conversion of parameter/column ({position}) from data "
                    f"type {source} to {target} failed ({why})")
