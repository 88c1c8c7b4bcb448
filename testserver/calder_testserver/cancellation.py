"""Cancelling a running statement from another session (docs/wire-protocol.md,
"Cancel"): the sessions of a server by their connection id, and the wait of
a running statement that ends when a cancel comes, when the client goes
away, or when its time is up.

    control = register(scope, connection_id, peer)   # a session's, while it lives
    control.begin()                                  # at the start of each request
    control.end()                                    # once it is answered
    control.wait(30)     # raises Cancelled or Disconnected
    cancel_session(scope, connection_id, disconnect=False)

    parse_cancel("ALTER SYSTEM CANCEL SESSION '200001'") -> (200001, False)

The peer tells whether the client closed its connection (closed()) and
closes it from the server's side (abort()). A DISCONNECT of an idle session
aborts its connection at once; a CANCEL of an idle session does nothing.
"""

import re
import select
import socket
import threading
import time

POLL_SECONDS = 0.01  # how often a running statement looks for a cancel
_CANCEL = re.compile(r"\s*ALTER\s+SYSTEM\s+(CANCEL|DISCONNECT)\s+SESSION\s+'([+-]?\d+)'\s*;?\s*",
                     re.IGNORECASE)


class Cancelled(Exception):
    """The running statement was cancelled; its request gets an error."""


class Disconnected(Exception):
    """The session was disconnected (or its client went away): no reply."""


class _NoPeer:
    def closed(self) -> bool:
        return False

    def abort(self) -> None:
        pass


class Control:
    def __init__(self, peer=None):
        self.peer = peer or _NoPeer()
        self._lock = threading.Lock()
        self._running = False
        self._cancel = threading.Event()
        self.disconnect = False

    def begin(self) -> None:
        """A new request: a cancel meant for an earlier one is forgotten, and
        one that comes from now on is this request's, also before its
        statement has begun to wait."""
        with self._lock:
            self._cancel.clear()
            self._running = True

    def end(self) -> None:
        """The request is answered: the session is idle again."""
        with self._lock:
            self._running = False

    def cancel(self, disconnect: bool) -> None:
        with self._lock:
            self.disconnect = self.disconnect or disconnect
            if self._running or disconnect:
                self._cancel.set()
        if disconnect:
            self.peer.abort()

    def wait(self, seconds: float) -> None:
        """Runs for seconds, unless a cancel or the client's leaving ends it
        first (Cancelled, Disconnected)."""
        end = time.monotonic() + seconds
        with self._lock:
            self._running = True
        while time.monotonic() < end:
            if self._cancel.wait(POLL_SECONDS):
                raise Disconnected() if self.disconnect else Cancelled()
            if self.peer.closed():
                raise Disconnected()


_lock = threading.Lock()
_sessions: dict[tuple, Control] = {}


def register(scope, connection_id: int, peer=None) -> Control:
    """The control of a session; scope tells servers of one process apart."""
    control = Control(peer)
    with _lock:
        _sessions[(scope, connection_id)] = control
    return control


def unregister(scope, connection_id: int) -> None:
    with _lock:
        _sessions.pop((scope, connection_id), None)


def cancel_session(scope, connection_id: int, disconnect: bool) -> bool:
    """False when no session of the server has that connection id."""
    with _lock:
        control = _sessions.get((scope, connection_id))
    if control is None:
        return False
    control.cancel(disconnect)
    return True


def parse_cancel(text: str) -> tuple[int, bool] | None:
    """(connection id, disconnect) of a cancel statement; None for any other text."""
    match = _CANCEL.fullmatch(text)
    if match is None:
        return None
    return int(match.group(2)), match.group(1).upper() == "DISCONNECT"


class SocketPeer:
    """The peer of a session on a connected socket."""

    def __init__(self, sock):
        self.sock = sock

    def closed(self) -> bool:
        try:
            readable, _, _ = select.select([self.sock], [], [], 0)
            return bool(readable) and self.sock.recv(1, socket.MSG_PEEK) == b""
        except (OSError, ValueError):  # a socket that takes no MSG_PEEK is taken as open
            return False

    def abort(self) -> None:
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
