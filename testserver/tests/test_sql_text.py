"""The SQL texts the test server reads itself and the session commands a
test writes: what each text means, and every text refused."""

import pytest

from calder_testserver.commands import CommandError
from calder_testserver.protocol import TransactionFlag as F
from calder_testserver.session_commands import (Armed, RequestFault, parse_command,
                                                parse_flags, parse_request_fault)
from calder_testserver.sql_text import (INVALID_NAME, NOT_SERVED, SYNTAX_ERROR, SqlError,
                                        identifier, statement)
from calder_testserver.topology import TopologyChange


@pytest.mark.parametrize("text, name, rest", [
    ("plain", "PLAIN", ""),
    ("  Mixed_1#$ tail", "MIXED_1#$", " tail"),
    ('"Kept Case"', "Kept Case", ""),
    ('"with "" quote"x', 'with " quote', "x"),
    ('"A"";DROP TABLE T;--"', 'A";DROP TABLE T;--', ""),
    ('"semi;colon"', "semi;colon", ""),
    ('""""', '"', ""),
    ('"Ünï 😀"', "Ünï 😀", ""),
])
def test_identifiers_read_as_sql_reads_them(text, name, rest):
    found, end = identifier(text)
    assert (found, text[end:]) == (name, rest)


@pytest.mark.parametrize("text, kind, value", [
    ("SET TRANSACTION ISOLATION LEVEL READ COMMITTED", "isolation", 1),
    ("set transaction isolation level repeatable read", "isolation", 2),
    ("SET  TRANSACTION\tISOLATION LEVEL SERIALIZABLE", "isolation", 3),
    ("SET TRANSACTION AUTOCOMMIT DDL ON", "ddl-commit", True),
    ("SET TRANSACTION AUTOCOMMIT DDL OFF", "ddl-commit", False),
    ("SET SCHEMA s1", "schema", "S1"),
    ('SET SCHEMA "A"";DROP TABLE T;--"', "schema", 'A";DROP TABLE T;--'),
    ('set schema"lower"', "schema", "lower"),
    ("CREATE TABLE T (X INT)", "ddl", 1),
    ("DROP TABLE T", "ddl", 1),
    ("INSERT INTO T VALUES (1)", "write", 2),
    ("UPDATE T SET X = 2", "write", 3),
    ("delete from T", "write", 4),
])
def test_statements(text, kind, value):
    found = statement(text)
    assert found.kind == kind
    assert {"isolation": found.level, "ddl-commit": found.on, "schema": found.name,
            "ddl": found.function_code, "write": found.function_code}[kind] == value


@pytest.mark.parametrize("text, code", [
    ("", SYNTAX_ERROR),
    ("ATTACH DATABASE 'x' AS x", SYNTAX_ERROR),
    ("PRAGMA journal_mode=DELETE", SYNTAX_ERROR),
    ("VACUUM INTO 'x'", SYNTAX_ERROR),
    ("SELECT 1", NOT_SERVED),
    ("WITH A AS (SELECT 1) SELECT * FROM A", NOT_SERVED),
    ("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", INVALID_NAME),
    ("SET TRANSACTION ISOLATION LEVEL", INVALID_NAME),
    ("SET TRANSACTION AUTOCOMMIT DDL MAYBE", INVALID_NAME),
    ("SET TRANSACTION AUTOCOMMIT DDL ON OFF", INVALID_NAME),
    ("SET SCHEMA", SYNTAX_ERROR),
    ("SET SCHEMAX", SYNTAX_ERROR),
    ("SET SCHEMA A B", SYNTAX_ERROR),
    ("SET SCHEMA A;DROP TABLE T", SYNTAX_ERROR),
    ('SET SCHEMA "A";DROP TABLE T', SYNTAX_ERROR),
    ('SET SCHEMA "unterminated', SYNTAX_ERROR),
    ('SET SCHEMA ""', INVALID_NAME),
    ("SET SCHEMA 1A", SYNTAX_ERROR),
    ("SET WHATEVER", SYNTAX_ERROR),
])
def test_statements_refused(text, code):
    with pytest.raises(SqlError) as refused:
        statement(text)
    assert refused.value.code == code


@pytest.mark.parametrize("words, flags", [
    (["NONE"], []),
    (["COMMITTED"], [(F.COMMITTED, True)]),
    (["rolled-back", "write-started=1", "no-write-started=0"],
     [(F.ROLLED_BACK, True), (F.WRITE_TRANSACTION_STARTED, True),
      (F.NO_WRITE_TRANSACTION_STARTED, False)]),
    (["ISOLATION=2", "ISOLATION=3"], [(F.NEW_ISOLATION_LEVEL, 2), (F.NEW_ISOLATION_LEVEL, 3)]),
    (["DDL=0", "SESSION-CLOSING"], [(F.DDL_COMMIT_MODE, False), (F.SESSION_CLOSING, True)]),
    (["9", "0x4=0"], [(9, True), (4, False)]),
])
def test_armed_flags(words, flags):
    assert parse_flags(words) == flags
    assert parse_command("ARM FLAGS " + " ".join(words)).arm.flags == flags


@pytest.mark.parametrize("text, what", [
    ("ARM ERROR 596", (596, 1, b"armed error")),
    ("ARM ERROR 10 LEVEL 2 TEXT session gone", (10, 2, b"session gone")),
    ("ARM ERROR 716 TEXT stale", (716, 1, b"stale")),
])
def test_armed_errors(text, what):
    error = parse_command(text).arm.error
    assert (error.code, error.level, error.text) == what


@pytest.mark.parametrize("text, fault", [
    ("ARM DROP", RequestFault("drop")), ("arm stall", RequestFault("stall")),
    ("ARM CLOSE", RequestFault("close")), ("ARM CUT 20", RequestFault("cut", 20)),
    ("ARM STOP 20", RequestFault("stop", 20)), ("ARM SKIP", RequestFault("skip")),
    ("ARM SKIP 0", RequestFault("skip", interval_ms=0)),
    ("arm twice", RequestFault("twice")),
])
def test_armed_faults(text, fault):
    assert parse_command(text).arm.fault == fault


@pytest.mark.parametrize("text, change", [
    ("ARM TOPOLOGY MASTER=b", TopologyChange(masters=("b",))),
    ("arm topology without=Worker", TopologyChange(without=("Worker",))),
    ("ARM TOPOLOGY WITHOUT=a MASTER=b MASTER=c WITHOUT=d",
     TopologyChange(("b", "c"), ("a", "d"))),
])
def test_armed_topology_changes(text, change):
    assert parse_command(text).arm == Armed(topology=change)


def test_other_session_commands():
    assert parse_command("VARIABLE A=1 B= C").variables == [(b"A", b"1"), (b"B", b""),
                                                            (b"C", None)]
    assert parse_command("ROWS  SELECT X FROM T").query == "SELECT X FROM T"
    assert parse_command("STATE").kind == "STATE"
    assert parse_command("PING") is None and parse_command("INSERT INTO T") is None


@pytest.mark.parametrize("text", [
    "ARM", "ARM FLAGS", "ARM FLAGS ISOLATION", "ARM FLAGS COMMITTED=2", "ARM FLAGS BOGUS",
    "ARM FLAGS 256", "ARM CUT", "ARM CUT -1", "ARM CUT 1 2", "ARM DROP NOW", "ARM ERROR",
    "ARM STOP", "ARM STOP x", "ARM SKIP -1", "ARM SKIP 1 2", "ARM TWICE 2",
    "ARM ERROR x", "ARM ERROR 1 LEVEL", "ARM ERROR 1 LEVEL 300", "ARM ERROR 1 WORDS",
    "ARM TOPOLOGY", "ARM TOPOLOGY MASTER", "ARM TOPOLOGY MASTER=", "ARM TOPOLOGY OWN=a",
    "VARIABLE", "VARIABLE =1", "ROWS", "ROWS DELETE FROM T", "ROWS ATTACH 'x' AS x",
    "STATE NOW",
])
def test_session_commands_refused(text):
    with pytest.raises(CommandError):
        parse_command(text)


@pytest.mark.parametrize("text, parsed", [
    ("drop@1", (1, RequestFault("drop"))), ("cut:20@3", (3, RequestFault("cut", 20))),
    ("stall@0x2", (2, RequestFault("stall"))), ("close@7", (7, RequestFault("close"))),
    ("stop:30@2", (2, RequestFault("stop", 30))), ("skip@1", (1, RequestFault("skip"))),
    ("twice@4", (4, RequestFault("twice"))),
])
def test_request_faults(text, parsed):
    assert parse_request_fault(text) == parsed


@pytest.mark.parametrize("text", ["drop", "drop@0", "cut@2", "drop:3@2", "cut:-1@2",
                                  "melt@2", "drop@x", "stop@2", "twice:3@2"])
def test_request_faults_refused(text):
    with pytest.raises(ValueError):
        parse_request_fault(text)
