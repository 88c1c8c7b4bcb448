"""An internal table as a query's parameter (docs/wire-protocol.md, "An
internal table as a query's parameter"; README.md, "Internal tables"): in
a query, a `?` right after IN (or NOT IN) stands for the rows of an
internal table, which the EXECUTE ITAB of an internal-table reader brings
in its ITAB PARAMETER part. The rows are the list the left side is looked
up in: one value a row for a single expression, a row value for `(a, b)`.

    mark = itab_mark(text)               # ItabMark(number, width), or None
    described = with_list(text, mark)    # the ? as an empty list, for SQLite's description
    text, values = with_list(text, mark, rows)  # the ? as the VALUES of the rows

The number is the marker's place among the text's `?` (from 0); the width
the number of values of a row. SqlError 9117 for a second such `?`.
"""

import re
from dataclasses import dataclass

from .parameter_types import SQL_TOKEN
from .sql_text import SqlError

ITAB_REFUSED = 9117
BRISC_ITAB = 77  # the type code of an internal-table parameter
LARGEST_LIST = 30000  # values of a list at most (SQLite binds no more)


@dataclass(frozen=True)
class ItabMark:
    number: int  # the marker's place among the `?` of the text
    width: int  # values a row
    start: int  # of the `?` in the text
    end: int


def _tokens(text: str) -> list[re.Match]:
    return [m for m in SQL_TOKEN.finditer(text)
            if not m.group().isspace() and not m.group().startswith(("--", "/*"))]


def _width(tokens: list[re.Match], before: int) -> int:
    """The values of the left side that ends with token `before`: those of
    a parenthesised row value, else one."""
    if before < 0 or tokens[before].group() != ")":
        return 1
    depth, commas = 0, 0
    for at in range(before, -1, -1):
        token = tokens[at].group()
        if token == ")":
            depth += 1
        elif token == "(":
            depth -= 1
            if depth == 0:
                return commas + 1
        elif token == "," and depth == 1:
            commas += 1
    return 1


def itab_mark(text: str) -> ItabMark | None:
    tokens = _tokens(text)
    mark, number = None, 0
    for at, token in enumerate(tokens):
        if token.group() != "?":
            continue
        if at >= 1 and tokens[at - 1].group().upper() == "IN":
            if mark is not None:
                raise SqlError(ITAB_REFUSED, "one internal table a query at most")
            left = at - 2
            if left >= 0 and tokens[left].group().upper() == "NOT":
                left -= 1
            mark = ItabMark(number, _width(tokens, left), token.start(), token.end())
        number += 1
    return mark


def with_list(text: str, mark: ItabMark, rows: list[tuple] | None = None):
    """Without rows: the text with the marker as an empty list of its width.
    With rows: that text with the rows' VALUES in its place, and the values
    to bind there, row after row."""
    if not rows:
        empty = "(SELECT " + ", ".join(["NULL"] * mark.width) + " WHERE 0)"
        text = text[:mark.start] + empty + text[mark.end:]
        return text if rows is None else (text, [])
    if len(rows) * mark.width > LARGEST_LIST:
        raise SqlError(ITAB_REFUSED, f"an internal table of {len(rows)} rows of {mark.width} "
                       f"values: at most {LARGEST_LIST} values")
    row = "(" + ", ".join(["?"] * mark.width) + ")"
    values = [value for r in rows for value in r]
    return text[:mark.start] + "(VALUES " + ", ".join([row] * len(rows)) + ")" + \
        text[mark.end:], values
