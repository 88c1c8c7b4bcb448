"""The implicit distributed transactions of the test server
(docs/wire-protocol.md, "XA transactions"): XA START hands a session a
TRANSACTION ID, XA JOIN with that id makes another session (of any member
of a system sharing the database) a branch of it.

    registry = registry_of(database_path)
    transaction = registry.start(owner_sql, number)   # its .id goes in the reply
    registry.join(transaction_id, branch_sql)         # JoinError when refused
    with sql.turn(): ...                              # one statement at a time

A transaction is the work of the owner session's SQLite connection: a branch
runs its statements on that same connection, so that the writes of all its
members land in one SQLite transaction and commit or roll back together.
The sessions take turns on it (its lock, held for one request). COMMIT or
ROLLBACK on any of its sessions (an auto-committed statement too) ends the
whole transaction: every branch leaves it and opens a connection of its own
for what it does next, and the id is refused from then on. The owner's end
(DISCONNECT or a lost connection) rolls it back; a branch's end only leaves.

Refusals (JoinError, answered as an ERROR reply of function code 0):

    9120  the TRANSACTION ID is none the server handed out, or its
          transaction has ended
    9121  the joining session has a transaction of its own open, or is in
          another distributed transaction
"""

import struct
import threading

from .sql_text import SqlError

UNKNOWN_TRANSACTION, SESSION_IN_TRANSACTION = 9120, 9121


class JoinError(SqlError):
    pass


class DistributedTransaction:
    def __init__(self, registry: "Registry", transaction_id: bytes, owner):
        self.registry = registry
        self.id = transaction_id
        self.owner = owner  # the SqlSession whose connection carries the work
        self.branches: list = []  # the SqlSessions that joined
        self.lock = threading.RLock()
        self.open = True

    def end(self) -> None:
        """The transaction's work is committed or rolled back: every branch
        leaves, the id is refused from now on."""
        with self.lock:
            if not self.open:
                return
            self.open = False
            for branch in self.branches:
                branch.leave_distributed()
            self.branches.clear()
            self.owner.distributed = None
            with self.registry.lock:
                self.registry.transactions.pop(self.id, None)


class Registry:
    """The open distributed transactions of one database, by id."""

    def __init__(self):
        self.lock = threading.Lock()
        self.transactions: dict[bytes, DistributedTransaction] = {}

    def start(self, owner, number: int, count: int) -> DistributedTransaction:
        """A new transaction owned by the session (the connection number and
        the session's count of starts make its id); one the session owned
        before ends."""
        if owner.distributed is not None and owner.distributed.owner is owner:
            owner.distributed.end()
        transaction = DistributedTransaction(self, struct.pack("<II", number, count), owner)
        with self.lock:
            self.transactions[transaction.id] = transaction
        owner.distributed = transaction
        return transaction

    def join(self, transaction_id: bytes, branch) -> DistributedTransaction:
        with self.lock:
            transaction = self.transactions.get(transaction_id)
        if transaction is None:
            raise JoinError(UNKNOWN_TRANSACTION, f"no open distributed transaction "
                            f"{transaction_id.hex().upper() or 'NIL'}")
        with transaction.lock:
            if not transaction.open:
                raise JoinError(UNKNOWN_TRANSACTION, f"distributed transaction "
                                f"{transaction_id.hex().upper()} has ended")
            if branch.distributed is transaction:
                return transaction  # joined already
            if branch.distributed is not None or branch.in_transaction:
                raise JoinError(SESSION_IN_TRANSACTION, "the session has a transaction of "
                                "its own open: commit or roll it back first")
            branch.join_distributed(transaction)
            transaction.branches.append(branch)
        return transaction


_registries_lock = threading.Lock()
_registries: dict[str, Registry] = {}


def registry_of(database: str | None) -> Registry:
    """The registry of the database (a private one per session without a
    shared database: nothing can join it from elsewhere)."""
    if database is None:
        return Registry()
    with _registries_lock:
        return _registries.setdefault(database, Registry())
