"""Fixed contents of particular parts (all integers little-endian):

- id lists (RESULTSETID, STATEMENTID, DROP STATEMENT ID, WRITELOB REPLY):
  one 8-byte id per argument;
- FETCHSIZE and OUTPUT STREAM RESULT: one argument, an int32;
- READLOB REQUEST: 24-byte entries: uint64 locator, int64 offset, int32
  length, int32 0;
- FINDLOB REQUEST: 280-byte entries: uint64 locator, int64 start (from 0),
  int32 pattern length (0..256), 256 bytes of pattern, 4 bytes to the entry
  size; all zero after the pattern;
- CLIENT INFO and SESSION VARIABLE: one argument per key/value pair, each a
  length-indicated key and a length-indicated value or NULL;
- WORKLOAD REPLAY CONTEXT: multi-line options, one line per piece of at most
  32,767 bytes of the text, each line one STRING option of id 2;
- ITAB PARAMETER description: int32 1, int32 0, int64 88 + 16 * fields, a
  40-byte block, a 48-byte block, 16 bytes per field; what follows it in
  the part is the table's chunk (docs/wire-protocol.md, "An internal table
  as a query's parameter"), kept as bytes;
- metadata extension (RESULTSETMETADATA, PARAMETERMETADATA): after the
  argument count times the descriptor size, per descriptor one flag byte;
  bit 0 set: 16 bytes of extension follow.

Each content has a builder of the Part and a decoder that checks the part
holds exactly that content (the ITAB PARAMETER description: at least).
"""

import struct
from dataclasses import dataclass

from .errors import ProtocolError
from .indicator import decode_indicated, encode_indicated
from .options import MAX_STRING_LENGTH, Option, decode_multiline_options, multiline_options_part
from .packet import Part
from .vocabulary import PartKind, TypeCode, WorkloadReplayContextOption, printed_name
from .wire import I32, I64, U8, U64, Cursor, checked

MAX_FINDLOB_PATTERN = 256
METADATA_EXTENSION_SIZE = 16
_ID = struct.Struct("<Q")
_READLOB = struct.Struct("<Qqii")  # 24 bytes
_FINDLOB = struct.Struct("<Qqi260s")  # the pattern area and 4 bytes: 280
_ITAB_HEAD = struct.Struct("<iiq40s48s")
ITAB_FIELD_SIZE = 16


def _cursor(part: Part) -> Cursor:
    return Cursor(part.data, context=f"{printed_name(PartKind, part.kind)} part")


def _expect_size(part: Part, size: int, what: str) -> None:
    if len(part.data) != size:
        raise ProtocolError(f"{printed_name(PartKind, part.kind)} part: buffer length "
                            f"{len(part.data)}, but {what} take {size} bytes")


def _entries(part: Part, layout: struct.Struct, what: str):
    """(number, data offset, fields) of each fixed-size entry, one per
    argument, after checking that the part holds exactly those entries."""
    _expect_size(part, layout.size * part.argument_count, f"{part.argument_count} {what}")
    for number, fields in enumerate(layout.iter_unpack(part.data), start=1):
        yield number, (number - 1) * layout.size, fields


def _expect_end(cursor: Cursor, what: str) -> None:
    if cursor.remaining():
        raise cursor.fail(f"{cursor.remaining()} bytes follow the {what}")


# ---------------------------------------------------------------- id lists


def id_list_part(kind: int, ids: list[int]) -> Part:
    """A part of 8-byte ids, one argument each."""
    return Part(kind, b"".join(_ID.pack(checked(U64, i, "id")) for i in ids), len(ids))


def decode_id_list(part: Part) -> list[int]:
    return [i for _, _, (i,) in _entries(part, _ID, "ids")]


# ---------------------------------------------------------------- fetch size


def fetch_size_part(size: int, kind: int = PartKind.FETCHSIZE) -> Part:
    """FETCHSIZE (or OUTPUT STREAM RESULT) part: one int32 argument."""
    return Part(kind, struct.pack(I32, checked(I32, size, "int32 argument")), 1)


def decode_fetch_size(part: Part) -> int:
    """The one int32 argument of a FETCHSIZE or OUTPUT STREAM RESULT part."""
    if part.argument_count != 1:
        raise ProtocolError(f"{printed_name(PartKind, part.kind)} part has "
                            f"{part.argument_count} arguments, not 1")
    _expect_size(part, 4, "one int32")
    return struct.unpack(I32, part.data)[0]


# ---------------------------------------------------------------- LOB requests


@dataclass(frozen=True)
class ReadLobRequest:
    locator: int
    offset: int
    length: int


def readlob_request_part(requests: list[ReadLobRequest]) -> Part:
    data = b"".join(_READLOB.pack(checked(U64, r.locator, "locator"),
                                  checked(I64, r.offset, "offset"),
                                  checked(I32, r.length, "length"), 0) for r in requests)
    return Part(PartKind.READLOB_REQUEST, data, len(requests))


def decode_readlob_requests(part: Part) -> list[ReadLobRequest]:
    requests = []
    for number, at, (locator, offset, length, zero) in _entries(part, _READLOB, "entries"):
        if zero:
            raise ProtocolError(f"READLOB REQUEST entry {number}: last field {zero}, not 0",
                                at + 20)
        requests.append(ReadLobRequest(locator, offset, length))
    return requests


@dataclass(frozen=True)
class FindLobRequest:
    locator: int
    start: int  # position counted from 0
    pattern: bytes


def findlob_request_part(requests: list[FindLobRequest]) -> Part:
    data = bytearray()
    for r in requests:
        if len(r.pattern) > MAX_FINDLOB_PATTERN:
            raise ValueError(f"pattern of {len(r.pattern)} bytes exceeds {MAX_FINDLOB_PATTERN}")
        data += _FINDLOB.pack(checked(U64, r.locator, "locator"), checked(I64, r.start, "start"),
                              len(r.pattern), r.pattern)  # pack zero-fills the area
    return Part(PartKind.FINDLOB_REQUEST, bytes(data), len(requests))


def decode_findlob_requests(part: Part) -> list[FindLobRequest]:
    requests = []
    for number, at, (locator, start, length, pattern) in _entries(part, _FINDLOB, "entries"):
        if not 0 <= length <= MAX_FINDLOB_PATTERN:
            raise ProtocolError(f"FINDLOB REQUEST entry {number}: pattern length {length} "
                                f"outside 0..{MAX_FINDLOB_PATTERN}", at + 16)
        if pattern[length:].strip(b"\0"):
            raise ProtocolError(f"FINDLOB REQUEST entry {number}: bytes after the pattern "
                                "are not zero", at + 20 + length)
        requests.append(FindLobRequest(locator, start, pattern[:length]))
    return requests


# ---------------------------------------------------------------- client info


def client_info_part(pairs: list[tuple[bytes, bytes | None]],
                     kind: int = PartKind.CLIENT_INFO) -> Part:
    """CLIENT INFO (or SESSION VARIABLE) part; a value of None is NULL."""
    data = b"".join(encode_indicated(key) + encode_indicated(value) for key, value in pairs)
    return Part(kind, data, len(pairs))


def decode_client_info(part: Part) -> list[tuple[bytes, bytes | None]]:
    cursor = _cursor(part)
    pairs = []
    for number in range(1, part.argument_count + 1):
        at = cursor.pos
        key = decode_indicated(cursor, f"key of pair {number}")
        if key is None:
            raise cursor.fail(f"key of pair {number} is NULL", at)
        pairs.append((key, decode_indicated(cursor, f"value of pair {number}")))
    _expect_end(cursor, f"{part.argument_count} pairs")
    return pairs


# ---------------------------------------------------------------- workload replay


def workload_replay_context_part(text: bytes) -> Part:
    """The text in lines of one STRING option each; an empty text is one
    empty line."""
    pieces = [text[i:i + MAX_STRING_LENGTH]
              for i in range(0, len(text), MAX_STRING_LENGTH)] or [b""]
    return multiline_options_part(
        PartKind.WORKLOAD_REPLAY_CONTEXT,
        [[Option(WorkloadReplayContextOption.CONTEXT, TypeCode.STRING, p)] for p in pieces])


def decode_workload_replay_context(part: Part) -> bytes:
    text = bytearray()
    for number, line in enumerate(decode_multiline_options(part), start=1):
        if [(o.id, o.type) for o in line] != [(WorkloadReplayContextOption.CONTEXT,
                                                TypeCode.STRING)]:
            raise ProtocolError(f"WORKLOAD REPLAY CONTEXT line {number} is not one "
                                "STRING option of id 2")
        text += line[0].value
    return bytes(text)


# ---------------------------------------------------------------- internal tables


@dataclass(frozen=True)
class ItabDescription:
    table: bytes  # 40 bytes
    header: bytes  # 48 bytes
    fields: list[bytes]  # 16 bytes each
    chunk: bytes = b""  # the bytes after the description


def itab_description_part(description: ItabDescription) -> Part:
    if len(description.table) != 40 or len(description.header) != 48 or any(
            len(f) != ITAB_FIELD_SIZE for f in description.fields):
        raise ValueError("internal-table blocks must be 40, 48 and 16 bytes")
    data = _ITAB_HEAD.pack(1, 0, 88 + ITAB_FIELD_SIZE * len(description.fields),
                           description.table, description.header)
    return Part(PartKind.ITAB_PARAMETER, data + b"".join(description.fields) + description.chunk,
                1)


def decode_itab_description(part: Part) -> ItabDescription:
    cursor = _cursor(part)
    cursor.need(_ITAB_HEAD.size, "internal-table description")
    one, zero, size, table, header = _ITAB_HEAD.unpack_from(part.data)
    if (one, zero) != (1, 0):
        raise cursor.fail(f"internal-table description begins {one}, {zero}, not 1, 0")
    if size < 88 or (size - 88) % ITAB_FIELD_SIZE:
        raise cursor.fail(f"internal-table description size {size} is not 88 + 16 * "
                          "fields", 8)
    end = 16 + size
    if len(part.data) < end:
        raise ProtocolError(f"ITAB PARAMETER part: buffer length {len(part.data)}, but a "
                            f"description of size {size} takes {end} bytes")
    fields = [part.data[i:i + ITAB_FIELD_SIZE]
              for i in range(_ITAB_HEAD.size, end, ITAB_FIELD_SIZE)]
    return ItabDescription(table, header, fields, part.data[end:])


# ---------------------------------------------------------------- metadata extension


def encode_metadata_extension(extensions: list) -> bytes:
    """The extension area: per descriptor a flag byte, and with flag bit 0
    the descriptor's 16 extension bytes. An entry is None (flag 0, nothing
    follows), the 16 bytes (flag 1), or a flag and the 16 bytes (a column
    encrypted on the client: 0x01, and 0x02 for random encryption)."""
    area = bytearray()
    for extension in extensions:
        flag, extension = (1, extension) if isinstance(extension, (bytes, type(None))) \
            else extension
        if extension is None:
            area += b"\0"
        elif len(extension) != METADATA_EXTENSION_SIZE or not flag & 1 or not 0 <= flag <= 255:
            raise ValueError(f"a metadata extension is {METADATA_EXTENSION_SIZE} bytes after "
                             "a flag with bit 0 set")
        else:
            area += bytes([flag]) + extension
    return bytes(area)


def decode_metadata_extension(part: Part, descriptor_size: int) -> tuple[list, int]:
    """The extensions after the part's descriptors (one per argument) and the
    data offset where the area ends."""
    cursor = _cursor(part)
    cursor.need(descriptor_size * part.argument_count, "descriptors")
    cursor.pos += descriptor_size * part.argument_count
    extensions = []
    for number in range(1, part.argument_count + 1):
        flag = cursor.read(U8, f"extension flag of descriptor {number}")
        extensions.append(cursor.take(METADATA_EXTENSION_SIZE, f"extension {number}")
                          if flag & 1 else None)
    return extensions, cursor.pos
