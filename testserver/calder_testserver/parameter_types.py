"""The descriptions of the parameters of an SQL text (README.md, "Prepared
statements and procedures"), in the order of their markers: a `?` among the
VALUES of an INSERT takes the declared type of the column at its place; a
`?` right after a comparison with a column (`=`, `<>`, `!=`, `<`, `>`, `<=`,
`>=`, LIKE) that column's; any other is NVARCHAR(5000).

    parameter_types("INSERT INTO T (B, A) VALUES (?, ?)", 2, {"T"}, columns_of)
        -> [Parameter(11, IN, 20), Parameter(3, IN, options=0)]
"""

import re

from .protocol.parameter_metadata import IN, Parameter
from .protocol.result_set_metadata import NULLABLE
from .protocol.column_values import VARBINARY
from .result_columns import DEFAULT_LENGTH, WireType, declared_type, encryption_of
from .sql_text import SqlError

UNTYPED = WireType(11, DEFAULT_LENGTH)  # NVARCHAR(5000)
SQL_TOKEN = re.compile(r"""\s+|--[^\n]*|/\*.*?\*/|'(?:[^']|'')*'|"(?:[^"]|"")*"|"""
                       r"""[A-Za-z_][A-Za-z0-9_$#]*|\?|<>|!=|<=|>=|.""", re.S)
_COMPARISONS = frozenset({"=", "<>", "!=", "<", ">", "<=", ">=", "LIKE"})


def _tokens(text: str) -> list[str]:
    return [t for t in SQL_TOKEN.findall(text)
            if not t.isspace() and not t.startswith(("--", "/*"))]


def _name(token: str) -> str:
    if token.startswith('"'):
        return token[1:-1].replace('""', '"')
    return token


def _insert_columns(tokens: list[str]) -> tuple[str | None, list | None, list[int]]:
    """The table and the column list (None: all) of an INSERT, and for each
    ? of its VALUES the place within its row (-1 for one inside an expression)."""
    upper = [t.upper() for t in tokens]
    if not upper or upper[0] not in ("INSERT", "REPLACE") or "INTO" not in upper:
        return None, None, []
    at = upper.index("INTO") + 1
    table, at = _name(tokens[at]), at + 1
    columns = None
    if at < len(tokens) and tokens[at] == "(":
        end = tokens.index(")", at)
        columns = [_name(t) for t in tokens[at + 1:end] if t != ","]
        at = end + 1
    if at >= len(tokens) or upper[at] != "VALUES":
        return table, columns, []
    places, depth, place = [], 0, 0
    values = tokens[at + 1:]
    for index, token in enumerate(values):
        if token == "(":
            depth += 1
            if depth == 1:
                place = 0
        elif token == ")":
            depth -= 1
        elif token == "," and depth == 1:
            place += 1
        elif token == "?":  # the whole value of its place, or a part of an expression
            alone = depth == 1 and values[index - 1] in ("(", ",") and \
                index + 1 < len(values) and values[index + 1] in (",", ")")
            places.append(place if alone else -1)
    return table, columns, places


def parameter_types(text: str, count: int, tables: set, columns_of,
                    encrypted: dict | None = None) -> list[Parameter]:
    """The descriptions of the count parameters of an SQL text that reads or
    writes the tables; columns_of(table) describes the columns of a table.
    A parameter of a column encrypted on the client (encrypted, as
    result_columns takes it) carries the column's extension flag and key
    id, or is a VARBINARY parameter when the client cannot be told."""
    return [_parameter_of(c, encrypted or {})
            for c in parameter_columns(text, count, tables, columns_of)]


def parameter_columns(text: str, count: int, tables: set, columns_of) -> list:
    """The ResultColumn each of the count parameters stands for (None for
    an expression's), by the rules of parameter_types."""
    tokens = _tokens(text)
    columns = {}  # upper-case name -> ResultColumn, of the tables met
    for table in sorted(tables):
        for column in columns_of(table):
            # a view's column of an expression is known by its label
            columns.setdefault((column.column or column.label).upper(), column)
    table, listed, places = _insert_columns(tokens)
    ordered = columns_of(table) if table in tables else []
    if listed is not None:
        by_name = {(c.column or c.label).upper(): c for c in ordered}
        ordered = [by_name.get(name.upper()) for name in listed]
    marks = [i for i, t in enumerate(tokens) if t == "?"]
    parameters = []
    for number in range(count):
        column = None
        if number < len(places) and 0 <= places[number] < len(ordered):
            column = ordered[places[number]]
        elif number < len(marks):
            at = marks[number]
            if at >= 2 and tokens[at - 1].upper() in _COMPARISONS:
                column = columns.get(_name(tokens[at - 2]).upper())
        parameters.append(column)
    return parameters


def parameter_of_column(column, encrypted: dict | None = None) -> Parameter:
    """The IN parameter of a table's column (a ResultColumn), as
    parameter_types describes one."""
    return _parameter_of(column, encrypted or {})


def _parameter_of(column, encrypted: dict) -> Parameter:
    wire, encryption = UNTYPED, None
    try:
        if column is not None:
            encryption = encryption_of(column, encrypted)
            if encryption is None:  # its cipher text, for a client that cannot be told
                wire = WireType(VARBINARY, DEFAULT_LENGTH)
    except KeyError:
        pass
    if column is not None and column.declared and wire == UNTYPED:
        try:
            wire = declared_type(column.declared)
        except SqlError:
            pass
    options = NULLABLE if column is None or column.nullable else 0
    return Parameter(wire.type_code, IN, wire.length, wire.fraction, options,
                     encryption=encryption)
