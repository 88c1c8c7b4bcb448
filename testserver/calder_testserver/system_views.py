"""The system views a client reads about its server and its own session, in
an in-memory database attached as "PUBLIC" to each session's SQLite
connection (README.md, "System views"):

    views = SystemViews(SystemFacts(api_version=16, database_name="CALDER"),
                        SessionIdentity(scope, 200001, lambda: "SYSTEM"))
    views.install(connection)      # before the session's authorizer is set
    ...
    views.close()                  # the session is gone from M_CONNECTIONS

| table or view | columns | rows |
|---|---|---|
| M_FEATURES | COMPONENT_NAME, FEATURE_NAME NVARCHAR(256), FEATURE_VERSION BIGINT | REPOSITORY, API and the repository API version; none without one |
| M_DATABASE | DATABASE_NAME NVARCHAR(256) | one: the database name |
| M_CONNECTIONS (a view) | CONNECTION_ID BIGINT, USER_NAME, OWN, CONNECTION_STATUS | one per live session of the server: its connection id, the user it logged on as (NULL before a logon), OWN 'TRUE' for the session that reads it and 'FALSE' for every other, CONNECTION_STATUS 'RUNNING' |

M_CONNECTIONS is read at the time of the query: a view over the JSON a
function of the reading connection builds from the live sessions of its
server (the members of one system count as separate servers). Client SQL
only reads the PUBLIC database; the session's authorizer denies any other
action on it.
"""

import json
import sqlite3
import threading
from dataclasses import dataclass

SCHEMA = "PUBLIC"
REPOSITORY_COMPONENT = "REPOSITORY"
API_FEATURE = "API"
RUNNING = "RUNNING"
_CONNECTIONS_FUNCTION = "calder_connections"

_DEFINITIONS = (
    f'CREATE TABLE "{SCHEMA}".M_FEATURES (COMPONENT_NAME NVARCHAR(256) NOT NULL, '
    "FEATURE_NAME NVARCHAR(256) NOT NULL, FEATURE_VERSION BIGINT NOT NULL)",
    f'CREATE TABLE "{SCHEMA}".M_DATABASE (DATABASE_NAME NVARCHAR(256) NOT NULL)',
    f'CREATE VIEW "{SCHEMA}".M_CONNECTIONS AS SELECT value ->> 0 AS CONNECTION_ID, '
    "value ->> 1 AS USER_NAME, value ->> 2 AS OWN, value ->> 3 AS CONNECTION_STATUS "
    f"FROM json_each({_CONNECTIONS_FUNCTION}())",
)


@dataclass(frozen=True)
class SystemFacts:
    """What the server says of itself; no API version: no M_FEATURES row."""
    api_version: int | None = None
    database_name: str = ""


@dataclass(frozen=True)
class SessionIdentity:
    scope: object  # the server the session belongs to
    connection_id: int
    user: object = lambda: None  # () -> the logged-on user's name, None before a logon


_lock = threading.Lock()
_live: dict = {}  # scope -> {connection id: SessionIdentity}


def _connections_json(own: SessionIdentity) -> str:
    with _lock:
        sessions = sorted(_live.get(own.scope, {}).values(), key=lambda s: s.connection_id)
    return json.dumps([[s.connection_id, s.user(),
                        "TRUE" if s.connection_id == own.connection_id else "FALSE", RUNNING]
                       for s in sessions])


class SystemViews:
    def __init__(self, facts: SystemFacts, identity: SessionIdentity):
        self.facts = facts
        self.identity = identity
        with _lock:
            _live.setdefault(identity.scope, {})[identity.connection_id] = identity

    def close(self) -> None:
        with _lock:
            sessions = _live.get(self.identity.scope, {})
            sessions.pop(self.identity.connection_id, None)
            if not sessions:
                _live.pop(self.identity.scope, None)

    def install(self, db: sqlite3.Connection) -> None:
        """Attaches and fills the PUBLIC database unless db has it (a
        connection handed over from another session keeps its own), and
        makes M_CONNECTIONS name this session as the reader."""
        db.create_function(_CONNECTIONS_FUNCTION, 0,
                           lambda: _connections_json(self.identity))
        if any(row[1] == SCHEMA for row in db.execute("PRAGMA database_list")):
            return
        db.execute(f"ATTACH DATABASE ':memory:' AS \"{SCHEMA}\"")
        for definition in _DEFINITIONS:
            db.execute(definition)
        if self.facts.api_version is not None:
            db.execute(f'INSERT INTO "{SCHEMA}".M_FEATURES VALUES (?, ?, ?)',
                       (REPOSITORY_COMPONENT, API_FEATURE, self.facts.api_version))
        db.execute(f'INSERT INTO "{SCHEMA}".M_DATABASE VALUES (?)', (self.facts.database_name,))
