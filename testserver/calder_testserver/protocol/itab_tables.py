"""The descriptions of an internal table (docs/wire-protocol.md, "Internal
tables"): the KTX REQUEST METADATA part (60) with the shared-memory
descriptor, the table descriptor and its field descriptors; the KTX REPLY
METADATA part (61); and the fields of a row by their type byte. All
integers little-endian.

KTX REQUEST METADATA: int32 1 (chunks travel in the requests) or 0 (local:
the database reads the application's memory); int32 version (major and
minor, int16 each); int64 88 + 16 * fields; the 40-byte shared-memory
descriptor (int32 id, 4 bytes, uint64 address, uint64 offset, uint64 size,
int32 instance, 4 bytes); the 48-byte table descriptor (int32 row size,
int32 box size, three uint64 initial references, uint64 field array,
uint16 field count, 6 bytes); 16 bytes a field (uint8 box, uint8 type,
uint16 decimals, int32 size, int32 offset in the row, int32 column or
parameter position from 0, negative for an initial field).
"""

import decimal
import struct
from dataclasses import dataclass

from .errors import ProtocolError
from .packet import Part
from .vocabulary import PartKind

_HEAD = struct.Struct("<iiq")
_SHM = struct.Struct("<i4xQQQi4x")  # 40 bytes
_TABLE = struct.Struct("<iiQQQQH6x")  # 48 bytes
_FIELD = struct.Struct("<BBHiii")  # 16 bytes
_REPLY = struct.Struct("<iqB3x")  # 16 bytes

# the type byte of a field: what its bytes hold (chosen here)
TINYINT, SMALLINT, INT, BIGINT, REAL, DOUBLE = 1, 2, 3, 4, 6, 7
NCHAR, BINARY, STRING, FIXED8 = 10, 12, 29, 81
_NUMBERS = {TINYINT: "<B", SMALLINT: "<h", INT: "<i", BIGINT: "<q", REAL: "<f", DOUBLE: "<d",
            FIXED8: "<q"}
STRING_REFERENCE = struct.Struct("<Ii")  # offset in the string segment, UTF-16 units
NULL_STRING = -1


@dataclass(frozen=True)
class ItabField:
    box: int
    type: int
    decimals: int
    size: int
    offset: int
    position: int


@dataclass(frozen=True)
class KtxMetadata:
    chunks_in_requests: bool
    version: bytes  # 4 bytes: major and minor
    shm_size: int  # the room of one chunk
    row_size: int
    fields: tuple[ItabField, ...]


def ktx_request_metadata_part(metadata: KtxMetadata, shm_id: int = 1, address: int = 0,
                              offset: int = 0) -> Part:
    data = _HEAD.pack(int(metadata.chunks_in_requests),
                      struct.unpack("<i", metadata.version)[0], 88 + 16 * len(metadata.fields))
    data += _SHM.pack(shm_id, address, offset, metadata.shm_size, 0)
    data += _TABLE.pack(metadata.row_size, 0, 0, 0, 0, 0, len(metadata.fields))
    data += b"".join(_FIELD.pack(f.box, f.type, f.decimals, f.size, f.offset, f.position)
                     for f in metadata.fields)
    return Part(PartKind.KTX_REQUEST_METADATA, data, 0)


def decode_ktx_request_metadata(part: Part) -> KtxMetadata:
    data = part.data
    if len(data) < _HEAD.size + _SHM.size + _TABLE.size:
        raise ProtocolError(f"KTX REQUEST METADATA of {len(data)} bytes")
    flag, version, length = _HEAD.unpack_from(data)
    if flag not in (0, 1):
        raise ProtocolError(f"KTX REQUEST METADATA: first field {flag}, not 0 or 1")
    _, _, _, shm_size, _ = _SHM.unpack_from(data, _HEAD.size)
    row_size, _, _, _, _, _, count = _TABLE.unpack_from(data, _HEAD.size + _SHM.size)
    if length != 88 + 16 * count or len(data) != 16 + length:
        raise ProtocolError(f"KTX REQUEST METADATA: length {length} and {count} fields in "
                            f"{len(data)} bytes")
    fields = tuple(ItabField(*_FIELD.unpack_from(data, 104 + 16 * i)) for i in range(count))
    return KtxMetadata(bool(flag), struct.pack("<i", version), shm_size, row_size, fields)


def ktx_reply_metadata_part(version: bytes, rows: int, last: bool) -> Part:
    return Part(PartKind.KTX_REPLY_METADATA,
                _REPLY.pack(struct.unpack("<i", version)[0], rows, int(last)), 1)


def decode_ktx_reply_metadata(part: Part) -> tuple[bytes, int, bool]:
    if len(part.data) != _REPLY.size:
        raise ProtocolError(f"KTX REPLY METADATA of {len(part.data)} bytes")
    version, rows, last = _REPLY.unpack(part.data)
    return struct.pack("<i", version), rows, bool(last)


def check_field(field: ItabField, row_size: int) -> None:
    """ValueError for a field the test server does not read or write."""
    if field.box:
        raise ValueError(f"field at {field.offset}: a box field is not served")
    sizes = {code: struct.calcsize(fmt) for code, fmt in _NUMBERS.items()}
    sizes[STRING] = STRING_REFERENCE.size
    if field.type in sizes and field.size != sizes[field.type]:
        raise ValueError(f"field at {field.offset}: type {field.type} takes {sizes[field.type]} "
                         f"bytes, not {field.size}")
    if field.type not in sizes and field.type not in (NCHAR, BINARY):
        raise ValueError(f"field at {field.offset}: no field type {field.type}")
    if field.type == NCHAR and field.size % 2:
        raise ValueError(f"field at {field.offset}: an NCHAR field of {field.size} bytes")
    if field.offset < 0 or field.size < 1 or field.offset + field.size > row_size:
        raise ValueError(f"field of {field.size} bytes at {field.offset} lies outside a row "
                         f"of {row_size}")


def read_field(field: ItabField, row: bytes, strings: bytes):
    """The value of the field in the row (its string in the string segment):
    int, float, Decimal, str, bytes or None (a NULL string); ValueError for
    bytes that are none."""
    data = row[field.offset:field.offset + field.size]
    if field.type == FIXED8:
        return decimal.Decimal(struct.unpack("<q", data)[0]).scaleb(-field.decimals)
    if field.type in _NUMBERS:
        return struct.unpack(_NUMBERS[field.type], data)[0]
    if field.type == NCHAR:
        return data.decode("utf-16-le").rstrip(" \0")
    if field.type == BINARY:
        return data
    at, units = STRING_REFERENCE.unpack(data)
    if units == NULL_STRING:
        return None
    if units < 0 or at + 2 * units > len(strings):
        raise ValueError(f"a string of {units} units at {at} lies outside the string segment "
                         f"of {len(strings)} bytes")
    return strings[at:at + 2 * units].decode("utf-16-le")


def write_field(field: ItabField, value, strings: bytearray) -> bytes:
    """The bytes of the field for the value (None: the initial value; a
    string goes into strings); ValueError for a value the field cannot hold."""
    if field.type == STRING:
        if value is None:
            return STRING_REFERENCE.pack(0, NULL_STRING)
        if not isinstance(value, str):
            raise ValueError(f"a STRING field takes a text, not {value!r:.40}")
        encoded = value.encode("utf-16-le", "surrogatepass")
        at = len(strings)
        strings += encoded
        return STRING_REFERENCE.pack(at, len(encoded) // 2)
    if value is None:
        return (" " * (field.size // 2)).encode("utf-16-le") if field.type == NCHAR \
            else bytes(field.size)
    if field.type == FIXED8:
        number = decimal.Decimal(repr(value) if isinstance(value, float) else value)
        value = int(number.scaleb(field.decimals).to_integral_value(decimal.ROUND_HALF_UP))
    if field.type in _NUMBERS:
        fmt = _NUMBERS[field.type]
        if field.type in (REAL, DOUBLE):
            if not isinstance(value, (int, float)):
                raise ValueError(f"a floating field takes a number, not {value!r:.40}")
            return struct.pack(fmt, float(value))
        if not isinstance(value, int):
            raise ValueError(f"an integer field takes an integer, not {value!r:.40}")
        try:
            return struct.pack(fmt, value)
        except struct.error:
            raise ValueError(f"{value} does not fit a field of {field.size} bytes") from None
    data = value.encode("utf-16-le", "surrogatepass") if field.type == NCHAR and isinstance(
        value, str) else value if field.type == BINARY and isinstance(value, bytes) else None
    if data is None:
        raise ValueError(f"field type {field.type} takes no {type(value).__name__}")
    if len(data) > field.size:
        raise ValueError(f"{len(data)} bytes do not fit a field of {field.size}")
    filler = " ".encode("utf-16-le") if field.type == NCHAR else b"\0"
    return data + filler * ((field.size - len(data)) // len(filler))
