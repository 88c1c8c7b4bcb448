"""The ERROR part: one entry per argument, each an error or a warning.

Entry layout (little-endian):

    int32 code | int32 position | int32 text length n | int8 level
    | 5 bytes SQL state | n bytes text | zero bytes up to the entry size

The entry size is (n + 26) rounded down to a multiple of 8: the 18 header
bytes, the text and at least one zero byte, padded to 8. The part's buffer
length is the sum of the entry sizes. An SQL state whose first byte is 0
means none.
"""

import struct
from dataclasses import dataclass

from .errors import ProtocolError
from .packet import Part, ReplySegment
from .vocabulary import ErrorLevel, PartKind, SegmentKind
from .wire import I8, I32, Cursor, checked

_ENTRY_HEADER = struct.Struct("<iiib5s")
SQL_STATE_SIZE = 5


def error_entry_size(text_length: int) -> int:
    """Bytes one entry with a text of text_length bytes occupies."""
    return (text_length + 26) & ~7


@dataclass(frozen=True)
class ErrorEntry:
    """One entry. text is bytes (a str is stored as its UTF-8 bytes);
    sql_state is 5 bytes or b"" for none."""
    code: int
    text: bytes
    level: int = ErrorLevel.ERROR
    position: int = 0
    sql_state: bytes = b""

    def __post_init__(self):
        if isinstance(self.text, str):
            object.__setattr__(self, "text", self.text.encode("utf-8"))
        if isinstance(self.sql_state, str):
            object.__setattr__(self, "sql_state", self.sql_state.encode("ascii"))


def encode_error_entry(entry: ErrorEntry) -> bytes:
    if len(entry.sql_state) not in (0, SQL_STATE_SIZE):
        raise ValueError(f"SQL state {entry.sql_state!r} is not {SQL_STATE_SIZE} bytes")
    if entry.sql_state[:1] == b"\0":
        raise ValueError("an SQL state cannot begin with a zero byte")
    head = _ENTRY_HEADER.pack(
        checked(I32, entry.code, "error code"), checked(I32, entry.position, "error position"),
        checked(I32, len(entry.text), "error text length"),
        checked(I8, entry.level, "error level"), entry.sql_state or bytes(SQL_STATE_SIZE))
    size = error_entry_size(len(entry.text))
    return head + entry.text + bytes(size - len(head) - len(entry.text))


def error_part(entries: list[ErrorEntry]) -> Part:
    """An ERROR part holding the entries in order."""
    return Part(PartKind.ERROR, b"".join(encode_error_entry(e) for e in entries),
                len(entries))


def error_segment(entries: list[ErrorEntry], function_code: int = 0,
                  parts: tuple[Part, ...] = ()) -> ReplySegment:
    """A reply segment of kind ERROR: the ERROR part, then the given parts."""
    return ReplySegment(function_code, [error_part(entries), *parts], SegmentKind.ERROR)


def decode_error_part(part: Part) -> list[ErrorEntry]:
    """The entries of an ERROR part."""
    cursor = Cursor(part.data, context="ERROR part")
    entries = []
    for number in range(1, part.argument_count + 1):
        start = cursor.pos
        cursor.need(_ENTRY_HEADER.size, f"header of error entry {number}")
        code, position, length, level, sql_state = _ENTRY_HEADER.unpack_from(
            part.data, start)
        if length < 0:
            raise cursor.fail(f"error entry {number} has the negative text length "
                              f"{length}", start + 8)
        cursor.pos += _ENTRY_HEADER.size
        text = cursor.take(length, f"text of error entry {number}")
        padding = cursor.take(start + error_entry_size(length) - cursor.pos,
                              f"padding of error entry {number}")
        if padding.strip(b"\0"):
            raise cursor.fail(f"padding of error entry {number} is not zero")
        entries.append(ErrorEntry(code, text, level, position,
                                  b"" if sql_state[0] == 0 else sql_state))
    if cursor.remaining():
        raise ProtocolError(f"ERROR part: {cursor.remaining()} bytes follow its "
                            f"{part.argument_count} entries", cursor.pos)
    return entries
