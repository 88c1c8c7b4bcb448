"""Deliberately broken packets, for tests of how a peer meets bad input.

Build a valid packet with encode_reply (or encode_request), then change one
named header field, or any bytes, and send the result. A field is named by a
path:

    varpart_length                       a packet header field
    segment[0].length                    a header field of the first segment
    segment[0].part[1].buffer_length     a header field of its second part
    segment[0].part[1].data              the part's data (patch_bytes only)

locate walks the packet as it stands, by the segment lengths and the parts'
buffer lengths: when a test breaks several fields, it patches the deeper
ones first.
"""

import re
import struct
from dataclasses import dataclass

from .packet import PACKET_HEADER_SIZE, PART_HEADER_SIZE, SEGMENT_HEADER_SIZE
from .wire import pad8

PACKET_FIELDS = {
    "session_id": (0, "<q"), "packet_count": (8, "<i"), "varpart_length": (12, "<I"),
    "varpart_size": (16, "<I"), "segment_count": (20, "<H"), "packet_options": (22, "<B"),
    "reserved_23": (23, "<B"), "compressed_varpart_length": (24, "<I"),
    "reserved_28": (28, "<I"),
}
SEGMENT_FIELDS = {
    "length": (0, "<i"), "offset": (4, "<i"), "part_count": (8, "<H"), "number": (10, "<h"),
    "kind": (12, "<B"), "message_type": (13, "<B"), "reserved_13": (13, "<B"),
    "commit": (14, "<B"), "command_options": (15, "<B"), "function_code": (14, "<h"),
    "reserved_16": (16, "<Q"),
}
PART_FIELDS = {
    "kind": (0, "<B"), "attributes": (1, "<B"), "argument_count": (2, "<h"),
    "big_argument_count": (4, "<i"), "buffer_length": (8, "<i"), "buffer_size": (12, "<i"),
}

_PATH = re.compile(r"(?:segment\[(\d+)\]\.(?:part\[(\d+)\]\.)?)?(\w+)")


@dataclass(frozen=True)
class Field:
    """Where a field lies in a packet: its byte offset, its struct format
    (None for part data) and its size in bytes."""
    offset: int
    fmt: str | None
    size: int


def locate(packet: bytes, path: str) -> Field:
    """The field that path names; ValueError when the packet has no such
    field or it lies outside the packet."""
    match = _PATH.fullmatch(path)
    if not match:
        raise ValueError(f"not a field path: {path!r}")
    segment, part, name = match.group(1), match.group(2), match.group(3)
    if segment is None:
        return _field(packet, 0, PACKET_FIELDS, name, path)
    at = PACKET_HEADER_SIZE
    for _ in range(int(segment)):
        at += _read(packet, at, "<i", path)
    if part is None:
        return _field(packet, at, SEGMENT_FIELDS, name, path)
    at += SEGMENT_HEADER_SIZE
    for _ in range(int(part)):
        at += PART_HEADER_SIZE + pad8(_read(packet, at + 8, "<i", path))
    if name == "data":
        length = _read(packet, at + 8, "<i", path)
        return _inside(packet, Field(at + PART_HEADER_SIZE, None, length), path)
    return _field(packet, at, PART_FIELDS, name, path)


def patch_field(packet: bytes, path: str, value: int) -> bytes:
    """A copy of packet with the field set to value, which may be given in
    the field's signed or unsigned range."""
    field = locate(packet, path)
    if field.fmt is None:
        raise ValueError(f"{path} holds bytes; use patch_bytes")
    bits = 8 * field.size
    if not -(1 << (bits - 1)) <= value < (1 << bits):
        raise ValueError(f"{value} does not fit the {field.size}-byte field {path}")
    unsigned = field.fmt.upper()
    return patch_bytes(packet, field.offset, struct.pack(unsigned, value & ((1 << bits) - 1)))


def patch_bytes(packet: bytes, offset: int, replacement: bytes) -> bytes:
    """A copy of packet with the bytes at offset replaced (same length)."""
    if not 0 <= offset <= len(packet) - len(replacement):
        raise ValueError(f"{len(replacement)} bytes at {offset} lie outside the packet")
    return packet[:offset] + replacement + packet[offset + len(replacement):]


def _field(packet: bytes, base: int, table: dict, name: str, path: str) -> Field:
    if name not in table:
        raise ValueError(f"{path}: no field {name!r} (known: {', '.join(table)})")
    offset, fmt = table[name]
    return _inside(packet, Field(base + offset, fmt, struct.calcsize(fmt)), path)


def _inside(packet: bytes, field: Field, path: str) -> Field:
    if field.size < 0 or field.offset + field.size > len(packet):
        raise ValueError(f"{path} lies outside the {len(packet)}-byte packet")
    return field


def _read(packet: bytes, at: int, fmt: str, path: str) -> int:
    _inside(packet, Field(at, fmt, struct.calcsize(fmt)), path)
    return struct.unpack_from(fmt, packet, at)[0]
