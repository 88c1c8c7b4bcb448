"""The open cursors of one session and the rows each reply takes from them
(docs/wire-protocol.md, "Query reply" and "Fetch and close").

    cursors = Cursors(connection_number)
    cursor = cursors.open(rows, scrollable=False)      # rows: their bytes
    window = cursors.take(cursor, start=1, size=FIRST_ROWS)
    window.rows, window.attributes                     # the RESULTSET part
    cursors.get(cursor.id)                             # None once closed

A cursor's position counts the rows before it: after a window, the rows up
to its last one; after a window without rows, all of them (none for a start
below row 1). A forward-only cursor without LOB columns is closed by the
window that reaches the last row or finds none, and that window says so
(RESULTSET_CLOSED); a scrollable one, or one with LOB columns (whose
locators live while it is open), stays open until CLOSERESULTSET or the end
of the session. on_close(id) hears of every cursor that closes.
Result set ids are the connection number in the high 32 bits and a count
from 1 in the low ones: never 0, never reused by a server run.

A waiting cursor (of a query or call whose LOB values are still being
written) has no rows yet: a FETCH of it is refused (WAITING) until its
statement ran and gave it its rows.
"""

from dataclasses import dataclass, field

from .protocol import Part, PartAttributes, PartKind

FIRST_ROWS = 32  # rows of a query reply
WAITING = 9119  # a FETCH of a cursor whose statement waits for its LOB values


@dataclass
class Cursor:
    id: int
    rows: list[bytes]
    scrollable: bool
    position: int = 0
    holds_lobs: bool = False  # stays open at the end of its rows
    waiting: bool = False  # its rows come once its statement's LOB values are complete


@dataclass
class Window:
    rows: list[bytes] = field(default_factory=list)
    first: int | None = None  # the number of its first row; None: no row there
    attributes: int = PartAttributes.ROW_NOT_FOUND

    def part(self) -> Part:
        return Part(PartKind.RESULTSET, b"".join(self.rows), len(self.rows), self.attributes)


class Cursors:
    def __init__(self, connection_number: int, on_close=lambda cursor_id: None):
        self._base = connection_number << 32
        self._count = 0
        self._open: dict[int, Cursor] = {}
        self._on_close = on_close

    def open(self, rows: list[bytes], scrollable: bool, holds_lobs: bool = False) -> Cursor:
        self._count += 1
        cursor = Cursor(self._base | self._count, rows, scrollable, holds_lobs=holds_lobs)
        self._open[cursor.id] = cursor
        return cursor

    def get(self, cursor_id: int) -> Cursor | None:
        return self._open.get(cursor_id)

    def close(self, cursor_id: int) -> bool:
        """True when the id had an open cursor."""
        if self._open.pop(cursor_id, None) is None:
            return False
        self._on_close(cursor_id)
        return True

    def take(self, cursor: Cursor, start: int, size: int) -> Window:
        """At most size rows from row number start (1 the first; below 1 or
        past the last: none)."""
        total = len(cursor.rows)
        if 1 <= start <= total:
            rows = cursor.rows[start - 1:start - 1 + size]
            end = start - 1 + len(rows)
            attributes = ((PartAttributes.FIRST_PACKET if start == 1 else 0)
                          | (PartAttributes.LAST_PACKET if end == total
                             else PartAttributes.NEXT_PACKET))
            window = Window(rows, start, attributes)
            cursor.position = end
        else:
            window = Window()
            cursor.position = 0 if start < 1 else total
        if not cursor.scrollable and not cursor.holds_lobs and (
                window.first is None or cursor.position == total):
            window.attributes |= PartAttributes.RESULTSET_CLOSED
            self.close(cursor.id)
        return window
