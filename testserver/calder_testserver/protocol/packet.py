"""Packets, segments and parts: the frame of every request and reply.

Layout (all little-endian; docs/wire-protocol.md has the full tables):

    packet  = 32-byte packet header, then the varpart: segment*
    segment = 24-byte segment header, then part*
    part    = 16-byte part header, then data padded with zero bytes to 8

Requests and replies share the layout; only segment header bytes 12-15
differ (a request carries kind 1, its message type, the commit flag and the
command options; a reply carries kind 2 or 5 and the int16 function code).

decode_request and decode_reply take exactly the bytes of one packet and
check every length, offset, count, alignment and reserved byte against the
bytes received; they raise ProtocolError on the first fault and never read
past the buffer. encode_request and encode_reply write a packet that meets
every invariant of a complete packet.
"""

import struct
from dataclasses import dataclass, field

from .errors import ProtocolError
from .vocabulary import PacketOptions, PartKind, SegmentKind, printed_name
from .wire import I16, I32, I64, U8, Cursor, checked, pad8

PACKET_HEADER_SIZE = 32
SEGMENT_HEADER_SIZE = 24
PART_HEADER_SIZE = 16
MAX_PARTS_PER_SEGMENT = 0x7FFF
MAX_ARGUMENT_COUNT = 0x7FFFFFFF
# A 16-bit argument count of -1 says that the big argument count holds it.
BIG_ARGUMENT_COUNT = -1
# Counts up to this one are written into the 16-bit field.
MAX_SMALL_ARGUMENT_COUNT = 0x7FFE

_PACKET_HEADER = struct.Struct("<qiIIHBBII")
_SEGMENT_HEADER = struct.Struct("<iiHhBBBB8s")
_REPLY_SEGMENT_HEADER = struct.Struct("<iiHhBBh8s")
_PART_HEADER = struct.Struct("<BBhiii")


@dataclass
class Part:
    """One part: its kind, attributes, argument count and data (unpadded).

    buffer_size is the header's buffer size as decoded; when encoding, None
    writes the size a well-formed sender would (see encode_request and
    encode_reply). It takes no part in comparisons.
    """
    kind: int
    data: bytes = b""
    argument_count: int = 0
    attributes: int = 0
    buffer_size: int | None = field(default=None, compare=False)


class _Segment:
    parts: list[Part]

    def find(self, kind: int) -> Part | None:
        """The first part of the kind, or None."""
        return next((p for p in self.parts if p.kind == kind), None)

    def find_all(self, kind: int) -> list[Part]:
        return [p for p in self.parts if p.kind == kind]


@dataclass
class RequestSegment(_Segment):
    """A request segment (kind CMD)."""
    message_type: int
    parts: list[Part] = field(default_factory=list)
    commit: int = 0  # 1: commit after the command
    command_options: int = 0  # CommandOptions bits


@dataclass
class ReplySegment(_Segment):
    """A reply segment: kind RETURN, or ERROR when it carries an ERROR part."""
    function_code: int
    parts: list[Part] = field(default_factory=list)
    kind: int = SegmentKind.RETURN


@dataclass
class Packet:
    """A whole packet. varpart_size as decoded; None when encoding writes the
    varpart length (no free space announced). It takes no part in comparisons.
    """
    segments: list
    session_id: int = 0
    packet_count: int = 0
    varpart_size: int | None = field(default=None, compare=False)


# ---------------------------------------------------------------- encoding


def encode_request(packet: Packet) -> bytes:
    """The bytes of a request as a conforming client builds it: a part
    without buffer_size gets the free space after its header at the time it
    was added (to the end of the varpart size, rounded down to 8)."""
    return _encode(packet, request=True)


def encode_reply(packet: Packet) -> bytes:
    """The bytes of a reply; a part without buffer_size gets its padded data
    length, and the varpart size defaults to the varpart length."""
    return _encode(packet, request=False)


def argument_count_fields(count: int) -> tuple[int, int]:
    """The 16-bit and the big argument count fields that carry count. A
    negative count, which no reader takes, is written for the faults that
    send one: -1 in the big field, the others in the 16-bit field."""
    if not -32768 <= count <= MAX_ARGUMENT_COUNT:
        raise ValueError(f"argument count {count} out of range")
    if count < 0:
        return (BIG_ARGUMENT_COUNT, count) if count == BIG_ARGUMENT_COUNT else (count, 0)
    if count <= MAX_SMALL_ARGUMENT_COUNT:
        return count, 0
    return BIG_ARGUMENT_COUNT, count


def _encode(packet: Packet, request: bool) -> bytes:
    segment_type = RequestSegment if request else ReplySegment
    sizes = []
    for segment in packet.segments:
        if not isinstance(segment, segment_type):
            raise ValueError(f"a {'request' if request else 'reply'} packet cannot "
                             f"hold a {type(segment).__name__}")
        if len(segment.parts) > MAX_PARTS_PER_SEGMENT:
            raise ValueError(f"{len(segment.parts)} parts exceed {MAX_PARTS_PER_SEGMENT}")
        sizes.append(SEGMENT_HEADER_SIZE +
                     sum(PART_HEADER_SIZE + pad8(len(p.data)) for p in segment.parts))
    varpart_length = sum(sizes)
    varpart_size = varpart_length if packet.varpart_size is None else packet.varpart_size
    if varpart_size < varpart_length:
        raise ValueError(f"varpart size {varpart_size} below varpart length {varpart_length}")

    out = bytearray(_PACKET_HEADER.pack(
        checked(I64, packet.session_id, "session id"),
        checked(I32, packet.packet_count, "packet count"),
        varpart_length, checked("<I", varpart_size, "varpart size"),
        checked("<H", len(packet.segments), "number of segments"), 0, 0, 0, 0))
    for number, (segment, size) in enumerate(zip(packet.segments, sizes), start=1):
        offset = len(out) - PACKET_HEADER_SIZE
        if request:
            out += _SEGMENT_HEADER.pack(
                size, offset, len(segment.parts), number, SegmentKind.CMD,
                checked(U8, segment.message_type, "message type"),
                checked(U8, segment.commit, "commit flag"),
                checked(U8, segment.command_options, "command options"), bytes(8))
        else:
            out += _REPLY_SEGMENT_HEADER.pack(
                size, offset, len(segment.parts), number,
                checked(U8, segment.kind, "segment kind"), 0,
                checked(I16, segment.function_code, "function code"), bytes(8))
        for part in segment.parts:
            length = len(part.data)
            if part.buffer_size is not None:
                buffer_size = part.buffer_size
            elif request:
                header_at = len(out) - PACKET_HEADER_SIZE
                buffer_size = ((varpart_size - header_at) & ~7) - PART_HEADER_SIZE
            else:
                buffer_size = pad8(length)
            small, big = argument_count_fields(part.argument_count)
            out += _PART_HEADER.pack(
                checked(U8, part.kind, "part kind"),
                checked(U8, part.attributes, "part attributes"), small, big,
                checked(I32, length, "buffer length"),
                checked(I32, buffer_size, "buffer size"))
            out += part.data
            out += bytes(pad8(length) - length)
    return bytes(out)


# ---------------------------------------------------------------- decoding


def decode_request(data: bytes) -> Packet:
    """The request in data, which holds exactly one uncompressed packet."""
    return _decode(bytes(data), request=True)


def decode_reply(data: bytes) -> Packet:
    """The reply in data, which holds exactly one uncompressed packet."""
    return _decode(bytes(data), request=False)


def _decode(data: bytes, request: bool) -> Packet:
    if len(data) < PACKET_HEADER_SIZE:
        raise ProtocolError(f"packet of {len(data)} bytes is shorter than its "
                            f"{PACKET_HEADER_SIZE}-byte header")
    (session_id, packet_count, varpart_length, varpart_size, segment_count, options,
     reserved_23, compressed_length, reserved_28) = _PACKET_HEADER.unpack_from(data)
    if options & PacketOptions.COMPRESSED:
        raise ProtocolError("packet is compressed; decompress it before decoding", 22)
    if options:
        raise ProtocolError(f"unknown packet options 0x{options:02x}", 22)
    if reserved_23 or reserved_28:
        raise ProtocolError("reserved packet header bytes are not zero",
                            23 if reserved_23 else 28)
    if compressed_length:
        raise ProtocolError(f"compressed varpart length {compressed_length} in an "
                            "uncompressed packet", 24)
    if varpart_length != len(data) - PACKET_HEADER_SIZE:
        raise ProtocolError(f"varpart length {varpart_length}, but "
                            f"{len(data) - PACKET_HEADER_SIZE} bytes follow the header", 12)
    if varpart_size < varpart_length:
        raise ProtocolError(f"varpart size {varpart_size} below varpart length "
                            f"{varpart_length}", 16)

    segments = []
    at = PACKET_HEADER_SIZE
    for number in range(1, segment_count + 1):
        segment, at = _decode_segment(data, at, number, varpart_size, request)
        segments.append(segment)
    if at != len(data):
        raise ProtocolError(f"{segment_count} segments end at byte {at}, but the "
                            f"varpart ends at byte {len(data)}", at)
    return Packet(segments, session_id, packet_count, varpart_size)


def _decode_segment(data: bytes, at: int, number: int, varpart_size: int,
                    request: bool):
    where = f"segment {number}"
    cursor = Cursor(data, at, len(data), where)
    cursor.need(SEGMENT_HEADER_SIZE, "segment header")
    if request:
        (length, offset, part_count, seg_number, kind, message_type, commit,
         command_options, reserved) = _SEGMENT_HEADER.unpack_from(data, at)
    else:
        (length, offset, part_count, seg_number, kind, reserved_13, function_code,
         reserved) = _REPLY_SEGMENT_HEADER.unpack_from(data, at)
        if reserved_13:
            raise cursor.fail("reserved byte 13 is not zero", at + 13)
    if length < SEGMENT_HEADER_SIZE or length > len(data) - at:
        raise cursor.fail(f"segment length {length} outside {SEGMENT_HEADER_SIZE}.."
                          f"{len(data) - at}", at)
    if offset != at - PACKET_HEADER_SIZE:
        raise cursor.fail(f"segment offset {offset}, but the segment begins at varpart "
                          f"offset {at - PACKET_HEADER_SIZE}", at + 4)
    if seg_number != number:
        raise cursor.fail(f"segment number {seg_number} in position {number}", at + 10)
    if part_count > MAX_PARTS_PER_SEGMENT:
        raise cursor.fail(f"{part_count} parts exceed {MAX_PARTS_PER_SEGMENT}", at + 8)
    expected_kinds = (SegmentKind.CMD,) if request else (SegmentKind.RETURN,
                                                          SegmentKind.ERROR)
    if kind not in expected_kinds:
        raise cursor.fail(f"segment kind {printed_name(SegmentKind, kind)} ({kind}) in "
                          f"a {'request' if request else 'reply'}", at + 12)
    if reserved != bytes(8):
        raise cursor.fail("reserved segment header bytes 16-23 are not zero", at + 16)

    end = at + length
    cursor = Cursor(data, at + SEGMENT_HEADER_SIZE, end, where)
    parts = [_decode_part(cursor, f"{where} part {j}", varpart_size)
             for j in range(1, part_count + 1)]
    if cursor.pos != end:
        raise cursor.fail(f"segment length {length}, but its {part_count} parts end "
                          f"{end - cursor.pos} bytes earlier")
    if request:
        segment = RequestSegment(message_type, parts, commit, command_options)
    else:
        segment = ReplySegment(function_code, parts, kind)
    return segment, end


def _decode_part(cursor: Cursor, where: str, varpart_size: int) -> Part:
    at = cursor.pos
    cursor.context = where
    cursor.need(PART_HEADER_SIZE, "part header")
    kind, attributes, small, big, length, size = _PART_HEADER.unpack_from(cursor.data, at)
    cursor.context = where = f"{where} ({printed_name(PartKind, kind)})"
    if small == BIG_ARGUMENT_COUNT:
        if big <= MAX_SMALL_ARGUMENT_COUNT:
            raise cursor.fail(f"big argument count {big} below {MAX_SMALL_ARGUMENT_COUNT + 1}"
                              " beside a 16-bit count of -1", at + 4)
        count = big
    elif small < 0:
        raise cursor.fail(f"argument count {small} is negative", at + 2)
    elif big != 0:
        raise cursor.fail(f"big argument count {big} beside a 16-bit count", at + 4)
    else:
        count = small
    data_at = at + PART_HEADER_SIZE
    if length < 0 or pad8(length) > cursor.end - data_at:
        raise cursor.fail(f"buffer length {length} (padded {pad8(length)}) runs past "
                          f"the segment end, {cursor.end - data_at} bytes on", at + 8)
    if size < length:
        raise cursor.fail(f"buffer size {size} below buffer length {length}", at + 12)
    if data_at - PACKET_HEADER_SIZE + size > varpart_size:
        raise cursor.fail(f"buffer size {size} reaches past the varpart size "
                          f"{varpart_size}", at + 12)
    cursor.pos = data_at
    data = cursor.take(length, "part data")
    if cursor.take(pad8(length) - length, "padding").strip(b"\0"):
        raise cursor.fail("pad bytes after the part data are not zero", data_at + length)
    return Part(kind, data, count, attributes, size)
