"""Whether the values a write leaves in a table's typed columns are values
of those columns, as a server converts what it is given into the column's
type and refuses what does not convert.

    checks = StoredValues(columns_of_the_table, encrypted_column_names)
    checks.refusal(row) -> None, or the SqlError of the first value its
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


def _checker(wire):
    """What raises ValueError for an SQLite value (never None) that a
    column of the wire type cannot carry."""
    code = wire.type_code
    if code in LOB_TYPE_CODES:
        return lambda value: LobValue.of(code, value)
    if code in date_time_values.TYPE_CODES:
        return lambda value: date_time_values.field_of_text(code, value)
    return field_of(wire)


def _shown(value) -> str:
    text = str(value)
    if len(text) > SHOWN_CHARACTERS:
        return text[:SHOWN_CHARACTERS] + "..."
    return text


class StoredValues:
    """The checks of the values of a table's columns (in their order, as
    SQLite describes a query of all of them), made once for the rows of a
    write. unchecked: the names (in upper case) of columns whose values
    are taken as they are."""

    def __init__(self, columns: list[ResultColumn], unchecked=frozenset()):
        self._checks = []  # (index, declared type as named, type code, checker)
        for index, column in enumerate(columns):
            if not column.declared or (column.column or "").upper() in unchecked:
                continue
            try:
                wire = declared_type(column.declared)
            except SqlError:  # a type no result serves: the column is not read either
                continue
            self._checks.append((index, " ".join(column.declared.upper().split()),
                                 wire.type_code, _checker(wire)))

    def __bool__(self) -> bool:
        """Whether any column is checked."""
        return bool(self._checks)

    def refusal(self, row: tuple) -> SqlError | None:
        """The error of the first value of the row that its column cannot
        carry; None when all fit."""
        for index, target, type_code, check in self._checks:
            value = row[index]
            if value is None:
                continue
            try:
                check(value)
            except ValueError as error:
                return _error(index + 1, target, type_code, value, str(error))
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
