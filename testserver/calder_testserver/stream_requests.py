"""BRISC stream parameters (docs/wire-protocol.md, "BRISC streams";
README.md, "BRISC streams"): a call whose stream parameters' rows travel in
round trips after its EXECUTE. The server asks for rows of an input stream
(BRISC INPUT STREAM), delivers rows of an output stream (BRISC OUTPUT
STREAM and STREAM DATA), and the client answers each round with a BRISC
STREAM request (message type 4): STREAM DATA with the rows of each input
stream, OUTPUT STREAM RESULT for each output stream.

    block = stream_block(field_bytes)      # ValueError when it does not read
    exchange = StreamExchange(rounds)      # rounds: a generator of rounds
    parts = exchange.start()               # the stream parts of the first reply
    parts = exchange.answer(segment)       # the next round; None: the call is done
    exchange.outputs                       # the call's OUT values, once done

A round is a list of AskRows (an input stream part) and Deliver (an output
stream part, its STREAM DATA behind it); the generator receives, for each
step of the round in order, the Received rows of an AskRows and the int
result of a Deliver, and returns the call's output values. StreamError
(code 9122) for a request that does not answer the round.
"""

import struct
from dataclasses import dataclass

from .protocol import Part, PartKind
from .sql_text import SqlError

BRISCSTREAM, TABLE = 48, 45  # the type codes of a stream parameter
STREAM_REFUSED = 9122  # a stream block or a BRISC STREAM request the server cannot take
LAST_PACKET = 0x01  # STREAM DATA attribute: the input stream has no more rows
BLOCK_HEADER = 20  # bytes of a stream block before its column entries
COLUMN_ENTRY = 8


@dataclass(frozen=True)
class StreamBlock:
    """The client's description of a stream, as its parameter field holds it."""
    row_size: int
    columns: int
    table_id: int
    data: bytes

    @property
    def mask(self) -> bytes:
        """The mask the server sends with the stream: its column numbers, 1 to
        n, a byte each."""
        return bytes(range(1, self.columns + 1))


def stream_block(data: bytes) -> StreamBlock:
    """The stream block of a BRISCSTREAM field: 8 opaque bytes, uint16 row
    size, uint16 column count, 4 opaque bytes, int32 table id, 8 bytes per
    column."""
    if len(data) < BLOCK_HEADER:
        raise ValueError(f"a stream block of {len(data)} bytes, fewer than {BLOCK_HEADER}")
    row_size, columns = struct.unpack_from("<HH", data, 8)
    (table_id,) = struct.unpack_from("<i", data, 16)
    if len(data) != BLOCK_HEADER + COLUMN_ENTRY * columns:
        raise ValueError(f"a stream block of {len(data)} bytes for {columns} columns")
    if row_size < 1:
        raise ValueError("a stream of rows of 0 bytes")
    return StreamBlock(row_size, columns, table_id, bytes(data))


@dataclass(frozen=True)
class AskRows:
    block: StreamBlock
    rows: int  # asked for


@dataclass(frozen=True)
class Deliver:
    block: StreamBlock
    rows: tuple[bytes, ...]  # none: the stream has ended


@dataclass(frozen=True)
class Received:
    rows: tuple[bytes, ...]
    last: bool


class StreamError(SqlError):
    def __init__(self, text: str):
        super().__init__(STREAM_REFUSED, text)


def _stream_part(kind: int, block: StreamBlock, count: int) -> Part:
    return Part(kind, struct.pack("<i", block.table_id) + block.mask, count)


def round_parts(steps: list) -> list[Part]:
    """The stream parts of a reply that asks for one round."""
    parts = []
    for step in steps:
        if isinstance(step, AskRows):
            parts.append(_stream_part(PartKind.BRISC_INPUT_STREAM, step.block, step.rows))
        else:
            parts.append(_stream_part(PartKind.BRISC_OUTPUT_STREAM, step.block, 1))
            parts.append(Part(PartKind.STREAM_DATA, b"".join(step.rows), len(step.rows)))
    return parts


def _answers(steps: list, segment) -> list:
    """What the request says to each step of the round."""
    answers = [p for p in segment.parts
               if p.kind in (PartKind.STREAM_DATA, PartKind.OUTPUT_STREAM_RESULT)]
    if len(answers) != len(steps):
        raise StreamError(f"{len(answers)} answers to a round of {len(steps)} streams")
    taken = []
    for number, (step, part) in enumerate(zip(steps, answers), start=1):
        table = step.block.table_id
        if isinstance(step, Deliver):
            if part.kind != PartKind.OUTPUT_STREAM_RESULT or part.argument_count != 1 \
                    or len(part.data) != 4:
                raise StreamError(f"answer {number}: the output stream {table} takes an OUTPUT "
                                  "STREAM RESULT of one int32")
            taken.append(struct.unpack("<i", part.data)[0])
            continue
        size, count = step.block.row_size, part.argument_count
        if part.kind != PartKind.STREAM_DATA:
            raise StreamError(f"answer {number}: the input stream {table} takes STREAM DATA")
        if not 0 <= count <= step.rows or len(part.data) != count * size:
            raise StreamError(f"answer {number}: {count} rows in {len(part.data)} bytes for the "
                              f"input stream {table}, at most {step.rows} rows of {size} bytes")
        last = bool(part.attributes & LAST_PACKET)
        if count == 0 and not last:
            raise StreamError(f"answer {number}: no row of the input stream {table}, and not its "
                              "end")
        taken.append(Received(tuple(part.data[n * size:(n + 1) * size] for n in range(count)),
                              last))
    return taken


class StreamExchange:
    def __init__(self, rounds):
        self._rounds = rounds  # a generator: yields rounds, receives the answers
        self._steps: list | None = None
        self.outputs: list | None = None

    def start(self) -> list[Part] | None:
        return self._next(None)

    def answer(self, segment) -> list[Part] | None:
        return self._next(_answers(self._steps, segment))

    def _next(self, answers) -> list[Part] | None:
        try:
            self._steps = self._rounds.send(answers)
        except StopIteration as done:
            self.outputs = list(done.value or [])
            return None
        return round_parts(self._steps)


def copy_rounds(source: StreamBlock, target: StreamBlock, batch: int):
    """The rounds of STREAM_COPY: SOURCE read batch rows a round until it
    ends, each round's rows delivered to TARGET in the next, every row's
    bytes reversed, then a delivery of no rows; returns [rows copied]."""
    if source.row_size != target.row_size:
        raise StreamError(f"rows of {source.row_size} bytes copied into rows of "
                          f"{target.row_size}")
    if batch is None or batch < 1:
        raise StreamError(f"BATCH {batch}: at least one row a round")
    copied, pending, reading = 0, (), True
    while reading or pending:
        steps = ([AskRows(source, batch)] if reading else []) + \
            ([Deliver(target, pending)] if pending else [])
        answers = yield steps
        if pending:
            if answers[-1] != 0:
                raise StreamError(f"the output stream {target.table_id} answered "
                                  f"{answers[-1]}")
            copied += len(pending)
            pending = ()
        if reading:
            received = answers[0]
            pending = tuple(row[::-1] for row in received.rows)
            reading = not received.last
    yield [Deliver(target, ())]  # the end of the output stream
    return [copied]
