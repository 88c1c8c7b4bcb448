"""The server's side of BRISC streams: the stream block of a parameter
field, the rounds of STREAM_COPY answered as a client answers them, and the
BRISC STREAM requests and blocks the server refuses."""

import struct

import pytest

from calder_testserver.protocol import Part, PartKind, RequestSegment
from calder_testserver.stream_requests import (LAST_PACKET, STREAM_REFUSED, StreamError,
                                               StreamExchange, copy_rounds, stream_block)


def block(row_size: int, table_id: int, columns: int = 2) -> bytes:
    return b"opaque!!" + struct.pack("<HH", row_size, columns) + b"\0\0\0\0" + \
        struct.pack("<i", table_id) + bytes(8 * columns)


def request(*parts) -> RequestSegment:
    return RequestSegment(4, list(parts))


def rows_part(rows: list[bytes], last: bool = False) -> Part:
    return Part(PartKind.STREAM_DATA, b"".join(rows), len(rows), LAST_PACKET if last else 0)


def result_part(value: int = 0) -> Part:
    return Part(PartKind.OUTPUT_STREAM_RESULT, struct.pack("<i", value), 1)


def describe(parts: list[Part]) -> list:
    return [(p.kind, p.argument_count, p.data) for p in parts]


def test_stream_block_reads_the_fields_the_server_needs():
    b = stream_block(block(12, -5, 3))
    assert (b.row_size, b.columns, b.table_id, b.mask) == (12, 3, -5, b"\x01\x02\x03")
    for broken in (block(12, 1)[:19], block(12, 1) + b"\0", block(0, 1)):
        with pytest.raises(ValueError):
            stream_block(broken)


def test_copy_asks_delivers_and_ends_the_output_stream():
    source, target = stream_block(block(4, 10)), stream_block(block(4, 20))
    exchange = StreamExchange(copy_rounds(source, target, 2))
    ask = (PartKind.BRISC_INPUT_STREAM, 2, struct.pack("<i", 10) + b"\x01\x02")
    deliver = (PartKind.BRISC_OUTPUT_STREAM, 1, struct.pack("<i", 20) + b"\x01\x02")
    assert describe(exchange.start()) == [ask]
    assert describe(exchange.answer(request(rows_part([b"abcd", b"efgh"])))) == \
        [ask, deliver, (PartKind.STREAM_DATA, 2, b"dcbahgfe")]
    assert describe(exchange.answer(request(rows_part([b"ijkl"], last=True),
                                            result_part()))) == \
        [deliver, (PartKind.STREAM_DATA, 1, b"lkji")]
    assert describe(exchange.answer(request(result_part()))) == \
        [deliver, (PartKind.STREAM_DATA, 0, b"")]
    assert exchange.answer(request(result_part(100))) is None
    assert exchange.outputs == [3]


@pytest.mark.parametrize("answer", [
    request(),  # no answer
    request(rows_part([b"abcd"]), result_part()),  # one more than asked for
    request(result_part()),  # the wrong kind
    request(rows_part([b"abcdabcd", b"x"])),  # rows that are not whole rows
    request(Part(PartKind.STREAM_DATA, b"abcd" * 3, 3)),  # more rows than asked
    request(rows_part([])),  # neither a row nor the end
])
def test_answers_that_do_not_fit_the_round_are_refused(answer):
    exchange = StreamExchange(copy_rounds(stream_block(block(4, 1)), stream_block(block(4, 2)),
                                          2))
    exchange.start()
    with pytest.raises(StreamError) as refused:
        exchange.answer(answer)
    assert refused.value.code == STREAM_REFUSED


def test_a_refused_delivery_ends_the_copy():
    exchange = StreamExchange(copy_rounds(stream_block(block(4, 1)), stream_block(block(4, 2)),
                                          1))
    exchange.start()
    exchange.answer(request(rows_part([b"abcd"])))
    with pytest.raises(StreamError):
        exchange.answer(request(rows_part([b"efgh"]), result_part(-2)))


@pytest.mark.parametrize("source, target, batch", [
    (block(4, 1), block(8, 2), 1),  # rows of another size
    (block(4, 1), block(4, 2), 0),
    (block(4, 1), block(4, 2), None),
])
def test_copy_refuses_streams_it_cannot_copy(source, target, batch):
    with pytest.raises(StreamError):
        StreamExchange(copy_rounds(stream_block(source), stream_block(target), batch)).start()
