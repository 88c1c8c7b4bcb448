"""The LOBs of a session (docs/wire-protocol.md, "LOBs"; README.md, "LOBs"):
the locators it hands out, the READLOB, FINDLOB and WRITELOB requests, and
the LOB parameters of an EXECUTE that WRITELOB requests complete (of a
statement that writes, or of a query or call that waits for them).

    lobs = SessionLobs(session_requests)
    group = lobs.group()                       # the locators of one cursor or statement
    locator = lobs.register(LobValue, group)   # while building a row or output parameter
    lobs.release(group)                        # the cursor closed, the statement dropped
    lobs.answer(request, armed)                # READLOB, WRITELOB, FINDLOB; None otherwise

Reading: a locator of a result set row is valid while its cursor is open
(a cursor with LOB columns stays open at the end of its rows until
CLOSERESULTSET), a locator of an output parameter until its statement is
dropped (those of every execution alike; a direct call's until the next
direct call), and every locator until the session ends; commits and
rollbacks leave them.

Writing: a LOB parameter whose execute descriptor lacks the last-data
option is written by WRITELOB requests. The EXECUTE runs the row with a
placeholder of its own in the LOB's place, finds the row and column of each
table the statement writes that holds it, and stores there the data
included so far; each WRITELOB piece appends to the value (a character
LOB's bytes are stored up to their last whole character). The locators of
the open values (of the rows that succeeded, in row and parameter order)
come in the EXECUTE reply's WRITELOB REPLY part; the execution is committed
with its commit flag when the last of its values is complete. A query or a
call with open values runs only then, with the whole values (its on_complete,
see opened); what it raises is the error of that WRITELOB request. COMMIT
and ROLLBACK end every open value: its locator is gone (and a query or call
waiting for it never runs).

Ids are the connection number in the high 32 bits and a count from 1 in the
low ones, one count for read and write locators alike.
"""

from dataclasses import dataclass, field

from .cesu8_reference import text_of_cesu8
from .lob_values import LobValue, complete_prefix
from .protocol import MessageType, Part, PartKind, ProtocolError, TransactionFlag, id_list_part
from .protocol.contents import decode_findlob_requests, decode_readlob_requests
from .protocol.lob_contents import (APPEND, BLOB, DATA_INCLUDED, LAST_DATA, LOB_TYPE_CODES,
                                    LobChunk, decode_writelob_request, findlob_reply_part,
                                    readlob_reply_part)
from .result_columns import declared_type
from .sql_session import Outcome
from .sql_text import SqlError

FINDLOB = 18  # the message type of a search, which the vocabulary does not name
LOB_TYPES = (MessageType.READLOB, MessageType.WRITELOB, FINDLOB)
UNKNOWN_LOCATOR = 9115  # a locator this session does not hold (any more)
BAD_LOB_REQUEST = 9116  # a LOB request or piece the server cannot take
_PLACEHOLDER = "\0calder pending LOB "


@dataclass(eq=False)
class LobGroup:
    """The read locators of one cursor or statement."""
    locators: list = field(default_factory=list)


@dataclass(eq=False)
class Execution:
    """The open LOB values of one EXECUTE."""
    commit: bool  # its commit flag: committed once every value is complete
    open: set = field(default_factory=set)  # locators
    on_complete: object = None  # () -> None, run when the last value is complete


@dataclass(eq=False)
class PendingWrite:
    locator: int
    kind: int
    placeholder: object  # what the row holds until the data are stored
    data: bytearray
    execution: Execution | None = None
    targets: list = field(default_factory=list)  # (table, column, rowids)
    stored: int = -1  # the bytes of data stored so far

    def stored_value(self, whole: bool):
        """The SQLite value of the data so far; ValueError for bytes that are
        no CESU-8 (or end inside a character when whole)."""
        if self.kind == BLOB:
            return bytes(self.data)
        end = len(self.data) if whole else complete_prefix(bytes(self.data))
        return text_of_cesu8(bytes(self.data[:end]))


def _quoted(name: str) -> str:
    return '"' + name.replace('"', '""') + '"'


class SessionLobs:
    def __init__(self, requests):
        self.r = requests  # the session's SessionRequests
        self._base = requests.number << 32
        self._count = 0
        self._reading: dict[int, LobValue] = {}
        self._writing: dict[int, PendingWrite] = {}
        self.extra = 0  # bytes the next READLOB reply's first entry carries beyond its chunk

    def _new_locator(self) -> int:
        self._count += 1
        return self._base | self._count

    # ------------------------------------------------------------ read locators

    def group(self) -> LobGroup:
        return LobGroup()

    def register(self, value: LobValue, group: LobGroup) -> int:
        locator = self._new_locator()
        self._reading[locator] = value
        group.locators.append(locator)
        return locator

    def release(self, group: LobGroup | None) -> None:
        for locator in [] if group is None else group.locators:
            self._reading.pop(locator, None)
        if group is not None:
            group.locators.clear()

    # ------------------------------------------------------------ LOB parameters

    def parameter(self, kind: int, data: bytes, complete: bool):
        """The SQLite value to bind for a LOB parameter, and the PendingWrite
        of an open one (None when complete); ValueError for character data
        that are no CESU-8."""
        if complete:
            return (bytes(data) if kind == BLOB else text_of_cesu8(bytes(data))), None
        locator = self._new_locator()
        placeholder = (_PLACEHOLDER.encode("ascii") + locator.to_bytes(8, "little")
                       if kind == BLOB else f"{_PLACEHOLDER}{locator:016x}")
        pending = PendingWrite(locator, kind, placeholder, bytearray(data))
        pending.stored_value(whole=False)  # the bytes so far must be CESU-8
        return placeholder, pending

    def place(self, pending: list[PendingWrite], tables) -> None:
        """After the row of the pending values ran: where each placeholder
        went, and the data so far stored there."""
        db = self.r.sql.db
        columns = [(t, c) for t in sorted(tables) for c in self._lob_columns(t)]
        for write in pending:
            for table, column in columns:
                rowids = [row[0] for row in db.execute(
                    f"SELECT rowid FROM {_quoted(table)} WHERE {_quoted(column)} = ?",
                    (write.placeholder,))]
                if rowids:
                    write.targets.append((table, column, rowids))
            self._store(write, whole=False)

    def _lob_columns(self, table: str) -> list[str]:
        names = []
        for column in self.r.sql.columns_of(table):
            try:
                if column.declared and declared_type(column.declared).type_code in \
                        LOB_TYPE_CODES:
                    names.append(column.column)
            except SqlError:
                continue
        return names

    def _store(self, write: PendingWrite, whole: bool) -> None:
        try:
            value = write.stored_value(whole)
        except ValueError as error:
            raise SqlError(BAD_LOB_REQUEST, f"LOB {write.locator:016x}: the data are no "
                           f"CESU-8 ({error})") from None
        for table, column, rowids in write.targets:
            marks = ", ".join("?" * len(rowids))
            self.r.sql.db.execute(f"UPDATE {_quoted(table)} SET {_quoted(column)} = ? "
                                  f"WHERE rowid IN ({marks})", (value, *rowids))

    def opened(self, pending: list[PendingWrite], commit: bool, on_complete=None) -> list[int]:
        """Makes the values of one EXECUTE open for WRITELOB; their locators.
        on_complete() runs when the last of them is complete, before the
        commit of the commit flag."""
        execution = Execution(commit, {w.locator for w in pending}, on_complete)
        for write in pending:
            write.execution = execution
            self._writing[write.locator] = write
        return [w.locator for w in pending]

    @staticmethod
    def whole_values(row: tuple, pending: list[PendingWrite]) -> tuple:
        """The row with the whole value of each complete pending write in
        place of its placeholder."""
        values = {w.placeholder: w.stored_value(whole=True) for w in pending}
        return tuple(values.get(v, v) if isinstance(v, (str, bytes)) else v for v in row)

    def end_transaction(self) -> None:
        """COMMIT or ROLLBACK: the open values are gone."""
        if self._writing:
            self.r.log("lob-writes-ended", connection=self.r.number,
                       locators=[f"{i:016x}" for i in self._writing])
        self._writing.clear()

    # ------------------------------------------------------------ requests

    def answer(self, request, armed):
        segment = request.segments[0]
        kind = segment.message_type
        sid, count = request.session_id, request.packet_count
        try:
            if kind == MessageType.READLOB:
                return self._read(segment, armed, sid, count)
            if kind == FINDLOB:
                return self._find(segment, armed, sid, count)
            return self._write(segment, armed, sid, count)
        except ProtocolError as error:
            return self.r.error_answer(SqlError(BAD_LOB_REQUEST, str(error)), 0, armed, sid,
                                       count)
        except SqlError as error:
            return self.r.error_answer(error, 0, armed, sid, count)

    def _part(self, segment, kind: int, what: str) -> Part:
        part = segment.find(kind)
        if part is None:
            raise SqlError(BAD_LOB_REQUEST, f"{what} request without its part")
        return part

    def _value(self, locator: int) -> LobValue:
        value = self._reading.get(locator)
        if value is None:
            raise SqlError(UNKNOWN_LOCATOR, f"no LOB of locator {locator:016x} in this session")
        return value

    def _read(self, segment, armed, sid: int, count: int):
        entries = decode_readlob_requests(self._part(segment, PartKind.READLOB_REQUEST,
                                                     "READLOB"))
        chunks, logged = [], []
        for entry in entries:
            value = self._value(entry.locator)
            if entry.offset < 1 or entry.length < 0:
                raise SqlError(BAD_LOB_REQUEST, f"READLOB of {entry.length} units at position "
                               f"{entry.offset}")
            data, last = value.chunk(entry.offset, entry.length)
            if not chunks and self.extra:
                data += b"X" * self.extra
                self.r.log("result-fault", connection=self.r.number, kind="lob-extra",
                           values=[self.extra], applied=True)
                self.extra = 0
            chunks.append(LobChunk(entry.locator, DATA_INCLUDED | (LAST_DATA if last else 0),
                                   data))
            logged.append([f"{entry.locator:016x}", entry.offset, entry.length, len(data), last])
        self.r.log("readlob", connection=self.r.number, entries=logged)
        return self.r.answer_with(0, Outcome(0), armed, sid, count,
                                  (readlob_reply_part(chunks),))

    def _find(self, segment, armed, sid: int, count: int):
        entries = decode_findlob_requests(self._part(segment, PartKind.FINDLOB_REQUEST,
                                                     "FINDLOB"))
        if len(entries) != 1:
            raise SqlError(BAD_LOB_REQUEST, f"FINDLOB of {len(entries)} entries, not 1")
        (entry,) = entries
        found = self._value(entry.locator).find(entry.pattern, entry.start)
        self.r.log("findlob", connection=self.r.number, locator=f"{entry.locator:016x}",
                   start=entry.start, pattern=len(entry.pattern), found=found)
        return self.r.answer_with(0, Outcome(0), armed, sid, count,
                                  (findlob_reply_part(found),))

    def _write(self, segment, armed, sid: int, count: int):
        pieces = decode_writelob_request(self._part(segment, PartKind.WRITELOB_REQUEST,
                                                    "WRITELOB"))
        for piece in pieces:  # every piece is checked before any is written
            if piece.locator not in self._writing:
                raise SqlError(UNKNOWN_LOCATOR, f"no open LOB of locator {piece.locator:016x} "
                               "in this session")
            if piece.offset != APPEND or piece.options & ~(DATA_INCLUDED | LAST_DATA) or (
                    piece.data and not piece.options & DATA_INCLUDED):
                raise SqlError(BAD_LOB_REQUEST, f"WRITELOB piece of options "
                               f"{piece.options:#04x} at offset {piece.offset}: the server "
                               "appends (offset -1) data included (0x02), last (0x04)")
        still_open, completed = [], []
        for piece in pieces:
            write = self._writing.get(piece.locator)
            if write is None:  # finished by an earlier piece of this request
                raise SqlError(UNKNOWN_LOCATOR, f"LOB {piece.locator:016x} has ended")
            write.data += piece.data
            last = bool(piece.options & LAST_DATA)
            self._store(write, whole=last)
            if last:
                del self._writing[write.locator]
                write.execution.open.discard(write.locator)
                if not write.execution.open:
                    completed.append(write.execution)
            elif write.locator not in still_open:
                still_open.append(write.locator)
        still_open = [i for i in still_open if i in self._writing]
        self.r.log("writelob", connection=self.r.number,
                   pieces=[[f"{p.locator:016x}", p.options, len(p.data)] for p in pieces],
                   open=[f"{i:016x}" for i in still_open])
        for execution in completed:
            if execution.on_complete is not None:
                execution.on_complete()
        flags = {}
        if any(e.commit for e in completed) or (completed and segment.commit):
            self.r.sql.commit()
            flags = {TransactionFlag.COMMITTED: True}
        lead = (id_list_part(PartKind.WRITELOB_REPLY, still_open),) if still_open else ()
        return self.r.answer_with(0, Outcome(0, flags=flags), armed, sid, count, lead)
