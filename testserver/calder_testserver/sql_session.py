"""The SQL side of one test server session: its own SQLite connection to the
database all sessions of the server (and all members of a system) share,
its transaction, isolation level, DDL commit mode and current schema, and
what each statement does to them.

    database = SharedDatabase.create(directory)   # once per process, open while it serves
    session = SqlSession(database.path, schema="CALDER")
    outcome = session.execute("INSERT INTO T VALUES (1)", auto_commit=False)
    outcome.function_code, outcome.rows_affected, outcome.flags
    outcome = session.execute("SELECT X FROM T", auto_commit=False)
    outcome.results -> [QueryResult(columns described by SQLite, rows)]
    session.finish_query(auto_commit=True) -> {COMMITTED: True}
    session.commit(); session.rollback(); session.close()
    database.close()                               # after the last session

A write or DDL statement begins the session's SQLite transaction when none
is open, so that nothing it did is seen by another session before COMMIT;
ROLLBACK undoes it. The database is in WAL mode: a reader sees the last
committed state and never waits; a second writer gets LOCK_CONFLICT after a
short bounded wait. SQLite runs every transaction serialisably, whatever
level a session set: the level is kept and reported, not enforced.

Each connection carries the system views of system_views.py (an in-memory
database attached as "PUBLIC", which client SQL may only read).

A query (a procedure's queries alike) may only read, as ROWS may; its rows
are read whole when it runs, so a result is what the session saw then,
however long its cursor stays open.

Transaction flags (TRANSACTION FLAGS option ids) of each outcome:
    write or DDL, auto-commit byte 1    COMMITTED (the statement committed)
    DDL while DDL commit mode is on     COMMITTED (with the open transaction)
    write or DDL that began the         WRITE_TRANSACTION_STARTED
      transaction
    query, auto-commit byte 1           COMMITTED (with the open transaction,
                                        once the reply is built: finish_query)
    SET TRANSACTION ISOLATION LEVEL     NEW_ISOLATION_LEVEL (unless the server
                                        was told not to report it)
    SET TRANSACTION AUTOCOMMIT DDL      DDL_COMMIT_MODE
"""

import contextlib
import json
import os
import sqlite3
from dataclasses import dataclass, field

from . import key_catalogue
from .protocol import TransactionFlag
from .sql_text import LOCK_CONFLICT, SYNTAX_ERROR, SqlError, statement
from .sqlite_columns import ResultColumn, describe, described_statement
from .system_views import SCHEMA as SYSTEM_SCHEMA, SystemViews
from .written_values import StoredValues

DATABASE_NAME = "sessions.sqlite"
LOCK_WAIT_SECONDS = 0.2  # a writer that finds the lock taken waits this long

# What a client's SQL may never do, whatever its text: reach another file
# (ATTACH) or change how the database works (PRAGMA). A query of ROWS may only read.
_NEVER = frozenset({sqlite3.SQLITE_ATTACH, sqlite3.SQLITE_DETACH, sqlite3.SQLITE_PRAGMA})
_READING = frozenset({sqlite3.SQLITE_SELECT, sqlite3.SQLITE_READ, sqlite3.SQLITE_FUNCTION,
                      sqlite3.SQLITE_RECURSIVE})
# the actions whose first argument is a table the statement reads or writes
_ON_TABLES = frozenset({sqlite3.SQLITE_READ, sqlite3.SQLITE_INSERT, sqlite3.SQLITE_UPDATE,
                        sqlite3.SQLITE_DELETE})
# the actions whose first argument is the table a statement stores values in
_STORING = frozenset({sqlite3.SQLITE_INSERT, sqlite3.SQLITE_UPDATE})
# the writes whose stored values are checked against their columns' types
_CHECKED_WRITES = frozenset({"INSERT", "REPLACE", "UPDATE"})
ROW_SAVEPOINT = "calder_row"
STATEMENT_SAVEPOINT = "calder_statement"


# What a checked write returns of each row it stored: its rowid, as a text
# that names it exactly. SQLite 3.40 gives the n-th RETURNING value the
# affinity of the table's n-th column (a rowid after a REAL column comes
# back as a float), so the rows are read back by a query, as any later
# query reads them, and the rowid travels in a text no affinity converts.
_RETURNED_ROWID = "\nRETURNING 'r' || rowid"


@dataclass(frozen=True)
class WriteCheck:
    """How a write's stored values are checked: the text run (the
    client's with _RETURNED_ROWID after it), the table it stores in and
    the checks of its columns' values."""
    text: str
    table: str
    values: StoredValues

    def stored_rows(self, rowids: list[int]) -> tuple[str, tuple]:
        """The query of the rows of those rowids, and its parameters."""
        quoted = '"' + self.table.replace('"', '""') + '"'
        if len(rowids) == 1:
            return f"SELECT * FROM {quoted} WHERE rowid = ?", (rowids[0],)
        return (f"SELECT * FROM {quoted} WHERE rowid IN (SELECT value FROM json_each(?))",
                (json.dumps(rowids),))


@dataclass
class QueryResult:
    columns: list[ResultColumn]
    rows: list[tuple]


@dataclass
class Outcome:
    function_code: int
    rows_affected: int | None = None  # ROWSAFFECTED, None: no such part
    flags: dict = field(default_factory=dict)  # TransactionFlag -> bool | int
    schema: str | None = None  # the current schema, when the reply names it
    results: list[QueryResult] | None = None  # a query's, one per result


class SharedDatabase:
    """The SQLite file of a server process, in a directory of its own, and
    a connection of its own that stays open until close.

    That connection keeps the sessions from waiting for one another's close.
    SQLite's close of the last connection to a file in WAL mode copies the
    WAL into the file and removes it, under an exclusive lock of the file
    and with a sync of each: a session that opens meanwhile waits for that
    lock, and gives up after LOCK_WAIT_SECONDS when the syncs take longer
    (as they do on a loaded machine). A connection that has read the file
    holds its shared lock until it closes, so while this one is open no
    session's connection is the last; the WAL is copied back by SQLite's
    checkpoints after commits, which block no reader and no writer."""

    def __init__(self, path: str, keeper: sqlite3.Connection):
        self.path = path
        self._keeper = keeper

    @classmethod
    def create(cls, directory: str) -> "SharedDatabase":
        path = os.path.join(directory, DATABASE_NAME)
        keeper = sqlite3.connect(path, isolation_level=None)
        try:
            keeper.execute("PRAGMA journal_mode=WAL").fetchall()
            keeper.execute("SELECT COUNT(*) FROM sqlite_master").fetchall()  # the shared lock
        except BaseException:
            keeper.close()
            raise
        return cls(path, keeper)

    def close(self) -> None:
        self._keeper.close()

    def __enter__(self) -> "SharedDatabase":
        return self

    def __exit__(self, *exc) -> None:
        self.close()


class SqlSession:
    """The SQL state of one connection; used by its thread only."""

    def __init__(self, path: str | None, schema: str, report_isolation: bool = True,
                 views: SystemViews | None = None):
        self._path = path or ":memory:"
        self._views = views  # the system views its connection carries
        self._db: sqlite3.Connection | None = None
        self.isolation_level = 1
        self.ddl_commit = True
        self.schema = schema
        self._report_isolation = report_isolation
        self._reading = False  # within rows(): only reading is authorised
        self._tables: set | None = None  # within described(): the tables met
        self._storing: list | None = None  # within _stored_table(): the tables written
        # the distributed transaction it owns or is a branch of
        # (distributed_transactions.py); a branch runs on the owner's connection
        self.distributed = None

    @property
    def db(self) -> sqlite3.Connection:
        if self._db is None:  # opened on first use: most test sessions run no SQL
            # used by one thread at a time, but an XA branch's connection
            # may pass to the session of another thread (xa_transactions.py)
            self.attach(sqlite3.connect(self._path, timeout=LOCK_WAIT_SECONDS,
                                        isolation_level=None, check_same_thread=False))
        return self._db

    def attach(self, db: sqlite3.Connection) -> None:
        """Makes db, maybe with a transaction open, the session's connection."""
        self._db = db
        if self._views is not None:
            self._views.install(db)
        db.set_authorizer(self._authorize)

    def detach(self) -> sqlite3.Connection | None:
        """Hands the session's connection (with its open transaction) over;
        the session opens a new one when it next needs one."""
        db, self._db = self._db, None
        if db is not None:
            db.set_authorizer(None)
        return db

    def join_distributed(self, transaction) -> None:
        """Makes the session a branch of the transaction: its statements run
        on the owner's connection (its own, with no transaction open, closes)."""
        own = self.detach()
        if own is not None:
            own.close()
        self._db = transaction.owner.db
        self.distributed = transaction

    def leave_distributed(self) -> None:
        """The branch's transaction ended: the connection stays the owner's."""
        self._db = None
        self.distributed = None

    @contextlib.contextmanager
    def turn(self):
        """Within: the session alone uses its connection, which a
        distributed transaction may share, with its own authorizer."""
        transaction = self.distributed
        if transaction is None:
            yield
            return
        with transaction.lock:
            if self._db is not None:
                self._db.set_authorizer(self._authorize)
            yield

    def _authorize(self, action: int, table, _second, database, *_) -> int:
        if action in _NEVER or ((self._reading or database == SYSTEM_SCHEMA)
                                and action not in _READING):
            return sqlite3.SQLITE_DENY
        if self._tables is not None and action in _ON_TABLES and table:
            self._tables.add(table)
        if self._storing is not None and action in _STORING and table:
            self._storing.append(table)
        return sqlite3.SQLITE_OK

    def described(self, text: str) -> tuple[list[ResultColumn], int, set]:
        """What SQLite says of a statement without running it: its result
        columns, the number of its parameters and the tables it reads or
        writes; SqlError when it is none."""
        self._tables = set()
        try:
            columns, count = described_statement(self.db, self._path, text)
            return columns, count, self._tables
        except (sqlite3.Error, sqlite3.Warning, ValueError) as error:
            raise SqlError(SYNTAX_ERROR, str(error)) from None
        finally:
            self._tables = None

    def _stored_table(self, text: str) -> str | None:
        """The table a write stores values in (the first SQLite's prepare
        names); None for a text SQLite cannot prepare."""
        self._storing = []
        try:
            self.described(text)
            return self._storing[0] if self._storing else None
        except SqlError:  # running it reports what is wrong
            return None
        finally:
            self._storing = None

    def _write_check(self, text: str) -> WriteCheck | None:
        """How the values an INSERT, REPLACE or UPDATE stores are checked;
        None for any other text, and for one that SQLite cannot run with
        the rowids returned (a table WITHOUT ROWID, a text with a
        RETURNING of its own or ending inside a /* comment)."""
        words = text.split(None, 1)
        if not words or words[0].upper() not in _CHECKED_WRITES:
            return None
        table = self._stored_table(text)
        if table is None:
            return None
        # a new line ends a -- comment the text ends in
        returning = text.rstrip(" \t\r\n;") + _RETURNED_ROWID
        try:
            if len(self.described(returning)[0]) != 1:
                return None
        except SqlError:
            return None
        unchecked = frozenset(column for owner, column in key_catalogue.encrypted_columns(self)
                              if owner == table.upper())
        values = StoredValues(self.columns_of(table), unchecked)
        return WriteCheck(returning, table, values) if values else None

    def _write(self, text: str, parameters, check: WriteCheck | None) -> int:
        """Runs a write: the rows it changed; SqlError for a value its
        column cannot take (the write has run: the caller undoes it)."""
        if check is None:
            return self.db.execute(text, parameters).rowcount
        cursor = self.db.execute(check.text, parameters)
        rowids = [int(returned[1:]) for (returned,) in cursor.fetchall()]
        if rowids:
            for row in self.db.execute(*check.stored_rows(rowids)):
                error = check.values.refusal(row)
                if error is not None:
                    raise error
        return cursor.rowcount

    def table_definition(self, name: str) -> str | None:
        """The CREATE text of a table as this session sees it; None when
        there is no such table."""
        rows = self.db.execute("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?",
                               (name,)).fetchall()
        return rows[0][0] if rows else None

    def columns_of(self, table: str) -> list[ResultColumn]:
        """The columns of a table, as a query of all of them describes them."""
        quoted = '"' + table.replace('"', '""') + '"'
        return self.described(f"SELECT * FROM {quoted}")[0]

    @property
    def in_transaction(self) -> bool:
        return self._db is not None and self._db.in_transaction

    def execute(self, text: str, auto_commit: bool) -> Outcome:
        """Runs one statement; SqlError when it fails (the transaction stays
        as it was before the statement)."""
        what = statement(text)
        if what.kind == "isolation":
            self.isolation_level = what.level
            flags = {TransactionFlag.NEW_ISOLATION_LEVEL: what.level} \
                if self._report_isolation else {}
            return Outcome(what.function_code, flags=flags)
        if what.kind == "ddl-commit":
            self.ddl_commit = what.on
            return Outcome(what.function_code,
                           flags={TransactionFlag.DDL_COMMIT_MODE: what.on})
        if what.kind == "schema":
            self.schema = what.name
            return Outcome(what.function_code, schema=what.name)
        if what.kind == "query":  # the auto-commit comes with finish_query
            return Outcome(what.function_code,
                           results=[self._query(text) for text in what.queries])
        return self._change(what.text, what.function_code, what.kind == "ddl", auto_commit)

    def _query(self, text: str, parameters=()) -> QueryResult:
        """The query's rows and what SQLite says of its columns."""
        def run() -> QueryResult:
            rows = self.db.execute(text, parameters).fetchall()
            return QueryResult(describe(self.db, self._path, text), rows)
        return self._only_reading(run)

    def query(self, text: str, parameters=()) -> Outcome:
        """A query with its parameters bound: as execute runs one."""
        return Outcome(statement(text).function_code, results=[self._query(text, parameters)])

    def finish_query(self, auto_commit: bool) -> dict:
        """The flags of a query whose reply is ready: with the auto-commit
        byte set, the session's transaction is committed."""
        if not auto_commit:
            return {}
        self._end("COMMIT")
        return {TransactionFlag.COMMITTED: True}

    def _only_reading(self, run):
        """What run returns, while only reading is authorised."""
        self._reading = True
        try:
            return run()
        except (sqlite3.Error, sqlite3.Warning, ValueError) as error:
            raise SqlError(SYNTAX_ERROR, str(error)) from None
        finally:
            self._reading = False

    def _change(self, text: str, function_code: int, ddl: bool, auto_commit: bool) -> Outcome:
        check = None if ddl else self._write_check(text)
        began = not self.in_transaction
        if began:
            self.db.execute("BEGIN")
        # a checked write is refused once it ran: within an open
        # transaction, a savepoint undoes it alone
        kept = check is not None and not began
        if kept:
            self.db.execute(f"SAVEPOINT {STATEMENT_SAVEPOINT}")
        try:
            count = self._write(text, (), check)
        except (sqlite3.Error, sqlite3.Warning, ValueError) as error:
            if kept and self.in_transaction:
                self.db.execute(f"ROLLBACK TO {STATEMENT_SAVEPOINT}")
                self.db.execute(f"RELEASE {STATEMENT_SAVEPOINT}")
            self._undo_begin(began)
            raise _sql_error(error) from None
        if kept:
            self.db.execute(f"RELEASE {STATEMENT_SAVEPOINT}")
        rows = None if ddl else count
        if auto_commit or (ddl and self.ddl_commit):
            self._end("COMMIT")
            return Outcome(function_code, rows, {TransactionFlag.COMMITTED: True})
        flags = {TransactionFlag.WRITE_TRANSACTION_STARTED: True} if began else {}
        return Outcome(function_code, rows, flags)

    def change_rows(self, text: str, rows: list, function_code: int,
                    auto_commit: bool, after_row=None) -> tuple[Outcome, list]:
        """A write run once per row of parameters, each row on its own: the
        outcome (rows affected: one count per row, -3 for a row that failed)
        and the (row number, SqlError) of each failed row. after_row(number)
        runs within the row's own work, once the row ran (its SqlError fails
        the row)."""
        check = self._write_check(text)
        began = not self.in_transaction
        if began:
            self.db.execute("BEGIN")
        counts, failures = [], []
        for number, row in enumerate(rows, start=1):
            self.db.execute(f"SAVEPOINT {ROW_SAVEPOINT}")
            try:
                counts.append(self._write(text, row, check))
                if after_row is not None:
                    after_row(number)
            except (sqlite3.Error, sqlite3.Warning, ValueError, OverflowError) as error:
                self.db.execute(f"ROLLBACK TO {ROW_SAVEPOINT}")
                del counts[number - 1:]
                counts.append(-3)
                failures.append((number, _sql_error(error)))
            self.db.execute(f"RELEASE {ROW_SAVEPOINT}")
        if len(failures) == len(rows):
            self._undo_begin(began)
            return Outcome(function_code, counts), failures
        if auto_commit:
            self._end("COMMIT")
            return Outcome(function_code, counts, {TransactionFlag.COMMITTED: True}), failures
        flags = {TransactionFlag.WRITE_TRANSACTION_STARTED: True} if began else {}
        return Outcome(function_code, counts, flags), failures

    def _undo_begin(self, began: bool) -> None:
        if began and self.in_transaction:
            self.db.execute("ROLLBACK")

    def _end(self, how: str) -> None:
        if self.in_transaction:
            try:
                self.db.execute(how)
            except sqlite3.OperationalError as error:
                raise SqlError(LOCK_CONFLICT, str(error)) from None
        if self.distributed is not None:  # the work of all its sessions ended
            self.distributed.end()

    def commit(self) -> None:
        self._end("COMMIT")

    def rollback(self) -> None:
        self._end("ROLLBACK")

    def rows(self, query: str) -> list[list]:
        """The rows of a query, as this session sees them (its own open
        transaction included)."""
        rows = self._only_reading(lambda: self.db.execute(query).fetchall())
        return [list(row) for row in rows]

    def close(self) -> None:
        """Ends the session: what it left uncommitted is rolled back (a
        branch leaves its distributed transaction as it stands)."""
        transaction = self.distributed
        if transaction is not None and transaction.owner is not self:
            with transaction.lock:
                if self in transaction.branches:
                    transaction.branches.remove(self)
                self.leave_distributed()
        elif transaction is not None:
            with transaction.lock:
                if self._db is not None and self._db.in_transaction:
                    self._db.execute("ROLLBACK")
                transaction.end()
        if self._db is not None:
            self._db.close()  # SQLite rolls an open transaction back
            self._db = None
        if self._views is not None:
            self._views.close()


def _sql_error(error: Exception) -> SqlError:
    """The SqlError of what SQLite raised for a write."""
    if isinstance(error, SqlError):
        return error
    text = str(error)
    locked = isinstance(error, sqlite3.OperationalError) and ("locked" in text or "busy" in text)
    return SqlError(LOCK_CONFLICT if locked else SYNTAX_ERROR, text)
