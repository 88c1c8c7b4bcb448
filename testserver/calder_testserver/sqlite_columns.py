"""What SQLite says about the result columns of a query: the declared type,
the table and column a result column comes from, and whether that column is
NOT NULL or AUTOINCREMENT.

    described = describe(connection, "SELECT X AS Y, X + 1 FROM T")
    described[0] -> ResultColumn("Y", "INTEGER", "T", "X", nullable=True, ...)
    described[1] -> ResultColumn("X + 1", None, None, None, nullable=True, ...)

Python's sqlite3 module tells only the result names, so the query is
prepared (never stepped) once more through the SQLite library itself, on
the connection's own handle: the describe sees exactly what the query saw,
the session's open transaction and its uncommitted tables included, and the
connection's authorizer judges it as it judged the query. The handle is the
first field after the object header of CPython's connection object; it is
checked against the connection's file before it is used.
"""

import ctypes
import ctypes.util
import os
import sqlite3
from dataclasses import dataclass

SQLITE_OK = 0


@dataclass(frozen=True)
class ResultColumn:
    label: str  # the result column's name
    declared: str | None  # the declared type of the column it comes from
    table: str | None  # None: an expression, no table's column
    column: str | None
    nullable: bool = True
    identity: bool = False  # AUTOINCREMENT
    primary_key: bool = False  # a column of its table's primary key


def _library() -> ctypes.CDLL:
    lib = ctypes.CDLL(ctypes.util.find_library("sqlite3") or "libsqlite3.so.0")
    handle, text, int_ = ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int
    signatures = {
        "sqlite3_prepare_v2": ([handle, handle, int_, ctypes.POINTER(handle),
                                ctypes.POINTER(handle)], int_),
        "sqlite3_finalize": ([handle], int_),
        "sqlite3_column_count": ([handle], int_),
        "sqlite3_bind_parameter_count": ([handle], int_),
        "sqlite3_errmsg": ([handle], text),
        "sqlite3_db_filename": ([handle, text], text),
        "sqlite3_table_column_metadata": ([handle, text, text, text, ctypes.POINTER(text),
                                           ctypes.POINTER(text), ctypes.POINTER(int_),
                                           ctypes.POINTER(int_), ctypes.POINTER(int_)], int_),
    }
    for name in ("name", "decltype", "database_name", "table_name", "origin_name"):
        signatures[f"sqlite3_column_{name}"] = ([handle, int_], text)
    for name, (arguments, result) in signatures.items():
        function = getattr(lib, name)
        function.argtypes, function.restype = arguments, result
    return lib


_LIB = _library()


def _handle(connection: sqlite3.Connection, path: str) -> int:
    handle = ctypes.c_void_p.from_address(id(connection) + object.__basicsize__).value
    expected = "" if path == ":memory:" else os.path.realpath(path)
    if not handle or (_LIB.sqlite3_db_filename(handle, b"main") or b"").decode() != expected:
        raise RuntimeError("the SQLite handle of the connection is not where CPython keeps it")
    return handle


def _text(value: bytes | None) -> str | None:
    return None if value is None else value.decode("utf-8")


def describe(connection: sqlite3.Connection, path: str, query: str) -> list[ResultColumn]:
    """The result columns of the query on the connection to the file at
    path; sqlite3.OperationalError when SQLite cannot prepare it."""
    return described_statement(connection, path, query)[0]


def described_statement(connection: sqlite3.Connection, path: str,
                        text: str) -> tuple[list[ResultColumn], int]:
    """The result columns of a statement (none for a write) and the number
    of its parameters; sqlite3.OperationalError when SQLite cannot prepare
    it, or when the text holds more than one statement."""
    db = _handle(connection, path)
    statement, tail = ctypes.c_void_p(), ctypes.c_void_p()
    encoded = text.encode("utf-8")
    buffer = ctypes.create_string_buffer(encoded)
    if _LIB.sqlite3_prepare_v2(db, ctypes.addressof(buffer), len(encoded),
                               ctypes.byref(statement), ctypes.byref(tail)) != SQLITE_OK:
        raise sqlite3.OperationalError(_text(_LIB.sqlite3_errmsg(db)))
    try:
        rest = encoded[(tail.value or ctypes.addressof(buffer)) - ctypes.addressof(buffer):]
        if rest.strip(b" \t\r\n;"):
            raise sqlite3.OperationalError("the text holds more than one statement")
        columns = [_column(db, statement, i)
                   for i in range(_LIB.sqlite3_column_count(statement))]
        return columns, _LIB.sqlite3_bind_parameter_count(statement)
    finally:
        _LIB.sqlite3_finalize(statement)


def _column(db: int, statement: ctypes.c_void_p, index: int) -> ResultColumn:
    label = _text(_LIB.sqlite3_column_name(statement, index))
    table = _LIB.sqlite3_column_table_name(statement, index)
    if table is None:
        return ResultColumn(label, None, None, None)
    database = _LIB.sqlite3_column_database_name(statement, index)
    origin = _LIB.sqlite3_column_origin_name(statement, index)
    declared, collation = ctypes.c_char_p(), ctypes.c_char_p()
    not_null, primary_key, autoincrement = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    found = _LIB.sqlite3_table_column_metadata(
        db, database, table, origin, ctypes.byref(declared), ctypes.byref(collation),
        ctypes.byref(not_null), ctypes.byref(primary_key), ctypes.byref(autoincrement))
    if found != SQLITE_OK:  # the rowid has no declared column
        return ResultColumn(label, _text(_LIB.sqlite3_column_decltype(statement, index)),
                            _text(table), _text(origin))
    return ResultColumn(label, _text(declared.value), _text(table), _text(origin),
                        not_null.value == 0, autoincrement.value != 0, primary_key.value != 0)
