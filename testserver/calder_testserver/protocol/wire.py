"""Bounded little-endian reading and writing of fixed-width fields.

Every multi-byte field of the protocol is little-endian. A Cursor reads a
window [start, end) of a buffer and raises ProtocolError instead of looking at
a byte outside it; offsets in its messages are offsets in the whole buffer.
"""

import struct

from .errors import ProtocolError

# struct formats of the field widths the protocol uses
U8, I8, I16, U16, I32, U32, I64, U64, F64 = (
    "<B", "<b", "<h", "<H", "<i", "<I", "<q", "<Q", "<d")

_RANGES = {
    U8: (0, 0xFF), I8: (-0x80, 0x7F), I16: (-0x8000, 0x7FFF), U16: (0, 0xFFFF),
    I32: (-0x80000000, 0x7FFFFFFF), U32: (0, 0xFFFFFFFF),
    I64: (-0x8000000000000000, 0x7FFFFFFFFFFFFFFF), U64: (0, 0xFFFFFFFFFFFFFFFF),
}


def pad8(n: int) -> int:
    """n rounded up to a multiple of 8."""
    return (n + 7) & ~7


def checked(fmt: str, value, what: str):
    """value, after a ValueError when it does not fit the field's width."""
    if fmt != F64:
        low, high = _RANGES[fmt]
        if not isinstance(value, int) or not low <= value <= high:
            raise ValueError(f"{what}: {value!r} does not fit in [{low}, {high}]")
    return value


def pack(fmt: str, value, what: str) -> bytes:
    """The field's bytes; ValueError when value does not fit the width."""
    return struct.pack(fmt, checked(fmt, value, what))


class Cursor:
    """Sequential reader of data[start:end); ``pos`` is the next offset."""

    def __init__(self, data: bytes, start: int = 0, end: int | None = None,
                 context: str = "packet"):
        self.data = data
        self.pos = start
        self.end = len(data) if end is None else end
        self.context = context
        if not 0 <= start <= self.end <= len(data):
            raise ProtocolError(f"{context}: window {start}..{self.end} lies outside "
                                f"the {len(data)} bytes received")

    def remaining(self) -> int:
        return self.end - self.pos

    def need(self, n: int, what: str) -> None:
        """ProtocolError unless n more bytes lie before the end."""
        if n < 0 or n > self.end - self.pos:
            raise ProtocolError(f"{self.context}: {what} needs {n} bytes, "
                                f"{self.end - self.pos} remain", self.pos)

    def read(self, fmt: str, what: str):
        size = struct.calcsize(fmt)
        self.need(size, what)
        (value,) = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += size
        return value

    def take(self, n: int, what: str) -> bytes:
        self.need(n, what)
        value = bytes(self.data[self.pos:self.pos + n])
        self.pos += n
        return value

    def fail(self, message: str, offset: int | None = None) -> ProtocolError:
        """An error to raise, located at offset (default: the current one)."""
        return ProtocolError(f"{self.context}: {message}",
                             self.pos if offset is None else offset)
