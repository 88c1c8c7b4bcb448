"""The requests of a logged-on session that the test server answers from its
session state (README.md, "Transactions, SQL and session state"): COMMIT,
XA COMMIT and ROLLBACK, DISCONNECT, CLOSERESULTSET and DROPSTATEMENTID,
EXECUTEDIRECT of SQL (sql_text.py) and of the session commands
(session_commands.py), the FETCH requests of its result sets
(result_sets.py; docs/wire-protocol.md, "Result sets"), and READLOB,
FINDLOB and WRITELOB (lob_requests.py), and the internal-table requests
(itab_requests.py). The prepared statements, with the BRISC STREAM rounds of
a call's stream parameters, are prepared_requests.py's: any other request
ends a call whose streams were under way.

    requests = SessionRequests(settings, log, number, topology)  # topology: a member's
    answer = requests.answer(request, armed)   # None: not a request of this kind
    answer.data, answer.close, answer.arm

A session command that breaks its rules raises CommandError (the server
refuses it as it refuses other commands). A reply whose request was armed
with a topology change (ARM TOPOLOGY, a member of a system only) carries the
member's TOPOLOGY INFORMATION part so changed, as its last part.

Every request is logged (`commit`, `rollback`, `disconnect`, `sql`,
`session-command`, `drop-statement`, `close-result-set`, `fetch`, and the
session parts it carries: `session-context`, `statement-context`,
`client-info`) before it is answered; each result of a query as
`result-set`, a result fault as `result-fault`.

The STATEMENT CONTEXT of every query and FETCH reply carries a new
statement sequence info (8 bytes: the connection number and a count of
such replies, uint32 each), which a client sends back with its next
requests, and the server figures of the request.
"""

import json
import struct
import time
from dataclasses import dataclass, field

from . import cancellation, key_catalogue, sql_replies, workload_replay
from .commands import CommandError
from .protocol import (CommandOptions, ConnectOption, FetchOption, FunctionCode, MessageType,
                       Part, PartKind,
                       ProtocolError, TransactionFlag, TypeCode, decode_client_info,
                       decode_fetch_size, decode_id_list, decode_options,
                       decode_session_context, decode_statement_context, id_list_part,
                       multiline_options_part, printed_name,
                       session_parts)
from .itab_requests import ITAB_TYPES, ItabRequests
from .lob_requests import LOB_TYPES, SessionLobs
from .protocol.lob_contents import LOB_TYPE_CODES
from .protocol.result_set_metadata import metadata_part
from .result_columns import WireType, field_of, result_columns
from .result_faults import Result, function_code, result_parts, row_cut_offset
from .prepared_requests import XOPEN_TYPES, PreparedRequests
from .result_sets import FIRST_ROWS, WAITING, Cursors, Window
from .session_commands import Armed, SessionCommand, parse_command
from .sql_session import Outcome, SqlSession
from .system_views import SessionIdentity, SystemFacts, SystemViews
from .sql_text import (NO_OPEN_CURSOR, NOT_SERVED, SQL_KEYWORDS, SYNTAX_ERROR, SqlError,
                       sql_text_of, statement)
from .topology import SystemTopology

COMMIT_TYPES = (MessageType.COMMIT, MessageType.XA_COMMIT)
HOUSEKEEPING = {MessageType.CLOSERESULTSET: (PartKind.RESULTSETID, "close-result-set"),
                MessageType.DROPSTATEMENTID: (PartKind.STATEMENTID, "drop-statement")}
FETCH_TYPES = (MessageType.FETCHNEXT, MessageType.FETCHABSOLUTE, MessageType.FETCHFIRST)
PREPARED_TYPES = frozenset({MessageType.PREPARE, MessageType.EXECUTE, MessageType.XA_START,
                            MessageType.XA_JOIN, MessageType.BRISC_STREAM,
                            *XOPEN_TYPES})
CONNECTION_ID_BASE = 200000  # the ConnectionID of the CONNECT reply: this plus the number
DEFAULT_DATA_FORMAT_VERSION = 8


@dataclass
class SessionSettings:
    """What the server's switches give every session."""
    database: str | None = None  # the shared SQLite file; None: a private one
    schema: str = "CALDER"  # the current schema a session starts with
    report_isolation: bool = True  # NEW_ISOLATION_LEVEL in SET ISOLATION replies
    variables: list = field(default_factory=list)  # reported in the first reply
    reconnect_wait_timeout: int | None = None  # in every reply's STATEMENT CONTEXT
    workload_replay: bool = False  # WORKLOAD REPLAY CONTEXT parts in statement and FETCH replies
    facts: SystemFacts = field(default_factory=SystemFacts)  # what the system views say


@dataclass
class Answer:
    data: bytes | None  # None: no reply, the connection is closed
    close: bool = False  # the session ends after the reply
    arm: Armed | None = None  # what the next request gets (ARM)
    cut: int | None = None  # only these bytes of the reply are sent, then closed


def _text(data: bytes) -> str:
    return data.decode("utf-8", "backslashreplace")


def function_code_of(text: str) -> int:
    """The function code of the statement, 0 when the text is none."""
    try:
        return statement(text).function_code
    except SqlError:
        return 0


def is_sql(text: str) -> bool:
    words = text.split()
    return bool(words) and (words[0].upper() in SQL_KEYWORDS
                            or key_catalogue.function_code(text) is not None)


@dataclass(frozen=True)
class Fetch:
    """What a FETCH request asks for."""
    kind: int  # its message type
    cursor_id: int
    size: int
    position: int | None = None  # FETCHABSOLUTE's


class SessionRequests:
    def __init__(self, settings: SessionSettings, log, number: int,
                 topology: SystemTopology | None = None, encryption=lambda: 0,
                 reply_option=lambda option_id, default: default, peer=None,
                 user=lambda: None):
        # the servers of one process (the members of a system) tell their sessions apart
        self.scope = None if topology is None else id(topology)
        views = SystemViews(settings.facts,
                            SessionIdentity(self.scope, CONNECTION_ID_BASE + number, user))
        self.sql = SqlSession(settings.database, settings.schema, settings.report_isolation,
                              views)
        self.database = settings.database
        self._reply_option = reply_option  # an option of the CONNECT reply sent, or the default
        self.control = cancellation.register(self.scope, CONNECTION_ID_BASE + number, peer)
        self.log = log
        self.number = number
        self.topology = topology  # None: the server is no member of a system
        self._variables = list(settings.variables)  # until the first reply carries them
        self._wait_timeout = settings.reconnect_wait_timeout
        self._workload_replay = settings.workload_replay
        self._replay_kind: str | None = None  # statement, fetch: the request's replay context
        # the client-side encryption version the CONNECT reply announced (0: none)
        self._encryption = encryption
        self.cursors = Cursors(number, on_close=self._cursor_closed)
        self._cursor_lobs = {}  # cursor id -> the LobGroup of its locators
        self.lobs = SessionLobs(self)
        self.itab = ItabRequests(self)
        self._sequence = 0  # query and FETCH replies sent
        self._sequence_info: bytes | None = None  # the last one sent
        self._started = (0.0, 0.0)  # the request's start: wall-clock and CPU seconds
        self.prepared = PreparedRequests(self)
        # the session user's name: the logged-on user, SYSTEM without one
        self.user = lambda: user() or "SYSTEM"

    def close(self) -> None:
        cancellation.unregister(self.scope, CONNECTION_ID_BASE + self.number)
        self.prepared.close()
        self.sql.close()

    def encryption(self) -> int:
        return self._encryption()

    def encrypted_columns(self) -> dict:
        """The columns encrypted on the client, as result_columns takes
        them: without the metadata extension their cipher text is served as
        VARBINARY columns."""
        encrypted = key_catalogue.encrypted_columns(self.sql)
        return encrypted if self._encryption() else dict.fromkeys(encrypted)

    def data_format_version(self) -> int:
        return self._reply_option(ConnectOption.DataFormatVersion2, DEFAULT_DATA_FORMAT_VERSION)

    def answer(self, request, armed: Armed) -> Answer | None:
        # a connection shared with the sessions of a distributed transaction
        # serves one of them at a time
        with self.sql.turn():
            try:
                return self._answer(request, armed)
            finally:
                self.control.end()

    def _answer(self, request, armed: Armed) -> Answer | None:
        self._started = (time.perf_counter(), time.thread_time())
        self.control.begin()
        first = request.segments[0]
        self._log_session_parts(first)
        kind = first.message_type
        self._replay_kind = "fetch" if kind in FETCH_TYPES else "statement" if kind in (
            MessageType.PREPARE, MessageType.EXECUTE) else None
        text = None
        if kind == MessageType.EXECUTEDIRECT and first.find(PartKind.COMMAND) is not None:
            text = first.find(PartKind.COMMAND).data
            command = parse_command(_text(text))
            if command is None and not is_sql(_text(text)):
                return None  # a transport command (commands.py)
        elif kind not in (*COMMIT_TYPES, MessageType.ROLLBACK, MessageType.DISCONNECT,
                          *HOUSEKEEPING, *FETCH_TYPES, *PREPARED_TYPES, *LOB_TYPES,
                          *ITAB_TYPES):
            return None
        sid, count = request.session_id, request.packet_count
        if kind != MessageType.BRISC_STREAM:
            self.prepared.abandon_stream()
        if armed.error is not None:
            self.log("armed-error", connection=self.number, code=armed.error.code)
            return Answer(sql_replies.error_reply(armed.error, 0, self.topology_parts(armed), sid,
                                                  count))
        if text is not None:
            if command is not None:
                return self._command(command, armed, sid, count)
            return self._sql(text, first, armed, sid, count)
        if kind in FETCH_TYPES:
            return self._fetch(request, armed, sid, count)
        if kind in PREPARED_TYPES:
            return self.prepared.answer(request, armed)
        if kind in LOB_TYPES:
            return self.lobs.answer(request, armed)
        if kind in ITAB_TYPES:
            return self.itab.answer(request, armed)
        if kind in HOUSEKEEPING:
            return self._housekeeping(first, kind, armed, sid, count)
        if kind == MessageType.DISCONNECT:
            self.log("disconnect", connection=self.number,
                     open_transaction=self.sql.in_transaction)
            self.sql.close()
            return Answer(self._reply(0, Outcome(0), armed, sid, count), close=True)
        return self._end_transaction(kind, armed, sid, count)

    # ------------------------------------------------------------ the kinds

    def _end_transaction(self, kind: int, armed: Armed, sid: int, count: int) -> Answer:
        commit = kind in COMMIT_TYPES
        self.log("commit" if commit else "rollback", connection=self.number, message_type=kind,
                 open_transaction=self.sql.in_transaction)
        code = FunctionCode.COMMIT if commit else FunctionCode.ROLLBACK
        try:
            self.prepared.check_local_end()
            self.sql.commit() if commit else self.sql.rollback()
        except SqlError as error:
            return self._error(error, code, armed, sid, count)
        self.lobs.end_transaction()
        flag = TransactionFlag.COMMITTED if commit else TransactionFlag.ROLLED_BACK
        return Answer(self._reply(code, Outcome(code, flags={flag: True}), armed, sid, count))

    def _housekeeping(self, segment, kind: int, armed: Armed, sid: int, count: int) -> Answer:
        part_kind, event = HOUSEKEEPING[kind]
        part = segment.find(part_kind)
        try:
            if part is None:
                raise ProtocolError(f"{event} request without its id part")
            ids = decode_id_list(part)
        except ProtocolError as error:
            return self._error(SqlError(SYNTAX_ERROR, str(error)), 0, armed, sid, count)
        fields = {}
        if kind == MessageType.CLOSERESULTSET:  # an id without an open cursor is no error
            fields["closed"] = [f"{i:016x}" for i in ids if self.cursors.close(i)]
        else:
            self.prepared.drop(ids)
        self.log(event, connection=self.number, ids=[f"{i:016x}" for i in ids], **fields)
        return Answer(self._reply(0, Outcome(0), armed, sid, count))

    def _sql(self, data: bytes, segment, armed: Armed, sid: int, count: int) -> Answer:
        try:
            text = sql_text_of(data)
        except UnicodeDecodeError as error:
            return self._error(SqlError(SYNTAX_ERROR, f"SQL text: {error}"), 0, armed, sid,
                               count)
        return self.run_sql(text, segment, armed, sid, count)

    def run_sql(self, text: str, segment, armed: Armed, sid: int, count: int) -> Answer:
        """The answer to the SQL text, as an EXECUTEDIRECT in that segment."""
        self._replay_kind = "statement"
        auto_commit = bool(segment.commit)
        try:
            text = key_catalogue.local_text(text, self.user(), self.sql)
        except SqlError as error:
            return self._error(error, function_code_of(text), armed, sid, count)
        self.log("sql", connection=self.number, text=text, auto_commit=auto_commit)
        keys = self._keys(text, segment, armed, sid, count)
        if keys is not None:
            return keys
        direct = self.prepared.direct(text, segment, armed, sid, count)
        if direct is not None:
            return direct
        try:
            outcome = self.sql.execute(text, auto_commit=auto_commit)
            if outcome.results is not None:
                scrollable = bool(segment.command_options & CommandOptions.SCROLLABLE_CURSOR)
                return self._query(outcome, auto_commit, scrollable, armed, sid, count)
        except SqlError as error:
            return self._error(error, function_code_of(text), armed, sid, count)
        return Answer(self._reply(outcome.function_code, outcome, armed, sid, count))

    def _keys(self, text: str, segment, armed: Armed, sid: int, count: int) -> Answer | None:
        """The answer to a statement of client-side encryption
        (key_catalogue.py); None for any other text."""
        code = key_catalogue.function_code(text)
        if code is None:
            return None
        catalogue = key_catalogue.KeyCatalogue(self.sql, self.user())
        auto_commit = bool(segment.commit)
        try:
            keys = catalogue.statement(text)
        except SqlError as error:
            return self._error(error, code, armed, sid, count)
        if keys.query is not None:
            outcome = self.sql.query(*keys.query)
            scrollable = bool(segment.command_options & CommandOptions.SCROLLABLE_CURSOR)
            return self.query_answer(Outcome(code, results=outcome.results), auto_commit,
                                     scrollable, armed, sid, count)
        flags = {}
        if catalogue.wrote == "begun" and auto_commit:
            self.sql.commit()
        if catalogue.wrote == "committed" or (catalogue.wrote and auto_commit):
            flags = {TransactionFlag.COMMITTED: True}
        elif catalogue.wrote == "begun":
            flags = {TransactionFlag.WRITE_TRANSACTION_STARTED: True}
        lead = ()
        if keys.reply_lines:
            lead = (multiline_options_part(PartKind.SQL_REPLY_OPTIONS, keys.reply_lines),)
        self.log("key-statement", connection=self.number, code=code,
                 reply_lines=len(keys.reply_lines))
        return self.answer_with(code, Outcome(code, flags=flags), armed, sid, count, lead)

    def _query(self, outcome: Outcome, auto_commit: bool, scrollable: bool, armed: Armed,
               sid: int, count: int, before: tuple = (), after: tuple = ()) -> Answer:
        """The reply of a query: per result its metadata, id and first rows
        (after the parts of before, and before those of after); SqlError
        when a column or value is not served, or the commit of the commit
        flag fails (no cursor is opened then, and the transaction is as it
        was)."""
        version = self.data_format_version()
        encrypted = self.encrypted_columns()
        groups = [self.lobs.group() for _ in outcome.results]
        try:
            encoded = [result_columns(r.columns, r.rows, self.sql.schema, version,
                                      lambda value, g=group: self.lobs.register(value, g),
                                      encrypted)
                       for r, group in zip(outcome.results, groups)]
            flags = self.sql.finish_query(auto_commit)
        except SqlError:
            for group in groups:
                self.lobs.release(group)
            raise
        fault = armed.result
        results, built = [], 0
        for number, ((columns, rows), group) in enumerate(zip(encoded, groups), start=1):
            cursor = self.cursors.open(rows, scrollable,
                                       any(c.type_code in LOB_TYPE_CODES for c in columns))
            self._cursor_lobs[cursor.id] = group
            built += sum(map(len, rows))
            untaken = fault is not None and fault.kind == "no-rows" and fault.values[0] == number
            window = Window() if untaken else self.cursors.take(cursor, 1, FIRST_ROWS)
            results.append(Result(cursor.id, columns, window))
            self.log("result-set", connection=self.number, id=f"{cursor.id:016x}",
                     columns=len(columns), rows=len(rows), scrollable=scrollable,
                     attributes=window.attributes)
        parts = [*before, *self._result_parts(results, bool(self._encryption()), fault), *after]
        return self._result_reply(outcome.function_code, Outcome(0, flags=flags), parts,
                                  results[0].window, built, armed, sid, count)

    def waiting_cursor(self, columns: list, scrollable: bool):
        """A cursor of the columns whose rows come later (fill_cursor), and
        the parts that announce it: its RESULTSETMETADATA and RESULTSETID,
        no RESULTSET."""
        cursor = self.cursors.open([], scrollable,
                                   any(c.type_code in LOB_TYPE_CODES for c in columns))
        cursor.waiting = True
        self._cursor_lobs[cursor.id] = self.lobs.group()
        self.log("result-set", connection=self.number, id=f"{cursor.id:016x}",
                 columns=len(columns), rows=None, scrollable=scrollable, attributes=0)
        return cursor, [metadata_part(columns, bool(self._encryption())),
                        id_list_part(PartKind.RESULTSETID, [cursor.id])]

    def fill_cursor(self, cursor, columns: list, rows: list[tuple]) -> None:
        """The rows of a waiting cursor, in the fields of the columns it
        announced (nothing when it was closed meanwhile); SqlError NOT_SERVED
        for a value they cannot carry."""
        if self.cursors.get(cursor.id) is not cursor:
            return
        group = self._cursor_lobs[cursor.id]
        version = self.data_format_version()
        fields = [field_of(WireType(c.type_code, c.length, c.fraction), version,
                           lambda value: self.lobs.register(value, group)) for c in columns]
        try:
            cursor.rows = [b"".join(f(v) for f, v in zip(fields, row)) for row in rows]
        except ValueError as error:
            raise SqlError(NOT_SERVED, f"a row of result set {cursor.id:016x}: {error}") from None
        cursor.waiting = False
        self.log("result-set-rows", connection=self.number, id=f"{cursor.id:016x}",
                 rows=len(rows))

    def _cursor_closed(self, cursor_id: int) -> None:
        self.lobs.release(self._cursor_lobs.pop(cursor_id, None))
        self.itab.closed(cursor_id)

    def _fetch(self, request, armed: Armed, sid: int, count: int) -> Answer:
        fetch = fetch_request(request)
        name = printed_name(MessageType, fetch.kind)
        cursor = self.cursors.get(fetch.cursor_id)
        if cursor is None:
            return self._error(SqlError(NO_OPEN_CURSOR, f"{name}: no open cursor "
                                        f"{fetch.cursor_id:016x} in this session"), 0, armed,
                               sid, count)
        if cursor.waiting:
            return self._error(SqlError(WAITING, f"{name}: cursor {cursor.id:016x} waits for the "
                                        "LOB values of its statement"), 0, armed, sid, count)
        if fetch.kind != MessageType.FETCHNEXT and not cursor.scrollable:
            raise CommandError(f"{name} on the forward-only cursor {cursor.id:016x}")
        if fetch.kind == MessageType.FETCHNEXT:
            start = cursor.position + 1
        elif fetch.kind == MessageType.FETCHFIRST:
            start = 1
        else:  # a position counted from the end when negative: -1 the last row
            start = fetch.position if fetch.position > 0 else \
                len(cursor.rows) + fetch.position + 1
        window = self.cursors.take(cursor, start, fetch.size)
        self.log("fetch", connection=self.number, type=name, id=f"{cursor.id:016x}",
                 size=fetch.size, position=fetch.position, first=window.first,
                 rows=len(window.rows), attributes=window.attributes)
        parts = self._result_parts([Result(None, None, window)], False, armed.result)
        return self._result_reply(0, Outcome(0), parts, window,
                                  sum(map(len, window.rows)), armed, sid, count)

    def _result_parts(self, results: list[Result], extension: bool, fault) -> list[Part]:
        parts, applied = result_parts(results, extension, fault)
        if fault is not None and fault.kind != "function-code":  # logged with the reply
            self.log("result-fault", connection=self.number, kind=fault.kind,
                     values=list(fault.values), applied=applied)
        return parts

    def _result_reply(self, code: int, outcome: Outcome, parts: list[Part], window: Window,
                      built: int, armed: Armed, sid: int, count: int) -> Answer:
        """A reply with result parts, a new sequence info and the figures;
        cut in the middle of a row when the armed result fault says so."""
        self._sequence += 1
        self._sequence_info = struct.pack("<II", self.number, self._sequence)
        figures = self._figures(built)
        fault = armed.result
        if fault is not None and fault.kind == "function-code":
            self.log("result-fault", connection=self.number, kind=fault.kind,
                     values=list(fault.values), applied=fault.values[0] != code)
        data = self._reply(function_code(code, fault), outcome, armed, sid, count, tuple(parts),
                           self._sequence_info, figures)
        if fault is not None and fault.kind == "row-cut" and fault.values[0] <= len(window.rows):
            return Answer(data, cut=row_cut_offset(parts, window, fault.values[0]))
        return Answer(data)

    def _command(self, command: SessionCommand, armed: Armed, sid: int, count: int) -> Answer:
        self.log("session-command", connection=self.number, kind=command.kind)
        if command.kind == "ARM":
            if command.arm.topology is not None:
                self._check_topology_change(command.arm.topology)
            if command.arm.result is not None and command.arm.result.kind == "lob-extra":
                # Armed for the next READLOB, whatever requests come first.
                self.lobs.extra = command.arm.result.values[0]
                return Answer(self._reply(0, Outcome(0), Armed(), sid, count), arm=Armed())
            return Answer(self._reply(0, Outcome(0), Armed(), sid, count), arm=command.arm)
        if command.kind == "VARIABLE":
            self._variables += command.variables
            return Answer(self._reply(0, Outcome(0), armed, sid, count))
        if command.kind == "ROWS":
            try:
                rows = self.sql.rows(command.query)
            except SqlError as error:
                return self._error(error, 0, armed, sid, count)
            return Answer(self._json_reply(rows, Outcome(0), armed, sid, count))
        state = {"isolation_level": self.sql.isolation_level, "ddl_commit": self.sql.ddl_commit,
                 "schema": self.sql.schema, "in_transaction": self.sql.in_transaction}
        return Answer(self._json_reply(state, Outcome(0, schema=self.sql.schema), armed, sid,
                                       count))

    def _check_topology_change(self, change) -> None:
        if self.topology is None:
            raise CommandError("ARM TOPOLOGY: this server is no member of a system")
        try:
            self.topology.check(change)
        except ValueError as error:
            raise CommandError(f"ARM TOPOLOGY: {error}") from None

    # ------------------------------------------------------------ replies

    def answer_with(self, code: int, outcome: Outcome, armed: Armed, sid: int, count: int,
                    lead: tuple = (), figures: bool = False) -> Answer:
        """figures: the STATEMENT CONTEXT carries the server figures too."""
        return Answer(self._reply(code, outcome, armed, sid, count, lead,
                                  figures=self._figures(0) if figures else None))

    def query_answer(self, outcome: Outcome, auto_commit: bool, scrollable: bool, armed: Armed,
                     sid: int, count: int, before: tuple = (), after: tuple = ()) -> Answer:
        """A query's answer, an SqlError of it answered as an error."""
        try:
            return self._query(outcome, auto_commit, scrollable, armed, sid, count, before,
                               after)
        except SqlError as error:
            return self._error(error, outcome.function_code, armed, sid, count)

    def error_answer(self, error, code: int, armed: Armed, sid: int, count: int,
                     parts: list | tuple = ()) -> Answer:
        """An ERROR reply of one SqlError, or of several entries (then
        followed by the given parts)."""
        if isinstance(error, SqlError):
            return self._error(error, code, armed, sid, count)
        for entry in error:
            self.log("sql-error", connection=self.number, code=entry.code,
                     text=entry.text.decode("utf-8", "replace"), row=entry.position)
        return Answer(sql_replies.error_reply(error, code, [*parts, *self.topology_parts(armed)],
                                              sid, count))

    def reply_parts_of(self, outcome: Outcome, armed: Armed) -> list:
        """The parts a reply of the outcome carries after its own."""
        flags = outcome.flags if armed.flags is None else armed.flags
        return sql_replies.reply_parts(outcome.rows_affected, outcome.schema, flags,
                                       self._take_variables(), self._wait_timeout)

    def no_answer(self) -> Answer:
        return Answer(None, close=True)

    def topology_parts(self, armed: Armed) -> list:
        """The changed TOPOLOGY INFORMATION part when one was armed."""
        if armed.topology is None or self.topology is None:
            return []
        return [self.topology.part(armed.topology)]

    def _take_variables(self) -> list:
        """The variables to report, once: those of the switch in the
        session's first reply, those of a VARIABLE command in its own."""
        variables, self._variables = self._variables, []
        return variables

    def _reply(self, code: int, outcome: Outcome, armed: Armed, sid: int, count: int,
               lead: tuple = (), sequence_info: bytes | None = None,
               figures: sql_replies.ServerFigures | None = None) -> bytes:
        flags = outcome.flags if armed.flags is None else armed.flags
        parts = [*lead, *sql_replies.reply_parts(outcome.rows_affected, outcome.schema, flags,
                                                 self._take_variables(), self._wait_timeout,
                                                 sequence_info, figures)]
        if self._workload_replay and self._replay_kind is not None:
            parts = workload_replay.with_replay_context(
                parts, self._replay_kind == "fetch", figures or self._figures(0))
        return sql_replies.reply(code, [*parts, *self.topology_parts(armed)], sid, count)

    def _figures(self, built: int) -> sql_replies.ServerFigures:
        """What the request has spent so far, and the bytes of row data built."""
        wall, cpu = self._started
        return sql_replies.ServerFigures(int((time.perf_counter() - wall) * 1e6),
                                         int((time.thread_time() - cpu) * 1e6), built)

    def _json_reply(self, value, outcome: Outcome, armed: Armed, sid: int, count: int) -> bytes:
        text = json.dumps(value, separators=(",", ":")).encode("utf-8")
        return self._reply(0, outcome, armed, sid, count, (Part(PartKind.COMMAND, text, 1),))

    def _error(self, error: SqlError, code: int, armed: Armed, sid: int, count: int) -> Answer:
        self.log("sql-error", connection=self.number, code=error.code, text=error.text)
        return Answer(sql_replies.error_reply(sql_replies.sql_error_entry(error.code, error.text),
                                              code, self.topology_parts(armed), sid, count))

    def _log_session_parts(self, segment) -> None:
        """The session context, the statement sequence info sent back (or
        missing once one was sent), lazily dropped statements and the
        client's session variables."""
        try:
            contexts = segment.find_all(PartKind.STATEMENT_CONTEXT)
            if contexts or self._sequence_info is not None:
                back = decode_statement_context(contexts[0]).sequence_info if contexts else None
                self.log("statement-context", connection=self.number,
                         sequence_info=None if back is None else back.hex(),
                         current=back == self._sequence_info)
            for part in segment.find_all(PartKind.SESSION_CONTEXT):
                context = decode_session_context(part)
                self.log("session-context", connection=self.number,
                         primary=[context.primary.site_volume_id, _text(context.primary.host),
                                  context.primary.port],
                         anchor=[context.anchor.site_volume_id, _text(context.anchor.host),
                                 context.anchor.port])
            for part in segment.find_all(PartKind.DROP_STATEMENT_ID):
                ids = decode_id_list(part)
                self.prepared.drop(ids)
                self.log("drop-statement", connection=self.number, lazy=True,
                         ids=[f"{i:016x}" for i in ids])
            for part in segment.find_all(PartKind.CLIENT_INFO):
                self.log("client-info", connection=self.number, pairs=[
                    [_text(k), None if v is None else _text(v)]
                    for k, v in decode_client_info(part)])
        except ProtocolError as error:
            self.log("session-parts-unread", connection=self.number, reason=str(error))


def fetch_request(request) -> Fetch:
    """The FETCH of a request: one segment, command options 0, after the
    session parts RESULTSETID (one id), FETCHSIZE (1 or more) and, for
    FETCHABSOLUTE only, FETCHOPTIONS (option 1, a BIGINT position other
    than 0). CommandError for any other request."""
    segment = request.segments[0]
    name = printed_name(MessageType, segment.message_type)
    try:
        if len(request.segments) != 1 or segment.command_options:
            raise ProtocolError("one segment of command options 0 expected")
        own = segment.parts[session_parts(segment).count:]
        kinds = [p.kind for p in own]
        absolute = segment.message_type == MessageType.FETCHABSOLUTE
        expected = [PartKind.RESULTSETID, PartKind.FETCHSIZE] + (
            [PartKind.FETCHOPTIONS] if absolute else [])
        if kinds != expected:
            raise ProtocolError(f"parts {[printed_name(PartKind, k) for k in kinds]}, not "
                                f"{[printed_name(PartKind, k) for k in expected]}")
        ids, size = decode_id_list(own[0]), decode_fetch_size(own[1])
        if len(ids) != 1:
            raise ProtocolError(f"{len(ids)} result set ids, not 1")
        if size < 1:
            raise ProtocolError(f"FETCHSIZE {size}")
        position = None
        if absolute:
            options = decode_options(own[2])
            if [(o.id, o.type) for o in options] != [(FetchOption.POSITION, TypeCode.BIGINT)]:
                raise ProtocolError("FETCHOPTIONS holds one option: 1, a BIGINT")
            position = options[0].value
            if position == 0:
                raise ProtocolError("FETCHABSOLUTE at position 0")
    except ProtocolError as error:
        raise CommandError(f"{name}: {error}") from None
    return Fetch(segment.message_type, ids[0], size, position)
