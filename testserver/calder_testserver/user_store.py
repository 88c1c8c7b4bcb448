"""The test server's user database, in SQLite: per user and SCRAM method
the stored verifier (salt, StoredKey, ServerKey, iteration count), and the
tickets the ticket methods accept, each kept as its SHA-256 digest with the
database user it maps to. No password and no ticket is stored.

    store = UserStore.open(path)                     # made owner-only
    store.add_user("U", SCRAMPBKDF2SHA256, b"pw", iterations=15000)
    store.verifier("U", SCRAMSHA256)                 # StoredVerifier or None
    store.add_ticket("JWT", b"eyJ...", "DBUSER")
    store.ticket_user("JWT", b"eyJ...")              # "DBUSER" or None
"""

import hashlib
import os
import secrets
import sqlite3
import threading

from .scram import PBKDF2_SALT_LENGTH, SCRAMPBKDF2SHA256, SCRAMSHA256, StoredVerifier

TICKET_METHODS = ("JWT", "SAML", "TessanLogon")
DEFAULT_ITERATIONS = 15000

_SCHEMA = """
CREATE TABLE IF NOT EXISTS verifiers (
    user TEXT NOT NULL, method TEXT NOT NULL, salt BLOB NOT NULL,
    stored_key BLOB NOT NULL, server_key BLOB NOT NULL, iterations INTEGER,
    PRIMARY KEY (user, method));
CREATE TABLE IF NOT EXISTS tickets (
    method TEXT NOT NULL, digest BLOB NOT NULL, user TEXT NOT NULL,
    PRIMARY KEY (method, digest));
"""


def _owner_only(path: str) -> None:
    """Creates the file 0600 when it is missing; refuses one that another
    user owns or that is a symbolic link, and makes an existing one 0600."""
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW, 0o600)
    try:
        if os.fstat(fd).st_uid != os.getuid():
            raise OSError(f"{path} belongs to another user")
        os.fchmod(fd, 0o600)
    finally:
        os.close(fd)


def ticket_digest(ticket: bytes) -> bytes:
    return hashlib.sha256(ticket).digest()


class UserStore:
    """One SQLite database; safe to share between the server's threads."""

    def __init__(self, connection: sqlite3.Connection):
        self._db = connection
        self._lock = threading.Lock()

    @classmethod
    def open(cls, path: str) -> "UserStore":
        _owner_only(path)
        connection = sqlite3.connect(path, check_same_thread=False)
        connection.executescript(_SCHEMA)
        return cls(connection)

    def close(self) -> None:
        self._db.close()

    def add_user(self, user: str, method: str, password: bytes,
                 iterations: int | None = None, salt: bytes | None = None) -> StoredVerifier:
        """Stores (or replaces) the user's verifier of the method; a salt of
        16 random bytes unless one is given. ValueError as the key schedule
        gives it (an iteration count for SCRAMSHA256, none for the PBKDF2
        method, a PBKDF2 salt other than 16 bytes)."""
        if method == SCRAMPBKDF2SHA256 and iterations is None:
            iterations = DEFAULT_ITERATIONS
        salt = secrets.token_bytes(PBKDF2_SALT_LENGTH) if salt is None else salt
        verifier = StoredVerifier.from_password(method, password, salt, iterations)
        with self._lock, self._db:
            self._db.execute("INSERT OR REPLACE INTO verifiers VALUES (?, ?, ?, ?, ?, ?)",
                             (user, method, verifier.salt, verifier.stored_key,
                              verifier.server_key, verifier.iterations))
        return verifier

    def verifier(self, user: str, method: str) -> StoredVerifier | None:
        with self._lock:
            row = self._db.execute(
                "SELECT salt, stored_key, server_key, iterations FROM verifiers "
                "WHERE user = ? AND method = ?", (user, method)).fetchone()
        return None if row is None else StoredVerifier(method, *row)

    def verifiers(self, user: str) -> list[StoredVerifier]:
        return [v for v in (self.verifier(user, m) for m in (SCRAMPBKDF2SHA256, SCRAMSHA256))
                if v is not None]

    def add_ticket(self, method: str, ticket: bytes, user: str) -> None:
        if method not in TICKET_METHODS:
            raise ValueError(f"ticket method {method!r}: one of {', '.join(TICKET_METHODS)}")
        if not ticket:
            raise ValueError("an empty ticket")
        with self._lock, self._db:
            self._db.execute("INSERT OR REPLACE INTO tickets VALUES (?, ?, ?)",
                             (method, ticket_digest(ticket), user))

    def ticket_user(self, method: str, ticket: bytes) -> str | None:
        with self._lock:
            row = self._db.execute("SELECT user FROM tickets WHERE method = ? AND digest = ?",
                                   (method, ticket_digest(ticket))).fetchone()
        return None if row is None else row[0]

    def listing(self) -> list[str]:
        """One line per entry, without any key material."""
        with self._lock:
            users = self._db.execute("SELECT user, method, length(salt), iterations FROM "
                                     "verifiers ORDER BY user, method").fetchall()
            tickets = self._db.execute("SELECT method, user FROM tickets "
                                       "ORDER BY method, user").fetchall()
        lines = [f"user {u} {m} salt={s}" + ("" if i is None else f" iterations={i}")
                 for u, m, s, i in users]
        return lines + [f"ticket {m} {u}" for m, u in tickets]


def password_check(store: UserStore, user: str, password: bytes) -> bool:
    """True when the password is the one behind any of the user's stored
    verifiers (the LDAP method sends the password itself)."""
    for stored in store.verifiers(user):
        try:
            again = StoredVerifier.from_password(stored.method, password, stored.salt,
                                                 stored.iterations)
        except ValueError:
            continue
        if secrets.compare_digest(again.stored_key, stored.stored_key):
            return True
    return False


__all__ = ["UserStore", "password_check", "ticket_digest", "TICKET_METHODS",
           "DEFAULT_ITERATIONS", "SCRAMSHA256", "SCRAMPBKDF2SHA256"]
