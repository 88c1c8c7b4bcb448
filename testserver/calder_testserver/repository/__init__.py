"""The test server's object repository, reached through the procedure
SYS.REPOSITORY_REST (README.md, "The repository procedure"): framed JSON
requests in (framing.py), framed replies out, the state in an SQLite
database per server run (store.py, seeded from fixtures.py).

    use_file("repo.sqlite")                   # before the first call: a file
    store = shared_store()                    # the process's repository
    reply = dispatch.answer(store, request)   # bytes in, bytes out
    use_faults({3: RequestFault("close")})    # --repository-fault close@3
    take_fault() -> the fault of this call (calls counted from 1), or None
"""

import threading

from .store import Store

_lock = threading.Lock()
_shared: Store | None = None
_path = ":memory:"
_faults: dict = {}
_calls = 0


def use_file(path: str) -> None:
    """The repository of this process lives in the SQLite file of path
    (made and seeded when it holds none), which a test may fill from
    beside (filling.py)."""
    global _path, _shared
    with _lock:
        _path, _shared = path, None


def shared_store() -> Store:
    """The repository of this server process, made and seeded on first use."""
    global _shared
    with _lock:
        if _shared is None:
            _shared = Store(_path)
        return _shared


def use_faults(faults: dict) -> None:
    """The faults of the process's repository calls: call number (from 1,
    every session's calls counted together) -> its fault (close: no reply
    and the request not carried out; cut: the request carried out and its
    reply cut after so many bytes; both close the connection; short: the
    request carried out and its framed message cut to so many bytes, sent
    as a whole value); the count starts again."""
    global _faults, _calls
    with _lock:
        _faults, _calls = dict(faults), 0


def take_fault():
    """Counts one call of the repository; its fault, or None."""
    global _calls
    with _lock:
        _calls += 1
        return _faults.get(_calls)
