"""The requests of a logged-on session that the test server answers from its
session state (README.md, "Transactions, SQL and session state"): COMMIT,
XA COMMIT and ROLLBACK, DISCONNECT, CLOSERESULTSET and DROPSTATEMENTID,
EXECUTEDIRECT of SQL (sql_text.py) and of the session commands
(session_commands.py).

    requests = SessionRequests(settings, log, number, topology)  # topology: a member's
    answer = requests.answer(request, armed)   # None: not a request of this kind
    answer.data, answer.close, answer.arm

A session command that breaks its rules raises CommandError (the server
refuses it as it refuses other commands). A reply whose request was armed
with a topology change (ARM TOPOLOGY, a member of a system only) carries the
member's TOPOLOGY INFORMATION part so changed, as its last part.

Every request is logged (`commit`, `rollback`, `disconnect`, `sql`,
`session-command`, `drop-statement`, `close-result-set`, and the session parts
it carries: `session-context`, `client-info`) before it is answered.
"""

import json
from dataclasses import dataclass, field

from . import sql_replies
from .commands import CommandError
from .protocol import (FunctionCode, MessageType, Part, PartKind, ProtocolError,
                       TransactionFlag, decode_client_info, decode_id_list,
                       decode_session_context)
from .session_commands import Armed, SessionCommand, parse_command
from .sql_session import Outcome, SqlSession
from .sql_text import SQL_KEYWORDS, SYNTAX_ERROR, SqlError, statement
from .topology import SystemTopology

COMMIT_TYPES = (MessageType.COMMIT, MessageType.XA_COMMIT)
HOUSEKEEPING = {MessageType.CLOSERESULTSET: (PartKind.RESULTSETID, "close-result-set"),
                MessageType.DROPSTATEMENTID: (PartKind.STATEMENTID, "drop-statement")}


@dataclass
class SessionSettings:
    """What the server's switches give every session."""
    database: str | None = None  # the shared SQLite file; None: a private one
    schema: str = "CALDER"  # the current schema a session starts with
    report_isolation: bool = True  # NEW_ISOLATION_LEVEL in SET ISOLATION replies
    variables: list = field(default_factory=list)  # reported in the first reply
    reconnect_wait_timeout: int | None = None  # in every reply's STATEMENT CONTEXT


@dataclass
class Answer:
    data: bytes
    close: bool = False  # the session ends after the reply
    arm: Armed | None = None  # what the next request gets (ARM)


def _text(data: bytes) -> str:
    return data.decode("utf-8", "backslashreplace")


def sql_text_of(data: bytes) -> str:
    """The text of an SQL command: CESU-8 as the client writes it (a
    supplementary character as two three-byte surrogates), four-byte UTF-8
    taken too; UnicodeDecodeError for other bytes."""
    units = data.decode("utf-8", "surrogatepass")
    return units.encode("utf-16-be", "surrogatepass").decode("utf-16-be", "surrogatepass")


def function_code_of(text: str) -> int:
    """The function code of the statement, 0 when the text is none."""
    try:
        return statement(text).function_code
    except SqlError:
        return 0


def is_sql(text: str) -> bool:
    words = text.split()
    return bool(words) and words[0].upper() in SQL_KEYWORDS


class SessionRequests:
    def __init__(self, settings: SessionSettings, log, number: int,
                 topology: SystemTopology | None = None):
        self.sql = SqlSession(settings.database, settings.schema, settings.report_isolation)
        self.log = log
        self.number = number
        self.topology = topology  # None: the server is no member of a system
        self._variables = list(settings.variables)  # until the first reply carries them
        self._wait_timeout = settings.reconnect_wait_timeout

    def close(self) -> None:
        self.sql.close()

    def answer(self, request, armed: Armed) -> Answer | None:
        first = request.segments[0]
        self._log_session_parts(first)
        kind = first.message_type
        text = None
        if kind == MessageType.EXECUTEDIRECT and first.find(PartKind.COMMAND) is not None:
            text = first.find(PartKind.COMMAND).data
            command = parse_command(_text(text))
            if command is None and not is_sql(_text(text)):
                return None  # a transport command (commands.py)
        elif kind not in (*COMMIT_TYPES, MessageType.ROLLBACK, MessageType.DISCONNECT,
                          *HOUSEKEEPING):
            return None
        sid, count = request.session_id, request.packet_count
        if armed.error is not None:
            self.log("armed-error", connection=self.number, code=armed.error.code)
            return Answer(sql_replies.error_reply(armed.error, 0, self.topology_parts(armed), sid,
                                                  count))
        if text is not None:
            if command is not None:
                return self._command(command, armed, sid, count)
            return self._sql(text, first.commit, armed, sid, count)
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
            self.sql.commit() if commit else self.sql.rollback()
        except SqlError as error:
            return self._error(error, code, armed, sid, count)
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
        self.log(event, connection=self.number, ids=[f"{i:016x}" for i in ids])
        return Answer(self._reply(0, Outcome(0), armed, sid, count))

    def _sql(self, data: bytes, commit_byte: int, armed: Armed, sid: int, count: int) -> Answer:
        try:
            text = sql_text_of(data)
        except UnicodeDecodeError as error:
            return self._error(SqlError(SYNTAX_ERROR, f"SQL text: {error}"), 0, armed, sid,
                               count)
        self.log("sql", connection=self.number, text=text, auto_commit=bool(commit_byte))
        try:
            outcome = self.sql.execute(text, auto_commit=bool(commit_byte))
        except SqlError as error:
            return self._error(error, function_code_of(text), armed, sid, count)
        return Answer(self._reply(outcome.function_code, outcome, armed, sid, count))

    def _command(self, command: SessionCommand, armed: Armed, sid: int, count: int) -> Answer:
        self.log("session-command", connection=self.number, kind=command.kind)
        if command.kind == "ARM":
            if command.arm.topology is not None:
                self._check_topology_change(command.arm.topology)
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
               lead: tuple = ()) -> bytes:
        flags = outcome.flags if armed.flags is None else armed.flags
        parts = [*lead, *sql_replies.reply_parts(outcome.rows_affected, outcome.schema, flags,
                                                 self._take_variables(), self._wait_timeout),
                 *self.topology_parts(armed)]
        return sql_replies.reply(code, parts, sid, count)

    def _json_reply(self, value, outcome: Outcome, armed: Armed, sid: int, count: int) -> bytes:
        text = json.dumps(value, separators=(",", ":")).encode("utf-8")
        return self._reply(0, outcome, armed, sid, count, (Part(PartKind.COMMAND, text, 1),))

    def _error(self, error: SqlError, code: int, armed: Armed, sid: int, count: int) -> Answer:
        self.log("sql-error", connection=self.number, code=error.code, text=error.text)
        return Answer(sql_replies.error_reply(sql_replies.sql_error_entry(error.code, error.text),
                                              code, self.topology_parts(armed), sid, count))

    def _log_session_parts(self, segment) -> None:
        """The session context, lazily dropped statements and the client's
        session variables."""
        try:
            for part in segment.find_all(PartKind.SESSION_CONTEXT):
                context = decode_session_context(part)
                self.log("session-context", connection=self.number,
                         primary=[context.primary.site_volume_id, _text(context.primary.host),
                                  context.primary.port],
                         anchor=[context.anchor.site_volume_id, _text(context.anchor.host),
                                 context.anchor.port])
            for part in segment.find_all(PartKind.DROP_STATEMENT_ID):
                self.log("drop-statement", connection=self.number, lazy=True,
                         ids=[f"{i:016x}" for i in decode_id_list(part)])
            for part in segment.find_all(PartKind.CLIENT_INFO):
                self.log("client-info", connection=self.number, pairs=[
                    [_text(k), None if v is None else _text(v)]
                    for k, v in decode_client_info(part)])
        except ProtocolError as error:
            self.log("session-parts-unread", connection=self.number, reason=str(error))
