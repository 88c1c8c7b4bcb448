"""LOBs over a real socket, as a client meets them: LOB columns read from
their descriptors (the first bytes inline) and by READLOB in the units of
each type, searched by FINDLOB, kept readable at the end of the cursor's
rows until CLOSERESULTSET; LOB parameters written in the EXECUTE and
completed by WRITELOB pieces, committed with the last one; a query and a
call with open LOB values, run once they are complete; a procedure's LOB
output parameters."""

import hashlib
import struct

import pytest

from calder_testserver.cesu8_reference import cesu8
from calder_testserver.lob_requests import BAD_LOB_REQUEST, FINDLOB, UNKNOWN_LOCATOR
from calder_testserver.prepared_requests import BAD_PARAMETERS
from calder_testserver.result_sets import WAITING
from calder_testserver.protocol import (MessageType, Part, PartKind, ReadLobRequest,
                                        decode_id_list, encode_parameter_field,
                                        findlob_request_part, FindLobRequest,
                                        readlob_request_part)
from calder_testserver.protocol.lob_contents import (LobChunk, decode_findlob_reply,
                                                     decode_readlob_reply,
                                                     writelob_request_part)
from calder_testserver.protocol.parameter_fields import encode_lob_descriptor
from calder_testserver.testing.processes import started
from calder_testserver.testing.result_reading import read_rows
from calder_testserver.testing.sql_client import SqlClient

CLOB, NCLOB, BLOB, INT = 25, 26, 27, 3
INCLUDED, LAST = 0x02, 0x04
TA_WRITETRANS, TA_COMMIT = 1, 3
LONG_TEXT = "ab\u00e9\U0001F600" * 700  # 2,800 characters, 3,500 UTF-16 units
LONG_BYTES = bytes(range(256)) * 20


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    with started("serve", tmp_path=tmp_path_factory.mktemp("lobs")) as running:
        with SqlClient.tcp(running.port) as setup:
            setup.execute("CREATE TABLE DOCS (ID INT, BODY NCLOB, NOTE CLOB, DATA BLOB)")
        yield running


@pytest.fixture
def client(server):
    with SqlClient.tcp(server.port) as opened:
        assert opened.execute("DELETE FROM DOCS", auto_commit=True).error is None
        yield opened
        opened.rollback()  # its write lock is free before the next test begins


def int_field(value: int) -> bytes:
    return encode_parameter_field(INT, struct.pack("<i", value))


def lob_rows(rows: list[list]) -> Part:
    """A PARAMETERS part: each row's fields, LOB parameters given as
    (type code, data, last), their data right after their row."""
    data = bytearray()
    for row in rows:
        after, fields = bytearray(), bytearray()
        row_length = sum(10 if isinstance(v, tuple) else len(v) for v in row)
        start = len(data) + row_length
        for value in row:
            if not isinstance(value, tuple):
                fields += value
                continue
            code, piece, last = value
            options = (INCLUDED if piece or not last else 0) | (LAST if last else 0)
            fields += encode_lob_descriptor(code, options, len(piece),
                                            start + len(after) if piece else 0)
            after += piece
        data += fields + after
    return Part(PartKind.PARAMETERS, bytes(data), len(rows))


def execute(client, statement_id: int, part: Part, auto_commit: bool = False):
    return client.request(MessageType.EXECUTE,
                          [Part(PartKind.STATEMENTID, struct.pack("<Q", statement_id), 1),
                           part], int(auto_commit))


def locators_of(result) -> list[int]:
    return [i for p in result.parts if p.kind == PartKind.WRITELOB_REPLY
            for i in decode_id_list(p)]


def read_lob(client, locator: int, position: int, length: int):
    result = client.request(MessageType.READLOB, [readlob_request_part(
        [ReadLobRequest(locator, position, length)])])
    if result.error is not None:
        return result.error.code
    (part,) = [p for p in result.parts if p.kind == PartKind.READLOB_REPLY]
    (chunk,) = decode_readlob_reply(part)
    assert chunk.locator == locator
    return chunk.options, chunk.data


def read_whole(client, descriptor, chunk_units: int) -> bytes:
    """The value's bytes: its first bytes, then READLOB from where they
    end, in the units of its type (bytes for BLOB and CLOB, UTF-16 units
    for NCLOB, one per CESU-8 lead byte)."""
    data = bytearray(descriptor.data)
    units = len(data) if descriptor.source_type != 3 else sum(
        1 for b in data if not 0x80 <= b <= 0xBF)
    options = descriptor.options
    while not options & LAST:
        options, piece = read_lob(client, descriptor.locator, units + 1, chunk_units)
        data += piece
        units += len(piece) if descriptor.source_type != 3 else sum(
            1 for b in piece if not 0x80 <= b <= 0xBF)
    return bytes(data)


def insert(client, rows: list[list], auto_commit: bool = True):
    prepared = client.prepare("INSERT INTO DOCS VALUES (?, ?, ?, ?)")
    assert [p.type_code for p in prepared.parameters] == [INT, NCLOB, CLOB, BLOB]
    return execute(client, prepared.statement_id, lob_rows(rows), auto_commit)


def test_lob_columns_read_inline_and_by_readlob(client):
    result = insert(client, [
        [int_field(1), (NCLOB, cesu8(LONG_TEXT), True), (CLOB, b"short", True),
         (BLOB, LONG_BYTES, True)],
        [int_field(2), (NCLOB, b"", True), encode_parameter_field(CLOB, None),
         (BLOB, b"", True)],
    ])
    assert result.kind == 2 and result.counts == [1, 1] and locators_of(result) == []
    (read,) = client.query("SELECT BODY, NOTE, DATA FROM DOCS ORDER BY ID").result_sets
    assert [c.type_code for c in read.columns] == [NCLOB, CLOB, BLOB]
    (body, note, data), (empty_body, no_note, empty_data) = read.rows
    # the first 1,024 bytes at most, cut between characters, a surrogate pair whole
    assert (body.source_type, body.char_length, body.byte_length) == (3, 3500, len(
        cesu8(LONG_TEXT)))
    assert body.options == INCLUDED and len(body.data) <= 1024 and body.data[-1] != 0xED
    assert cesu8(LONG_TEXT).startswith(body.data)
    assert (note.source_type, note.options, note.data) == (2, INCLUDED | LAST, b"short")
    assert (data.source_type, data.options, data.data) == (1, INCLUDED, LONG_BYTES[:1024])
    assert (empty_body.options, empty_body.char_length, empty_data.data) == (
        INCLUDED | LAST, 0, b"")
    assert no_note is None
    for chunk in (1, 7, 5000):
        assert read_whole(client, body, chunk) == cesu8(LONG_TEXT)
        assert read_whole(client, data, chunk) == LONG_BYTES
    # positions count UTF-16 units: the second half of a surrogate pair alone
    assert read_lob(client, body.locator, 5, 1) == (INCLUDED, cesu8("\U0001F600")[3:])
    assert read_lob(client, body.locator, 3501, 10) == (INCLUDED | LAST, b"")
    assert read_lob(client, data.locator, 5121, 1) == (INCLUDED | LAST, b"")
    assert read_lob(client, data.locator, 0, 1) == BAD_LOB_REQUEST
    assert read_lob(client, data.locator ^ 0xFFFF, 1, 1) == UNKNOWN_LOCATOR


def find(client, locator: int, pattern: bytes, start: int):
    result = client.request(FINDLOB, [findlob_request_part(
        [FindLobRequest(locator, start, pattern)])])
    (part,) = [p for p in result.parts if p.kind == PartKind.FINDLOB_REPLY]
    return decode_findlob_reply(part)


def test_findlob_gives_offsets_in_units(client):
    insert(client, [[int_field(1), (NCLOB, cesu8("x\U0001F600y\U0001F600y"), True),
                     (CLOB, b"abcabc", True), (BLOB, b"\x00\x01\x00\x01", True)]])
    (read,) = client.query("SELECT BODY, NOTE, DATA FROM DOCS").result_sets
    body, note, data = read.rows[0]
    assert find(client, body.locator, b"y", 0) == 3  # after x and a pair of units
    assert find(client, body.locator, b"y", 4) == 6
    assert find(client, body.locator, b"z", 0) == -1
    assert find(client, note.locator, b"bc", 2) == 4
    assert find(client, data.locator, b"\x00\x01", 1) == 2
    assert find(client, data.locator, b"\x01", 4) == -1


def test_locators_live_while_the_cursor_is_open(client):
    insert(client, [[int_field(n), (NCLOB, b"text", True), (CLOB, b"", True),
                     (BLOB, LONG_BYTES, True)] for n in range(1, 4)])
    first = client.query("SELECT DATA FROM DOCS ORDER BY ID")
    (read,) = first.result_sets
    # a forward-only cursor with LOB columns stays open at the end of its rows
    assert read.attributes & 0x01 and not read.attributes & 0x10
    (last,) = read.rows[-1]
    assert read_whole(client, last, 4096) == LONG_BYTES
    client.close_result_set(read.id)
    assert read_lob(client, last.locator, 1025, 10) == UNKNOWN_LOCATOR


def test_lob_parameters_completed_by_writelob(client, server):
    prepared = client.prepare("INSERT INTO DOCS VALUES (?, ?, ?, ?)")
    text = cesu8(LONG_TEXT)
    result = execute(client, prepared.statement_id, lob_rows([
        [int_field(1), (NCLOB, text[:1001], False), (CLOB, b"all here", True),
         (BLOB, b"", False)],
        [int_field(2), (NCLOB, text[:10], True), (CLOB, b"", True), (BLOB, b"12", False)],
    ]), auto_commit=True)
    # the commit waits for the last piece
    assert result.kind == 2 and result.counts == [1, 1] and result.action == TA_WRITETRANS
    body, data1, data2 = locators_of(result)
    with SqlClient.tcp(server.port) as other:  # nothing committed yet
        assert other.rows("SELECT COUNT(*) FROM DOCS") == [[0]]
    # the pieces go on at the end; a character may be split between pieces
    pieces = [LobChunk(body, INCLUDED, text[1001:2002]), LobChunk(data1, INCLUDED, b"ab"),
              LobChunk(data2, INCLUDED | LAST, b"34")]
    reply = client.request(MessageType.WRITELOB, [writelob_request_part(pieces)])
    assert reply.kind == 2 and locators_of(reply) == [body, data1] and reply.action is None
    reply = client.request(MessageType.WRITELOB, [writelob_request_part(
        [LobChunk(body, INCLUDED | LAST, text[2002:]), LobChunk(data1, LAST, b"")])])
    assert locators_of(reply) == [] and reply.action == TA_COMMIT
    with SqlClient.tcp(server.port) as other:
        assert other.rows("SELECT ID, BODY, NOTE, hex(DATA) FROM DOCS ORDER BY ID") == [
            [1, LONG_TEXT, "all here", "6162"], [2, LONG_TEXT[:4], "", "31323334"]]
    # an ended value takes no more pieces
    reply = client.request(MessageType.WRITELOB, [writelob_request_part(
        [LobChunk(body, INCLUDED | LAST, b"x")])])
    assert reply.error.code == UNKNOWN_LOCATOR


def test_open_lob_values_end_with_the_transaction_and_with_a_failed_row(client):
    client.execute("CREATE TABLE IF NOT EXISTS ONE_DOC (ID INT PRIMARY KEY, DATA BLOB)")
    client.execute("DELETE FROM ONE_DOC", auto_commit=True)
    prepared = client.prepare("INSERT INTO ONE_DOC VALUES (?, ?)")
    # the second row breaks the key: only the first row's value is open
    result = execute(client, prepared.statement_id, lob_rows([
        [int_field(1), (BLOB, b"a", False)], [int_field(1), (BLOB, b"b", False)]]))
    assert result.kind == 5 and result.counts == [1, -3]
    (locator,) = locators_of(result)
    assert client.rows("SELECT hex(DATA) FROM ONE_DOC") == [["61"]]
    assert client.rollback().kind == 2
    reply = client.request(MessageType.WRITELOB, [writelob_request_part(
        [LobChunk(locator, INCLUDED | LAST, b"x")])])
    assert reply.error.code == UNKNOWN_LOCATOR
    assert client.rows("SELECT COUNT(*) FROM ONE_DOC") == [[0]]


@pytest.mark.parametrize("pieces, code", [
    ([LobChunk(0, INCLUDED | LAST, b"x", offset=0)], BAD_LOB_REQUEST),  # not an append
    ([LobChunk(0, LAST, b"x")], BAD_LOB_REQUEST),  # data without their option
    ([LobChunk(0, INCLUDED, b"x"), LobChunk(1, INCLUDED, b"x")], UNKNOWN_LOCATOR),
])
def test_writelob_pieces_the_server_refuses_change_nothing(client, pieces, code):
    prepared = client.prepare("INSERT INTO DOCS (ID, DATA) VALUES (?, ?)")
    (locator,) = locators_of(execute(client, prepared.statement_id,
                                     lob_rows([[int_field(7), (BLOB, b"kept", False)]])))
    pieces = [LobChunk(locator + p.locator, p.options, p.data, p.offset) for p in pieces]
    reply = client.request(MessageType.WRITELOB, [writelob_request_part(pieces)])
    assert reply.error.code == code
    assert client.rows("SELECT hex(DATA) FROM DOCS") == [["6B657074"]]


def test_a_query_with_an_open_lob_value_runs_when_it_is_complete(client):
    insert(client, [[int_field(1), (NCLOB, b"", True), (CLOB, b"", True), (BLOB, b"xy", True)],
                    [int_field(2), (NCLOB, b"", True), (CLOB, b"", True), (BLOB, b"x", True)]])
    prepared = client.prepare("SELECT ID FROM DOCS WHERE DATA = ?")
    assert prepared.parameters[0].type_code == BLOB
    whole = execute(client, prepared.statement_id, lob_rows([[(BLOB, b"x", True)]]))
    assert whole.kind == 2 and whole.result_sets[0].rows == [[2]]
    # open: the reply announces the result set without rows, and the rows
    # are those of the whole value, "x" and then "y"
    waiting = execute(client, prepared.statement_id, lob_rows([[(BLOB, b"x", False)]]))
    assert waiting.kind == 2 and waiting.function_code == 5
    (locator,) = locators_of(waiting)
    (result_set,) = waiting.result_sets
    assert not [p for p in waiting.parts if p.kind == PartKind.RESULTSET]
    assert client.fetch_next(result_set.id, 10).error.code == WAITING
    reply = client.request(MessageType.WRITELOB, [writelob_request_part(
        [LobChunk(locator, INCLUDED | LAST, b"y")])])
    assert reply.kind == 2 and locators_of(reply) == []
    assert client.fetch_next(result_set.id, 10).result_sets[0].rows == [[1]]


def test_a_call_with_open_lob_inputs_runs_when_they_are_complete(client):
    prepared = client.prepare("CALL LOB_DIGEST(?, ?)")
    data, text = LONG_BYTES * 3, cesu8(LONG_TEXT)
    result = execute(client, prepared.statement_id, lob_rows([[(BLOB, data[:5], False),
                                                               (NCLOB, text[:7], False)]]))
    assert result.function_code == 9
    blob, nclob = locators_of(result)
    (result_set,) = result.result_sets
    assert [c.name for c in result_set.columns] == ["BYTES", "BYTES_SHA256", "CODE_POINTS",
                                                    "TEXT_SHA256"]
    for pieces in ([LobChunk(blob, INCLUDED | LAST, data[5:]),
                    LobChunk(nclob, INCLUDED, text[7:9])],
                   [LobChunk(nclob, INCLUDED | LAST, text[9:])]):
        assert client.fetch_next(result_set.id, 10).error.code == WAITING
        assert client.request(MessageType.WRITELOB, [writelob_request_part(pieces)]).kind == 2
    (rows,) = [r.rows for r in client.fetch_next(result_set.id, 10).result_sets]
    assert rows == [[len(data), hashlib.sha256(data).hexdigest(), len(LONG_TEXT),
                     hashlib.sha256(LONG_TEXT.encode()).hexdigest()]]
    # a call with outputs answers before its inputs: they come whole
    outputs = client.prepare("CALL REPEAT_LOB(?, ?, ?, ?)")
    refused = execute(client, outputs.statement_id,
                      lob_rows([[(NCLOB, b"y", False), int_field(1)]]))
    assert refused.error.code == BAD_PARAMETERS


def test_lob_output_parameters_of_a_procedure(client):
    prepared = client.prepare("CALL REPEAT_LOB(?, ?, ?, ?)")
    assert [(p.type_code, p.mode) for p in prepared.parameters] == [
        (NCLOB, 1), (INT, 1), (NCLOB, 4), (BLOB, 4)]
    first = execute(client, prepared.statement_id,
                    lob_rows([[(NCLOB, cesu8("\U0001F600x"), True), int_field(400)]]))
    (part,) = [p for p in first.parts if p.kind == PartKind.OUTPUTPARAMETERS]
    ((texts, data),) = read_rows(part.data, 1, [NCLOB, BLOB])
    assert (texts.char_length, texts.byte_length) == (1200, 2800)
    assert read_whole(client, texts, 333) == cesu8("\U0001F600x" * 400)
    assert read_whole(client, data, 333) == ("\U0001F600x" * 400).encode()
    # the outputs' locators live until the statement is dropped, past its
    # next execution
    again = execute(client, prepared.statement_id,
                    lob_rows([[(NCLOB, b"y", True), int_field(1)]]))
    assert again.kind == 2
    assert read_whole(client, data, 333) == ("\U0001F600x" * 400).encode()
    assert client.drop_statement(prepared.statement_id).error is None
    assert read_lob(client, texts.locator, 1, 1) == UNKNOWN_LOCATOR


def test_an_update_takes_an_open_lob_value_into_every_row_it_changes(client):
    insert(client, [[int_field(n), (NCLOB, b"", True), (CLOB, b"", True), (BLOB, b"", True)]
                    for n in (1, 2, 3)])
    prepared = client.prepare("UPDATE DOCS SET BODY = ? WHERE ID >= ?")
    assert [p.type_code for p in prepared.parameters][0] == NCLOB
    result = execute(client, prepared.statement_id,
                     lob_rows([[(NCLOB, cesu8("é")[:1], False), int_field(2)]]))
    assert result.counts == [2]
    (locator,) = locators_of(result)
    # the first byte of a character alone is kept back until the rest comes
    assert client.rows("SELECT ID, BODY FROM DOCS ORDER BY ID") == [[1, ""], [2, ""], [3, ""]]
    client.request(MessageType.WRITELOB, [writelob_request_part(
        [LobChunk(locator, INCLUDED | LAST, cesu8("é")[1:] + b"!")])], commit=1)
    assert client.rows("SELECT ID, BODY FROM DOCS ORDER BY ID") == [[1, ""], [2, "é!"],
                                                                    [3, "é!"]]
