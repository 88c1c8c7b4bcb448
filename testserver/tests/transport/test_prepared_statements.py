"""Prepared statements of the test server over real sockets, read by the
suite's SQL client: the prepare and execute exchange, an array with a failing
row, each procedure of the catalogue, the stale statement (716), the XA log
across a reconnect, and cancel and disconnect ending a running statement
within a bound."""

import hashlib
import struct
import time

import pytest

from calder_testserver.protocol import (MessageType, Option, Part, PartKind, TypeCode,
                                        decode_multiline_options, encode_parameter_field,
                                        options_part)
from calder_testserver.testing.client import ClientError
from calder_testserver.testing.processes import started
from calder_testserver.testing.sql_client import SqlClient

RETURN, ERROR = 2, 5
IN, IN_OUT, OUT = 1, 2, 4
CANCEL_BOUND = 5.0  # seconds from the cancel to the end of a statement that would run 60


def sha256(data: bytes) -> bytes:
    return hashlib.sha256(data).hexdigest().encode()


def int32(value: int) -> bytes:
    return encode_parameter_field(3, struct.pack("<i", value))


def text(value: str) -> bytes:
    return encode_parameter_field(29, value.encode("utf-8"))


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    with started("serve", tmp_path=tmp_path_factory.mktemp("prepared")) as running:
        yield running


@pytest.fixture
def client(server):
    with SqlClient.tcp(server.port) as opened:
        yield opened


def new_caller(server, seen: set) -> int:
    """The connection number of a session that began a WAIT_FOR_CANCEL
    after those seen (which it joins)."""
    def new(event):
        return event["procedure"] == "WAIT_FOR_CANCEL" and event["connection"] not in seen
    number = [e for e in server.wait_for_event("call", where=new) if new(e)][-1]["connection"]
    seen.add(number)
    return number


def test_prepare_describes_and_execute_binds(client):
    client.execute("CREATE TABLE PS (A INTEGER NOT NULL, B NVARCHAR(20), D DAYDATE)")
    insert = client.prepare("INSERT INTO PS (B, A, D) VALUES (?, ?, ?)")
    assert (insert.kind, insert.function_code) == (RETURN, 2) and insert.statement_id
    assert [(p.type_code, p.mode, p.length, p.options) for p in insert.parameters] == [
        (11, IN, 20, 1), (3, IN, 0, 0), (63, IN, 0, 1)]
    done = client.execute_prepared(insert.statement_id, [
        [text("one"), int32(1), encode_parameter_field(63, struct.pack("<i", 738946))]],
        auto_commit=True)
    assert (done.kind, done.function_code, done.counts) == (RETURN, 2, [1])
    select = client.prepare("SELECT A, B, D FROM PS WHERE A = ?")
    assert [(c.name, c.type_code) for c in select.columns] == [("A", 3), ("B", 11), ("D", 63)]
    assert [p.type_code for p in select.parameters] == [3]
    reply = client.execute_prepared(select.statement_id, [[int32(1)]])
    assert reply.function_code == 5 and reply.result_sets[0].rows == [[1, "one", 738946]]
    assert client.drop_statement(select.statement_id).kind == RETURN
    gone = client.execute_prepared(select.statement_id, [[int32(1)]])
    assert (gone.kind, gone.error.code) == (ERROR, 9106)


def test_an_array_reports_its_failing_row_in_place(client):
    client.execute("CREATE TABLE ARR (A INTEGER NOT NULL)")
    insert = client.prepare("INSERT INTO ARR VALUES (?)")
    reply = client.execute_prepared(insert.statement_id,
                                    [[int32(1)], [bytes([0x83])], [int32(3)]], auto_commit=True)
    assert (reply.kind, reply.function_code, reply.counts) == (ERROR, 2, [1, -3, 1])
    assert [(e.position, b"NOT NULL" in e.text) for e in reply.errors] == [(2, True)]
    assert client.rows("SELECT A FROM ARR ORDER BY A") == [[1], [3]]


def test_a_parameter_its_column_cannot_take_fails_its_row(client):
    client.execute("CREATE TABLE TYPED (A INTEGER, D DAYDATE)")
    insert = client.prepare("INSERT INTO TYPED VALUES (?, ?)")
    day = encode_parameter_field(63, struct.pack("<i", 738946))
    reply = client.execute_prepared(insert.statement_id, [
        [int32(1), day], [text("abc"), day], [int32(3), text("soon")]], auto_commit=True)
    assert (reply.kind, reply.function_code, reply.counts) == (ERROR, 2, [1, -3, -3])
    assert [(e.position, e.code, e.text) for e in reply.errors] == [
        (2, -10427, b"Conversion of parameter/column (1) from data type NVARCHAR to INTEGER "
                    b"failed (invalid number: not a valid number string 'abc')"),
        (3, -10427, b"Conversion of parameter/column (2) from data type NVARCHAR to DAYDATE "
                    b"failed ('soon' is no date or time)")]
    assert client.query("SELECT A, D FROM TYPED").result_sets[0].rows == [[1, 738946]]


@pytest.mark.parametrize("call, inputs, parameters, outputs", [
    ("REVERSE_BYTES", [encode_parameter_field(13, b"\x01\x02\x03")],
     [("INPUT", 13, IN), ("OUTPUT", 13, OUT)], b"\x03\x03\x02\x01"),
    ("ADD_TO", [encode_parameter_field(4, struct.pack("<q", 5)),
                encode_parameter_field(4, struct.pack("<q", 37))],
     [("AMOUNT", 4, IN), ("TOTAL", 4, IN_OUT), ("TEXT", 11, OUT)],
     b"\x01" + struct.pack("<q", 42) + b"\x0b5 + 37 = 42"),
])
def test_procedures_with_output_parameters(client, call, inputs, parameters, outputs):
    prepared = client.prepare(f"CALL {call}({', '.join('?' * len(parameters))})")
    assert [(p.name, p.type_code, p.mode) for p in prepared.parameters] == parameters
    reply = client.execute_prepared(prepared.statement_id, [inputs])
    assert (reply.kind, reply.function_code) == (RETURN, 8)
    (part,) = [p for p in reply.parts if p.kind == PartKind.OUTPUTPARAMETERS]
    assert (part.argument_count, part.data) == (1, outputs)


def test_a_procedure_with_two_result_sets(client):
    prepared = client.prepare("CALL TWO_RESULTS(?)")
    reply = client.execute_prepared(prepared.statement_id, [[int32(3)]])
    assert reply.function_code == 9
    assert [r.rows for r in reply.result_sets] == [[[1], [2], [3]], [[3, "3 rows"]]]
    direct = client.execute("CALL TWO_RESULTS(2)")
    assert [len(r.rows) for r in direct.result_sets] == [2, 1]


def test_a_procedure_that_prints_lines(client):
    long_line = "x" * 246
    prepared = client.prepare("CALL PRINT_LINES(?)")
    reply = client.execute_prepared(prepared.statement_id, [[text(f"a\n\n{long_line}")]])
    (part,) = [p for p in reply.parts if p.kind == PartKind.SQL_PRINT_OPTIONS]
    lines = decode_multiline_options(part)
    assert [[(o.id, o.type, o.value) for o in line] for line in lines] == [
        [(1, TypeCode.STRING, b"a")], [(1, TypeCode.STRING, b"")],
        [(1, TypeCode.STRING, long_line.encode())]]


def test_a_statement_whose_table_changed_is_refused_until_prepared_again(client):
    client.execute("CREATE TABLE STALE (A INTEGER)")
    select = client.prepare("SELECT A FROM STALE")
    assert client.execute_prepared(select.statement_id).kind == RETURN
    client.execute("ALTER TABLE STALE ADD COLUMN B INTEGER")
    refused = client.execute_prepared(select.statement_id)
    assert (refused.kind, refused.function_code, refused.error.code) == (ERROR, 5, 716)
    again = client.prepare("SELECT A FROM STALE")
    assert client.execute_prepared(again.statement_id).kind == RETURN


def xa(client, message_type: int, xid: bytes | None, flags: int | None = None,
       one_phase: bool | None = None):
    options = []
    if xid is not None:
        options += [Option(4, TypeCode.BIGINT, 1), Option(5, TypeCode.BSTRING, xid)]
    if flags is not None:
        options.append(Option(1, TypeCode.INT, flags))
    if one_phase is not None:
        options.append(Option(3, TypeCode.BOOLEAN, one_phase))
    return client.request(message_type, [options_part(PartKind.XA_TRANSACTION_INFO, options)])


def xid_record(global_id: bytes, branch: bytes, format_id: int = 7) -> bytes:
    return struct.pack("<iii", format_id, len(global_id), len(branch)) + \
        (global_id + branch).ljust(128, b"\0")


def test_a_prepared_xa_branch_survives_a_reconnect(server):
    record = xid_record(b"g" * 64, b"b" * 64)
    with SqlClient.tcp(server.port) as first:
        first.execute("CREATE TABLE XA (A INTEGER)")
        assert xa(first, MessageType.XOPEN_XA_START, record, 0).kind == RETURN
        assert xa(first, MessageType.XOPEN_XA_START, record, 0).error.code == 9112
        first.execute("INSERT INTO XA VALUES (1)")
        assert first.commit().error.code == 9112  # no local commit of a started branch
        assert xa(first, MessageType.XOPEN_XA_END, record, 0x4000000).kind == RETURN
        assert xa(first, MessageType.XOPEN_XA_COMMIT, record, one_phase=False).error.code == 9112
        assert xa(first, MessageType.XOPEN_XA_PREPARE, record).kind == RETURN
    with SqlClient.tcp(server.port) as second:
        assert second.rows("SELECT A FROM XA") == []
        recovered = xa(second, MessageType.XOPEN_XA_RECOVER, None, 0x1000000 | 0x800000)
        (part,) = [p for p in recovered.parts if p.kind == PartKind.XA_TRANSACTION_INFO]
        assert part.data.endswith(record)
        assert xa(second, MessageType.XOPEN_XA_COMMIT, record, one_phase=False).kind == RETURN
        assert second.rows("SELECT A FROM XA") == [[1]]
        assert xa(second, MessageType.XOPEN_XA_COMMIT, record, one_phase=False).error.code == 9110


def test_a_suspended_branch_resumes_and_a_failed_one_rolls_back(server):
    kept, failed = xid_record(b"kept", b"1"), xid_record(b"failed", b"2")
    with SqlClient.tcp(server.port) as first, SqlClient.tcp(server.port) as second:
        first.execute("CREATE TABLE XAS (A INTEGER)")
        assert xa(first, MessageType.XOPEN_XA_START, kept, 0x4000000).error.code == 9113
        xa(first, MessageType.XOPEN_XA_START, kept, 0)
        first.execute("INSERT INTO XAS VALUES (1)")
        assert xa(first, MessageType.XOPEN_XA_END, kept, 0x2000000).kind == RETURN
        assert xa(second, MessageType.XOPEN_XA_START, kept, 0x200000).error.code == 9112
        assert xa(second, MessageType.XOPEN_XA_START, kept, 0x8000000).kind == RETURN
        second.execute("INSERT INTO XAS VALUES (2)")
        xa(second, MessageType.XOPEN_XA_END, kept, 0x4000000)
        assert xa(first, MessageType.XOPEN_XA_COMMIT, kept, one_phase=True).kind == RETURN
        assert first.rows("SELECT A FROM XAS ORDER BY A") == [[1], [2]]
        xa(first, MessageType.XOPEN_XA_START, failed, 0)
        first.execute("INSERT INTO XAS VALUES (3)")
        xa(first, MessageType.XOPEN_XA_END, failed, 0x20000000)
        assert xa(second, MessageType.XOPEN_XA_PREPARE, failed).error.code == 9114
        assert xa(second, MessageType.XOPEN_XA_ROLLBACK, failed).error.code == 9110
        assert second.rows("SELECT A FROM XAS ORDER BY A") == [[1], [2]]


def test_a_session_lost_while_its_branch_is_started_rolls_it_back(server):
    record = xid_record(b"lost", b"")
    with SqlClient.tcp(server.port) as first:
        first.execute("CREATE TABLE XALOST (A INTEGER)")
        xa(first, MessageType.XOPEN_XA_START, record, 0)
        first.execute("INSERT INTO XALOST VALUES (1)")
    with SqlClient.tcp(server.port) as second:
        deadline = time.monotonic() + 5
        while xa(second, MessageType.XOPEN_XA_ROLLBACK, record).error.code != 9110:
            assert time.monotonic() < deadline
        assert second.rows("SELECT A FROM XALOST") == []


@pytest.mark.parametrize("how", ["CANCEL", "DISCONNECT", "CLIENT"])
def test_a_running_statement_ends_within_a_bound(server, how):
    runner = SqlClient.tcp(server.port)
    try:
        runner.send(MessageType.EXECUTEDIRECT,
                    [Part(PartKind.COMMAND, b"CALL WAIT_FOR_CANCEL(60)", 1)])
        number = new_caller(server, SEEN)
        started_at = time.monotonic()
        if how == "CLIENT":
            runner.channel.close()
            server.wait_for_event("disconnected", where=lambda e: e["connection"] == number)
        else:
            with SqlClient.tcp(server.port) as other:
                done = other.execute(f"ALTER SYSTEM {how} SESSION '{200000 + number}'")
                assert (done.kind, done.function_code) == (RETURN, 1)
            if how == "CANCEL":
                reply = runner.receive()
                assert (reply.kind, reply.function_code, reply.error.code) == (ERROR, 8, 9108)
                assert runner.ping().kind == RETURN  # the session goes on
            else:
                with pytest.raises(ClientError):
                    runner.receive()
        assert time.monotonic() - started_at < CANCEL_BOUND
    finally:
        runner.channel.close()


SEEN: set = set()  # the connections of the runs before


def test_a_cancel_of_no_session_is_an_error_and_an_uncancelled_wait_ends_in_time(client):
    assert client.execute("ALTER SYSTEM CANCEL SESSION '1'").error.code == 9109
    waited = client.execute("CALL WAIT_FOR_CANCEL(0)")
    assert (waited.kind, waited.function_code, waited.error) == (RETURN, 8, None)


def test_workload_replay_contexts_carry_figures_and_result_hashes(tmp_path):
    with started("serve", "--workload-replay", tmp_path=tmp_path) as replaying, \
            SqlClient.tcp(replaying.port) as client:
        reply = client.query("WITH RECURSIVE C(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM C "
                             "WHERE N < 40) SELECT N FROM C")
        kinds = [p.kind for p in reply.parts]
        at = kinds.index(PartKind.RESULTSETID)
        assert kinds[at + 1:at + 3] == [PartKind.WORKLOAD_REPLAY_CONTEXT, PartKind.RESULTSET]
        ((hashed,),) = decode_multiline_options(reply.parts[at + 1])
        assert (hashed.id, hashed.value) == (1, sha256(reply.parts[at + 2].data))
        (figures,) = decode_multiline_options(reply.parts[-1])
        assert [o.id for o in figures] == list(range(4, 17))
        assert [o.value for o in figures if o.id == 16] == [0]
        fetched = client.fetch_next(reply.result_sets[0].id, 100)
        (line,) = decode_multiline_options(fetched.parts[-1])
        assert [o.id for o in line] == [1, *range(4, 17)]
        assert line[0].value == sha256(fetched.parts[0].data)
