"""Internal tables over a real socket: the rows of a prepared INSERT sent
in chunks (EXECUTE ITAB with the table's description, INSERT NEXT ITAB),
the counts when the table is complete, and a prepared query read back in
chunks that fit the shared memory and FETCHSIZE (EXECUTE ITAB, FETCH NEXT
ITAB) with the last one marked; a query whose `IN ?` takes the rows of an
internal table that travels whole in its ITAB PARAMETER part; a query whose
LOB parameter WRITELOB requests complete, run at the FETCH NEXT ITAB after
the last piece."""

import decimal
import struct

import pytest

from calder_testserver.itab_parameters import BRISC_ITAB
from calder_testserver.itab_requests import ITAB_REFUSED
from calder_testserver.protocol import MessageType, Part, PartKind, decode_id_list, id_list_part
from calder_testserver.protocol.contents import fetch_size_part
from calder_testserver.protocol.lob_contents import LobChunk, writelob_request_part
from calder_testserver.protocol.parameter_fields import encode_lob_descriptor
from calder_testserver.protocol.itab_chunks import ChunkHeader, Chunk, chunk_wire, read_chunk
from calder_testserver.protocol.itab_tables import (BIGINT, FIXED8, INT, NCHAR, STRING,
                                                    ItabField, KtxMetadata,
                                                    decode_ktx_reply_metadata,
                                                    ktx_request_metadata_part)
from calder_testserver.sql_text import NO_OPEN_CURSOR
from calder_testserver.testing.processes import started
from calder_testserver.testing.sql_client import SqlClient, read_result

VERSION = b"\0\0\0\0"
FIELDS = (ItabField(0, INT, 0, 4, 0, 0), ItabField(0, NCHAR, 0, 8, 4, 1),
          ItabField(0, STRING, 0, 8, 12, 2), ItabField(0, FIXED8, 2, 8, 20, 3))
ROW = 28
TA_COMMIT = 3


def metadata(fields=FIELDS, shm_size=1 << 16, row_size=ROW) -> Part:
    return ktx_request_metadata_part(KtxMetadata(True, VERSION, shm_size, row_size, fields))


def row(number: int, code: str, name: str | None, price: int, strings: bytearray) -> bytes:
    if name is None:
        reference = struct.pack("<Ii", 0, -1)
    else:
        reference = struct.pack("<Ii", len(strings), len(name))
        strings += name.encode("utf-16-le")
    return (struct.pack("<i", number) + code.ljust(4).encode("utf-16-le") + reference
            + struct.pack("<q", price))


def chunk_part(rows: list[tuple], strings_complete: bool = True) -> Part:
    strings = bytearray()
    table = b"".join(row(*r, strings) for r in rows)
    header = ChunkHeader(len(rows), True, strings_complete, 64, len(table),
                         64 + len(table) if strings else 0, len(strings), len(strings))
    return Part(PartKind.ITAB_RESULT_CHUNK,
                chunk_wire(Chunk(header, header.pack(), table, b"", bytes(strings))), 0)


def statement_part(statement_id: int) -> Part:
    return id_list_part(PartKind.STATEMENTID, [statement_id])


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    with started("serve", tmp_path=tmp_path_factory.mktemp("itab")) as running:
        with SqlClient.tcp(running.port) as setup:
            setup.execute("CREATE TABLE ITAB_T (ID INT, CODE NCHAR(4), NAME NVARCHAR(100), "
                          "PRICE DECIMAL(10, 2))")
        yield running


@pytest.fixture
def client(server):
    with SqlClient.tcp(server.port) as opened:
        assert opened.execute("DELETE FROM ITAB_T", auto_commit=True).error is None
        opened.server = server
        yield opened
        opened.rollback()  # its write lock is free before the next test begins


def chunked(client, message_type: int, parts: list[Part], commit: int = 0):
    """The reply read as a client reads it (a chunked result has no
    RESULTSETMETADATA of its own)."""
    client.send(message_type, parts, commit)
    return read_result(client.channel.receive())


def insert_rows(client, between=lambda first: None) -> list:
    prepared = client.prepare("INSERT INTO ITAB_T VALUES (?, ?, ?, ?)")
    first = client.request(MessageType.EXECUTE_ITAB, [
        statement_part(prepared.statement_id), metadata(),
        chunk_part([(1, "ab", "first", 1050), (2, "", None, -1)], strings_complete=False)],
        commit=1)
    between(first)
    second = client.request(MessageType.INSERT_NEXT_ITAB, [
        statement_part(prepared.statement_id), chunk_part([(3, "wxyz", "Grüße", 0)])],
        commit=1)
    return [first, second]


def test_rows_of_an_insert_in_chunks(client):
    def not_yet(first):
        assert first.kind == 2 and first.counts == [] and first.action != TA_COMMIT
        with SqlClient.tcp(client.server.port) as other:  # the table is not complete yet
            assert other.rows("SELECT COUNT(*) FROM ITAB_T") == [[0]]
    first, second = insert_rows(client, not_yet)
    assert second.counts == [1, 1, 1] and second.action == TA_COMMIT
    # the server figures a writer adds up: processing time, CPU time, memory
    assert {2, 7, 8} <= set(second.context)
    with SqlClient.tcp(client.server.port) as other:
        assert other.rows("SELECT ID, CODE, NAME, PRICE FROM ITAB_T ORDER BY ID") == [
            [1, "ab", "first", 10.5], [2, "", None, -0.01], [3, "wxyz", "Grüße", 0]]


def test_a_query_read_in_chunks(client):
    insert_rows(client)
    prepared = client.prepare("SELECT ID, CODE, NAME, PRICE FROM ITAB_T ORDER BY ID")
    # room for two rows and their strings, not for three
    reply = chunked(client, MessageType.EXECUTE_ITAB, [
        statement_part(prepared.statement_id), metadata(shm_size=64 + 2 * ROW + 8 + 20),
        fetch_size_part(5)])
    chunks = []
    while True:
        assert reply.kind == 2 and reply.function_code == 5
        parts = {p.kind: p for p in reply.parts}
        (result_set_id,) = struct.unpack("<Q", parts[PartKind.RESULTSETID].data)
        version, rows, last = decode_ktx_reply_metadata(parts[PartKind.KTX_REPLY_METADATA])
        chunk = read_chunk(parts[PartKind.ITAB_RESULT_CHUNK].data)
        assert (version, rows) == (VERSION, chunk.header.row_count)
        chunks.append(chunk)
        if last:
            break
        reply = chunked(client, MessageType.FETCH_NEXT_ITAB, [
            id_list_part(PartKind.RESULTSETID, [result_set_id]), fetch_size_part(5)])
    assert [c.header.row_count for c in chunks] == [2, 1]
    first = chunks[0]
    assert first.header.strings_offset % 8 == 0
    names = first.strings.decode("utf-16-le")
    assert names == "first"  # the NULL name has no string
    assert first.table[:ROW] == struct.pack("<i", 1) + "ab  ".encode("utf-16-le") + \
        struct.pack("<Iiq", 0, 5, 1050)
    assert chunks[1].strings.decode("utf-16-le") == "Grüße"
    after = chunked(client, MessageType.FETCH_NEXT_ITAB, [
        id_list_part(PartKind.RESULTSETID, [result_set_id]), fetch_size_part(5)])
    assert after.error.code == NO_OPEN_CURSOR


@pytest.mark.parametrize("fields, shm_size, what", [
    (FIELDS[:3], 1 << 16, "fields for"),  # a parameter without its field
    ((*FIELDS[:3], ItabField(1, BIGINT, 0, 8, 20, 3)), 1 << 16, "box"),
    ((*FIELDS[:3], ItabField(0, BIGINT, 0, 8, 24, 3)), 1 << 16, "outside"),
])
def test_descriptions_the_server_refuses(client, fields, shm_size, what):
    prepared = client.prepare("INSERT INTO ITAB_T VALUES (?, ?, ?, ?)")
    reply = client.request(MessageType.EXECUTE_ITAB, [
        statement_part(prepared.statement_id), metadata(fields, shm_size),
        chunk_part([(1, "a", "x", 1)])])
    assert reply.error.code == ITAB_REFUSED and what in reply.error.text.decode()
    assert client.rows("SELECT COUNT(*) FROM ITAB_T") == [[0]]


def list_part(ids: list[int], whole: bool = True) -> Part:
    """An internal table of one INT field: its description, then its chunk."""
    table = b"".join(struct.pack("<i", i) for i in ids)
    header = ChunkHeader(len(ids), True, whole, 64, len(table))
    description = metadata((ItabField(0, INT, 0, 4, 0, 0),), row_size=4).data
    chunk = chunk_wire(Chunk(header, header.pack(), table, b"", b""))
    return Part(PartKind.ITAB_PARAMETER, description + chunk, 1)


def listed(client, text: str, parts: list[Part]):
    prepared = client.prepare(text)
    reply = chunked(client, MessageType.EXECUTE_ITAB, [
        statement_part(prepared.statement_id), *parts,
        metadata((ItabField(0, INT, 0, 4, 0, 0),), row_size=4), fetch_size_part(100)])
    if reply.error is not None:
        return prepared, reply.error
    chunk = read_chunk({p.kind: p for p in reply.parts}[PartKind.ITAB_RESULT_CHUNK].data)
    return prepared, [struct.unpack_from("<i", chunk.table, 4 * r)[0]
                      for r in range(chunk.header.row_count)]


def test_an_internal_table_as_the_list_of_a_query(client):
    insert_rows(client)
    text = "SELECT ID FROM ITAB_T WHERE ID IN ? AND ID <> ? ORDER BY ID"
    prepared = client.prepare(text)
    assert [p.type_code for p in prepared.parameters] == [BRISC_ITAB, 3]
    other = Part(PartKind.PARAMETERS, struct.pack("<Bi", 3, 2), 1)
    assert listed(client, text, [other, list_part([3, 9, 1, 2])])[1] == [1, 3]
    assert listed(client, text, [other, list_part([])])[1] == []
    for parts, what in [([other], "no ITAB PARAMETER"),
                        ([other, list_part([1], whole=False)], "whole table")]:
        error = listed(client, text, parts)[1]
        assert error.code == ITAB_REFUSED and what in error.text.decode()
    error = listed(client, "SELECT ID FROM ITAB_T", [list_part([1])])[1]
    assert error.code == ITAB_REFUSED and "without an internal-table" in error.text.decode()
    reply = client.request(MessageType.EXECUTE, [statement_part(prepared.statement_id), other])
    assert reply.error.code == ITAB_REFUSED


def test_a_query_whose_lob_parameter_follows_in_writelob(client):
    BLOB, INCLUDED, LAST = 27, 0x02, 0x04
    client.execute("CREATE TABLE IF NOT EXISTS ITAB_DOCS (ID INT, DATA BLOB)", auto_commit=True)
    client.execute("DELETE FROM ITAB_DOCS", auto_commit=True)
    client.execute("INSERT INTO ITAB_DOCS VALUES (1, X'616263'), (2, X'6162'), (3, X'61626364')",
                   auto_commit=True)
    prepared = client.prepare("SELECT ID FROM ITAB_DOCS WHERE DATA = ?")
    result = metadata((ItabField(0, INT, 0, 4, 0, 0),), row_size=4)
    # "ab" in the request, more to come: the locator, an empty chunk, not the last
    parameters = Part(PartKind.PARAMETERS, encode_lob_descriptor(BLOB, INCLUDED, 2, 10) + b"ab", 1)
    reply = chunked(client, MessageType.EXECUTE_ITAB, [
        statement_part(prepared.statement_id), parameters, result, fetch_size_part(10)])
    assert reply.error is None and reply.parts[0].kind == PartKind.WRITELOB_REPLY
    parts = {p.kind: p for p in reply.parts}
    (locator,) = decode_id_list(parts[PartKind.WRITELOB_REPLY])
    (result_set_id,) = struct.unpack("<Q", parts[PartKind.RESULTSETID].data)
    assert read_chunk(parts[PartKind.ITAB_RESULT_CHUNK].data).header.row_count == 0
    assert decode_ktx_reply_metadata(parts[PartKind.KTX_REPLY_METADATA])[2] is False
    fetch = [id_list_part(PartKind.RESULTSETID, [result_set_id]), fetch_size_part(10)]
    early = chunked(client, MessageType.FETCH_NEXT_ITAB, fetch)
    assert early.error.code == ITAB_REFUSED and "not complete" in early.error.text.decode()
    done = client.request(MessageType.WRITELOB, [writelob_request_part(
        [LobChunk(locator, INCLUDED | LAST, b"c")])])
    assert done.error is None
    reply = chunked(client, MessageType.FETCH_NEXT_ITAB, fetch)
    parts = {p.kind: p for p in reply.parts}
    chunk = read_chunk(parts[PartKind.ITAB_RESULT_CHUNK].data)
    assert struct.unpack_from("<i", chunk.table) == (1,) and chunk.header.row_count == 1
    assert decode_ktx_reply_metadata(parts[PartKind.KTX_REPLY_METADATA])[2] is True
