"""Writer information: who wrote a record, key file or lock file, and when.

56 bytes: the time of writing as signed seconds since 1970 (8 bytes,
big-endian), then the user name and the computer name, each at most 23
bytes and blank-padded to 24.
"""

import getpass
import socket
import time
from dataclasses import dataclass

from . import fixed_fields

SIZE = 56
NAME_WIDTH = 24
NAME_LIMIT = 23
HOST_UNKNOWN = b"<Determination failed>"


@dataclass(frozen=True)
class WriterInfo:
    time: int
    user: bytes
    host: bytes

    def pack(self) -> bytes:
        return (self.time.to_bytes(8, "big", signed=True)
                + fixed_fields.pad(self.user[:NAME_LIMIT], NAME_WIDTH)
                + fixed_fields.pad(self.host[:NAME_LIMIT], NAME_WIDTH))

    @classmethod
    def unpack(cls, field: bytes) -> "WriterInfo":
        if len(field) != SIZE:
            raise ValueError(f"writer information has {len(field)} bytes instead of {SIZE}")
        return cls(int.from_bytes(field[:8], "big", signed=True),
                   fixed_fields.trim(field[8:32]), fixed_fields.trim(field[32:56]))


def current(when: int | None = None, user: bytes | None = None,
            host: bytes | None = None) -> WriterInfo:
    """This process's writer information; a name that cannot be read is all
    blanks (user) or "<Determination failed>" (host)."""
    if user is None:
        try:
            user = getpass.getuser().encode("utf-8")
        except (KeyError, OSError):
            user = b""
    if host is None:
        try:
            host = socket.gethostname().encode("utf-8")
        except OSError:
            host = HOST_UNKNOWN
    return WriterInfo(int(time.time()) if when is None else when, user, host)
