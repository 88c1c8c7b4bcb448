"""The suite's client of a session's SQL, transaction and housekeeping
requests, over client.Channel, reading each reply as the client library
does (protocol/reply_reading.py): the transaction action its TRANSACTION
FLAGS part gives, the first new isolation level, the DDL commit mode, the
rows affected, the current schema of its STATEMENT CONTEXT part, the
session variables, the ERROR entry and the topology a member sends
(topology_client.py).

    with SqlClient.tcp(port) as client:
        client.execute("INSERT INTO T VALUES (1)").action   # 1: write transaction
        client.commit().action                              # 3: committed
        client.rows("SELECT X FROM T")                       # [[1]]
        reply = client.query("SELECT X FROM T")              # a result set
        reply.result_sets[0].rows, reply.result_sets[0].attributes
        client.fetch_next(reply.result_sets[0].id, 1000).result_sets[0].rows

Like a client, it reads the rows of a FETCH reply by the columns of the
query that opened the cursor, and sends the last statement sequence info
it was given back in a STATEMENT CONTEXT part in front of every request.
"""

import json
import struct
from dataclasses import dataclass, field

from ..cesu8_reference import cesu8, text_of_cesu8
from ..protocol import (CommandOptions, ErrorEntry, FetchOption, MessageType, Option, Packet,
                        Part, PartKind, RequestSegment, StatementContext, StatementContextOption,
                        TypeCode, decode_client_info, decode_error_part, decode_id_list,
                        decode_options, decode_reply, encode_request, evaluate_transaction_flags,
                        fetch_size_part, SegmentKind, id_list_part, options_part, read_reply,
                        statement_context_part)
from .client import Channel
from .result_reading import (ColumnDescription, read_metadata, read_parameter_metadata,
                             read_rows)
from .topology_client import Record, read_topology

COMMIT_OPTION = 1  # COMMITOPTIONS option 1, BOOLEAN false in every COMMIT


@dataclass
class ResultSetReading:
    """One result of a query reply, or the rows of a FETCH reply."""
    id: int | None  # None in a FETCH reply
    columns: list[ColumnDescription] | None  # None in a FETCH reply
    attributes: int
    argument_count: int
    rows: list[list]


@dataclass
class Result:
    kind: int  # segment kind: 2 RETURN, 5 ERROR
    function_code: int
    action: int | None = None  # the transaction action; None without the part
    isolation_level: int | None = None  # the first option 2
    ddl_commit: bool | None = None  # option 3
    flag_ids: list = field(default_factory=list)  # the option ids in order
    rows_affected: int | None = None  # the first count
    counts: list = field(default_factory=list)  # every count of ROWSAFFECTED
    errors: list = field(default_factory=list)  # every ERROR entry
    schema: str | None = None
    schema_bytes: bytes | None = None  # option 3 as it came
    reconnect_wait_timeout: int | None = None
    variables: list = field(default_factory=list)  # (name, value or None) bytes
    error: ErrorEntry | None = None
    text: bytes | None = None  # the COMMAND part of a session command's reply
    topology: list[Record] | None = None  # the TOPOLOGY INFORMATION lines; None: no part
    context: dict = field(default_factory=dict)  # STATEMENT CONTEXT option id -> value
    parts: list[Part] = field(default_factory=list)  # as decoded, in order
    result_sets: list[ResultSetReading] = field(default_factory=list)  # SqlClient's reading
    statement_id: int | None = None  # a PREPARE reply's
    parameters: list = field(default_factory=list)  # its ParameterDescriptions
    columns: list | None = None  # its ColumnDescriptions


def read_result(data: bytes) -> Result:
    """What a client takes from the reply bytes."""
    read = read_reply(data)
    if read is None or not read.segments:
        raise AssertionError(f"unreadable reply {data[:64].hex()}")
    segment = read.segments[0]
    result = Result(segment.kind, segment.function_code)
    decoded = decode_reply(data).segments[0]
    result.parts = decoded.parts
    flags = segment.find(PartKind.TRANSACTION_FLAGS)
    if flags is not None:
        reading = evaluate_transaction_flags(flags)
        result.action, result.ddl_commit = reading.result, reading.ddl_autocommit
        options = decode_options(decoded.find(PartKind.TRANSACTION_FLAGS))
        result.flag_ids = [o.id for o in options]
        result.isolation_level = next((o.value for o in options if o.id == 2), None)
    for part in decoded.parts:
        if part.kind == PartKind.ROWSAFFECTED:
            result.counts = list(struct.unpack_from(f"<{part.argument_count}i", part.data))
            result.rows_affected = result.counts[0] if result.counts else None
        elif part.kind == PartKind.STATEMENT_CONTEXT:
            for option in decode_options(part):
                result.context.setdefault(option.id, option.value)
                if option.id == StatementContextOption.CURRENT_SCHEMA:
                    result.schema_bytes = option.value
                    result.schema = text_of_cesu8(option.value)
                elif option.id == StatementContextOption.CLIENT_RECONNECT_WAIT_TIMEOUT:
                    result.reconnect_wait_timeout = option.value
        elif part.kind == PartKind.SESSION_VARIABLE:
            result.variables = decode_client_info(part)
        elif part.kind == PartKind.ERROR:
            result.errors = decode_error_part(part)
            result.error = result.errors[0]
        elif part.kind == PartKind.COMMAND:
            result.text = part.data
        elif part.kind == PartKind.TOPOLOGY_INFORMATION:
            result.topology = read_topology(part.argument_count, part.data)
    if result.kind == SegmentKind.ERROR and result.error is None:
        raise AssertionError("an ERROR segment without its entry")
    return result


class SqlClient:
    def __init__(self, channel: Channel, extension: bool = False):
        self.channel = channel
        self.count = 0  # packet count of the next request
        self.extension = extension  # metadata carry the extension area
        self.sequence_info: bytes | None = None  # sent back in front of each request
        self.type_codes: dict[int, list[int]] = {}  # result set id -> its columns' codes
        self.fetched: int | None = None  # the result set of the last FETCH

    @classmethod
    def tcp(cls, port: int, timeout: float = 10.0) -> "SqlClient":
        channel = Channel.tcp(port, timeout=timeout)
        channel.open()
        return cls(channel)

    def __enter__(self) -> "SqlClient":
        return self

    def __exit__(self, *exc) -> None:
        self.channel.close()

    def send(self, message_type: int, parts: list[Part], commit: int = 0,
             command_options: int = 0) -> None:
        lead = [] if self.sequence_info is None else [
            statement_context_part(StatementContext(self.sequence_info))]
        self.channel.send(encode_request(Packet(
            [RequestSegment(message_type, lead + parts, commit, command_options)], 0,
            self.count)))
        self.count += 1

    def request(self, message_type: int, parts: list[Part], commit: int = 0,
                command_options: int = 0) -> Result:
        self.send(message_type, parts, commit, command_options)
        return self.receive()

    def receive(self) -> Result:
        """The next reply, its result sets read, its sequence info kept."""
        result = read_result(self.channel.receive())
        sequence_info = result.context.get(StatementContextOption.STATEMENT_SEQUENCE_INFO)
        if sequence_info:
            self.sequence_info = sequence_info
        self._read_result_sets(result)
        return result

    def _read_result_sets(self, result: Result) -> None:
        metadata = [p for p in result.parts if p.kind == PartKind.RESULTSETMETADATA]
        ids = [i for p in result.parts if p.kind == PartKind.RESULTSETID
               for i in decode_id_list(p)]
        rows = [p for p in result.parts if p.kind == PartKind.RESULTSET]
        if not ids:  # a FETCH reply: the rows of the cursor last fetched
            for part in rows:
                codes = self.type_codes.get(self.fetched, [])
                result.result_sets.append(ResultSetReading(
                    None, None, part.attributes, part.argument_count,
                    read_rows(part.data, part.argument_count, codes)))
            return
        for index, result_set_id in enumerate(ids):
            columns = read_metadata(metadata[index].data, metadata[index].argument_count,
                                    self.extension)
            self.type_codes[result_set_id] = [c.type_code for c in columns]
            part = rows[index] if index < len(rows) else Part(PartKind.RESULTSET)
            result.result_sets.append(ResultSetReading(
                result_set_id, columns, part.attributes, part.argument_count,
                read_rows(part.data, part.argument_count, self.type_codes[result_set_id])))

    def query(self, text: str, scrollable: bool = False, auto_commit: bool = False) -> Result:
        """EXECUTEDIRECT of a query, scrollable with SCROLLABLE_CURSOR."""
        return self.request(MessageType.EXECUTEDIRECT, [Part(PartKind.COMMAND, cesu8(text), 1)],
                            int(auto_commit),
                            CommandOptions.SCROLLABLE_CURSOR if scrollable else 0)

    def fetch(self, message_type: int, result_set_id: int, size: int,
              position: int | None = None) -> Result:
        """FETCHNEXT, FETCHFIRST or FETCHABSOLUTE (with the position)."""
        parts = [id_list_part(PartKind.RESULTSETID, [result_set_id]), fetch_size_part(size)]
        if position is not None:
            parts.append(options_part(PartKind.FETCHOPTIONS,
                                      [Option(FetchOption.POSITION, TypeCode.BIGINT, position)]))
        self.fetched = result_set_id
        return self.request(message_type, parts)

    def fetch_next(self, result_set_id: int, size: int) -> Result:
        return self.fetch(MessageType.FETCHNEXT, result_set_id, size)

    def fetch_first(self, result_set_id: int, size: int) -> Result:
        return self.fetch(MessageType.FETCHFIRST, result_set_id, size)

    def fetch_absolute(self, result_set_id: int, position: int, size: int) -> Result:
        return self.fetch(MessageType.FETCHABSOLUTE, result_set_id, size, position)

    def execute(self, text: str, auto_commit: bool = False, lead: tuple = ()) -> Result:
        """EXECUTEDIRECT of the text in CESU-8, as the client library writes
        it, after the parts of lead."""
        return self.request(MessageType.EXECUTEDIRECT,
                            [*lead, Part(PartKind.COMMAND, cesu8(text), 1)], int(auto_commit))

    def commit(self, redirected: bool = False) -> Result:
        """COMMIT with its COMMITOPTIONS part; XA COMMIT as a redirected
        commit sends it to the master."""
        return self.request(MessageType.XA_COMMIT if redirected else MessageType.COMMIT,
                            [options_part(PartKind.COMMITOPTIONS,
                                          [Option(COMMIT_OPTION, TypeCode.BOOLEAN, False)])])

    def rollback(self) -> Result:
        return self.request(MessageType.ROLLBACK, [])

    def disconnect(self) -> Result:
        return self.request(MessageType.DISCONNECT, [])

    def drop_statement(self, statement_id: int) -> Result:
        return self.request(MessageType.DROPSTATEMENTID,
                            [id_list_part(PartKind.STATEMENTID, [statement_id])])

    def close_result_set(self, result_set_id: int) -> Result:
        return self.request(MessageType.CLOSERESULTSET,
                            [id_list_part(PartKind.RESULTSETID, [result_set_id])])

    def prepare(self, text: str) -> Result:
        """PREPARE of the text; the reply's statement id, parameter and
        column descriptions in statement_id, parameters, columns."""
        result = self.request(MessageType.PREPARE, [Part(PartKind.COMMAND, cesu8(text), 1)])
        ids = [i for p in result.parts if p.kind == PartKind.STATEMENTID
               for i in decode_id_list(p)]
        result.statement_id = ids[0] if ids else None
        found = [p for p in result.parts if p.kind == PartKind.PARAMETERMETADATA]
        result.parameters = read_parameter_metadata(found[0].data, found[0].argument_count,
                                                    self.extension) if found else []
        found = [p for p in result.parts if p.kind == PartKind.RESULTSETMETADATA]
        result.columns = read_metadata(found[0].data, found[0].argument_count,
                                       self.extension) if found else None
        return result

    def execute_prepared(self, statement_id: int, rows: list[list[bytes]] | None = None,
                         auto_commit: bool = False, scrollable: bool = False) -> Result:
        """EXECUTE of the statement with rows of whole parameter fields
        (protocol.encode_parameter_field), none without rows."""
        parts = [id_list_part(PartKind.STATEMENTID, [statement_id])]
        if rows:
            parts.append(Part(PartKind.PARAMETERS, b"".join(b"".join(r) for r in rows),
                              len(rows)))
        return self.request(MessageType.EXECUTE, parts, int(auto_commit),
                            CommandOptions.SCROLLABLE_CURSOR if scrollable else 0)

    def rows(self, query: str) -> list:
        result = self.execute(f"ROWS {query}")
        if result.error is not None:
            raise AssertionError(f"ROWS {query}: {result.error.code} {result.error.text!r}")
        return json.loads(result.text)

    def ping(self) -> Result:
        return self.request(MessageType.PING, [])

    def state(self) -> dict:
        return json.loads(self.execute("STATE").text)
