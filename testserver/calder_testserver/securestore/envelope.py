"""The enciphered payload of a secret record, before and after the store cipher.

| offset | size | field |
|---|---|---|
| 0 | 8 | random bytes |
| 8 | 4 | text length L, big-endian |
| 12 | 20 | SHA-1 over bytes 0 to 11, the text and the fill, in that order |
| 32 | L | text |
| 32 + L | F | random fill up to the next multiple of 128 (none when already one) |

A reader accepts any envelope whose L fits and whose digest matches,
whatever its length; the writer makes the shortest one.
"""

import os

from . import hashes

UNIT = 128
HEADER = 32


def size_for(text_length: int) -> int:
    return -(-(HEADER + text_length) // UNIT) * UNIT


def build(text: bytes, random_bytes=os.urandom) -> bytes:
    size = size_for(len(text))
    prefix = random_bytes(8) + len(text).to_bytes(4, "big")
    fill = random_bytes(size - HEADER - len(text))
    return prefix + hashes.sha1(prefix, text, fill) + text + fill


def text_length(plain: bytes) -> int:
    return int.from_bytes(plain[8:12], "big")


def verifies(plain: bytes) -> bool:
    if len(plain) < HEADER:
        return False
    length = text_length(plain)
    if HEADER + length > len(plain):
        return False
    return hashes.sha1(plain[:12], plain[HEADER:]) == plain[12:HEADER]


def text(plain: bytes) -> bytes:
    """The text of an envelope that verifies."""
    return plain[HEADER:HEADER + text_length(plain)]
