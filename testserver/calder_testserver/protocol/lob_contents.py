"""The LOB layouts beside the request entries of contents.py
(docs/wire-protocol.md, "LOBs"; all integers little-endian):

- LOB descriptor, a field of result rows and output parameters: source
  type (1 BLOB, 2 CLOB, 3 NCLOB), options, 2 zero bytes, int64 length in
  characters, int64 length in bytes, 8-byte locator, int32 n, n bytes; the
  NULL form is the source type and options 0x01 alone;
- READLOB REPLY entries: uint64 locator, options, int32 length (unaligned),
  3 zero bytes, the bytes; one argument each, no padding between them;
- WRITELOB REQUEST entries: uint64 locator, options, int64 offset, int32
  length, the bytes; one argument each, no padding between them;
- FINDLOB REPLY: one argument, an int64 (the 0-based offset of the match,
  -1 for none).

The execute descriptor of a LOB parameter is a field of the PARAMETERS
part (parameter_fields.py).
"""

import struct
from dataclasses import dataclass

from .errors import ProtocolError
from .packet import Part
from .vocabulary import PartKind
from .wire import I32, I64, U64, Cursor, checked

CLOB, NCLOB, BLOB = 25, 26, 27
LOB_TYPE_CODES = frozenset({CLOB, NCLOB, BLOB})
SOURCE_TYPES = {BLOB: 1, CLOB: 2, NCLOB: 3}
# options of a descriptor and of the entries
NULL_VALUE, DATA_INCLUDED, LAST_DATA = 0x01, 0x02, 0x04
APPEND = -1  # the offset of a WRITELOB piece that goes on at the value's end

_DESCRIPTOR = struct.Struct("<BBHqq8si")  # 32 bytes
_READ_CHUNK = struct.Struct("<QBi3s")  # 16 bytes
_WRITE_PIECE = struct.Struct("<QBqi")  # 21 bytes
_OFFSET = struct.Struct("<q")


@dataclass(frozen=True)
class LobDescriptor:
    source_type: int
    options: int
    char_length: int = 0
    byte_length: int = 0
    locator: int = 0
    data: bytes = b""

    @property
    def is_null(self) -> bool:
        return bool(self.options & NULL_VALUE)


def lob_descriptor(descriptor: LobDescriptor) -> bytes:
    """The bytes of the descriptor; the data travel with DATA_INCLUDED only."""
    if descriptor.is_null:
        return bytes([descriptor.source_type, descriptor.options])
    data = descriptor.data if descriptor.options & DATA_INCLUDED else b""
    return _DESCRIPTOR.pack(descriptor.source_type, descriptor.options, 0,
                            checked(I64, descriptor.char_length, "character length"),
                            checked(I64, descriptor.byte_length, "byte length"),
                            checked(U64, descriptor.locator, "locator").to_bytes(8, "little"),
                            len(data)) + data


def decode_lob_descriptor(cursor: Cursor) -> LobDescriptor:
    """The descriptor at the cursor; the cursor moves past it."""
    at = cursor.pos
    cursor.need(2, "LOB descriptor")
    source_type, options = cursor.data[at], cursor.data[at + 1]
    if options & NULL_VALUE:
        cursor.take(2, "NULL LOB descriptor")
        return LobDescriptor(source_type, options)
    head = cursor.take(_DESCRIPTOR.size, "LOB descriptor")
    _, _, _, chars, size, locator, n = _DESCRIPTOR.unpack(head)
    data = b""
    if options & DATA_INCLUDED:
        if n < 0:
            raise cursor.fail(f"LOB descriptor includes {n} bytes", at + 28)
        data = cursor.take(n, f"{n} bytes of the LOB descriptor")
    return LobDescriptor(source_type, options, chars, size, int.from_bytes(locator, "little"),
                         data)


@dataclass(frozen=True)
class LobChunk:
    """A READLOB REPLY entry, or a WRITELOB REQUEST entry (with its offset)."""
    locator: int
    options: int
    data: bytes
    offset: int = APPEND


def readlob_reply_part(chunks: list[LobChunk]) -> Part:
    data = b"".join(_READ_CHUNK.pack(checked(U64, c.locator, "locator"), c.options,
                                     len(c.data), b"\0\0\0") + c.data for c in chunks)
    return Part(PartKind.READLOB_REPLY, data, len(chunks))


def writelob_request_part(pieces: list[LobChunk]) -> Part:
    data = b"".join(_WRITE_PIECE.pack(checked(U64, p.locator, "locator"), p.options,
                                      checked(I64, p.offset, "offset"), len(p.data)) + p.data
                    for p in pieces)
    return Part(PartKind.WRITELOB_REQUEST, data, len(pieces))


def _chunks(part: Part, layout: struct.Struct, what: str, read) -> list[LobChunk]:
    """The entries of the part: argument count of them, back to back, ending
    exactly at its buffer length."""
    cursor = Cursor(part.data, context=f"{what} part")
    chunks = []
    for number in range(1, part.argument_count + 1):
        at = cursor.pos
        fields = layout.unpack(cursor.take(layout.size, f"header of {what} entry {number}"))
        locator, options, offset, length = read(fields)
        if length < 0:
            raise ProtocolError(f"{what} entry {number}: length {length}", at)
        chunks.append(LobChunk(locator, options, cursor.take(length, f"{length} bytes of "
                                                             f"{what} entry {number}"), offset))
    if cursor.remaining():
        raise cursor.fail(f"{cursor.remaining()} bytes follow the last {what} entry")
    return chunks


def decode_readlob_reply(part: Part) -> list[LobChunk]:
    def read(fields):
        locator, options, length, filler = fields
        if filler != b"\0\0\0":
            raise ProtocolError("READLOB REPLY entry: filler bytes are not zero")
        return locator, options, APPEND, length
    return _chunks(part, _READ_CHUNK, "READLOB REPLY", read)


def decode_writelob_request(part: Part) -> list[LobChunk]:
    def read(fields):
        locator, options, offset, length = fields
        return locator, options, offset, length
    return _chunks(part, _WRITE_PIECE, "WRITELOB REQUEST", read)


def findlob_reply_part(offset: int) -> Part:
    return Part(PartKind.FINDLOB_REPLY, _OFFSET.pack(checked(I64, offset, "offset")), 1)


def decode_findlob_reply(part: Part) -> int:
    if part.argument_count != 1 or len(part.data) != _OFFSET.size:
        raise ProtocolError(f"FINDLOB REPLY part: {part.argument_count} arguments in "
                            f"{len(part.data)} bytes, not one int64")
    return _OFFSET.unpack(part.data)[0]
