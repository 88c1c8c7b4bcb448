"""How a conforming client reads a reply it received: the expectation that
the client library's tests compare their own reading with.

The client reads replies in place and is lenient where the sender may be
sloppy, so this reading differs from decode_reply, which is the test
server's strict check of what it receives:

validate_reply(buffer)
                   checks the reply against the n bytes received and
                   normalises it in place: a varpart size below the varpart
                   length becomes the varpart length; each part's buffer size
                   becomes the number of bytes received after its header; a
                   segment length below the sum of its parts is raised to it;
                   the last part of the last segment may lack up to 7 of its
                   pad bytes (the last segment's length is then cut to the
                   bytes present). Everything else that does not fit the bytes
                   received makes the reply invalid:
                   - fewer than 32 bytes, or more than 2**31 - 1;
                   - a varpart length above the bytes after the header;
                     from here on the varpart length is the end: every
                     segment and part must lie within it;
                   - more segments than 24-byte headers fit;
                   - a segment length below 24, or (the last segment) more
                     than 7 bytes past the end; a segment length above the sum
                     of its parts whose excess runs past the end;
                   - more than 32,767 parts; a part header or a buffer length
                     (negative included) past the end.
read_reply(bytes)  validates a copy and walks it as the client does:
                   segments by their lengths (a segment after the first only
                   when its header ends within the varpart length), parts by
                   16 + padded buffer length (a next part only inside its
                   segment).

The readers of the reply parts the protocol layer owns:

read_error_entries   the entries of an ERROR part; the walk ends after the
                     argument count or where the next entry would start at or
                     past the buffer length; an entry whose 18-byte header or
                     text would reach past the buffer length (or whose text
                     length is negative) ends the walk unread (``stop`` is its
                     1-based number).
evaluate_transaction_flags
                     the transaction result code 0..9 a TRANSACTION FLAGS part
                     gives before the caller's own flag is applied, and the
                     DDL autocommit value when option 3 is present.
read_statement_sequence_info
                     the bytes of the first option 1 of a STATEMENT CONTEXT
                     part with a length above 0 that ends within the part.

Option parts are walked by the client's single-line option step: an option
count and positions, a type code that says how far the next option lies, a
walk that ends at the argument count, a type code 0 or a value that does not
lie within the part.
"""

import struct
from dataclasses import dataclass, field

from .error_part import ErrorEntry, error_entry_size
from .packet import (BIG_ARGUMENT_COUNT, MAX_PARTS_PER_SEGMENT, PACKET_HEADER_SIZE,
                     PART_HEADER_SIZE, SEGMENT_HEADER_SIZE)
from .vocabulary import TypeCode
from .wire import pad8

MAX_RECEIVED_VARPART = 2_147_483_615  # 2**31 - 1 bytes received, less the header
MAX_MISSING_PAD = 7
_ERROR_HEADER = struct.Struct("<iiib5s")  # code, position, text length, level, SQL state


def _get(buffer, fmt: str, at: int) -> int:
    return struct.unpack_from(fmt, buffer, at)[0]


def _set(buffer: bytearray, fmt: str, at: int, value: int) -> None:
    struct.pack_into(fmt, buffer, at, value)


def validate_reply(buffer: bytearray) -> bool:
    """Whether the client may read the reply in buffer (all its bytes were
    received); normalises the lengths in place as the module header says."""
    remaining = (len(buffer) - PACKET_HEADER_SIZE) & 0xFFFFFFFF
    if remaining > MAX_RECEIVED_VARPART:
        return False
    varpart_length = _get(buffer, "<I", 12)
    if varpart_length > remaining:
        return False
    # The reply is the frame its header announces: bytes received after the
    # varpart are not read, and nothing in it may reach past the varpart.
    remaining = varpart_length
    if _get(buffer, "<I", 16) < varpart_length:
        _set(buffer, "<I", 16, varpart_length)
    segment_count = _get(buffer, "<H", 20)
    if SEGMENT_HEADER_SIZE * segment_count > remaining:
        return False
    at = PACKET_HEADER_SIZE
    for i in range(segment_count):
        last_segment = i == segment_count - 1
        if remaining < SEGMENT_HEADER_SIZE:
            return False
        length = _get(buffer, "<i", at)
        cut = False
        if last_segment and length > remaining:
            if length - remaining > MAX_MISSING_PAD:
                return False
            length = remaining
            _set(buffer, "<i", at, length)
            cut = True
        if length < SEGMENT_HEADER_SIZE:
            return False
        part_count = _get(buffer, "<H", at + 8)
        if part_count > MAX_PARTS_PER_SEGMENT:
            return False
        remaining -= SEGMENT_HEADER_SIZE
        total = SEGMENT_HEADER_SIZE
        part = at + SEGMENT_HEADER_SIZE
        for j in range(part_count):
            if remaining < PART_HEADER_SIZE:
                return False
            remaining -= PART_HEADER_SIZE
            total += PART_HEADER_SIZE
            buffer_length = _get(buffer, "<i", part + 8)
            if buffer_length < 0 or buffer_length > remaining:
                return False
            _set(buffer, "<i", part + 12, remaining)
            padded = pad8(buffer_length)
            if padded > remaining:
                if not (last_segment and j == part_count - 1
                        and padded - remaining <= MAX_MISSING_PAD):
                    return False
                remaining = 0
            else:
                remaining -= padded
            total += padded
            part += PART_HEADER_SIZE + padded
        if not cut:
            if length > total:
                # bytes of the segment after its parts: they must have arrived
                if length - total > remaining:
                    return False
                remaining -= length - total
            else:
                length = total
                _set(buffer, "<i", at, length)
        at += length
    return True


@dataclass
class ReadPart:
    """A part as the client sees it after validation."""
    kind: int
    attributes: int
    argument_count: int
    buffer_length: int
    buffer_size: int
    header: bytes  # the 16 header bytes after validation
    data: bytes


@dataclass
class ReadSegment:
    kind: int
    function_code: int
    part_count: int
    parts: list[ReadPart] = field(default_factory=list)

    def find(self, kind: int) -> ReadPart | None:
        """The first part of the kind, as the client's part search finds it."""
        return next((p for p in self.parts if p.kind == kind), None)


@dataclass
class ReadReply:
    """A valid reply as the client reads it; segments are those it finds."""
    session_id: int
    packet_count: int
    segment_count: int
    segments: list[ReadSegment]


def read_reply(data: bytes) -> ReadReply | None:
    """The client's reading of the received bytes; None when it finds the
    reply invalid."""
    buffer = bytearray(data)
    if not validate_reply(buffer):
        return None
    varpart_end = PACKET_HEADER_SIZE + _get(buffer, "<I", 12)
    segment_count = _get(buffer, "<H", 20)
    segments = []
    at = PACKET_HEADER_SIZE
    for i in range(segment_count):
        if i:
            length = _get(buffer, "<i", at)
            if length < SEGMENT_HEADER_SIZE or at + length + SEGMENT_HEADER_SIZE > varpart_end:
                break
            at += length
        segments.append(_read_segment(buffer, at))
    return ReadReply(_get(buffer, "<q", 0), _get(buffer, "<i", 8), segment_count, segments)


def _read_segment(buffer: bytearray, at: int) -> ReadSegment:
    length = _get(buffer, "<i", at)
    part_count = _get(buffer, "<H", at + 8)
    segment = ReadSegment(buffer[at + 12], _get(buffer, "<h", at + 14), part_count)
    if part_count == 0 or length < SEGMENT_HEADER_SIZE + PART_HEADER_SIZE:
        return segment
    part = at + SEGMENT_HEADER_SIZE
    for j in range(part_count):
        if j:
            part += PART_HEADER_SIZE + pad8(_get(buffer, "<i", part + 8))
            if not at < part < at + length:
                break
        segment.parts.append(_read_part(buffer, part))
    return segment


def _read_part(buffer: bytearray, at: int) -> ReadPart:
    kind, attributes, small, big, length, size = struct.unpack_from("<BBhiii", buffer, at)
    count = big if small == BIG_ARGUMENT_COUNT else small
    data_at = at + PART_HEADER_SIZE
    return ReadPart(kind, attributes, count, length, size, bytes(buffer[at:data_at]),
                    bytes(buffer[data_at:data_at + length]))


# ---------------------------------------------------------------- ERROR part


@dataclass
class ErrorReading:
    entries: list[ErrorEntry]
    stop: int | None = None  # number of the entry that could not be read


def read_error_entries(part: ReadPart) -> ErrorReading:
    data, count = part.data, part.argument_count
    reading = ErrorReading([])
    at = 0
    for number in range(1, count + 1):
        if count != 1 and at >= len(data):
            break
        if at + _ERROR_HEADER.size > len(data):
            reading.stop = number
            break
        code, position, length, level, sql_state = _ERROR_HEADER.unpack_from(data, at)
        text_at = at + _ERROR_HEADER.size
        if length < 0 or text_at + length > len(data):
            reading.stop = number
            break
        reading.entries.append(ErrorEntry(code, data[text_at:text_at + length], level,
                                          position,
                                          b"" if sql_state[0] == 0 else sql_state))
        at += error_entry_size(length)
    return reading


# ---------------------------------------------------------------- option walks


class _OptionWalk:
    """The client's single-line option reader over a part's data."""

    _FIXED_STEP = {TypeCode.TINYINT: 3, TypeCode.BOOLEAN: 3, TypeCode.INT: 6,
                   TypeCode.BIGINT: 10, TypeCode.DOUBLE: 10}
    _STRING = (TypeCode.STRING, TypeCode.NSTRING, TypeCode.BSTRING)

    def __init__(self, part: ReadPart):
        self.data, self.count = part.data, part.argument_count
        self.reset()

    def reset(self) -> None:
        self.position, self.number = 0, 1

    def key(self) -> int:
        return self.data[self.position] if self.position < len(self.data) else 0

    def next(self) -> int:
        """0 moved to the next option, 100 no further option, 1 invalid."""
        data, pos = self.data, self.position
        if self.number >= self.count:
            return 100
        type_code = data[pos + 1] if pos + 1 < len(data) else 0
        if type_code > TypeCode.BSTRING:
            return 1
        if type_code == 0:
            return self._end()
        if type_code in self._FIXED_STEP:
            step = self._FIXED_STEP[type_code]
        elif type_code in self._STRING:
            if pos + 4 >= len(data) or _get(data, "<h", pos + 2) < 0:
                return self._end()
            step = 4 + _get(data, "<h", pos + 2)
        else:
            return 1
        if pos + step >= len(data):
            return self._end()
        self.position, self.number = pos + step, self.number + 1
        return 0

    def _end(self) -> int:
        self.number = self.count
        return 100

    def find(self, option_id: int) -> int | None:
        """The position of the first option with the id, searching from the
        start; None when the walk ends first."""
        self.reset()
        while self.key() != option_id:
            if self.next() != 0:
                return None
        return self.position


# ---------------------------------------------------------------- TRANSACTION FLAGS


@dataclass(frozen=True)
class TransactionReading:
    result: int  # 0..9 before the caller-flag rule
    ddl_autocommit: bool | None  # None: option 3 absent, the flag stays as it was


def evaluate_transaction_flags(part: ReadPart) -> TransactionReading:
    walk = _OptionWalk(part)

    def value_at(option_id: int) -> int | None:
        """The value byte of the option; None when absent or past the part."""
        position = walk.find(option_id)
        if position is None or position + 2 >= len(part.data):
            return None
        return part.data[position + 2]

    def true(option_id: int) -> bool:
        return bool(value_at(option_id))

    result = 0
    if true(0):
        result = 4
        if true(4):
            result = 9
        elif value_at(5) is not None:
            result = 8 if true(5) else 4
    if true(1):
        result = 3
        if true(4):
            result = 7
        elif true(5):
            result = 6
    elif result == 0:
        if true(4):
            result = 1
        elif true(5):
            result = 2
    if true(6):
        result = 5
    ddl = None if walk.find(3) is None else true(3)
    return TransactionReading(result, ddl)


# ---------------------------------------------------------------- STATEMENT CONTEXT


def read_statement_sequence_info(part: ReadPart) -> bytes | None:
    walk = _OptionWalk(part)
    data = part.data
    while True:
        at = walk.position
        if walk.key() == 1 and at + 4 <= len(data):
            length = _get(data, "<h", at + 2)
            if length > 0 and at + 4 + length <= len(data):
                return data[at + 4:at + 4 + length]
        if walk.next() != 0:
            return None


# ---------------------------------------------------------------- heap copies


def heap_copy(part: ReadPart) -> bytes:
    """What a copy of a RESULTSET or OUTPUTPARAMETERS part taken out of the
    validated reply holds: its 16 header bytes and its buffer length of data."""
    return part.header + part.data

