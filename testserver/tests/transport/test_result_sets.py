"""Result sets of the test server over real sockets, read by the suite's
SQL client: a walk of 100,000 rows by FETCH, scrollable navigation, closing,
several results of one call, the flags, sequence info and figures of the
replies, the FETCHes refused, and every result fault and FETCH fault."""

import json
import struct
import time

import pytest

from calder_testserver.commands import REFUSED_CODE
from calder_testserver.protocol import (FetchOption, MessageType, Option, Part, PartKind,
                                        TypeCode, fetch_size_part, id_list_part, options_part)
from calder_testserver.sql_text import NO_OPEN_CURSOR
from calder_testserver.testing.client import Channel, ClientError
from calder_testserver.testing.logon_client import Credentials, authenticate_and_connect
from calder_testserver.testing.processes import started
from calder_testserver.testing.result_reading import read_metadata, read_rows
from calder_testserver.testing.sql_client import SqlClient, read_result

RETURN, ERROR = 2, 5
FIRST, LAST, NEXT, NOT_FOUND, CLOSED = 0x04, 0x01, 0x02, 0x08, 0x10
TA_COMMIT = 3
SEQUENCE, PROCESSING, CPU, MEMORY = 1, 2, 7, 8
TOTAL = 100_000


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    with started("serve", tmp_path=tmp_path_factory.mktemp("results")) as running:
        with SqlClient.tcp(running.port) as setup:
            setup.execute("CREATE TABLE BIG (N INTEGER, S VARCHAR(12))")
            setup.execute("INSERT INTO BIG WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL "
                          f"SELECT X + 1 FROM C WHERE X < {TOTAL}) SELECT X, 'row ' || X "
                          "FROM C", auto_commit=True)
            setup.execute("CREATE TABLE T (X INT)")
        yield running


def ten(client, scrollable=True):
    """A cursor over the rows 1..10, and the query's reply."""
    reply = client.query("SELECT N FROM BIG WHERE N <= 10 ORDER BY N", scrollable=scrollable)
    return reply.result_sets[0].id, reply


def window(reply):
    (result,) = reply.result_sets
    return [row[0] for row in result.rows], result.attributes


# ------------------------------------------------------------ the walk


def test_a_walk_of_100000_rows_by_fetch(server):
    started_at = time.monotonic()
    with SqlClient.tcp(server.port) as client:
        reply = client.query("SELECT N, S FROM BIG ORDER BY N")
        (first,) = reply.result_sets
        assert (reply.function_code, first.attributes) == (5, FIRST | NEXT)
        assert [c.type_code for c in first.columns] == [3, 9]
        rows, attributes, sequences = list(first.rows), [], [reply.context[SEQUENCE]]
        while not attributes or not attributes[-1] & LAST:
            fetched = client.fetch_next(first.id, 1000)
            (part,) = fetched.result_sets
            rows += part.rows
            attributes.append(part.attributes)
            sequences.append(fetched.context[SEQUENCE])
            assert fetched.context[MEMORY] == len(parts_of(fetched, PartKind.RESULTSET)[0].data)
        assert rows == [[n, f"row {n}"] for n in range(1, TOTAL + 1)]
        assert attributes == [NEXT] * 99 + [LAST | CLOSED]
        number = struct.unpack("<II", sequences[0])[0]
        assert sequences == [struct.pack("<II", number, k) for k in range(1, 102)]
        # the server closed the forward-only cursor with its last rows
        assert client.fetch_next(first.id, 1).error.code == NO_OPEN_CURSOR
    assert time.monotonic() - started_at < 20
    # every FETCH brought back the sequence info of the reply before it
    contexts = server.wait_for_event("statement-context",
                                     where=lambda e: e["sequence_info"] == sequences[-1].hex())
    assert [e["sequence_info"] for e in contexts if e["connection"] == number] == [
        s.hex() for s in sequences]
    assert all(e["current"] for e in contexts if e["connection"] == number)


# ------------------------------------------------------------ navigation


def test_scrollable_navigation(server):
    with SqlClient.tcp(server.port) as client:
        cursor, reply = ten(client)
        assert window(reply) == (list(range(1, 11)), FIRST | LAST)  # and still open
        steps = [
            (lambda: client.fetch_absolute(cursor, -3, 2), ([8, 9], NEXT)),
            (lambda: client.fetch_next(cursor, 5), ([10], LAST)),
            (lambda: client.fetch_next(cursor, 5), ([], NOT_FOUND)),
            (lambda: client.fetch_first(cursor, 1), ([1], FIRST | NEXT)),
            (lambda: client.fetch_absolute(cursor, 11, 1), ([], NOT_FOUND)),
            (lambda: client.fetch_absolute(cursor, -11, 1), ([], NOT_FOUND)),
            (lambda: client.fetch_next(cursor, 2), ([1, 2], FIRST | NEXT)),  # from before row 1
            (lambda: client.fetch_absolute(cursor, 10, 100), ([10], LAST)),
        ]
        for fetch, seen in steps:
            reply = fetch()
            assert (reply.kind, reply.function_code) == (RETURN, 0)
            assert window(reply) == seen
            assert [p.kind for p in reply.parts] == [PartKind.RESULTSET,
                                                     PartKind.STATEMENT_CONTEXT]
        closed = client.close_result_set(cursor)
        assert (closed.kind, closed.function_code, closed.parts) == (RETURN, 0, [])
        assert client.fetch_first(cursor, 1).error.code == NO_OPEN_CURSOR
        assert client.close_result_set(cursor).kind == RETURN  # no longer open: no error
    server.wait_for_event("close-result-set", where=lambda e: e["closed"] == [f"{cursor:016x}"])


def test_a_forward_only_cursor_with_few_rows_is_closed_by_the_query_reply(server):
    with SqlClient.tcp(server.port) as client:
        cursor, reply = ten(client, scrollable=False)
        assert window(reply) == (list(range(1, 11)), FIRST | LAST | CLOSED)
        empty = client.query("SELECT N FROM BIG WHERE N < 0")
        assert window(empty) == ([], NOT_FOUND | CLOSED)
        assert client.fetch_next(cursor, 1).error.code == NO_OPEN_CURSOR


# ------------------------------------------------------------ refusals


def request(client, kind, cursor, size=10, position=None, extra=()):
    parts = [id_list_part(PartKind.RESULTSETID, [cursor]), fetch_size_part(size)]
    if position is not None:
        parts.append(options_part(PartKind.FETCHOPTIONS,
                                  [Option(FetchOption.POSITION, TypeCode.BIGINT, position)]))
    return client.request(kind, parts + list(extra))


@pytest.mark.parametrize("kind, size, position, extra, code", [
    (MessageType.FETCHNEXT, 0, None, (), REFUSED_CODE),
    (MessageType.FETCHFIRST, 10, None, (), REFUSED_CODE),  # forward only
    (MessageType.FETCHABSOLUTE, 10, 3, (), REFUSED_CODE),  # forward only
    (MessageType.FETCHNEXT, 10, 3, (), REFUSED_CODE),
    (MessageType.FETCHNEXT, 10, None, (Part(PartKind.COMMAND, b"x", 1),), REFUSED_CODE),
])
def test_fetches_refused(server, kind, size, position, extra, code):
    with SqlClient.tcp(server.port) as client:
        cursor = client.query("SELECT N FROM BIG ORDER BY N").result_sets[0].id
        refused = request(client, kind, cursor, size, position, extra)
        assert (refused.kind, refused.function_code, refused.error.code,
                refused.error.level) == (ERROR, 0, code, 1)
        assert window(client.fetch_next(cursor, 2)) == ([33, 34], NEXT)  # still usable


def test_fetches_without_an_open_cursor(server):
    with SqlClient.tcp(server.port) as other:
        elsewhere, _ = ten(other)
        with SqlClient.tcp(server.port) as client:
            for cursor in (elsewhere, 0, 0xFFFFFFFFFFFFFFFF):
                for kind in (MessageType.FETCHNEXT, MessageType.FETCHFIRST):
                    refused = request(client, kind, cursor)
                    assert (refused.kind, refused.function_code, refused.error.code,
                            refused.error.sql_state) == (ERROR, 0, NO_OPEN_CURSOR, b"HY000")
            bad = request(client, MessageType.FETCHABSOLUTE, elsewhere, position=0)
            assert bad.error.code == REFUSED_CODE
        assert window(other.fetch_first(elsewhere, 1)) == ([1], FIRST | NEXT)


# ------------------------------------------------------------ several results, flags


def test_several_results_of_one_call(server):
    with SqlClient.tcp(server.port) as client:
        reply = client.query("CALL RESULTS('SELECT N FROM BIG WHERE N <= 40 ORDER BY N', "
                             "'SELECT N FROM BIG WHERE N < 0', 'VALUES (1, ''x'')')")
        assert (reply.kind, reply.function_code) == (RETURN, 9)
        assert [p.kind for p in reply.parts] == [48, 13, 5] * 3 + [PartKind.STATEMENT_CONTEXT]
        many, none, one = reply.result_sets
        assert len({many.id, none.id, one.id}) == 3
        assert (len(many.rows), many.attributes) == (32, FIRST | NEXT)
        assert (none.rows, none.attributes) == ([], NOT_FOUND | CLOSED)
        assert (one.rows, one.attributes) == ([[1, "x"]], FIRST | LAST | CLOSED)
        assert window(client.fetch_next(many.id, 100)) == (list(range(33, 41)), LAST | CLOSED)


def test_a_query_commits_the_transaction_with_the_commit_flag(server):
    with SqlClient.tcp(server.port) as client, SqlClient.tcp(server.port) as other:
        client.execute("DELETE FROM T", auto_commit=True)
        client.execute("INSERT INTO T VALUES (1)")
        kept = client.query("SELECT X FROM T")
        assert (kept.action, kept.flag_ids, other.rows("SELECT X FROM T")) == (None, [], [])
        committed = client.query("SELECT X FROM T", auto_commit=True)
        assert (committed.action, committed.flag_ids) == (TA_COMMIT, [1])
        assert other.rows("SELECT X FROM T") == [[1]]


def test_sequence_info_and_figures(server):
    with SqlClient.tcp(server.port) as client:
        cursor, reply = ten(client)
        context = reply.context
        assert [o for o in sorted(context)] == [SEQUENCE, PROCESSING, CPU, MEMORY]
        assert context[MEMORY] == 10 * 5 and context[PROCESSING] >= 0 and context[CPU] >= 0
        fetched = client.fetch_first(cursor, 4)
        assert sorted(fetched.context) == [SEQUENCE, PROCESSING, CPU, MEMORY]
        assert fetched.context[MEMORY] == 4 * 5
        number = struct.unpack("<II", context[SEQUENCE])[0]
        assert [struct.unpack("<II", r.context[SEQUENCE]) for r in (reply, fetched)] == [
            (number, 1), (number, 2)]
        client.sequence_info = b"stale"  # a client that sends back other bytes
        client.execute("STATE")
        client.sequence_info = None  # and one that sends none
        client.execute("STATE")
    events = server.wait_for_event("statement-context", where=lambda e: e["connection"] ==
                                   number and e["sequence_info"] is None)
    mine = [(e["sequence_info"], e["current"]) for e in events if e["connection"] == number]
    assert mine == [(struct.pack("<II", number, 1).hex(), True), (b"stale".hex(), False),
                    (None, False)]


# ------------------------------------------------------------ result faults


def raw_query(client, text):
    """The query's reply as decoded, its rows not read."""
    client.send(MessageType.EXECUTEDIRECT, [Part(PartKind.COMMAND, text.encode(), 1)])
    return read_result(client.channel.receive())


def parts_of(reply, kind):
    return [p for p in reply.parts if p.kind == kind]


def rows_read(reply, codes, count=None):
    (rows,) = parts_of(reply, PartKind.RESULTSET)
    return read_rows(rows.data, rows.argument_count if count is None else count, codes)


QUERY = "SELECT N, S FROM BIG WHERE N <= 3 ORDER BY N"
CALL = f"CALL RESULTS('{QUERY}', 'SELECT N FROM BIG WHERE N = 7')"


def unreadable(function):
    try:
        function()
    except ValueError:
        return True
    return False


@pytest.mark.parametrize("arm, text, check", [
    ("ROW-PAST 2", QUERY, lambda r: rows_read(r, [3, 9], 1) == [[1, "row 1"]]
     and unreadable(lambda: rows_read(r, [3, 9], 2))),
    ("COLUMNS 1", QUERY, lambda r: parts_of(r, 48)[0].argument_count == 3
     and unreadable(lambda: rows_read(r, [3, 9, 9]))),
    ("COLUMNS -1", QUERY, lambda r: parts_of(r, 48)[0].argument_count == 1),
    ("TYPE 2 27", QUERY, lambda r: [c.type_code for c in read_metadata(
        parts_of(r, 48)[0].data, 2, False)] == [3, 27]),
    ("METADATA-CUT 30", QUERY, lambda r: len(parts_of(r, 48)[0].data) == 30),
    ("COUNT 1", QUERY, lambda r: parts_of(r, 5)[0].argument_count == 4),
    ("ATTRIBUTES 0", QUERY, lambda r: parts_of(r, 5)[0].attributes == 0),
    ("NO-METADATA 2", CALL, lambda r: [p.kind for p in r.parts[:5]] == [48, 13, 5, 13, 5]),
])
def test_armed_result_faults(server, arm, text, check):
    with SqlClient.tcp(server.port) as client:
        assert client.execute(f"ARM RESULT {arm}").kind == RETURN
        assert check(raw_query(client, text))
        assert rows_read(raw_query(client, QUERY), [3, 9])[2] == [3, "row 3"]  # once only
    server.wait_for_event("result-fault", where=lambda e: e["kind"] == arm.split()[0].lower()
                          and e["applied"])


def test_no_rows_leaves_the_cursor_before_its_first_row(server):
    with SqlClient.tcp(server.port) as client:
        client.execute("ARM RESULT NO-ROWS 2")
        reply = client.query(f"CALL RESULTS('{QUERY}', '{QUERY}')")
        assert [p.kind for p in reply.parts] == [48, 13, 5, 48, 13, PartKind.STATEMENT_CONTEXT]
        first, second = reply.result_sets
        assert (second.rows, second.attributes, second.argument_count) == ([], 0, 0)
        assert window(client.fetch_next(second.id, 10)) == ([1, 2, 3], FIRST | LAST | CLOSED)


def test_row_cut_ends_the_reply_inside_a_row(server):
    with SqlClient.tcp(server.port, timeout=5) as client:
        client.execute("ARM RESULT ROW-CUT 2")
        client.send(MessageType.EXECUTEDIRECT, [Part(PartKind.COMMAND, QUERY.encode(), 1)])
        received = b""
        while chunk := client.channel.stream.sock.recv(65536):  # until the server closes
            received += chunk
    assert len(received) < struct.unpack_from("<I", received, 12)[0] + 32
    at = 56
    for _ in range(2):  # past RESULTSETMETADATA and RESULTSETID
        at += 16 + (struct.unpack_from("<i", received, at + 8)[0] + 7) // 8 * 8
    assert received[at] == PartKind.RESULTSET
    # each row 11 bytes: INT 1 + 4, VARCHAR 1 + 5; the cut after half of row 2
    assert received[at + 16:] == b"\x01\x01\x00\x00\x00\x05row 1" b"\x01\x02\x00\x00\x00"


def test_a_fault_armed_for_a_fetch_breaks_its_reply(server):
    with SqlClient.tcp(server.port) as client:
        cursor = client.query("SELECT N, S FROM BIG ORDER BY N").result_sets[0].id
        client.execute("ARM RESULT ROW-PAST 1")
        client.send(MessageType.FETCHNEXT, [id_list_part(PartKind.RESULTSETID, [cursor]),
                                            fetch_size_part(5)])
        broken = read_result(client.channel.receive())
        assert unreadable(lambda: rows_read(broken, [3, 9], 1))
        assert window(client.fetch_next(cursor, 1)) == ([38], NEXT)  # the cursor moved on


def test_fetch_faults_by_their_number(tmp_path):
    with started("serve", "--fetch-fault", "row-past:2@1", "--fetch-fault", "stall@2",
                 tmp_path=tmp_path) as running:
        for _ in range(2):  # each session counts its own
            with SqlClient.tcp(running.port, timeout=0.5) as client:
                client.execute("CREATE TABLE IF NOT EXISTS W (N INT)")
                client.execute("INSERT INTO W WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL "
                               "SELECT X + 1 FROM C WHERE X < 40) SELECT X FROM C",
                               auto_commit=True)
                cursor = client.query("SELECT N FROM W").result_sets[0].id
                client.send(MessageType.FETCHNEXT, [
                    id_list_part(PartKind.RESULTSETID, [cursor]), fetch_size_part(4)])
                broken = read_result(client.channel.receive())
                assert rows_read(broken, [3], 1) == [[33]]
                assert unreadable(lambda: rows_read(broken, [3], 2))
                client.execute("STATE")  # not a FETCH: not counted
                with pytest.raises(ClientError) as silent:  # the reply never comes
                    client.fetch_next(cursor, 4)
                assert silent.value.kind == "timeout"
        running.wait_for_event("stall")


def test_an_armed_stall_holds_a_fetch_reply(server):
    with SqlClient.tcp(server.port, timeout=0.5) as client:
        cursor, _ = ten(client)
        client.execute("ARM STALL")
        with pytest.raises(ClientError) as silent:
            client.fetch_first(cursor, 1)
        assert silent.value.kind == "timeout"


# ------------------------------------------------------------ client-side encryption


def test_the_extension_area_after_a_connect_that_announced_encryption(tmp_path):
    credentials = tmp_path / "credentials.json"
    credentials.write_text(json.dumps({"user": "U", "password": "P"}))
    with started("serve", "--credentials-file", str(credentials), "--reply-option",
                 "ClientSideColumnEncryptionVersion:INT:1", tmp_path=tmp_path) as running:
        with Channel.tcp(running.port) as channel:
            channel.open()
            assert authenticate_and_connect(channel, Credentials(b"U", b"P")).outcome == \
                "connected"
            client = SqlClient(channel, extension=True)
            reply = client.query("VALUES (1, 'a')")
            (metadata,) = parts_of(reply, PartKind.RESULTSETMETADATA)
            assert metadata.data[48:50] == b"\x00\x00"  # a flag byte 0 per column
            assert reply.result_sets[0].rows == [[1, "a"]]
        with SqlClient.tcp(running.port) as plain:  # no connect, no area
            (metadata,) = parts_of(plain.query("VALUES (1, 'a')"), PartKind.RESULTSETMETADATA)
            assert read_metadata(metadata.data, 2, False)[1].label == "column2"
