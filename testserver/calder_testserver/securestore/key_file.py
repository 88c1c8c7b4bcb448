"""The key file: the 24-byte store key, exactly 92 bytes.

| offset | size | field |
|---|---|---|
| 0 | 11 | "StashBoxKey" |
| 11 | 1 | type code, 1 |
| 12 | 24 | store key K1 K2 K3 |
| 36 | 56 | writer information of the key's creation |

A reader checks the length and the type code only (not the magic). No key
file, or an empty one, means the all-zero default-key marker.
"""

from . import cipher
from .errors import DAMAGED, StoreError
from .writer_info import WriterInfo

MAGIC = b"StashBoxKey"
SIZE = 92
TYPE_CODE = 1


def build(key: bytes, writer: WriterInfo) -> bytes:
    if len(key) != 24:
        raise ValueError(f"a store key has 24 bytes, not {len(key)}")
    return MAGIC + bytes([TYPE_CODE]) + key + writer.pack()


def parse(content: bytes | None, name: str = "KVLT_WYD.KEY") -> bytes:
    """The store key of a key file's content (None: no key file). A longer
    file counts as its first 92 bytes, as one read of 92 bytes sees it."""
    if not content:
        return cipher.DEFAULT_KEY_MARKER
    if len(content) < SIZE:
        raise StoreError(DAMAGED, f"Key file \"{name}\" has content that is shorter than the "
                         "expected length")
    if content[11] != TYPE_CODE:
        raise StoreError(DAMAGED, f"Key file \"{name}\" has wrong type code")
    return content[12:36]


def writer(content: bytes) -> WriterInfo:
    return WriterInfo.unpack(content[36:92])
