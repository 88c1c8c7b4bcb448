"""The SQL texts the test server reads itself and the session commands a
test writes: what each text means, and every text refused."""

import pytest

from calder_testserver.commands import CommandError
from calder_testserver.protocol import TransactionFlag as F
from calder_testserver.result_faults import ResultFault
from calder_testserver.session_commands import (Armed, RequestFault, parse_command,
                                                parse_fetch_fault, parse_flags,
                                                parse_request_fault)
from calder_testserver.sql_text import (INVALID_NAME, NOT_SERVED, SYNTAX_ERROR, SqlError,
                                        Statement, identifier, statement)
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


@pytest.mark.parametrize("text, function_code, queries", [
    ("SELECT 1", 5, ("SELECT 1",)),
    ("with A as (SELECT 1) SELECT * FROM A", 5, ("with A as (SELECT 1) SELECT * FROM A",)),
    ("VALUES (1), (2)", 5, ("VALUES (1), (2)",)),
    ("CALL RESULTS('SELECT 1')", 9, ("SELECT 1",)),
    (" call results ( 'SELECT 1' ,'VALUES (''it''''s'')' )  ", 9,
     ("SELECT 1", "VALUES ('it''s')")),
    ("CALL RESULTS('SELECT '';DROP TABLE T'' AS X', 'WITH A AS (SELECT 2) SELECT * FROM A')", 9,
     ("SELECT ';DROP TABLE T' AS X", "WITH A AS (SELECT 2) SELECT * FROM A")),
])
def test_queries_and_their_results(text, function_code, queries):
    assert statement(text) == Statement("query", function_code=function_code, queries=queries)


@pytest.mark.parametrize("text, code", [
    ("", SYNTAX_ERROR),
    ("ATTACH DATABASE 'x' AS x", SYNTAX_ERROR),
    ("PRAGMA journal_mode=DELETE", SYNTAX_ERROR),
    ("VACUUM INTO 'x'", SYNTAX_ERROR),
    ("CALL NOSUCH('SELECT 1')", NOT_SERVED),
    ("CALL RESULTS", SYNTAX_ERROR),
    ("CALL RESULTS()", SYNTAX_ERROR),
    ("CALL RESULTS(SELECT 1)", SYNTAX_ERROR),
    ("CALL RESULTS('DELETE FROM T')", SYNTAX_ERROR),
    ("CALL RESULTS('')", SYNTAX_ERROR),
    ("CALL RESULTS('SELECT 1'", SYNTAX_ERROR),
    ("CALL RESULTS('SELECT 1) ", SYNTAX_ERROR),
    ("CALL RESULTS('SELECT 1',)", SYNTAX_ERROR),
    ("CALL RESULTS('SELECT 1'); DROP TABLE T", SYNTAX_ERROR),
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
    ("ARM TOPOLOGY site=a:2 SITE=b:0", TopologyChange(sites=(("a", 2), ("b", 0)))),
])
def test_armed_topology_changes(text, change):
    assert parse_command(text).arm == Armed(topology=change)


@pytest.mark.parametrize("text, fault", [
    ("ARM RESULT ROW-CUT 3", ResultFault("row-cut", (3,))),
    ("arm result row-past 1", ResultFault("row-past", (1,))),
    ("ARM RESULT COUNT -2", ResultFault("count", (-2,))),
    ("ARM RESULT ATTRIBUTES 0x0A", ResultFault("attributes", (10,))),
    ("ARM RESULT COLUMNS -1", ResultFault("columns", (-1,))),
    ("ARM RESULT TYPE 2 27", ResultFault("type", (2, 27))),
    ("ARM RESULT METADATA-CUT 0", ResultFault("metadata-cut", (0,))),
    ("ARM RESULT NO-METADATA 2", ResultFault("no-metadata", (2,))),
    ("ARM RESULT NO-ROWS 1", ResultFault("no-rows", (1,))),
])
def test_armed_result_faults(text, fault):
    assert parse_command(text).arm == Armed(result=fault)


def test_what_stays_armed_beside_a_result_fault():
    fault = parse_command("ARM RESULT COUNT 1").arm
    topology = parse_command("ARM TOPOLOGY MASTER=b").arm
    assert topology.after(fault) == Armed(topology=TopologyChange(masters=("b",)),
                                          result=fault.result)
    flags = parse_command("ARM FLAGS COMMITTED").arm
    assert flags.after(fault).result is None and fault.after(flags).flags is None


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
    "ARM TOPOLOGY SITE=a", "ARM TOPOLOGY SITE=:2", "ARM TOPOLOGY SITE=a:255",
    "ARM TOPOLOGY SITE=a:-1",
    "ARM RESULT", "ARM RESULT MELT 1", "ARM RESULT ROW-CUT", "ARM RESULT ROW-CUT 0",
    "ARM RESULT ROW-PAST x", "ARM RESULT TYPE 1", "ARM RESULT TYPE 1 256",
    "ARM RESULT ATTRIBUTES -1", "ARM RESULT METADATA-CUT -1", "ARM RESULT NO-ROWS 0",
    "ARM RESULT COLUMNS 32768", "ARM RESULT COUNT -32768",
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


@pytest.mark.parametrize("text, parsed", [
    ("stall@2", (2, RequestFault("stall"))), ("cut:20@1", (1, RequestFault("cut", 20))),
    ("row-past:3@2", (2, ResultFault("row-past", (3,)))),
    ("row-cut:1@1", (1, ResultFault("row-cut", (1,)))),
    ("count:-1@3", (3, ResultFault("count", (-1,)))),
    ("attributes:0x09@1", (1, ResultFault("attributes", (9,)))),
])
def test_fetch_faults(text, parsed):
    assert parse_fetch_fault(text) == parsed


@pytest.mark.parametrize("text", ["row-past@2", "row-past:0@2", "row-past:1@0", "columns:1@1",
                                  "type:1@1", "melt:1@1", "stall"])
def test_fetch_faults_refused(text):
    with pytest.raises(ValueError):
        parse_fetch_fault(text)
