"""The XA calls of the test server (docs/wire-protocol.md, "XA
transactions") and its transaction log, which all sessions of a server
process share: a branch outlives the session that started it once it is
ended, so that a client that reconnects recovers, commits or rolls back
what it prepared.

    log = log_of(database_path)
    xa = XaSession(log, sql_session)
    xa.call(MessageType.XOPEN_XA_START, part)   # the reply's part, or None
    xa.close()                                  # the session ends

A branch is the work of an SQLite connection. XOPENSTART makes the
session's connection the branch's (TMJOIN and TMRESUME hand the ended or
suspended branch's connection to the session); XOPENEND takes it from the
session (the session opens a new one for what it does next) and keeps it,
its transaction open, in the log: ended (TMSUCCESS), suspended (TMSUSPEND)
or failed (TMFAIL). XOPENPREPARE marks an ended branch prepared; its
connection keeps its write lock until XOPENCOMMIT or XOPENROLLBACK, from
any session. XOPENRECOVER lists the prepared branches. A session that ends
with a branch still started rolls it back; every other branch stays.

Refusals (XaError, answered as an ERROR reply of function code 0):

    9110 XAER_NOTA   no branch of that XID
    9111 XAER_DUPID  XOPENSTART without flags of an XID the log holds
    9112 XAER_PROTO  a call the branch's state does not take (a second
                     start, an end of another XID, a commit of an unprepared
                     branch in two phases or of a prepared one in one phase,
                     XOPENFORGET of a branch that was never completed by the
                     server alone, a local COMMIT or ROLLBACK while started)
    9113 XAER_INVAL  flags a call does not take, a malformed XID part
    9114 XA_RB       a branch that ended with TMFAIL, rolled back by
                     XOPENPREPARE or XOPENCOMMIT
"""

import struct
import threading
from dataclasses import dataclass

from .protocol import (MessageType, Option, Part, PartKind, ProtocolError, TypeCode,
                       decode_options, options_part)

TMNOFLAGS, TMJOIN, TMRESUME = 0, 0x200000, 0x8000000
TMSUCCESS, TMFAIL, TMSUSPEND = 0x4000000, 0x20000000, 0x2000000
TMSTARTRSCAN, TMENDRSCAN = 0x1000000, 0x800000
NOTA, DUPID, PROTO, INVAL, ROLLED_BACK = 9110, 9111, 9112, 9113, 9114
FLAGS, ONE_PHASE, COUNT, RECORDS = 1, 3, 4, 5  # XA TRANSACTION INFO option ids
RECORD = struct.Struct("<iii128s")  # 140 bytes
XID_BYTES = 64
MOST_RECORDS = 0x7FFF // RECORD.size  # in one option's int16 length: 234
ACTIVE, ENDED, SUSPENDED, FAILED, PREPARED = "active", "ended", "suspended", "failed", "prepared"


class XaError(Exception):
    def __init__(self, code: int, text: str):
        super().__init__(text)
        self.code, self.text = code, text


@dataclass(frozen=True)
class Xid:
    format_id: int
    global_id: bytes
    branch: bytes

    def record(self) -> bytes:
        return RECORD.pack(self.format_id, len(self.global_id), len(self.branch),
                           self.global_id + self.branch)

    def __str__(self) -> str:
        return f"{self.format_id}:{self.global_id.hex()}:{self.branch.hex()}"


def decode_xid(data: bytes) -> Xid:
    if len(data) != RECORD.size:
        raise XaError(INVAL, f"an XID record of {len(data)} bytes, not {RECORD.size}")
    format_id, g, b, area = RECORD.unpack(data)
    if not (0 <= g <= XID_BYTES and 0 <= b <= XID_BYTES):
        raise XaError(INVAL, f"XID lengths {g} and {b} (0 to {XID_BYTES} each)")
    return Xid(format_id, area[:g], area[g:g + b])


@dataclass
class XaRequest:
    xid: Xid | None
    flags: int | None
    one_phase: bool | None


def decode_xa_request(part: Part | None) -> XaRequest:
    """The options of an XOPEN request's XA TRANSACTION INFO part."""
    if part is None:
        raise XaError(INVAL, "no XA TRANSACTION INFO part")
    try:
        options = {o.id: o for o in decode_options(part)}
    except ProtocolError as error:
        raise XaError(INVAL, f"XA TRANSACTION INFO: {error}") from None
    xid = None
    if RECORDS in options:
        records = options[RECORDS].value
        if COUNT in options and options[COUNT].value != 1 or len(records) != RECORD.size:
            raise XaError(INVAL, "an XOPEN request carries one XID record")
        xid = decode_xid(records)
    flags = options[FLAGS].value if FLAGS in options else None
    one_phase = bool(options[ONE_PHASE].value) if ONE_PHASE in options else None
    return XaRequest(xid, flags, one_phase)


def recover_part(xids: list[Xid]) -> Part:
    records = b"".join(x.record() for x in xids)
    return options_part(PartKind.XA_TRANSACTION_INFO,
                        [Option(COUNT, TypeCode.BIGINT, len(xids)),
                         Option(RECORDS, TypeCode.BSTRING, records)])


@dataclass
class Branch:
    xid: Xid
    state: str
    db: object = None  # the sqlite3 connection of its work, None before any

    def finish(self, how: str) -> None:
        if self.db is not None:
            if self.db.in_transaction:
                self.db.execute(how)
            self.db.close()
            self.db = None


class XaLog:
    """The branches of one database, by XID."""

    def __init__(self):
        self.lock = threading.Lock()
        self.branches: dict[Xid, Branch] = {}

    def prepared(self) -> list[Xid]:
        return [x for x, b in self.branches.items() if b.state == PREPARED]


_logs_lock = threading.Lock()
_logs: dict[str, XaLog] = {}


def log_of(database: str | None) -> XaLog:
    """The transaction log of the database (a private one per session
    without a shared database)."""
    if database is None:
        return XaLog()
    with _logs_lock:
        return _logs.setdefault(database, XaLog())


class XaSession:
    def __init__(self, log: XaLog, sql):
        self.log = log
        self.sql = sql  # the session's SqlSession
        self.active: Branch | None = None  # the branch started on this session
        self._scan: list[Xid] | None = None  # XIDs of an open recovery scan

    def check_local_end(self) -> None:
        """A local COMMIT or ROLLBACK is refused while a branch is started."""
        if self.active is not None:
            raise XaError(PROTO, f"XA branch {self.active.xid} is started on this session: "
                          "end it first")

    def call(self, message_type: int, part: Part | None) -> Part | None:
        request = decode_xa_request(part)
        if message_type == MessageType.XOPEN_XA_RECOVER:
            return self._recover(request.flags)
        if request.xid is None:
            raise XaError(INVAL, "no XID record")
        with self.log.lock:
            handler = {MessageType.XOPEN_XA_START: self._start,
                       MessageType.XOPEN_XA_END: self._end,
                       MessageType.XOPEN_XA_PREPARE: self._prepare,
                       MessageType.XOPEN_XA_COMMIT: self._commit,
                       MessageType.XOPEN_XA_ROLLBACK: self._rollback,
                       MessageType.XOPEN_XA_FORGET: self._forget}[message_type]
            handler(request)
        return None

    def _branch(self, xid: Xid) -> Branch:
        branch = self.log.branches.get(xid)
        if branch is None:
            raise XaError(NOTA, f"no XA branch {xid}")
        return branch

    def _start(self, request: XaRequest) -> None:
        flags, xid = request.flags, request.xid
        if flags not in (TMNOFLAGS, TMJOIN, TMRESUME):
            raise XaError(INVAL, f"XOPENSTART takes no flags {flags!r}")
        if self.active is not None or self.sql.in_transaction:
            raise XaError(PROTO, "the session has a transaction open")
        if flags == TMNOFLAGS:
            if xid in self.log.branches:
                raise XaError(DUPID, f"XA branch {xid} exists")
            self.active = self.log.branches[xid] = Branch(xid, ACTIVE)
            return
        branch = self._branch(xid)
        wanted = ENDED if flags == TMJOIN else SUSPENDED
        if branch.state != wanted:
            raise XaError(PROTO, f"XA branch {xid} is {branch.state}, not {wanted}")
        own = self.sql.detach()
        if own is not None:
            own.close()
        if branch.db is not None:
            self.sql.attach(branch.db)
        branch.db, branch.state, self.active = None, ACTIVE, branch

    def _end(self, request: XaRequest) -> None:
        states = {TMSUCCESS: ENDED, TMSUSPEND: SUSPENDED, TMFAIL: FAILED}
        if request.flags not in states:
            raise XaError(INVAL, f"XOPENEND takes no flags {request.flags!r}")
        branch = self._branch(request.xid)
        if branch is not self.active:
            raise XaError(PROTO, f"XA branch {request.xid} is not started on this session")
        branch.db, branch.state, self.active = self.sql.detach(), states[request.flags], None

    def _rolled_back_if_failed(self, branch: Branch) -> None:
        if branch.state == FAILED:
            branch.finish("ROLLBACK")
            del self.log.branches[branch.xid]
            raise XaError(ROLLED_BACK, f"XA branch {branch.xid} ended failed: rolled back")

    def _prepare(self, request: XaRequest) -> None:
        branch = self._branch(request.xid)
        self._rolled_back_if_failed(branch)
        if branch.state != ENDED:
            raise XaError(PROTO, f"XA branch {branch.xid} is {branch.state}, not ended")
        branch.state = PREPARED

    def _commit(self, request: XaRequest) -> None:
        branch = self._branch(request.xid)
        self._rolled_back_if_failed(branch)
        wanted = ENDED if request.one_phase else PREPARED
        if branch.state != wanted:
            raise XaError(PROTO, f"XA branch {branch.xid} is {branch.state}: a "
                          f"{'one' if request.one_phase else 'two'}-phase commit takes it "
                          f"{wanted}")
        branch.finish("COMMIT")
        del self.log.branches[branch.xid]

    def _rollback(self, request: XaRequest) -> None:
        branch = self._branch(request.xid)
        if branch.state == ACTIVE:
            raise XaError(PROTO, f"XA branch {branch.xid} is started: end it first")
        branch.finish("ROLLBACK")
        del self.log.branches[branch.xid]

    def _forget(self, request: XaRequest) -> None:
        branch = self._branch(request.xid)
        raise XaError(PROTO, f"XA branch {branch.xid} was not completed by the server")

    def _recover(self, flags: int | None) -> Part:
        if flags not in (TMNOFLAGS, TMSTARTRSCAN, TMENDRSCAN, TMSTARTRSCAN | TMENDRSCAN):
            raise XaError(INVAL, f"XOPENRECOVER takes no flags {flags!r}")
        with self.log.lock:
            if flags & TMSTARTRSCAN or self._scan is None:
                self._scan = self.log.prepared()
            taken, self._scan = self._scan[:MOST_RECORDS], self._scan[MOST_RECORDS:]
        if flags & TMENDRSCAN:
            self._scan = None
        return recover_part(taken)

    def close(self) -> None:
        """The session ends: a branch still started on it is rolled back."""
        with self.log.lock:
            if self.active is not None:
                self.log.branches.pop(self.active.xid, None)
                self.active = None
                db = self.sql.detach()
                if db is not None:
                    db.close()
