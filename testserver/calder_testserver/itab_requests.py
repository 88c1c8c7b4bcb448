"""Internal tables of a session (docs/wire-protocol.md, "Internal tables";
README.md, "Internal tables"): the rows of a prepared write sent in chunks
(EXECUTE ITAB, then INSERT NEXT ITAB), and the result of a prepared query
delivered in chunks (EXECUTE ITAB, then FETCH NEXT ITAB).

    itab = ItabRequests(session_requests)
    itab.answer(request, armed)     # message types 78, 79, 80; None otherwise
    itab.closed(cursor_id)          # CLOSERESULTSET of a chunked result

Writing: the first EXECUTE ITAB of a statement brings the description of
the table (KTX REQUEST METADATA), which later chunks of the statement keep
(INSERT NEXT ITAB). Each chunk's rows run at once, each as a row of
parameters of the statement (a field per input parameter, by its position);
a chunk that completes the table (box and strings complete) gets the
ROWSAFFECTED part with one count for each row since the table began, and
commits with its commit flag. Reading: the query runs once; each reply
holds a chunk of at most FETCHSIZE rows that fits the shared-memory room
of the description, and says whether it is the last. A query whose LOB
parameters are not whole in its EXECUTE ITAB runs once WRITELOB requests
completed them: the first reply holds their locators and an empty chunk
that is not the last, and the first FETCH NEXT ITAB after the last piece
runs the query.
"""

import decimal
from dataclasses import dataclass, field

from . import sql_replies
from .itab_parameters import ITAB_REFUSED, with_list
from .protocol import (MessageType, PartKind, ProtocolError, decode_fetch_size, decode_id_list,
                       decode_itab_description)
from .protocol.itab_chunks import HEADER_SIZE, ChunkHeader, Chunk, chunk_wire, read_chunk
from .protocol.itab_tables import (KtxMetadata, check_field, decode_ktx_request_metadata,
                                   ktx_reply_metadata_part, read_field, write_field)
from .protocol.packet import Part
from .protocol.contents import id_list_part
from .parameter_values import stored_number
from .sql_session import Outcome
from .sql_text import NO_OPEN_CURSOR, SqlError

ITAB_TYPES = (MessageType.EXECUTE_ITAB, MessageType.FETCH_NEXT_ITAB,
              MessageType.INSERT_NEXT_ITAB)
QUERY_FUNCTION_CODE = 5
LARGEST_SEGMENT = 1 << 26  # bytes a segment of a received chunk decodes to at most


@dataclass(eq=False)
class ItabWrite:
    metadata: KtxMetadata
    counts: list = field(default_factory=list)  # of the rows since the table began


@dataclass(eq=False)
class DeferredQuery:
    """A query that waits for its LOB parameters."""
    text: str
    values: tuple  # a placeholder where a LOB parameter's value goes
    writes: list  # the PendingWrites of those parameters


@dataclass(eq=False)
class ItabResult:
    metadata: KtxMetadata
    rows: list  # SQLite values
    position: int = 0  # rows sent
    deferred: DeferredQuery | None = None  # until its LOB values are complete


def _align8(n: int) -> int:
    return (n + 7) & ~7


def _refused(text: str) -> SqlError:
    return SqlError(ITAB_REFUSED, text)


def _metadata(segment, required: bool) -> KtxMetadata | None:
    part = segment.find(PartKind.KTX_REQUEST_METADATA)
    if part is None:
        if required:
            raise _refused("EXECUTE ITAB without KTX REQUEST METADATA")
        return None
    try:
        metadata = decode_ktx_request_metadata(part)
        if metadata.row_size < 1:
            raise ValueError(f"rows of {metadata.row_size} bytes")
        for item in metadata.fields:
            check_field(item, metadata.row_size)
    except (ProtocolError, ValueError) as error:
        raise _refused(f"internal table: {error}") from None
    if not metadata.chunks_in_requests:
        raise _refused("a local internal table: the test server reads no application memory")
    return metadata


def _table_rows(chunk: Chunk, metadata: KtxMetadata, width: int, what: str) -> list[tuple]:
    """The rows of a chunk as values, a field for each of the `width`
    places (the positions 0 to width - 1, each once)."""
    by_position = {}
    for item in metadata.fields:
        if not 0 <= item.position < width or item.position in by_position:
            raise _refused(f"field at {item.offset}: position {item.position} of {width} "
                           f"{what}, one field each")
        by_position[item.position] = item
    if len(by_position) != width:
        raise _refused(f"{len(by_position)} fields for {width} {what}")
    size = metadata.row_size
    if len(chunk.table) != chunk.header.row_count * size:
        raise _refused(f"ITAB chunk: {chunk.header.row_count} rows of {size} bytes in a "
                       f"table segment of {len(chunk.table)}")
    rows = []
    for number in range(chunk.header.row_count):
        row = chunk.table[number * size:(number + 1) * size]
        try:
            values = [read_field(by_position[p], row, chunk.strings) for p in range(width)]
        except (ValueError, UnicodeDecodeError) as error:
            raise _refused(f"ITAB row {number + 1}: {error}") from None
        rows.append(tuple(stored_number(v) if isinstance(v, decimal.Decimal) else v
                          for v in values))
    return rows


def _parameter_table(part: Part, width: int) -> list[tuple]:
    """The rows of the internal table an ITAB PARAMETER part brings: its
    description (the layout of KTX REQUEST METADATA) and its chunk, the
    whole table."""
    try:
        description = decode_itab_description(part)
        layout = part.data[:len(part.data) - len(description.chunk)]
        metadata = decode_ktx_request_metadata(Part(PartKind.KTX_REQUEST_METADATA, layout))
        if metadata.row_size < 1:
            raise ValueError(f"rows of {metadata.row_size} bytes")
        for item in metadata.fields:
            check_field(item, metadata.row_size)
        chunk = read_chunk(description.chunk, LARGEST_SEGMENT)
    except (ProtocolError, ValueError) as error:
        raise _refused(f"ITAB PARAMETER: {error}") from None
    if not (chunk.header.box_complete and chunk.header.strings_complete):
        raise _refused("ITAB PARAMETER: a chunk that is not the whole table")
    return _table_rows(chunk, metadata, width, "values of a row of the list")


class ItabRequests:
    def __init__(self, requests):
        self.r = requests  # the session's SessionRequests
        self._writes: dict[int, ItabWrite] = {}  # statement id ->
        self._results: dict[int, ItabResult] = {}  # result set id ->

    def closed(self, cursor_id: int) -> None:
        self._results.pop(cursor_id, None)

    def answer(self, request, armed):
        segment = request.segments[0]
        kind = segment.message_type
        sid, count = request.session_id, request.packet_count
        code = 0
        try:
            if kind == MessageType.FETCH_NEXT_ITAB:
                return self._fetch_next(segment, armed, sid, count)
            prepared = self._statement(segment)
            code = prepared.function_code
            self.r.log("itab", connection=self.r.number, type=kind,
                       id=f"{prepared.id:016x}", kind=prepared.kind)
            if prepared.kind == "query" and kind == MessageType.EXECUTE_ITAB:
                return self._read(segment, prepared, armed, sid, count)
            if prepared.kind == "write":
                return self._write(segment, prepared, kind, armed, sid, count)
            raise _refused(f"an internal table of a {prepared.kind} statement (message type "
                           f"{kind})")
        except SqlError as error:
            return self.r.error_answer(error, code, armed, sid, count)

    def _statement(self, segment):
        part = segment.find(PartKind.STATEMENTID)
        try:
            ids = decode_id_list(part) if part is not None else []
        except ProtocolError as error:
            raise _refused(f"STATEMENTID: {error}") from None
        prepared = self.r.prepared.statements.get(ids[0]) if len(ids) == 1 else None
        if prepared is None:
            raise SqlError(9106, "an internal table for a statement id not prepared in this "
                           "session")
        return prepared

    # ------------------------------------------------------------ writing

    def _write(self, segment, prepared, kind: int, armed, sid: int, count: int):
        if kind == MessageType.EXECUTE_ITAB:
            state = self._writes[prepared.id] = ItabWrite(_metadata(segment, required=True))
        else:
            state = self._writes.get(prepared.id)
            if state is None:
                raise _refused("INSERT NEXT ITAB before an EXECUTE ITAB of the statement")
        part = segment.find(PartKind.ITAB_RESULT_CHUNK)
        if part is None:
            raise _refused("an internal table request without its chunk")
        try:
            chunk = read_chunk(part.data, LARGEST_SEGMENT)
        except ProtocolError as error:
            raise _refused(f"ITAB chunk: {error}") from None
        rows = self._parameter_rows(chunk, state.metadata, prepared)
        complete = chunk.header.box_complete and chunk.header.strings_complete
        auto_commit = bool(segment.commit)
        outcome, failures = self.r.sql.change_rows(prepared.text, rows, prepared.function_code,
                                                   auto_commit and complete)
        state.counts += outcome.rows_affected
        self.r.log("itab-rows", connection=self.r.number, rows=len(rows), complete=complete,
                   failed=[n for n, _ in failures])
        if failures:
            entries = [sql_replies.sql_error_entry(e.code, e.text, n) for n, e in failures]
            return self.r.error_answer(entries, prepared.function_code, armed, sid, count)
        if not complete:
            return self.r.answer_with(prepared.function_code,
                                      Outcome(prepared.function_code, flags=outcome.flags),
                                      armed, sid, count, figures=True)
        counts, state.counts = state.counts, []
        return self.r.answer_with(prepared.function_code,
                                  Outcome(prepared.function_code, counts, outcome.flags),
                                  armed, sid, count, figures=True)

    def _parameter_rows(self, chunk: Chunk, metadata: KtxMetadata, prepared) -> list[tuple]:
        return _table_rows(chunk, metadata, len(prepared.inputs), "input parameters")

    # ------------------------------------------------------------ reading

    def _read(self, segment, prepared, armed, sid: int, count: int):
        metadata = _metadata(segment, required=True)
        mark, table = prepared.itab, segment.find(PartKind.ITAB_PARAMETER)
        if (mark is None) != (table is None):
            raise _refused("an ITAB PARAMETER part for a query without an internal-table "
                           "parameter" if mark is None else "no ITAB PARAMETER part for the "
                           "query's internal-table parameter")
        rows, pending = self.r.prepared.parameter_rows(segment, prepared,
                                                       None if mark is None else mark.number)
        if len(rows) != 1:
            raise _refused("a query of an internal table takes one row of parameters")
        text, values = prepared.text, rows[0]
        if mark is not None:
            listed = _parameter_table(table, mark.width)
            self.r.log("itab-parameter", connection=self.r.number, rows=len(listed))
            text, inserted = with_list(text, mark, listed)
            values = (*values[:mark.number], *inserted, *values[mark.number:])
        columns = len(prepared.columns or [])
        for item in metadata.fields:
            if not -1 < item.position < columns:
                raise _refused(f"field at {item.offset}: column position {item.position} of "
                               f"{columns} columns")
        fetch_size = self._fetch_size(segment)
        writes = pending.get(1, [])
        if writes:
            cursor = self.r.cursors.open([], scrollable=True)  # until its last chunk
            self._results[cursor.id] = ItabResult(metadata, [],
                                                  deferred=DeferredQuery(text, values, writes))
            locators = self.r.lobs.opened(writes, bool(segment.commit))
            self.r.log("itab-deferred", connection=self.r.number, id=f"{cursor.id:016x}",
                       lob_locators=[f"{i:016x}" for i in locators])
            return self._chunk_reply(cursor.id, fetch_size, {}, armed, sid, count,
                                     (id_list_part(PartKind.WRITELOB_REPLY, locators),))
        (result,) = self.r.sql.query(text, values).results
        cursor = self.r.cursors.open([], scrollable=True)  # until its last chunk
        self._results[cursor.id] = ItabResult(metadata, result.rows)
        flags = self.r.sql.finish_query(bool(segment.commit))
        return self._chunk_reply(cursor.id, fetch_size, flags, armed, sid, count)

    def _run_deferred(self, result: ItabResult) -> None:
        """The query of the result, its LOB values complete."""
        deferred = result.deferred
        if any(w.execution is None or w.execution.open for w in deferred.writes):
            raise _refused("FETCH NEXT ITAB of a query whose LOB parameters are not complete")
        whole = {w.placeholder: w.stored_value(whole=True) for w in deferred.writes}
        values = tuple(whole.get(v, v) if isinstance(v, (bytes, str)) else v
                       for v in deferred.values)
        (done,) = self.r.sql.query(deferred.text, values).results
        result.rows, result.deferred = done.rows, None

    def _fetch_size(self, segment) -> int:
        part = segment.find(PartKind.FETCHSIZE)
        try:
            size = decode_fetch_size(part) if part is not None else 0
        except ProtocolError as error:
            raise _refused(f"FETCHSIZE: {error}") from None
        if size < 1:
            raise _refused(f"an internal table read of FETCHSIZE {size}")
        return size

    def _fetch_next(self, segment, armed, sid: int, count: int):
        part = segment.find(PartKind.RESULTSETID)
        try:
            ids = decode_id_list(part) if part is not None else []
        except ProtocolError as error:
            raise _refused(f"RESULTSETID: {error}") from None
        if len(ids) != 1 or ids[0] not in self._results:
            raise SqlError(NO_OPEN_CURSOR, "FETCH NEXT ITAB of no open internal-table result")
        fetch_size = self._fetch_size(segment)
        if self._results[ids[0]].deferred is not None:
            self._run_deferred(self._results[ids[0]])
        return self._chunk_reply(ids[0], fetch_size, {}, armed, sid, count)

    def _chunk_reply(self, cursor_id: int, fetch_size: int, flags: dict, armed, sid: int,
                     count: int, lead: tuple = ()):
        result = self._results[cursor_id]
        metadata = result.metadata
        table, strings, rows = bytearray(), bytearray(), 0
        while rows < fetch_size and result.position + rows < len(result.rows):
            row, before = bytearray(metadata.row_size), len(strings)
            values = result.rows[result.position + rows]
            for item in metadata.fields:  # an initial field (position -1) is left initial
                value = None if item.position < 0 else values[item.position]
                try:
                    row[item.offset:item.offset + item.size] = write_field(item, value, strings)
                except ValueError as error:
                    raise _refused(f"row {result.position + rows + 1}: {error}") from None
            size = _align8(HEADER_SIZE + len(table) + len(row)) + len(strings)
            if size > metadata.shm_size:
                del strings[before:]
                if not rows:
                    raise _refused(f"a row takes {size} bytes of a chunk, the shared memory "
                                   f"holds {metadata.shm_size}")
                break
            table += row
            rows += 1
        result.position += rows
        last = result.deferred is None and result.position == len(result.rows)
        strings_at = _align8(HEADER_SIZE + len(table)) if strings else 0
        header = ChunkHeader(rows, True, True, HEADER_SIZE, len(table), strings_at,
                             len(strings), len(strings))
        chunk = Chunk(header, header.pack(), bytes(table), b"", bytes(strings))
        self.r.log("itab-chunk", connection=self.r.number, id=f"{cursor_id:016x}", rows=rows,
                   last=last)
        if last:
            self.r.cursors.close(cursor_id)
        parts = (*lead, id_list_part(PartKind.RESULTSETID, [cursor_id]),
                 Part(PartKind.ITAB_RESULT_CHUNK, chunk_wire(chunk), 0),
                 ktx_reply_metadata_part(metadata.version, rows, last))
        return self.r.answer_with(QUERY_FUNCTION_CODE, Outcome(0, flags=flags), armed, sid,
                                  count, parts, figures=True)
