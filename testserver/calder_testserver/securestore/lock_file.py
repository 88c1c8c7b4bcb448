"""The lock file: marks an update of the store in progress, exactly 70 bytes.

| offset | size | field |
|---|---|---|
| 0 | 12 | "StashBoxLock" |
| 12 | 1 | type code, 1 |
| 13 | 1 | lock kind: 1 update, 0 read |
| 14 | 56 | writer information of the holder |

The holder keeps the file open with an exclusive open-file-description lock
over the whole file; a lock file that no process locks was left behind.
"""

import fcntl
import os
import struct
import time
from dataclasses import dataclass

from .errors import DAMAGED, StoreError
from .writer_info import WriterInfo

MAGIC = b"StashBoxLock"
SIZE = 70
TYPE_CODE = 1
KIND_READ = 0
KIND_UPDATE = 1

# struct flock: l_type, l_whence, l_start, l_len, l_pid (and padding).
_FLOCK = "hhqqi4x"


@dataclass(frozen=True)
class Lock:
    kind: int
    writer: WriterInfo

    @property
    def kind_word(self) -> str:
        return "read" if self.kind == KIND_READ else "update"

    @property
    def since(self) -> str:
        return time.strftime("%Y-%m-%d  %H:%M:%S  UTC", time.gmtime(self.writer.time))

    def message(self) -> str:
        return (f"Update of the secure storage is locked for {self.kind_word} by user "
                f"\"{self.writer.user.decode('latin-1')}\" from host "
                f"\"{self.writer.host.decode('latin-1')}\" since \"{self.since}\"")


def build(writer: WriterInfo, kind: int = KIND_UPDATE) -> bytes:
    return MAGIC + bytes([TYPE_CODE, kind]) + writer.pack()


def parse(content: bytes, name: str = "KVLT_WYD.LCK") -> Lock:
    """The lock a lock file's content describes. A longer file counts as its
    first 70 bytes, as one read of 70 bytes sees it."""
    if len(content) < SIZE:
        raise StoreError(DAMAGED, f"Lockfile at \"{name}\" has unexpected length "
                         f"{len(content)} instead of {SIZE}")
    if content[:12] != MAGIC or content[12] != TYPE_CODE:
        raise StoreError(DAMAGED, f"Lockfile at \"{name}\" has unexpected content")
    return Lock(content[13], WriterInfo.unpack(content[14:70]))


def _flock(kind: int) -> bytes:
    return struct.pack(_FLOCK, kind, os.SEEK_SET, 0, 0, 0)


def has_live_holder(path: str) -> bool:
    """Whether some process holds a lock on the file (an open-file-description
    lock, or a process lock, that would conflict with an exclusive one)."""
    fd = os.open(path, os.O_RDONLY)
    try:
        answer = fcntl.fcntl(fd, fcntl.F_OFD_GETLK, _flock(fcntl.F_WRLCK))
        return struct.unpack(_FLOCK, answer)[0] != fcntl.F_UNLCK
    finally:
        os.close(fd)


def create_and_hold(path: str, writer: WriterInfo, kind: int = KIND_UPDATE) -> int:
    """Creates the lock file (it must not exist), locks the whole file
    exclusively and writes its content; returns the descriptor, which holds
    the lock until it is closed."""
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o600)
    try:
        fcntl.fcntl(fd, fcntl.F_OFD_SETLK, _flock(fcntl.F_WRLCK))
        os.write(fd, build(writer, kind))
        os.fsync(fd)
    except BaseException:
        os.close(fd)
        os.unlink(path)
        raise
    return fd
