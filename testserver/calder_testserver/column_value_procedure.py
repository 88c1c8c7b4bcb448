"""SWAP_VALUE, the procedure on one column of a table (README.md, "Prepared
statements and procedures"), for output parameters of any declared type,
client-side encryption included:

    CALL SWAP_VALUE('table', 'column', ?, ?, ?)

The two literals name the table and its column (identifiers: a word is
taken in upper case, a double-quoted name as it stands). The markers are
IN ID INTEGER, the value of the table's one primary key column that names
the row, IN OUT VALUE and OUT PREVIOUS, both described as the column is,
with its declared type, or with its extension flag and key id when it is
encrypted on the client (its cipher text then passes as it came). The row
takes VALUE; VALUE comes back as stored and PREVIOUS as it was before. A
row that is not there is an error. Only PREPARE knows the call.

    call = parse(text)                       # None: no SWAP_VALUE
    procedure = call.procedure(sql, encrypted_columns)
"""

import re
from dataclasses import dataclass, replace

from .key_texts import identifier, quoted, tokens
from .parameter_types import parameter_of_column
from .procedures import Effect, Procedure
from .protocol.parameter_metadata import IN, IN_OUT, OUT, Parameter
from .result_columns import declared_type
from .sql_text import NOT_SERVED, SYNTAX_ERROR, SqlError

NAME = "SWAP_VALUE"
_CALL = re.compile(rf"\s*CALL\s+{NAME}\s*\((.*)\)\s*;?\s*", re.S | re.I)


@dataclass(frozen=True)
class SwapValue:
    table: str
    column: str

    def procedure(self, sql, encrypted: dict) -> Procedure:
        """The call's procedure on the session's table; SqlError when the
        table, the column or a one-column primary key is missing."""
        described = sql.columns_of(self.table) if sql.table_definition(self.table) else []
        column = next((c for c in described if (c.column or "").upper() == self.column.upper()),
                      None)
        if column is None:
            raise SqlError(NOT_SERVED, f"{NAME}: no column {self.column!r} in table "
                           f"{self.table!r}")
        keys = [c for c in described if c.primary_key]
        if len(keys) != 1 or keys[0] is column:
            raise SqlError(NOT_SERVED, f"{NAME}: table {self.table!r} needs a primary key of one "
                           "column other than the value's")
        value = parameter_of_column(column, encrypted)
        wire = declared_type("INTEGER")
        parameters = (Parameter(wire.type_code, IN, wire.length, wire.fraction, name="ID"),
                      replace(value, mode=IN_OUT, name="VALUE"),
                      replace(value, mode=OUT, name="PREVIOUS"))
        table, name, key = quoted(column.table), quoted(column.column), quoted(keys[0].column)

        def run(_call, values) -> Effect:
            row_id, new = values
            found = sql.db.execute(f"SELECT {name} FROM {table} WHERE {key} = ?",
                                   (row_id,)).fetchall()
            if not found:
                raise ValueError(f"no row of ID {row_id!r}")
            # in the session's transaction, which the call's auto-commit ends
            _, failures = sql.change_rows(f"UPDATE {table} SET {name} = ? WHERE {key} = ?",
                                          [(new, row_id)], 2, auto_commit=False)
            if failures:
                raise ValueError(failures[0][1].text)
            return Effect([new, found[0][0]])

        return Procedure(NAME, parameters, run)


def parse(text: str) -> SwapValue | None:
    """The table and column of a SWAP_VALUE call; SqlError for a call that
    is not two literals and three markers."""
    match = _CALL.fullmatch(text)
    if match is None:
        return None
    found = tokens(match.group(1))
    shape = [t.kind if t.kind == "literal" else t.text for t in found]
    if shape != ["literal", ",", "literal", ",", "?", ",", "?", ",", "?"]:
        raise SqlError(SYNTAX_ERROR, f"{NAME}('table', 'column', ?, ?, ?)")
    return SwapValue(*(identifier(found[i].text) for i in (0, 2)))

