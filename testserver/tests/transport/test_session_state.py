"""The session state of the test server over real sockets, driven by the
suite's SQL client model: what a commit and a rollback leave for another
session, the flags each request brings as a client reads them, the SET
statements, the schema with hostile names, session variables, armed flags
and errors, the request faults (by ARM, and by switch on one member of a
system), DISCONNECT and the housekeeping requests."""

import json
import struct
import subprocess
import sys
import time

import pytest

from calder_testserver.cesu8_reference import cesu8
from calder_testserver.commands import REFUSED_CODE
from calder_testserver.protocol import (FunctionCode, Location, MessageType, Part, PartKind,
                                        SessionContext, id_list_part, session_context_part)
from calder_testserver.session_commands import SKIP_INTERVAL
from calder_testserver.sql_text import (CONVERSION_FAILED, INVALID_NAME, NOT_SERVED,
                                        NUMERIC_OVERFLOW, SYNTAX_ERROR)
from calder_testserver.testing.client import ClientError
from calder_testserver.testing.processes import PACKAGE_ROOT, environment, started
from calder_testserver.testing.sql_client import SqlClient, read_result

TA_NONE, TA_WRITETRANS, TA_READTRANS, TA_COMMIT, TA_ROLLBACK, TA_CLOSE_SESSION = range(6)
TA_COMMIT_WITH_READTRANS, TA_COMMIT_WITH_WRITETRANS = 6, 7
TA_ROLLBACK_WITH_WRITETRANS = 9
RETURN, ERROR = 2, 5


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    with started("serve", tmp_path=tmp_path_factory.mktemp("session")) as running:
        with SqlClient.tcp(running.port) as setup:
            assert setup.execute("CREATE TABLE T (X INT)").action == TA_COMMIT
        yield running


@pytest.fixture
def table(server):
    """T emptied, for a test that counts its rows."""
    with SqlClient.tcp(server.port) as client:
        client.execute("DELETE FROM T", auto_commit=True)
    return "T"


def count(port: int) -> int:
    with SqlClient.tcp(port) as other:
        return other.rows("SELECT COUNT(*) FROM T")[0][0]


# ------------------------------------------------------------ transactions


@pytest.mark.parametrize("end, function_code, action, seen", [
    ("commit", 11, TA_COMMIT, 1),
    ("commit-redirected", 11, TA_COMMIT, 1),
    ("rollback", 12, TA_ROLLBACK, 0),
])
def test_commit_and_rollback_seen_by_another_session(server, table, end, function_code, action,
                                                     seen):
    with SqlClient.tcp(server.port) as writer:
        first = writer.execute("INSERT INTO T VALUES (1)")
        assert (first.function_code, first.rows_affected, first.action) == (2, 1, TA_WRITETRANS)
        following = writer.execute("UPDATE T SET X = 2")
        assert (following.function_code, following.rows_affected, following.action) == \
            (3, 1, None)
        assert writer.rows("SELECT X FROM T") == [[2]] and count(server.port) == 0
        reply = writer.rollback() if end == "rollback" else \
            writer.commit(redirected=end == "commit-redirected")
        assert (reply.kind, reply.function_code, reply.action) == (RETURN, function_code, action)
        assert count(server.port) == seen
        assert writer.execute("DELETE FROM T", auto_commit=True).rows_affected == seen


def test_an_auto_commit_write_is_committed_with_its_reply(server, table):
    with SqlClient.tcp(server.port) as writer:
        reply = writer.execute("INSERT INTO T VALUES (3)", auto_commit=True)
        assert (reply.action, reply.flag_ids) == (TA_COMMIT, [1])
        assert count(server.port) == 1
        assert writer.rollback().action == TA_ROLLBACK and count(server.port) == 1


@pytest.mark.parametrize("mode, action, kept", [("ON", TA_COMMIT, 1), ("OFF", TA_WRITETRANS, 0)])
def test_ddl_commit_mode(server, mode, action, kept):
    with SqlClient.tcp(server.port) as client:
        assert client.execute(f"SET TRANSACTION AUTOCOMMIT DDL {mode}").ddl_commit == (mode == "ON")
        created = client.execute(f"CREATE TABLE DDL_{mode} (Y INT)")
        assert (created.function_code, created.action) == (1, action)
        client.rollback()
        assert client.rows(f"SELECT COUNT(*) FROM sqlite_master WHERE name = 'DDL_{mode}'") == \
            [[kept]]


@pytest.mark.parametrize("text, isolation, ddl_commit, state", [
    ("SET TRANSACTION ISOLATION LEVEL READ COMMITTED", 1, None, {"isolation_level": 1}),
    ("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ", 2, None, {"isolation_level": 2}),
    ("set transaction isolation level serializable", 3, None, {"isolation_level": 3}),
    ("SET TRANSACTION AUTOCOMMIT DDL OFF", None, False, {"ddl_commit": False}),
    ("SET TRANSACTION AUTOCOMMIT DDL ON", None, True, {"ddl_commit": True}),
])
def test_set_statements_and_their_flags(server, text, isolation, ddl_commit, state):
    with SqlClient.tcp(server.port) as client:
        reply = client.execute(text)
        assert (reply.kind, reply.function_code, reply.isolation_level, reply.ddl_commit) == \
            (RETURN, 1, isolation, ddl_commit)
        assert reply.action == TA_NONE
        assert state.items() <= client.state().items()


@pytest.mark.parametrize("text, code, function_code", [
    ("INSERT INTO NOSUCH VALUES (1)", SYNTAX_ERROR, 2),
    ("DELETE FROM T; DROP TABLE T", SYNTAX_ERROR, 4),
    ("CREATE TABLE T (X INT)", SYNTAX_ERROR, 1),
    ("CALL NOSUCH('SELECT X FROM T')", NOT_SERVED, 0),
    ("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", INVALID_NAME, 0),
    ("SET SCHEMA A;DROP TABLE T", SYNTAX_ERROR, 0),
    ("ATTACH DATABASE 'elsewhere' AS E", REFUSED_CODE, 0),
    ("ROWS DELETE FROM T", REFUSED_CODE, 0),
    ("INSERT INTO T VALUES ('abc')", CONVERSION_FAILED, 2),
    ("UPDATE T SET X = 2147483648", NUMERIC_OVERFLOW, 3),
])
def test_bad_sql_gets_an_sql_error(server, text, code, function_code):
    with SqlClient.tcp(server.port) as client:
        reply = client.execute(text)
        assert (reply.kind, reply.error.code, reply.error.level, reply.function_code) == \
            (ERROR, code, 1, function_code)
        if code != REFUSED_CODE:
            assert reply.error.sql_state == b"HY000"
        assert client.rows("SELECT COUNT(*) FROM sqlite_master WHERE name = 'T'") == [[1]]


def test_a_value_its_column_cannot_take_leaves_the_table_readable(server, table):
    with SqlClient.tcp(server.port) as client:
        client.execute("INSERT INTO T VALUES (7)", auto_commit=True)
        for text in ("INSERT INTO T VALUES (8), ('abc')", "UPDATE T SET X = 'abc'"):
            refused = client.execute(text, auto_commit=True)
            assert (refused.kind, refused.error.code, refused.error.text) == (
                ERROR, CONVERSION_FAILED, b"Conversion of parameter/column (1) from data type "
                b"NVARCHAR to INT failed (invalid number: not a valid number string 'abc')")
        reply = client.query("SELECT X FROM T")
        assert (reply.kind, reply.result_sets[0].rows) == (RETURN, [[7]])


def test_a_second_writer_gets_a_lock_conflict(server, table):
    with SqlClient.tcp(server.port) as first, SqlClient.tcp(server.port) as second:
        first.execute("INSERT INTO T VALUES (1)")
        assert second.execute("INSERT INTO T VALUES (2)").error.code == 9102
        first.commit()
        assert second.execute("INSERT INTO T VALUES (2)", auto_commit=True).action == TA_COMMIT


# ------------------------------------------------------------ schema


@pytest.mark.parametrize("text, schema", [
    ("SET SCHEMA plain_name", "PLAIN_NAME"),
    ('SET SCHEMA "MiXed Case"', "MiXed Case"),
    ('SET SCHEMA "A"";DROP TABLE T;--"', 'A";DROP TABLE T;--'),
    ('SET SCHEMA "x\'); DELETE FROM T; --"', "x'); DELETE FROM T; --"),
    ('SET SCHEMA "Ünï 😀"', "Ünï 😀"),
])
def test_schema_set_and_read_back(server, table, text, schema):
    with SqlClient.tcp(server.port) as client:
        client.execute("INSERT INTO T VALUES (1)", auto_commit=True)
        reply = client.execute(text)
        assert (reply.kind, reply.function_code, reply.schema) == (RETURN, 1, schema)
        assert reply.schema_bytes == cesu8(schema)  # a supplementary character as two units
        state = client.execute("STATE")
        assert state.schema == schema and json.loads(state.text)["schema"] == schema
        with SqlClient.tcp(server.port) as other:  # one session's schema is its own
            assert other.state()["schema"] == "CALDER"
        assert count(server.port) == 1

# ------------------------------------------------------------ session variables and switches


def test_session_variables_set_and_unset(server):
    with SqlClient.tcp(server.port) as client:
        reply = client.execute("VARIABLE APP=calder EMPTY= GONE")
        assert (reply.kind, reply.function_code) == (RETURN, 0)
        assert reply.variables == [(b"APP", b"calder"), (b"EMPTY", b""), (b"GONE", None)]
        assert client.execute("STATE").variables == []  # reported once


def test_session_switches(tmp_path):
    with started("serve", "--session-variable", "FIRST=1", "--session-variable", "UNSET",
                 "--default-schema", "START", "--no-isolation-flag",
                 "--reconnect-wait-timeout", "30", tmp_path=tmp_path) as running:
        for _ in range(2):  # every session gets them in its first reply
            with SqlClient.tcp(running.port) as client:
                first = client.execute("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE")
                assert first.variables == [(b"FIRST", b"1"), (b"UNSET", None)]
                assert (first.isolation_level, first.action) == (None, None)
                assert first.reconnect_wait_timeout == 30
                state = client.execute("STATE")
                assert (state.variables, state.schema, state.reconnect_wait_timeout) == \
                    ([], "START", 30)
                assert json.loads(state.text)["isolation_level"] == 3


# ------------------------------------------------------------ armed flags and errors


@pytest.mark.parametrize("flags, action, ids, isolation, ddl_commit", [
    ("COMMITTED", TA_COMMIT, [1], None, None),
    ("ROLLED-BACK WRITE-STARTED", TA_ROLLBACK_WITH_WRITETRANS, [0, 4], None, None),
    ("COMMITTED NO-WRITE-STARTED", TA_COMMIT_WITH_READTRANS, [1, 5], None, None),
    ("COMMITTED WRITE-STARTED", TA_COMMIT_WITH_WRITETRANS, [1, 4], None, None),
    ("NO-WRITE-STARTED", TA_READTRANS, [5], None, None),
    ("COMMITTED SESSION-CLOSING", TA_CLOSE_SESSION, [1, 6], None, None),
    ("NONE", None, [], None, None),
    ("ISOLATION=2 ISOLATION=3", TA_NONE, [2, 2], 2, None),
    ("DDL=0", TA_NONE, [3], None, False),
    ("WRITE-STARTED=0", TA_NONE, [4], None, None),
])
def test_armed_flags_replace_those_of_the_next_reply(server, flags, action, ids, isolation,
                                                     ddl_commit):
    with SqlClient.tcp(server.port) as client:
        assert client.execute(f"ARM FLAGS {flags}").action is None
        armed = client.commit()
        assert (armed.function_code, armed.action, armed.flag_ids, armed.isolation_level,
                armed.ddl_commit) == (11, action, ids, isolation, ddl_commit)
        again = client.commit()  # one reply only
        assert (again.action, again.flag_ids) == (TA_COMMIT, [1])


@pytest.mark.parametrize("arm, code, level, text", [
    ("ARM ERROR 596", 596, 1, b"armed error"),
    ("ARM ERROR 716 TEXT stale metadata", 716, 1, b"stale metadata"),
    ("ARM ERROR 10 LEVEL 2 TEXT the session is released", 10, 2, b"the session is released"),
    ("ARM ERROR 1 LEVEL 0", 1, 0, b"armed error"),
])
def test_an_armed_error_answers_the_next_request_unrun(server, table, arm, code, level, text):
    with SqlClient.tcp(server.port) as client:
        client.execute(arm)
        reply = client.execute("INSERT INTO T VALUES (1)", auto_commit=True)
        assert (reply.kind, reply.error.code, reply.error.level, reply.error.text) == \
            (ERROR, code, level, text)
        assert count(server.port) == 0
        assert client.execute("INSERT INTO T VALUES (1)", auto_commit=True).action == TA_COMMIT


# ------------------------------------------------------------ faults


def expect_fault(client: SqlClient, kind: str) -> None:
    """The second request's fate under the fault (the first was answered).
    drop: its reply comes whole, then the server's end of the stream (read
    before anything more is sent, so that no reset can race it)."""
    if kind == "drop":
        assert client.execute("STATE").kind == RETURN
        assert client.channel.stream.sock.recv(1) == b""
        return
    with pytest.raises(ClientError) as failed:
        client.execute("STATE")
    expected = {"close": ("shutdown", "0 of 56 bytes"), "cut:20": ("shutdown", "20 of 56 bytes"),
                "stall": ("timeout", "")}[kind]
    assert (failed.value.kind, failed.value.detail) == expected


@pytest.mark.parametrize("kind", ["drop", "cut:20", "stall", "close"])
def test_armed_faults(server, kind):
    with SqlClient.tcp(server.port, timeout=1.0) as client:
        assert client.execute("STATE").kind == RETURN
        client.execute("ARM " + kind.replace(":", " ").upper())
        expect_fault(client, kind)


def packet_count(packet: bytes) -> int:
    return struct.unpack_from("<i", packet, 8)[0]


def test_armed_twice_answers_once_more_for_no_request(server, table):
    with SqlClient.tcp(server.port, timeout=1.0) as client:
        client.execute("ARM TWICE")
        client.send(MessageType.EXECUTEDIRECT,
                    [Part(PartKind.COMMAND, b"INSERT INTO T VALUES (1)", 1)])
        first, second = client.channel.receive(), client.channel.receive()
        assert first == second and packet_count(first) == client.count - 1
        assert read_result(first).action == TA_WRITETRANS
        # the request after it gets its own reply, once
        assert client.commit().action == TA_COMMIT
    assert count(server.port) == 1  # the write ran once


def test_armed_stop_sends_part_of_the_reply_and_then_nothing(server):
    with SqlClient.tcp(server.port, timeout=0.5) as client:
        client.execute("ARM STOP 20")
        client.send(MessageType.PING, [])
        assert len(client.channel.stream.receive_exactly(20)) == 20
        # the rest never comes, and the stream stays open
        with pytest.raises(ClientError) as failed:
            client.channel.stream.receive_exactly(1)
        assert failed.value.kind == "timeout"


def test_armed_skip_answers_with_skipped_packets_only(server):
    with SqlClient.tcp(server.port, timeout=2.0) as client:
        client.execute("ARM SKIP")
        client.send(MessageType.PING, [])
        started_at = time.monotonic()
        for _ in range(4):
            header = client.channel.stream.receive_exactly(56)
            assert struct.unpack_from("<I", header, 12)[0] == 24  # no body
            assert struct.unpack_from("<h", header, 46)[0] == FunctionCode.SKIPPED_REPLY
            assert packet_count(header) == client.count - 1
        # one about every SKIP_INTERVAL, the first at once
        assert time.monotonic() - started_at >= 3 * SKIP_INTERVAL * 0.9
    with SqlClient.tcp(server.port, timeout=2.0) as client:
        client.execute("ARM SKIP 0")
        client.send(MessageType.PING, [])
        started_at = time.monotonic()
        for _ in range(1000):  # without pause
            header = client.channel.stream.receive_exactly(56)
            assert struct.unpack_from("<h", header, 46)[0] == FunctionCode.SKIPPED_REPLY
        assert time.monotonic() - started_at < 2 * SKIP_INTERVAL


def test_a_dropped_session_loses_what_it_left_uncommitted(server, table):
    with SqlClient.tcp(server.port) as client:
        client.execute("INSERT INTO T VALUES (1)")
        client.execute("ARM CLOSE")
        with pytest.raises(ClientError):
            client.commit()
    with SqlClient.tcp(server.port) as other:  # the write lock goes with the session
        deadline = time.monotonic() + 5
        while (written := other.execute("INSERT INTO T VALUES (2)", auto_commit=True)).error:
            assert written.error.code == 9102 and time.monotonic() < deadline
        assert other.rows("SELECT X FROM T") == [[2]]


@pytest.mark.parametrize("armed, kept", [("ARM STALL", []), ("ARM STOP 0", [[1]])])
def test_a_server_started_again_on_its_sql_directory_finds_what_was_committed(tmp_path, armed,
                                                                             kept):
    # Killed while it holds the reply of a COMMIT: a COMMIT not run (STALL)
    # leaves nothing behind, one run (STOP 0: carried out, no byte of its
    # reply sent) its row; the next server on the directory reads the file.
    directory = tmp_path / "sql"
    directory.mkdir()
    with started("serve", "--sql-directory", str(directory), tmp_path=tmp_path) as first:
        with SqlClient.tcp(first.port) as client:
            client.execute("CREATE TABLE KEPT (X INT)")
            client.execute("INSERT INTO KEPT VALUES (1)")
            client.execute(armed)
            client.send(MessageType.COMMIT, [])
            first.wait_for_event("stall")
            first.process.kill()
            first.process.wait(10)
    with started("serve", "--sql-directory", str(directory), tmp_path=tmp_path) as second:
        with SqlClient.tcp(second.port) as client:
            assert client.rows("SELECT X FROM KEPT") == kept


@pytest.fixture(scope="module")
def system(tmp_path_factory):
    members = ["--member", "a,master", "--member", "b,volume=2"] + [
        arg for i, kind in enumerate(("drop", "cut:20", "stall", "close"))
        for arg in ("--member", f"{kind.split(':')[0]},volume={i + 3},request_fault={kind}@2")]
    with started("system", *members, tmp_path=tmp_path_factory.mktemp("system"),
                 port_switch="--ports-file", read_port=json.loads) as running:
        yield running


@pytest.mark.parametrize("member, kind", [("drop", "drop"), ("cut", "cut:20"),
                                          ("stall", "stall"), ("close", "close")])
def test_request_faults_on_one_member(system, member, kind):
    with SqlClient.tcp(system.port[member], timeout=1.0) as client:
        assert client.execute("STATE").kind == RETURN
        expect_fault(client, kind)
    with SqlClient.tcp(system.port["a"], timeout=1.0) as unharmed:
        for _ in range(3):
            assert unharmed.execute("STATE").kind == RETURN


def test_members_of_a_system_share_the_database(system):
    with SqlClient.tcp(system.port["a"]) as a, SqlClient.tcp(system.port["b"]) as b:
        a.execute("CREATE TABLE SHARED (X INT)")
        a.execute("INSERT INTO SHARED VALUES (7)")
        assert b.rows("SELECT X FROM SHARED") == []
        assert a.commit().action == TA_COMMIT
        assert b.rows("SELECT X FROM SHARED") == [[7]]


# ------------------------------------------------------------ disconnect and housekeeping


def test_disconnect_ends_the_session_and_its_transaction(server, table):
    with SqlClient.tcp(server.port) as client:
        client.execute("INSERT INTO T VALUES (1)")
        reply = client.disconnect()
        assert (reply.kind, reply.function_code, reply.action) == (RETURN, 0, None)
        with pytest.raises(ClientError) as ended:
            client.execute("STATE")
        assert ended.value.kind == "shutdown"
    assert count(server.port) == 0
    server.wait_for_event("disconnect", where=lambda e: e["open_transaction"])


def test_drops_and_closes_are_answered_and_logged(server):
    with SqlClient.tcp(server.port) as client:
        assert client.drop_statement(0x0102030405060708).function_code == 0
        assert client.close_result_set(0xFEDCBA9876543210).kind == RETURN
        lazy = id_list_part(PartKind.DROP_STATEMENT_ID, [5, 6])
        context = session_context_part(SessionContext(Location(0x01000002, b"primary", 30015),
                                                      Location(0x01000001, b"anchor", 30013)))
        assert client.execute("STATE", lead=(context, lazy)).kind == RETURN
        missing = client.request(70, [])
        assert (missing.kind, missing.error.code) == (ERROR, SYNTAX_ERROR)
    server.wait_for_event("drop-statement", where=lambda e: e["ids"] == ["0102030405060708"])
    server.wait_for_event("close-result-set", where=lambda e: e["ids"] == ["fedcba9876543210"])
    server.wait_for_event("drop-statement", where=lambda e: e.get("lazy") and
                          e["ids"] == ["0000000000000005", "0000000000000006"])
    server.wait_for_event("session-context", where=lambda e: e["primary"] == [
        0x01000002, "primary", 30015] and e["anchor"] == [0x01000001, "anchor", 30013])


@pytest.mark.parametrize("module, args, message", [
    ("serve", ["--request-fault", "melt@1"], b"session options"),
    ("serve", ["--request-fault", "drop@2", "--request-fault", "stall@2"], b"session options"),
    ("serve", ["--session-variable", "=1"], b"session options"),
    ("websocket_faults", ["--request-fault", "cut@1"], b"session options"),
    ("system", ["--member", "a,request_fault=drop"], b"request fault"),
])
def test_bad_session_switches_are_usage_errors(module, args, message):
    done = subprocess.run([sys.executable, "-m", f"calder_testserver.{module}", "--lifetime", "5",
                           *args, *(["--ports-file", "/nonexistent/ports"] if module == "system"
                                    else [])],
                          env=environment(), cwd=PACKAGE_ROOT, capture_output=True, timeout=20)
    assert done.returncode == 2 and message in done.stderr
