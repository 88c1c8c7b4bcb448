"""The cursors of a session: the rows, position and attributes each window
takes, forward-only and scrollable; the results of a reply broken by each
result fault, read as a client reads them; the FETCH requests refused."""

import struct

import pytest

from calder_testserver.commands import CommandError
from calder_testserver.protocol import (FetchOption, MessageType, Option, Packet, Part,
                                        PartKind, ProtocolError, RequestSegment, StatementContext, TypeCode,
                                        decode_reply, decode_request, encode_reply,
                                        encode_request, locate,
                                        fetch_size_part, id_list_part, options_part,
                                        statement_context_part)
from calder_testserver.protocol.result_set_metadata import Column
from calder_testserver.protocol.packet import ReplySegment
from calder_testserver.result_faults import (Result, ResultFault, function_code, result_parts,
                                             row_cut_offset)
from calder_testserver.result_sets import FIRST_ROWS, Cursors, Window
from calder_testserver.session_requests import Fetch, fetch_request
from calder_testserver.testing.result_reading import read_metadata, read_rows

FIRST, LAST, NEXT, NOT_FOUND, CLOSED = 0x04, 0x01, 0x02, 0x08, 0x10
ROWS = [bytes([1, n, 0, 0, 0]) for n in range(10)]  # INT fields 0..9


def window_after(steps, scrollable: bool, rows=ROWS):
    """The windows of the (start, size) steps on one cursor, as (first row,
    rows, attributes, position, open)."""
    cursors = Cursors(7)
    cursor = cursors.open(rows, scrollable)
    seen = []
    for start, size in steps:
        window = cursors.take(cursor, start(cursor) if callable(start) else start, size)
        seen.append((window.first, len(window.rows), window.attributes, cursor.position,
                     cursors.get(cursor.id) is not None))
    return seen


NEXT_ROW = lambda cursor: cursor.position + 1  # noqa: E731


@pytest.mark.parametrize("scrollable, steps, seen", [
    # forward only: the window that reaches the last row closes the cursor
    (False, [(1, 4), (NEXT_ROW, 4), (NEXT_ROW, 4)],
     [(1, 4, FIRST | NEXT, 4, True), (5, 4, NEXT, 8, True), (9, 2, LAST | CLOSED, 10, False)]),
    (False, [(1, 10)], [(1, 10, FIRST | LAST | CLOSED, 10, False)]),
    (False, [(1, 4), (11, 4)], [(1, 4, FIRST | NEXT, 4, True), (None, 0, NOT_FOUND | CLOSED,
                                                                10, False)]),
    # scrollable: open after the end, positions before the first row and past the last
    (True, [(1, 32), (NEXT_ROW, 5), (1, 3), (8, 5), (11, 1), (0, 2), (3, 1)],
     [(1, 10, FIRST | LAST, 10, True), (None, 0, NOT_FOUND, 10, True),
      (1, 3, FIRST | NEXT, 3, True), (8, 3, LAST, 10, True), (None, 0, NOT_FOUND, 10, True),
      (None, 0, NOT_FOUND, 0, True), (3, 1, NEXT, 3, True)]),
])
def test_windows_positions_and_attributes(scrollable, steps, seen):
    assert window_after(steps, scrollable) == seen


@pytest.mark.parametrize("scrollable, attributes, still_open", [
    (False, NOT_FOUND | CLOSED, False), (True, NOT_FOUND, True)])
def test_a_result_without_rows(scrollable, attributes, still_open):
    assert window_after([(1, FIRST_ROWS)], scrollable, rows=[]) == [
        (None, 0, attributes, 0, still_open)]


def test_ids_are_never_zero_nor_reused():
    first, second = Cursors(0), Cursors(1)
    ids = [first.open([], True).id for _ in range(3)] + [second.open([], True).id]
    assert 0 not in ids and len(set(ids)) == 4
    assert first.close(ids[0]) and not first.close(ids[0]) and first.get(ids[0]) is None


# ------------------------------------------------------------ result faults

COLUMNS = [Column(3, name="N", label="N"), Column(11, 20, name="S", label="S")]
TWO_COLUMN_ROWS = [b"\x01" + bytes([n, 0, 0, 0]) + b"\x03abc" for n in range(3)]


def reply_results(fault, count=1):
    results = [Result(100 + k, COLUMNS, Window(list(TWO_COLUMN_ROWS), 1, FIRST | LAST))
               for k in range(count)]
    return result_parts(results, False, fault)


def read(parts, index=0):
    metadata = [p for p in parts if p.kind == PartKind.RESULTSETMETADATA]
    rows = [p for p in parts if p.kind == PartKind.RESULTSET]
    columns = read_metadata(metadata[index].data, metadata[index].argument_count, False)
    return columns, rows[index]


def test_an_unbroken_reply_reads_back():
    parts, applied = reply_results(None)
    assert [p.kind for p in parts] == [48, 13, 5] and not applied
    columns, rows = read(parts)
    assert [(c.type_code, c.label) for c in columns] == [(3, "N"), (11, "S")]
    assert read_rows(rows.data, rows.argument_count, [3, 11]) == [[n, "abc"] for n in range(3)]


@pytest.mark.parametrize("row", [1, 2, 3])
def test_row_past_leaves_the_rows_before_readable(row):
    parts, applied = reply_results(ResultFault("row-past", (row,)))
    _, rows = read(parts)
    assert applied and rows.argument_count == 3
    assert read_rows(rows.data, row - 1, [3, 11]) == [[n, "abc"] for n in range(row - 1)]
    with pytest.raises(ValueError):
        read_rows(rows.data, row, [3, 11])


@pytest.mark.parametrize("fault, check", [
    (ResultFault("count", (2,)), lambda p: read(p)[1].argument_count == 5),
    (ResultFault("count", (-9,)), lambda p: read(p)[1].argument_count == 0),
    (ResultFault("attributes", (NOT_FOUND | NEXT,)), lambda p: read(p)[1].attributes == 0x0A),
    (ResultFault("columns", (1,)),
     lambda p: [c.label for c in read(p)[0]] == ["N", "S", "S"]),
    (ResultFault("columns", (-1,)), lambda p: [c.label for c in read(p)[0]] == ["N"]),
    (ResultFault("type", (2, 27)), lambda p: [c.type_code for c in read(p)[0]] == [3, 27]),
    (ResultFault("no-metadata", (2,)),
     lambda p: [x.kind for x in p] == [48, 13, 5, 13, 5]),
    (ResultFault("no-rows", (1,)), lambda p: [x.kind for x in p] == [48, 13, 48, 13, 5]),
    (ResultFault("no-id", (1,)), lambda p: [x.kind for x in p] == [48, 5, 48, 13, 5]),
    (ResultFault("row-count", (-3,)),
     lambda p: read(p)[1].argument_count == -3 and len(read(p)[1].data) == len(
         b"".join(TWO_COLUMN_ROWS))),
    (ResultFault("empty", (NEXT,)),
     lambda p: (read(p)[1].argument_count, read(p)[1].data, read(p)[1].attributes) == (
         0, b"", NEXT)),
])
def test_result_faults_as_a_client_reads_them(fault, check):
    parts, applied = reply_results(fault, count=2)
    assert applied and check(parts)


@pytest.mark.parametrize("cut", [0, 23, 24, 40])
def test_metadata_cut(cut):
    whole = reply_results(None)[0][0].data
    parts, applied = reply_results(ResultFault("metadata-cut", (cut,)))
    assert applied and parts[0].data == whole[:cut]
    with pytest.raises(ValueError):  # descriptors, then the names run past the part
        read_metadata(parts[0].data, 2, False)


@pytest.mark.parametrize("fault", [
    ResultFault("row-past", (4,)), ResultFault("type", (3, 1)), ResultFault("count", (0,)),
    ResultFault("no-rows", (3,)), ResultFault("metadata-cut", (1000,)),
    ResultFault("row-cut", (4,)),
])
def test_a_fault_with_nothing_to_act_on_leaves_the_reply(fault):
    parts, applied = reply_results(fault, count=2)
    assert not applied and parts == reply_results(None, count=2)[0]


@pytest.mark.parametrize("count, small, big", [(-1, -1, -1), (-2, -2, 0), (-32768, -32768, 0)])
def test_a_negative_row_count_goes_on_the_wire_as_a_client_reads_it(count, small, big):
    # A client takes the big field when the 16-bit one is -1; the suite's
    # own reader refuses both.
    parts, applied = reply_results(ResultFault("row-count", (count,)))
    data = encode_reply(Packet([ReplySegment(5, parts)]))
    fields = [struct.unpack_from(f.fmt, data, f.offset)[0] for f in (
        locate(data, f"segment[0].part[2].{name}") for name in ("argument_count",
                                                                 "big_argument_count"))]
    assert applied and fields == [small, big]
    with pytest.raises(ProtocolError):
        decode_reply(data)


def test_the_function_code_fault_names_the_code_of_the_reply():
    assert function_code(5, ResultFault("function-code", (0,))) == 0
    assert function_code(5, ResultFault("count", (1,))) == 5 and function_code(0, None) == 0


def test_metadata_faults_do_nothing_to_a_fetch_reply():
    window = Window(list(TWO_COLUMN_ROWS), 1, FIRST | LAST)
    parts, applied = result_parts([Result(None, None, window)], False,
                                  ResultFault("columns", (1,)))
    assert not applied and [p.kind for p in parts] == [PartKind.RESULTSET]


@pytest.mark.parametrize("row", [1, 3])
def test_row_cut_lands_in_the_middle_of_the_row(row):
    window = Window(list(TWO_COLUMN_ROWS), 1, FIRST | LAST)
    parts, applied = result_parts([Result(5, COLUMNS, window)], False,
                                  ResultFault("row-cut", (row,)))
    data = encode_reply(Packet([ReplySegment(5, parts)]))
    decoded = decode_reply(data).segments[0].parts[2]
    rows_at = data.index(decoded.data)
    row_length = len(TWO_COLUMN_ROWS[0])
    assert applied and row_cut_offset(parts, window, row) == \
        rows_at + (row - 1) * row_length + row_length // 2


# ------------------------------------------------------------ FETCH requests

RS = id_list_part(PartKind.RESULTSETID, [0x100000001])
SIZE = fetch_size_part(100)


def position(value, type_code=TypeCode.BIGINT, option=FetchOption.POSITION):
    return options_part(PartKind.FETCHOPTIONS, [Option(option, type_code, value)])


def fetch_of(kind, parts, command_options=0, segments=1):
    packet = Packet([RequestSegment(kind, parts, command_options=command_options)] * segments)
    return decode_request(encode_request(packet))


@pytest.mark.parametrize("kind, parts, fetch", [
    (MessageType.FETCHNEXT, [RS, SIZE], Fetch(71, 0x100000001, 100)),
    (MessageType.FETCHFIRST, [RS, fetch_size_part(1)], Fetch(74, 0x100000001, 1)),
    (MessageType.FETCHABSOLUTE, [RS, SIZE, position(-1)], Fetch(72, 0x100000001, 100, -1)),
    (MessageType.FETCHNEXT,
     [statement_context_part(StatementContext(b"seq")), id_list_part(75, [9]), RS, SIZE],
     Fetch(71, 0x100000001, 100)),
])
def test_fetch_requests(kind, parts, fetch):
    assert fetch_request(fetch_of(kind, parts)) == fetch


@pytest.mark.parametrize("kind, parts, options, segments", [
    (MessageType.FETCHNEXT, [RS, fetch_size_part(0)], 0, 1),
    (MessageType.FETCHNEXT, [RS, fetch_size_part(-1)], 0, 1),
    (MessageType.FETCHNEXT, [RS], 0, 1),
    (MessageType.FETCHNEXT, [SIZE, RS], 0, 1),
    (MessageType.FETCHNEXT, [RS, SIZE, position(3)], 0, 1),
    (MessageType.FETCHFIRST, [RS, SIZE, position(3)], 0, 1),
    (MessageType.FETCHABSOLUTE, [RS, SIZE], 0, 1),
    (MessageType.FETCHABSOLUTE, [RS, SIZE, position(0)], 0, 1),
    (MessageType.FETCHABSOLUTE, [RS, SIZE, position(3, TypeCode.INT)], 0, 1),
    (MessageType.FETCHABSOLUTE, [RS, SIZE, position(3, option=2)], 0, 1),
    (MessageType.FETCHNEXT, [id_list_part(PartKind.RESULTSETID, [1, 2]), SIZE], 0, 1),
    (MessageType.FETCHNEXT, [RS, SIZE, Part(PartKind.COMMAND, b"x", 1)], 0, 1),
    (MessageType.FETCHNEXT, [RS, SIZE], 0x20, 1),
    (MessageType.FETCHNEXT, [RS, SIZE], 0, 2),
])
def test_fetch_requests_refused(kind, parts, options, segments):
    with pytest.raises(CommandError):
        fetch_request(fetch_of(kind, parts, options, segments))
