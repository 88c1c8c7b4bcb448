"""The repository's state in SQLite: an in-memory database per server run
(or the file of --repository-db, which a test may fill beside the server),
made from schema.sql and seeded from fixtures.py, shared by every session
of the process and guarded by one lock.

    repository = Store()                   # seeded, in memory
    repository = Store("repo.sqlite")      # the file's repository, made when new
    with repository.transaction() as db:   # all or nothing
        db.execute("SELECT ...")
"""

import contextlib
import datetime
import sqlite3
import threading
from pathlib import Path

from . import fixtures

_SCHEMA = (Path(__file__).with_name("schema.sql")).read_text(encoding="utf-8")


def connect(path: str = ":memory:", content: bool = True) -> sqlite3.Connection:
    """The repository database of the path (in memory for ":memory:"), made
    from the schema and seeded when it holds none yet; without content the
    seed is the facts and object types alone (an empty repository). Another
    process may open the same file: its writers wait for each other."""
    db = sqlite3.connect(path, check_same_thread=False, isolation_level=None, timeout=30)
    db.row_factory = sqlite3.Row
    if path != ":memory:":
        db.execute("PRAGMA journal_mode = WAL")
        db.execute("PRAGMA synchronous = OFF")
    db.execute("BEGIN IMMEDIATE")
    try:
        made = db.execute("SELECT 1 FROM sqlite_master WHERE name = 'facts'").fetchone()
        if made is None:
            for statement in _statements(_SCHEMA):
                db.execute(statement)
            _seed(db, content)
    except BaseException:
        db.execute("ROLLBACK")
        raise
    db.execute("COMMIT")
    return db


def _statements(script: str) -> list[str]:
    """The script's statements, one by one (a transaction takes no script)."""
    statements, pending = [], ""
    for line in script.splitlines(keepends=True):
        pending += line
        if sqlite3.complete_statement(pending):
            statements.append(pending)
            pending = ""
    return statements


def _seed(db, content: bool) -> None:
    db.executemany("INSERT INTO facts VALUES (?, ?)", [
        ("database_name", fixtures.DATABASE_NAME), ("user", fixtures.USER),
        ("api_version", str(fixtures.API_VERSION)),
        ("schema_version", str(fixtures.SCHEMA_VERSION)),
        ("content_vendor", fixtures.CONTENT_VENDOR), ("change_tracking", "disabled"),
        ("activations", "0"), ("changes", str(len(fixtures.CHANGES) if content else 0))])
    db.executemany("INSERT INTO object_types VALUES (?, ?, ?, ?, ?, ?)", fixtures.OBJECT_TYPES)
    if content:
        _seed_content(db)


def _seed_content(db) -> None:
    db.executemany(f"INSERT INTO delivery_units VALUES ({', '.join('?' * 11)})",
                   fixtures.DELIVERY_UNITS)
    db.executemany(f"INSERT INTO packages VALUES ({', '.join('?' * 14)})",
                   fixtures.PACKAGES)
    db.executemany("INSERT INTO versions (package, name, suffix, kind, owner, workspace,"
                   " version_id, deletion, content, changed_at, changed_by) VALUES "
                   f"({', '.join('?' * 11)})", fixtures.VERSIONS)
    db.executemany("INSERT INTO changes VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   fixtures.CHANGES)
    db.executemany("INSERT INTO change_entries VALUES (?, ?, ?, ?)",
                   fixtures.CHANGE_ENTRIES)
    db.executemany("INSERT INTO contributors VALUES (?, ?, ?, ?, ?)",
                   fixtures.CONTRIBUTORS)


class Store:
    def __init__(self, path: str = ":memory:"):
        self._db = connect(path)
        self._lock = threading.RLock()
        self._tick = 0

    @contextlib.contextmanager
    def transaction(self):
        """The database for one request: committed when the block ends,
        rolled back when it raises."""
        with self._lock:
            self._db.execute("BEGIN IMMEDIATE")
            try:
                yield self._db
            except BaseException:
                self._db.execute("ROLLBACK")
                raise
            self._db.execute("COMMIT")

    def now(self) -> str:
        """The time stamp of now, in UTC, as the repository writes them (seven
        digits of the second's fraction)."""
        self._tick += 1
        moment = datetime.datetime.now(datetime.timezone.utc)
        return moment.strftime("%Y-%m-%d %H:%M:%S.") + f"{moment.microsecond:06d}{self._tick % 10}"


def fact(db, key: str) -> str:
    return db.execute("SELECT value FROM facts WHERE key = ?", (key,)).fetchone()[0]


def set_fact(db, key: str, value: str) -> None:
    db.execute("UPDATE facts SET value = ? WHERE key = ?", (value, key))


def next_count(db, key: str) -> int:
    value = int(fact(db, key)) + 1
    set_fact(db, key, str(value))
    return value
