"""The SQL state of test server sessions on one shared SQLite file: what
another session sees of a commit and a rollback, the flags each statement
brings, the DDL commit mode, lock conflicts, and what a client's SQL may
never do."""

import sqlite3

import pytest

from calder_testserver.protocol import TransactionFlag as F
from calder_testserver.sql_session import DATABASE_NAME, SharedDatabase, SqlSession
from calder_testserver.sql_text import LOCK_CONFLICT, SqlError


@pytest.fixture
def sessions(tmp_path):
    path = SharedDatabase.create(str(tmp_path)).path
    opened = [SqlSession(path, "CALDER") for _ in range(2)]
    opened[0].execute("CREATE TABLE T (X INT)", auto_commit=False)
    yield opened
    for session in opened:
        session.close()


@pytest.mark.parametrize("end, seen_after", [("commit", [[1]]), ("rollback", [])])
def test_another_session_sees_a_commit_and_not_a_rollback(sessions, end, seen_after):
    writer, reader = sessions
    first = writer.execute("INSERT INTO T VALUES (1)", auto_commit=False)
    assert (first.function_code, first.rows_affected, first.flags) == \
        (2, 1, {F.WRITE_TRANSACTION_STARTED: True})
    assert writer.execute("UPDATE T SET X = 1", auto_commit=False).flags == {}
    assert writer.rows("SELECT X FROM T") == [[1]] and reader.rows("SELECT X FROM T") == []
    getattr(writer, end)()
    assert not writer.in_transaction
    assert reader.rows("SELECT X FROM T") == writer.rows("SELECT X FROM T") == seen_after


def test_an_auto_commit_write_is_committed_at_once(sessions):
    writer, reader = sessions
    outcome = writer.execute("INSERT INTO T VALUES (2)", auto_commit=True)
    assert outcome.flags == {F.COMMITTED: True} and not writer.in_transaction
    assert reader.rows("SELECT X FROM T") == [[2]]


@pytest.mark.parametrize("ddl_commit, flags, kept", [
    (True, {F.COMMITTED: True}, True),
    (False, {F.WRITE_TRANSACTION_STARTED: True}, False),
])
def test_ddl_commits_only_in_ddl_commit_mode(sessions, ddl_commit, flags, kept):
    writer, reader = sessions
    word = "ON" if ddl_commit else "OFF"
    assert writer.execute(f"SET TRANSACTION AUTOCOMMIT DDL {word}", False).flags == \
        {F.DDL_COMMIT_MODE: ddl_commit}
    outcome = writer.execute("CREATE TABLE U (Y INT)", auto_commit=False)
    assert (outcome.function_code, outcome.rows_affected, outcome.flags) == (1, None, flags)
    writer.rollback()
    assert (reader.rows("SELECT COUNT(*) FROM sqlite_master WHERE name = 'U'") == [[1]]) == kept


def test_no_session_closes_last_while_the_database_is_open(tmp_path):
    """SQLite's close of the last connection to the file copies the WAL back
    and removes it under an exclusive lock of the file (syncing both), which
    a session that opens meanwhile waits for and, on a loaded machine, gives
    up on after the short lock wait. The database's own connection keeps
    every session's close from being that one."""
    wal = tmp_path / f"{DATABASE_NAME}-wal"
    with SharedDatabase.create(str(tmp_path)) as database:
        for text in ("CREATE TABLE T (X INT)", "INSERT INTO T VALUES (1)"):
            session = SqlSession(database.path, "CALDER")
            session.execute(text, auto_commit=True)
            session.close()
            assert wal.exists()
        reader = SqlSession(database.path, "CALDER")
        assert reader.rows("SELECT X FROM T") == [[1]]
        reader.close()
    assert not wal.exists()  # the database's own close was the last


@pytest.mark.parametrize("report, flags", [(True, {F.NEW_ISOLATION_LEVEL: 2}), (False, {})])
def test_isolation_level_kept_and_reported(tmp_path, report, flags):
    session = SqlSession(SharedDatabase.create(str(tmp_path)).path, "S", report)
    outcome = session.execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ", False)
    assert (outcome.function_code, outcome.flags, session.isolation_level) == (1, flags, 2)
    session.close()


def test_a_second_writer_meets_a_lock_conflict_until_the_first_ends(sessions):
    first, second = sessions
    first.execute("INSERT INTO T VALUES (1)", auto_commit=False)
    with pytest.raises(SqlError) as conflict:
        second.execute("INSERT INTO T VALUES (2)", auto_commit=False)
    assert conflict.value.code == LOCK_CONFLICT and not second.in_transaction
    first.commit()
    assert second.execute("INSERT INTO T VALUES (2)", auto_commit=True).flags == \
        {F.COMMITTED: True}


def test_closing_a_session_rolls_its_transaction_back(sessions):
    writer, reader = sessions
    writer.execute("INSERT INTO T VALUES (1)", auto_commit=False)
    writer.close()
    assert reader.rows("SELECT X FROM T") == []


def test_a_schema_name_is_kept_and_never_run(sessions):
    session, other = sessions
    outcome = session.execute('SET SCHEMA "A"";DROP TABLE T;--"', auto_commit=False)
    assert outcome.schema == session.schema == 'A";DROP TABLE T;--'
    assert other.schema == "CALDER" and other.rows("SELECT COUNT(*) FROM T") == [[0]]


@pytest.mark.parametrize("query", [
    "WITH A AS (SELECT 1) DELETE FROM T",  # a query form that writes
    "WITH A AS (SELECT 1) INSERT INTO T SELECT 5 FROM A",
    "SELECT 1; DELETE FROM T",
])
def test_rows_only_reads(sessions, query):
    session, other = sessions
    session.execute("INSERT INTO T VALUES (1)", auto_commit=True)
    quoted = query.replace("'", "''")
    for read in (lambda: session.rows(query), lambda: session.execute(query, True),
                 lambda: session.execute(f"CALL RESULTS('SELECT 1', '{quoted}')", True)):
        with pytest.raises(SqlError):
            read()
    assert other.rows("SELECT X FROM T") == [[1]]


@pytest.mark.parametrize("text", ["ATTACH DATABASE '{other}' AS other",
                                  "PRAGMA journal_mode=DELETE"])
def test_client_sql_never_attaches_or_sets_pragmas(sessions, tmp_path, text):
    other = tmp_path / "other.sqlite"
    with pytest.raises(Exception, match="not authorized"):
        sessions[0].db.execute(text.format(other=other))
    assert not other.exists()
    with sqlite3.connect(tmp_path / DATABASE_NAME) as unrestricted:
        assert unrestricted.execute("PRAGMA journal_mode").fetchone() == ("wal",)


@pytest.mark.parametrize("text", [
    "UPDATE T SET X = X + 1 WHERE X > 100",
    "UPDATE T SET X = X + 1 WHERE X <= 2",
    "DELETE FROM T WHERE X % 2 = 0",
    "DELETE FROM T",
    "INSERT INTO T SELECT X + 10 FROM T",
    "REPLACE INTO T VALUES (1)",
])
def test_rows_affected_are_what_sqlite_counts(sessions, text):
    writer, _ = sessions
    rows = "INSERT INTO T VALUES (1), (2), (3), (4)"
    writer.execute(rows, auto_commit=True)
    with sqlite3.connect(":memory:") as reference:
        reference.executescript(f"CREATE TABLE T (X INT); {rows}; {text}")
        expected = reference.execute("SELECT changes()").fetchone()[0]
    assert writer.execute(text, auto_commit=True).rows_affected == expected
