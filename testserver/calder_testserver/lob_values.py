"""LOB values as the test server hands them out and takes them in
(docs/wire-protocol.md, "LOBs"): their units, the descriptor of a row or
output parameter with its first bytes, the chunk a READLOB asks for and the
offset a FINDLOB finds.

    value = LobValue.of(NCLOB, "text")      # from the SQLite value
    value.length                             # in its units
    value.descriptor(locator)                # LobDescriptor, first bytes included
    value.chunk(position, length)            # (CESU-8 or raw bytes, last)
    value.find(pattern, start)               # 0-based offset in units, or -1

Units: bytes of the value for BLOB (raw) and for CLOB (its CESU-8 bytes,
one a character for ASCII text); UTF-16 code units for NCLOB, each one
CESU-8 sequence of 1 to 3 bytes, so a character above U+FFFF counts two
(its two surrogates), as a client counts the lead bytes. Positions are
1-based, search offsets 0-based. A BLOB holds bytes, a CLOB or NCLOB a
text: SQLite values of another kind are not values of the column.
"""

from dataclasses import dataclass

from .protocol.column_values import cesu8_of
from .protocol.lob_contents import (BLOB, CLOB, DATA_INCLUDED, LAST_DATA, LOB_TYPE_CODES,
                                    NCLOB, NULL_VALUE, SOURCE_TYPES, LobDescriptor,
                                    lob_descriptor)

INCLUDED_BYTES = 1024  # the first bytes a descriptor carries


def _is_lead(byte: int) -> bool:
    return not 0x80 <= byte <= 0xBF


def _is_high_surrogate(data: bytes, at: int) -> bool:
    """A three-byte sequence of U+D800..U+DBFF starts at data[at]."""
    return data[at] == 0xED and at + 1 < len(data) and 0xA0 <= data[at + 1] <= 0xAF


def whole_characters(data: bytes, limit: int) -> int:
    """The longest prefix of the CESU-8 data of at most limit bytes that
    ends between characters and keeps a surrogate pair whole."""
    if limit >= len(data):
        return len(data)
    cut = limit
    while cut > 0 and not _is_lead(data[cut]):
        cut -= 1
    # a high surrogate right before the cut goes with its low one
    start = cut - 3
    if start >= 0 and _is_high_surrogate(data, start):
        cut = start
    return cut


def complete_prefix(data: bytes) -> int:
    """The length of the longest prefix of CESU-8 data that ends with a
    whole character (and no high surrogate waiting for its pair)."""
    end = len(data)
    at = end
    while at > 0 and not _is_lead(data[at - 1]):
        at -= 1
    if at > 0:  # the last sequence starts at at - 1: whole when it is long enough
        lead = data[at - 1]
        size = 1 if lead < 0x80 else 2 if lead < 0xE0 else 3 if lead < 0xF0 else 4
        if end - (at - 1) < size:
            end = at - 1
    if end >= 3 and _is_high_surrogate(data, end - 3):
        end -= 3
    return end


@dataclass(frozen=True)
class LobValue:
    kind: int  # CLOB, NCLOB, BLOB
    data: bytes  # raw bytes (BLOB), CESU-8 (CLOB, NCLOB)
    utf16: bytes = b""  # NCLOB: the text as UTF-16LE code units

    @classmethod
    def of(cls, kind: int, value) -> "LobValue":
        """The value of a SQLite value in a column of that LOB type;
        ValueError for a value of another kind."""
        if kind not in LOB_TYPE_CODES:
            raise ValueError(f"type code {kind} is no LOB type")
        if kind == BLOB:
            if not isinstance(value, (bytes, bytearray)):
                raise ValueError(f"a BLOB holds bytes, not {value!r:.40}")
            return cls(kind, bytes(value))
        if not isinstance(value, str):
            raise ValueError(f"a {'CLOB' if kind == CLOB else 'NCLOB'} holds a text, "
                             f"not {value!r:.40}")
        utf16 = value.encode("utf-16-le", "surrogatepass") if kind == NCLOB else b""
        return cls(kind, cesu8_of(value), utf16)

    @property
    def length(self) -> int:
        return len(self.utf16) // 2 if self.kind == NCLOB else len(self.data)

    def _units(self, data: bytes) -> int:
        """The units of CESU-8 (or raw) bytes of this value."""
        return sum(map(_is_lead, data)) if self.kind == NCLOB else len(data)

    def descriptor(self, locator: int) -> LobDescriptor:
        cut = (min(len(self.data), INCLUDED_BYTES) if self.kind == BLOB
               else whole_characters(self.data, INCLUDED_BYTES))
        options = DATA_INCLUDED | (LAST_DATA if cut == len(self.data) else 0)
        return LobDescriptor(SOURCE_TYPES[self.kind], options, self.length, len(self.data),
                             locator, self.data[:cut])

    def chunk(self, position: int, length: int) -> tuple[bytes, bool]:
        """The bytes of at most length units from the 1-based position, and
        whether they reach the end of the value (nothing past the end)."""
        start = min(position - 1, self.length)
        end = min(start + length, self.length)
        if self.kind == NCLOB:
            units = self.utf16[2 * start:2 * end].decode("utf-16-le", "surrogatepass")
            data = cesu8_of(units)
        else:
            data = self.data[start:end]
        return data, end == self.length

    def find(self, pattern: bytes, start: int) -> int:
        """The 0-based offset, in units, of the first occurrence of the
        pattern's bytes that begins at or after the 0-based start (on a
        character of a character LOB); -1 when there is none."""
        if start < 0 or start > self.length:
            return -1
        if self.kind != NCLOB:
            return self.data.find(pattern, start)
        at = len(self.chunk(1, start)[0])  # the bytes before unit start
        while True:
            found = self.data.find(pattern, at)
            if found < 0:
                return -1
            if _is_lead(self.data[found]) if found < len(self.data) else True:
                return self._units(self.data[:found])
            at = found + 1


def lob_field_writer(kind: int, register):
    """The writer of the LOB fields of a column or output parameter of that
    type: the descriptor of each value, its locator from register(LobValue);
    without register only NULL."""
    def write(value) -> bytes:
        if value is None:
            return lob_descriptor(LobDescriptor(SOURCE_TYPES[kind], NULL_VALUE))
        lob = LobValue.of(kind, value)
        if register is None:
            raise ValueError("a LOB value is served only in a result set or output parameter")
        return lob_descriptor(lob.descriptor(register(lob)))
    return write
