"""The prepared statements of a session (docs/wire-protocol.md, "Prepared
statements"; README.md, "Prepared statements and procedures"): PREPARE,
EXECUTE with rows of parameters, DROPSTATEMENTID, the calls of the
procedure catalogue (procedures.py), the cancel statements
(cancellation.py), and the XA calls (xa_transactions.py).

    prepared = PreparedRequests(session_requests)
    prepared.answer(request, armed)   # None: not a request of these kinds
    prepared.direct(text, segment, armed)  # an EXECUTEDIRECT of a CALL or a cancel

A statement keeps its text, its kind, the description of its parameters
and columns, and the CREATE text of each table it reads or writes as it
was at the prepare: an EXECUTE after that text changed is refused with 716.
Statement ids are the connection number in the high 32 bits and a count
from 1 in the low ones.

The parameters of an SQL text are described by parameter_types.py; a value
is read by its field's own type code (parameter_values.py).
"""

import re
from dataclasses import dataclass, field

from . import column_value_procedure, key_catalogue, partitioning, procedures, sql_replies
from .distributed_transactions import registry_of
from .cancellation import Cancelled, Disconnected, cancel_session, parse_cancel
from .parameter_types import parameter_columns, parameter_types
from .parameter_values import ENCRYPTED_VALUE, sqlite_value
from .protocol import (CommandOptions, FunctionCode, MessageType, Option, Part, PartKind,
                       ProtocolError, TypeCode, decode_id_list, decode_parameters_part,
                       id_list_part, multiline_options_part)
from .protocol.parameter_metadata import IN, Parameter, parameter_metadata_part
from .protocol.result_set_metadata import metadata_part
from .result_columns import field_of, result_columns
from .protocol.column_values import cesu8_of
from .sql_session import Outcome
from .sql_text import NOT_SERVED, SYNTAX_ERROR, SqlError, sql_text_of, statement
from .stream_requests import BRISCSTREAM, TABLE, StreamError, stream_block
from .itab_parameters import BRISC_ITAB, ITAB_REFUSED, ItabMark, itab_mark, with_list
from .xa_transactions import XaError, XaSession, log_of

STALE_METADATA = 716  # the statement's table changed since its prepare
UNKNOWN_STATEMENT = 9106  # an EXECUTE of an id not prepared in the session
BAD_PARAMETERS = 9107  # a PARAMETERS part that does not fit the statement
CANCELLED = 9108  # the running statement was cancelled
NO_SUCH_SESSION = 9109  # a cancel of a connection id no session has
WRONG_MEMBER = 9118  # a row of a partitioned table sent to a member that does not hold it
DDL_FUNCTION_CODE = 1
PROCEDURE_CALL, PROCEDURE_CALL_QUERY = 8, 9
PRINT_LINE_OPTION = 1
XOPEN_TYPES = frozenset(range(MessageType.XOPEN_XA_START, MessageType.XOPEN_XA_FORGET + 1))

# a procedure's name may be qualified by its schema (SYS.REPOSITORY_REST), and
# the call may stand in braces, as the escape syntax of a call writes it
_CALL = re.compile(r"\s*CALL\s+((?:[A-Za-z_][A-Za-z0-9_]*\.)?[A-Za-z_][A-Za-z0-9_]*)\s*"
                   r"\((.*)\)\s*;?\s*", re.S | re.I)
_ESCAPED = re.compile(r"\s*\{(.*)\}\s*;?\s*", re.S)
_LITERAL = re.compile(r"\s*(NULL|[+-]?\d+|'(?:[^']|'')*'|[Xx]'(?:[0-9A-Fa-f]{2})*')\s*", re.I)


@dataclass
class Prepared:
    id: int
    text: str
    kind: str  # direct, query, write, procedure
    function_code: int
    parameters: list[Parameter] = field(default_factory=list)
    columns: list | None = None  # the RESULTSETMETADATA of a query
    tables: dict = field(default_factory=dict)  # name -> CREATE text at the prepare
    procedure: procedures.Procedure | None = None
    partitioned: partitioning.PartitionedTable | None = None  # the table it reads or writes
    key_parameter: int | None = None  # 1-based: the parameter of the table's key column
    itab: ItabMark | None = None  # the `IN ?` of an internal-table parameter (itab_parameters.py)

    @property
    def inputs(self) -> list[Parameter]:
        return [p for p in self.parameters if p.is_input]


@dataclass
class PendingCall:
    """A call that ran, and whose reply may wait for its streams."""
    procedure: procedures.Procedure
    effect: procedures.Effect
    segment: object  # of its EXECUTE: the commit flag and command options of the reply
    group: object  # the LobGroup of its output LOBs

    @property
    def function_code(self) -> int:
        return PROCEDURE_CALL_QUERY if self.procedure.with_results else PROCEDURE_CALL


class PreparedRequests:
    def __init__(self, requests):
        self.r = requests  # the session's SessionRequests
        self.statements: dict[int, Prepared] = {}
        self._output_lobs = {}  # statement id (None: a direct call) -> LobGroup
        self._count = 0
        self.xa = XaSession(log_of(requests.database), requests.sql)
        self._xa_starts = 0
        self.distributed = registry_of(requests.database)
        self._streaming: PendingCall | None = None  # the call whose streams are under way

    # ------------------------------------------------------------ requests

    def answer(self, request, armed):
        first = request.segments[0]
        kind = first.message_type
        sid, count = request.session_id, request.packet_count
        try:
            if kind == MessageType.PREPARE:
                return self._prepare(first, armed, sid, count)
            if kind == MessageType.EXECUTE:
                return self._execute(first, armed, sid, count)
            if kind == MessageType.BRISC_STREAM:
                return self._stream_answer(first, armed, sid, count)
            if kind in XOPEN_TYPES:
                return self._xopen(first, armed, sid, count)
            if kind == MessageType.XA_START:
                self._xa_starts += 1
                started = self.distributed.start(self.r.sql, self.r.number, self._xa_starts)
                self.r.log("xa-start", connection=self.r.number, transaction=started.id.hex())
                transaction = Part(PartKind.TRANSACTION_ID, started.id, 1)
                return self.r.answer_with(0, Outcome(0), armed, sid, count, (transaction,))
            if kind == MessageType.XA_JOIN:
                return self._xa_join(first, armed, sid, count)
        except SqlError as error:
            return self.r.error_answer(error, getattr(error, "function_code", 0), armed, sid,
                                       count)
        return None

    def drop(self, ids: list[int]) -> None:
        for statement_id in ids:
            self.statements.pop(statement_id, None)
            self.r.lobs.release(self._output_lobs.pop(statement_id, None))

    def direct(self, text: str, segment, armed, sid: int, count: int):
        """The answer to an EXECUTEDIRECT of a cancel or of a catalogue
        procedure's CALL; None for any other text."""
        cancel = parse_cancel(text)
        if cancel is not None:
            connection_id, disconnect = cancel
            if not cancel_session(self.r.scope, connection_id, disconnect):
                return self.r.error_answer(SqlError(NO_SUCH_SESSION, f"no session of connection "
                                                    f"id {connection_id}"),
                                           DDL_FUNCTION_CODE, armed, sid, count)
            self.r.log("cancel-session", connection=self.r.number, target=connection_id,
                       disconnect=disconnect)
            return self.r.answer_with(DDL_FUNCTION_CODE, Outcome(DDL_FUNCTION_CODE), armed, sid,
                                      count)
        call = _call_of(text)
        procedure = None if call is None else procedures.find(call.group(1))
        if procedure is None:
            return None
        code = PROCEDURE_CALL_QUERY if procedure.with_results else PROCEDURE_CALL
        try:
            values = self._literals(call.group(2), procedure)
        except SqlError as error:
            return self.r.error_answer(error, code, armed, sid, count)
        return self._call(procedure, values, segment, armed, sid, count)

    # ------------------------------------------------------------ prepare

    def _prepare(self, segment, armed, sid: int, count: int):
        part = segment.find(PartKind.COMMAND)
        if part is None:
            raise SqlError(SYNTAX_ERROR, "PREPARE without its COMMAND part")
        try:
            text = sql_text_of(part.data)
        except UnicodeDecodeError as error:
            raise SqlError(SYNTAX_ERROR, f"SQL text: {error}") from None
        self.r.log("prepare", connection=self.r.number, text=text)
        prepared = self._compile(text)
        self.statements[prepared.id] = prepared
        lead = [id_list_part(PartKind.STATEMENTID, [prepared.id])]
        extension = bool(self.r.encryption())
        if prepared.parameters:
            lead.append(parameter_metadata_part(prepared.parameters, extension))
        if prepared.columns is not None:
            lead.append(metadata_part(prepared.columns, extension))
        if prepared.partitioned is not None:
            lead += partitioning.routing_parts(prepared.partitioned, prepared.key_parameter)
        self.r.log("prepared", connection=self.r.number, id=f"{prepared.id:016x}",
                   kind=prepared.kind, parameters=len(prepared.parameters))
        return self.r.answer_with(prepared.function_code, Outcome(prepared.function_code), armed,
                                  sid, count, tuple(lead))

    def _new_id(self) -> int:
        self._count += 1
        return (self.r.number << 32) | self._count

    def _compile(self, text: str) -> Prepared:
        text = key_catalogue.local_text(text, self.r.user(), self.r.sql)
        keys = key_catalogue.function_code(text)
        if keys is not None:  # answered at the execute, as an EXECUTEDIRECT
            return Prepared(self._new_id(), text, "direct", keys)
        swap = column_value_procedure.parse(text)
        if swap is not None:
            procedure = swap.procedure(self.r.sql, self.r.encrypted_columns())
            return Prepared(self._new_id(), text, "procedure", PROCEDURE_CALL,
                            list(procedure.parameters), procedure=procedure,
                            tables={swap.table: self.r.sql.table_definition(swap.table)})
        call = _call_of(text)
        procedure = None if call is None else procedures.find(call.group(1))
        if procedure is not None:
            marks = [a.strip() for a in call.group(2).split(",")] if call.group(2).strip() else []
            if marks != ["?"] * len(procedure.parameters):
                raise SqlError(SYNTAX_ERROR, f"a call of {procedure.name} takes "
                               f"{len(procedure.parameters)} parameter markers, one each")
            code = PROCEDURE_CALL_QUERY if procedure.with_results else PROCEDURE_CALL
            return Prepared(self._new_id(), text, "procedure", code,
                            list(procedure.parameters), procedure=procedure)
        what = statement(text)
        if what.kind not in ("query", "write") or what.function_code == PROCEDURE_CALL_QUERY:
            return Prepared(self._new_id(), text, "direct", what.function_code)
        sql = self.r.sql
        # an internal-table parameter stands as an empty list while SQLite describes the text
        mark = itab_mark(text) if what.kind == "query" else None
        described_text = text if mark is None else with_list(text, mark)
        described, markers, tables = sql.described(described_text)
        parameters = parameter_types(described_text, markers, tables, sql.columns_of,
                                     self.r.encrypted_columns())
        if mark is not None:
            parameters.insert(mark.number, Parameter(BRISC_ITAB, IN))
        prepared = Prepared(self._new_id(), text, what.kind, what.function_code, parameters,
                            tables={t: sql.table_definition(t) for t in tables}, itab=mark)
        self._route(prepared, described_text, markers, tables)
        if mark is not None and prepared.key_parameter is not None and \
                prepared.key_parameter > mark.number:
            prepared.key_parameter += 1
        if what.kind == "query":
            prepared.columns = result_columns(described, [], sql.schema,
                                              self.r.data_format_version(),
                                              encrypted=self.r.encrypted_columns())[0]
        return prepared

    def _route(self, prepared: Prepared, text: str, markers: int, tables: set) -> None:
        """The partitioned table of the system that the statement reads or
        writes, and the parameter of its key column."""
        system = self.r.topology
        names = {t.upper() for t in tables}
        table = next((t for t in (system.tables if system else ()) if t.name in names), None)
        if table is None:
            return
        prepared.partitioned = table
        columns = parameter_columns(text, markers, tables, self.r.sql.columns_of)
        prepared.key_parameter = next(
            (n for n, c in enumerate(columns, start=1) if c is not None and c.table
             and c.table.upper() == table.name and (c.column or "").upper() == table.column),
            None)

    def _check_member(self, prepared: Prepared, row: tuple) -> None:
        """SqlError WRONG_MEMBER when the row's key lies at another member,
        or when a write whose key is no parameter comes to a member that
        holds none of the table."""
        if prepared.partitioned is None:
            return
        own = self.r.topology.own
        if prepared.key_parameter is None:
            if prepared.kind == "write" and own not in prepared.partitioned.holders():
                raise SqlError(WRONG_MEMBER, f"member {own} holds no row of table "
                               f"{prepared.partitioned.name}")
            return
        value = row[prepared.key_parameter - 1]
        holder = prepared.partitioned.member_of(value)
        if holder is not None and holder != own:
            raise SqlError(WRONG_MEMBER, f"the row of key {value!r} of table "
                           f"{prepared.partitioned.name} lies at member {holder}, not at {own}")

    # ------------------------------------------------------------ execute

    def _execute(self, segment, armed, sid: int, count: int):
        part = segment.find(PartKind.STATEMENTID)
        try:
            ids = decode_id_list(part) if part is not None else []
        except ProtocolError as error:
            raise SqlError(SYNTAX_ERROR, f"STATEMENTID: {error}") from None
        prepared = self.statements.get(ids[0]) if len(ids) == 1 else None
        self.r.log("execute", connection=self.r.number,
                   id=f"{ids[0]:016x}" if len(ids) == 1 else None, known=prepared is not None)
        if prepared is None:
            raise SqlError(UNKNOWN_STATEMENT, "EXECUTE of a statement id not prepared in this "
                           "session")
        code = prepared.function_code
        try:
            if prepared.itab is not None:
                raise SqlError(ITAB_REFUSED, "a query of an internal-table parameter runs in "
                               "EXECUTE ITAB")
            self._check_fresh(prepared)
            rows, pending = self.parameter_rows(segment, prepared)
            if pending and prepared.kind == "direct":
                raise SqlError(BAD_PARAMETERS, "a LOB parameter of this statement is whole in "
                               "its EXECUTE (data included, last data)")
        except SqlError as error:
            error.function_code = code
            raise
        auto_commit = bool(segment.commit)
        if prepared.kind == "direct":
            return self.r.run_sql(prepared.text, segment, armed, sid, count)
        if prepared.kind in ("query", "procedure") and len(rows) != 1:
            return self.r.error_answer(SqlError(BAD_PARAMETERS, f"{len(rows)} rows of parameters "
                                                "for a statement that takes one"), code, armed,
                                       sid, count)
        if pending and prepared.kind in ("query", "procedure"):
            return self._waiting(prepared, rows[0], pending[1], segment, armed, sid, count)
        if prepared.kind == "procedure":
            return self._call(prepared.procedure, rows[0], segment, armed, sid, count,
                              prepared.id)
        if prepared.kind == "query":
            scrollable = bool(segment.command_options & CommandOptions.SCROLLABLE_CURSOR)
            try:
                self._check_member(prepared, rows[0])
                outcome = self.r.sql.query(prepared.text, rows[0])
                return self.r.query_answer(outcome, auto_commit, scrollable, armed, sid, count)
            except SqlError as error:
                return self.r.error_answer(error, code, armed, sid, count)
        def after_row(number: int) -> None:
            self._check_member(prepared, rows[number - 1])
            self.r.lobs.place(pending.get(number, []), prepared.tables)
        outcome, failures = self.r.sql.change_rows(prepared.text, rows, code,
                                                   auto_commit and not pending, after_row)
        failed = {n for n, _ in failures}
        locators = self.r.lobs.opened([w for n, writes in sorted(pending.items())
                                       if n not in failed for w in writes], auto_commit)
        self.r.log("execute-rows", connection=self.r.number, rows=len(rows),
                   failed=sorted(failed), lob_locators=[f"{i:016x}" for i in locators])
        lead = (id_list_part(PartKind.WRITELOB_REPLY, locators),) if locators else ()
        if not failures:
            return self.r.answer_with(code, outcome, armed, sid, count, lead)
        entries = [sql_replies.sql_error_entry(e.code, e.text, n) for n, e in failures]
        return self.r.error_answer(entries, code, armed, sid, count,
                                   [*lead, *self.r.reply_parts_of(outcome, armed)])

    def _waiting(self, prepared: Prepared, row: tuple, writes: list, segment, armed, sid: int,
                 count: int):
        """The answer to the EXECUTE of a query or call with LOB values still
        open: their locators and, per result set, a cursor without rows. The
        statement runs with the whole values once the last is complete
        (lob_requests.py), and its rows go to those cursors. A call with
        outputs, or with result sets the catalogue does not describe, would
        answer before its inputs are complete: it takes them whole."""
        code = prepared.function_code
        scrollable = bool(segment.command_options & CommandOptions.SCROLLABLE_CURSOR)
        procedure = prepared.procedure
        try:
            if procedure is None:
                self._check_member(prepared, row)
                described = [prepared.columns]
            elif procedure.outputs or (procedure.with_results and not procedure.results):
                raise SqlError(BAD_PARAMETERS, f"{procedure.name} answers before its inputs are "
                               "complete: its LOB parameters are whole in its EXECUTE (data "
                               "included, last data)")
            else:
                described = procedure.described_results()
        except SqlError as error:
            return self.r.error_answer(error, code, armed, sid, count)
        cursors, announced = [], []
        for columns in described:
            cursor, parts = self.r.waiting_cursor(columns, scrollable)
            cursors.append((cursor, columns))
            announced += parts

        def run() -> None:
            values = self.r.lobs.whole_values(row, writes)
            try:
                if procedure is None:
                    results = self.r.sql.query(prepared.text, values).results
                else:
                    self.r.log("call", connection=self.r.number, procedure=procedure.name)
                    effect = procedure.run(self.r.control, list(values))
                    results = [r for q, p in effect.queries for r in self.r.sql.query(q, p).results]
                for (cursor, columns), result in zip(cursors, results):
                    self.r.fill_cursor(cursor, columns, result.rows)
            except (SqlError, ValueError) as error:
                for cursor, _ in cursors:
                    self.r.cursors.close(cursor.id)
                if isinstance(error, SqlError):
                    raise
                what = "the query" if procedure is None else procedure.name
                raise SqlError(NOT_SERVED, f"{what}: {error}") from None

        locators = self.r.lobs.opened(writes, bool(segment.commit), run)
        self.r.log("execute-waits", connection=self.r.number,
                   lob_locators=[f"{i:016x}" for i in locators],
                   result_sets=[f"{c.id:016x}" for c, _ in cursors])
        return self.r.answer_with(code, Outcome(code), armed, sid, count,
                                  (id_list_part(PartKind.WRITELOB_REPLY, locators), *announced))

    def _check_fresh(self, prepared: Prepared) -> None:
        for table, definition in prepared.tables.items():
            if self.r.sql.table_definition(table) != definition:
                raise SqlError(STALE_METADATA, f"table {table!r} changed since the statement "
                               "was prepared: prepare it again")

    def parameter_rows(self, segment, prepared: Prepared,
                       leave_out: int | None = None) -> tuple[list[tuple], dict]:
        """The rows of values to bind, and per row number the PendingWrites
        of its LOB parameters that WRITELOB requests complete; the parameter
        of place leave_out (from 0) has no field."""
        inputs = [p for n, p in enumerate(prepared.parameters) if p.is_input and n != leave_out]
        part = segment.find(PartKind.PARAMETERS)
        if not inputs:
            if part is not None:
                raise SqlError(BAD_PARAMETERS, "a PARAMETERS part for a statement without input "
                               "parameters")
            return [()], {}
        if part is None:
            raise SqlError(BAD_PARAMETERS, f"no PARAMETERS part for {len(inputs)} input "
                           "parameters")
        try:
            fields = decode_parameters_part(part, len(inputs))
        except ProtocolError as error:
            raise SqlError(BAD_PARAMETERS, str(error)) from None
        rows, pending = [], {}
        for number, row in enumerate(fields, start=1):
            values = []
            for index, (parameter, value) in enumerate(zip(inputs, row), start=1):
                if parameter.encryption and not value.is_null and \
                        value.type_code != ENCRYPTED_VALUE:
                    raise SqlError(BAD_PARAMETERS, f"row {number}, parameter {index}: a column "
                                   "encrypted on the client takes cipher text (type code "
                                   f"{ENCRYPTED_VALUE}), not type code {value.type_code}")
                try:
                    if parameter.type_code in (BRISCSTREAM, TABLE):
                        values.append(_stream_value(value))
                        continue
                    if value.lob is None:
                        values.append(sqlite_value(value, parameter.fraction))
                        continue
                    bound, write = self.r.lobs.parameter(value.type_code, value.value,
                                                         value.lob.is_last)
                    values.append(bound)
                    if write is not None:
                        pending.setdefault(number, []).append(write)
                except ValueError as error:
                    raise SqlError(BAD_PARAMETERS, f"row {number}, parameter {index}: "
                                   f"{error}") from None
            rows.append(tuple(values))
        return rows, pending

    # ------------------------------------------------------------ procedures

    def _literals(self, text: str, procedure: procedures.Procedure) -> tuple:
        values, rest = [], text
        while rest.strip():
            match = _LITERAL.match(rest)
            if match is None:
                raise SqlError(SYNTAX_ERROR, f"CALL {procedure.name}: the arguments are literals")
            values.append(_literal_value(match.group(1)))
            rest = rest[match.end():]
            if rest.startswith(","):
                rest = rest[1:]
            elif rest.strip():
                raise SqlError(SYNTAX_ERROR, f"CALL {procedure.name}: a comma between arguments")
        if len(values) != len(procedure.inputs):
            raise SqlError(SYNTAX_ERROR, f"CALL {procedure.name} takes {len(procedure.inputs)} "
                           "arguments, one per IN and IN OUT parameter")
        return tuple(values)

    def _call(self, procedure: procedures.Procedure, values: tuple, segment, armed, sid: int,
              count: int, statement_id: int | None = None):
        code = PROCEDURE_CALL_QUERY if procedure.with_results else PROCEDURE_CALL
        self.r.log("call", connection=self.r.number, procedure=procedure.name)
        # the locators of the outputs live until the statement is dropped (a
        # direct call's until the next direct call)
        if statement_id is None:
            self.r.lobs.release(self._output_lobs.pop(None, None))
        group = self._output_lobs.get(statement_id)
        if group is None:
            group = self._output_lobs[statement_id] = self.r.lobs.group()
        try:
            effect = procedure.run(self.r.control, list(values))
            call = PendingCall(procedure, effect, segment, group)
            if effect.exchange is not None:
                return self._stream_round(call, effect.exchange.start(), armed, sid, count)
            return self._call_answer(call, armed, sid, count)
        except Cancelled:
            self.r.log("cancelled", connection=self.r.number, procedure=procedure.name)
            return self.r.error_answer(SqlError(CANCELLED, "statement cancelled"), code, armed,
                                       sid, count)
        except Disconnected:
            self.r.log("disconnected", connection=self.r.number, procedure=procedure.name)
            return self.r.no_answer()
        except SqlError as error:
            return self.r.error_answer(error, code, armed, sid, count)
        except ValueError as error:
            return self.r.error_answer(SqlError(NOT_SERVED, f"{procedure.name}: {error}"), code,
                                       armed, sid, count)

    def _stream_round(self, call: "PendingCall", parts: list | None, armed, sid: int,
                      count: int):
        """The reply that asks for the next round of the call's streams, or,
        when they are done, the call's own."""
        if parts is None:
            call.effect.outputs = call.effect.exchange.outputs
            return self._call_answer(call, armed, sid, count)
        self._streaming = call
        self.r.log("stream-round", connection=self.r.number, procedure=call.procedure.name,
                   inputs=sum(p.kind == PartKind.BRISC_INPUT_STREAM for p in parts),
                   outputs=sum(p.kind == PartKind.BRISC_OUTPUT_STREAM for p in parts))
        return self.r.answer_with(FunctionCode.BRISC_STREAM, Outcome(FunctionCode.BRISC_STREAM),
                                  armed, sid, count, tuple(parts))

    def _stream_answer(self, segment, armed, sid: int, count: int):
        """A BRISC STREAM request: the answers of the round the session's
        call asked for."""
        call, self._streaming = self._streaming, None
        if call is None:
            raise StreamError("a BRISC STREAM request without a stream exchange open")
        try:
            parts = call.effect.exchange.answer(segment)
        except SqlError as error:
            self.r.log("stream-refused", connection=self.r.number, code=error.code)
            error.function_code = call.function_code
            raise
        return self._stream_round(call, parts, armed, sid, count)

    def abandon_stream(self) -> None:
        """A request other than BRISC STREAM ends the call whose streams were
        under way: it failed."""
        if self._streaming is not None:
            self.r.log("stream-abandoned", connection=self.r.number,
                       procedure=self._streaming.procedure.name)
            self._streaming = None

    def _call_answer(self, call: "PendingCall", armed, sid: int, count: int):
        procedure, effect, segment = call.procedure, call.effect, call.segment
        code = call.function_code
        outputs = []
        if procedure.outputs:
            version = self.r.data_format_version()
            fields = [field_of(procedure.wire_type(p), version,
                               lambda value: self.r.lobs.register(value, call.group))(v)
                      for p, v in zip(procedure.outputs, effect.outputs)]
            outputs.append(Part(PartKind.OUTPUTPARAMETERS, b"".join(fields), 1))
        printed = []
        if effect.lines:
            printed.append(multiline_options_part(PartKind.SQL_PRINT_OPTIONS, [
                [Option(PRINT_LINE_OPTION, TypeCode.STRING, cesu8_of(line))]
                for line in effect.lines]))
        auto_commit = bool(segment.commit)
        if effect.queries:
            results = [r for q, p in effect.queries for r in self.r.sql.query(q, p).results]
            return self.r.query_answer(Outcome(code, results=results), auto_commit,
                                       bool(segment.command_options
                                            & CommandOptions.SCROLLABLE_CURSOR),
                                       armed, sid, count, tuple(outputs), tuple(printed))
        flags = self.r.sql.finish_query(auto_commit)
        answer = self.r.answer_with(code, Outcome(code, flags=flags), armed, sid, count,
                                    tuple(outputs + printed))
        if effect.cut is not None:
            self.r.log("reply-cut", connection=self.r.number, procedure=procedure.name,
                       cut=effect.cut)
            answer.cut = effect.cut
        return answer

    # ------------------------------------------------------------ XA

    def _xopen(self, segment, armed, sid: int, count: int):
        kind = segment.message_type
        try:
            part = self.xa.call(kind, segment.find(PartKind.XA_TRANSACTION_INFO))
        except XaError as error:
            self.r.log("xa", connection=self.r.number, type=kind, code=error.code)
            return self.r.error_answer(SqlError(error.code, error.text), 0, armed, sid, count)
        self.r.log("xa", connection=self.r.number, type=kind, code=0)
        return self.r.answer_with(0, Outcome(0), armed, sid, count,
                                  () if part is None else (part,))

    def check_local_end(self) -> None:
        try:
            self.xa.check_local_end()
        except XaError as error:
            raise SqlError(error.code, error.text) from None

    def _xa_join(self, segment, armed, sid: int, count: int):
        """The session becomes a branch of the distributed transaction its
        TRANSACTION ID part names."""
        part = segment.find(PartKind.TRANSACTION_ID)
        transaction_id = b"" if part is None else part.data
        self.r.log("xa-join", connection=self.r.number, type=MessageType.XA_JOIN,
                   transaction=transaction_id.hex())
        self.distributed.join(transaction_id, self.r.sql)
        return self.r.answer_with(0, Outcome(0), armed, sid, count)

    def close(self) -> None:
        self.xa.close()


def _stream_value(value) -> object:
    """The stream block of a stream parameter's field (None for NULL)."""
    if value.is_null:
        return None
    if value.type_code != BRISCSTREAM:
        raise ValueError(f"a stream parameter takes a BRISCSTREAM field, not type code "
                         f"{value.type_code}")
    return stream_block(value.value)


def _call_of(text: str):
    escaped = _ESCAPED.fullmatch(text)
    return _CALL.fullmatch(escaped.group(1) if escaped else text)


def _literal_value(text: str):
    if text.upper() == "NULL":
        return None
    if text[0] in "xX":
        return bytes.fromhex(text[2:-1])
    if text[0] == "'":
        return text[1:-1].replace("''", "'")
    return int(text)

