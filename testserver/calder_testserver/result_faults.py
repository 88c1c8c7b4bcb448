"""The parts of the results of a reply, and the same parts broken on
purpose (README.md, "Result set faults"), so that a test meets a malformed
result set from a server that otherwise keeps every rule.

    fault = parse_result_fault(["ROW-PAST", "3"])      # ARM RESULT ROW-PAST 3
    parts, applied = result_parts(results, extension, fault)
    cut = row_cut_offset(all_parts, fault)             # row-cut: bytes to send

A fault acts on the first result of the reply (no-metadata and no-rows on
the result it names); one that finds nothing to act on (a row past the
part's rows, metadata in a FETCH reply) leaves the reply as it is and is
reported as not applied.

    row-cut R      the reply is sent up to the middle of row R (half its
                   bytes, rounded down), then the connection closed
    row-past R     the RESULTSET part ends one byte before the end of row R:
                   row R's last field runs past the part, the rows after it
                   are left out; its argument count stays
    count D        the RESULTSET part's argument count D more (D < 0: fewer,
                   at least 0) than its rows; D within +-32767, as for columns
    attributes A   the RESULTSET part's attributes the byte A
    columns D      the metadata describes D more columns than the rows
                   hold (copies of the last descriptor), or -D fewer (the
                   last ones left out)
    type C T       the type code of column C (from 1) in the metadata is T
    metadata-cut N the RESULTSETMETADATA part holds only its first N bytes
    no-metadata K  result K (from 1) without its RESULTSETMETADATA part
    no-rows K      result K without its RESULTSET part: its first rows are
                   not taken, its cursor stays before row 1 (a client pairs
                   the RESULTSET parts with the results in order: only the
                   last results lack theirs without the rows of a later
                   one moving up)
    no-id K        result K without its RESULTSETID part
    function-code C  the reply's function code C (0-32767), its parts as
                   they are
    row-count N    the RESULTSET part's argument count exactly N (within
                   -32768 to 32767, a negative one too), its rows as they are
    empty A        the RESULTSET part without its rows (argument count 0,
                   no data) and with the attributes A; the cursor is as the
                   rows say
    lob-extra N    not a query or FETCH reply: the session's next READLOB
                   reply, whatever requests come before it, its first entry
                   N bytes ("X") longer than the units asked for (taken by
                   the session when armed, session_requests.py)
"""

import dataclasses
from dataclasses import dataclass

from .commands import CommandError
from .protocol import Part, PartKind, id_list_part
from .protocol.packet import PACKET_HEADER_SIZE, PART_HEADER_SIZE, SEGMENT_HEADER_SIZE
from .protocol.result_set_metadata import Column, metadata_part
from .protocol.wire import pad8
from .result_sets import Window

# kind -> its arguments' names, and whether a FETCH reply (without
# metadata) can have it
SHAPES = {
    "row-cut": (("row",), True), "row-past": (("row",), True),
    "count": (("difference",), True), "attributes": (("byte",), True),
    "columns": (("difference",), False), "type": (("column", "type code"), False),
    "metadata-cut": (("bytes",), False), "no-metadata": (("result",), False),
    "no-rows": (("result",), False), "no-id": (("result",), False),
    "function-code": (("code",), True), "row-count": (("count",), True),
    "empty": (("byte",), True), "lob-extra": (("bytes",), False),
}
FETCH_SHAPES = tuple(kind for kind, (_, in_fetch) in SHAPES.items() if in_fetch)
_FROM_ONE = ("row", "column", "result")
MAX_DIFFERENCE = 32767  # of columns or rows announced


@dataclass(frozen=True)
class ResultFault:
    kind: str
    values: tuple = ()


@dataclass
class Result:
    """One result of a reply: the cursor's id and the columns (both None in
    a FETCH reply) and the window of rows."""
    cursor_id: int | None
    columns: list[Column] | None
    window: Window


def result_fault(kind: str, values: list[str]) -> ResultFault:
    """ValueError for an unknown kind or bad values."""
    if kind not in SHAPES:
        raise ValueError(f"result fault {kind!r}: one of {', '.join(SHAPES)}")
    names = SHAPES[kind][0]
    if len(values) != len(names):
        raise ValueError(f"result fault {kind} takes {' '.join(n.upper() for n in names)}")
    numbers = []
    for name, text in zip(names, values):
        try:
            number = int(text, 0)
        except ValueError:
            raise ValueError(f"result fault {kind}: {text!r} is not a number") from None
        if (name in _FROM_ONE and number < 1) or (name == "bytes" and number < 0) or (
                name in ("byte", "type code") and not 0 <= number <= 255) or (
                name == "difference" and not -MAX_DIFFERENCE <= number <= MAX_DIFFERENCE) or (
                name == "code" and not 0 <= number <= 32767) or (
                name == "count" and not -32768 <= number <= 32767):
            raise ValueError(f"result fault {kind}: {name} {number} is out of range")
        numbers.append(number)
    return ResultFault(kind, tuple(numbers))


def parse_result_fault(words: list[str]) -> ResultFault:
    """The words after ARM RESULT; CommandError when they are no fault."""
    if not words:
        raise CommandError(f"ARM RESULT needs one of {', '.join(k.upper() for k in SHAPES)}")
    try:
        return result_fault(words[0].lower(), words[1:])
    except ValueError as error:
        raise CommandError(f"ARM RESULT: {error}") from None


def result_parts(results: list[Result], extension: bool,
                 fault: ResultFault | None) -> tuple[list[Part], bool]:
    """The parts of the results in reply order (RESULTSETMETADATA,
    RESULTSETID, RESULTSET for each; a FETCH reply's RESULTSET alone), the
    fault applied, and whether it was."""
    kind, values = (fault.kind, fault.values) if fault else (None, ())
    applied = False
    parts = []
    for number, result in enumerate(results, start=1):
        first = number == 1
        if result.columns is not None:
            columns = result.columns
            if first and kind in ("columns", "type"):
                columns, applied = _changed_columns(columns, kind, values)
            metadata = metadata_part(columns, extension)
            if first and kind == "metadata-cut" and values[0] < len(metadata.data):
                metadata = dataclasses.replace(metadata, data=metadata.data[:values[0]])
                applied = True
            if kind == "no-metadata" and values[0] == number:
                applied = True
            else:
                parts.append(metadata)
            if kind == "no-id" and values[0] == number:
                applied = True
            else:
                parts.append(id_list_part(PartKind.RESULTSETID, [result.cursor_id]))
        if kind == "no-rows" and values[0] == number:
            applied = True
            continue
        rows = result.window.part()
        if first and kind in ("row-past", "count", "attributes", "row-count", "empty"):
            rows, applied = _changed_rows(rows, result.window, kind, values[0])
        if first and kind == "row-cut":
            applied = values[0] <= len(result.window.rows)
        parts.append(rows)
    return parts, applied


def _changed_columns(columns: list[Column], kind: str, values: tuple):
    if kind == "columns":
        difference = values[0]
        if difference > 0 and columns:
            return columns + [columns[-1]] * difference, True
        if difference < 0:
            return columns[:max(0, len(columns) + difference)], bool(columns)
        return columns, False
    index, type_code = values[0] - 1, values[1]
    if index >= len(columns):
        return columns, False
    changed = list(columns)
    changed[index] = dataclasses.replace(columns[index], type_code=type_code)
    return changed, True


def _changed_rows(part: Part, window: Window, kind: str, value: int) -> tuple[Part, bool]:
    if kind == "count":
        return dataclasses.replace(part, argument_count=max(0, part.argument_count + value)), \
            value != 0
    if kind == "attributes":
        return dataclasses.replace(part, attributes=value), True
    if kind == "row-count":
        return dataclasses.replace(part, argument_count=value), value != part.argument_count
    if kind == "empty":
        return dataclasses.replace(part, argument_count=0, data=b"", attributes=value), True
    if value > len(window.rows):
        return part, False
    kept = b"".join(window.rows[:value - 1]) + window.rows[value - 1][:-1]
    return dataclasses.replace(part, data=kept), True


def function_code(code: int, fault: ResultFault | None) -> int:
    """The function code of a reply of results whose own code is code."""
    return fault.values[0] if fault is not None and fault.kind == "function-code" else code


def row_cut_offset(parts: list[Part], window: Window, row: int) -> int:
    """The bytes of the reply, whose single segment holds the parts, up to
    the middle of the row of the first RESULTSET part (the window's rows)."""
    at = PACKET_HEADER_SIZE + SEGMENT_HEADER_SIZE
    for part in parts:
        if part.kind == PartKind.RESULTSET:
            before = sum(len(r) for r in window.rows[:row - 1])
            return at + PART_HEADER_SIZE + before + len(window.rows[row - 1]) // 2
        at += PART_HEADER_SIZE + pad8(len(part.data))
    raise ValueError("the reply holds no RESULTSET part")
