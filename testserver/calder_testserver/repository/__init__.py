"""The test server's object repository, reached through the procedure
SYS.REPOSITORY_REST (README.md, "The repository procedure"): framed JSON
requests in (framing.py), framed replies out, the state in an SQLite
database per server run (store.py, seeded from fixtures.py).

    store = shared_store()                    # the process's repository
    reply = dispatch.answer(store, request)   # bytes in, bytes out
"""

import threading

from .store import Store

_lock = threading.Lock()
_shared: Store | None = None


def shared_store() -> Store:
    """The repository of this server process, made and seeded on first use."""
    global _shared
    with _lock:
        if _shared is None:
            _shared = Store()
        return _shared
