"""Internal-table chunks (docs/wire-protocol.md, "Internal tables"): the
64-byte chunk header, the wire form of a chunk in the ITAB RESULT CHUNK
part (56) and its fill compression, all little-endian.

    wire = chunk_wire(Chunk(header, metadata, table, box, strings))
    chunk = read_chunk(part.data)                 # ProtocolError when broken

Word encoding (table and box segments, 4-byte words of two 16-bit units;
a word is filler when each unit is 0 or a blank 0x0020): one byte t (the
trailing byte count, 0-3); groups of a count byte c and c literal words
(255: 254 words and another count byte), each followed, unless the groups
end, by a run pair (length 1-255, filler code 0-3: which units are
blanks, bit 0 the first); the t trailing bytes.

Short encoding (string segment, 16-bit units; small units are below 128):
groups of a count byte and that many literal units (255 as above), each
followed, while at least 3 encoded bytes remain, by a run (length 2-253,
then one byte per small unit); then, when bytes remain, one final raw unit.
An odd last byte is not encoded.

The decoders check every read and write and raise ProtocolError; the word
decoder's message names the failed check by its number (FAILURES).
"""

import struct
from dataclasses import dataclass

from .errors import ProtocolError

HEADER = struct.Struct("<IBB2xQQQQQQQ")  # 64 bytes
HEADER_SIZE = HEADER.size
BLANK = 0x20
FULL_BLOCK = 254  # literal units of a count byte 255
_LONGEST_RUN = 255
_LONGEST_SHORT_RUN = 253
_FILLER_WORDS = {0: b"\0\0\0\0", 1: b" \0\0\0", 2: b"\0\0 \0", 3: b" \0 \0"}
_FILLER_CODES = {word: code for code, word in _FILLER_WORDS.items()}
FAILURES = {
    595: "source length 0", 605: "trailing byte count above 3",
    616: "a full literal block or the count byte after it reaches past the groups",
    620: "a full literal block does not fit into the destination",
    630: "literal words reach past the groups", 634: "literal words do not fit",
    643: "run pair reaches past the groups", 648: "run length 0", 665: "filler code above 3",
    669: "run does not fit into the destination", 684: "trailing bytes reach past the source",
    688: "trailing bytes do not fit into the destination",
}


class DecodeFailure(ProtocolError):
    def __init__(self, number: int, written: int):
        super().__init__(f"fill decoding fails check {number} ({FAILURES[number]}) after "
                         f"{written} bytes")
        self.number = number
        self.written = written


class _Groups:
    """The output of an encoder: groups of a count byte and literal units,
    each closed by whatever follows it (a run)."""

    def __init__(self, out: bytearray):
        self.out = out
        self._open()

    def _open(self) -> None:
        self.count_at, self.literals = len(self.out), 0
        self.out.append(0)

    def literal(self, unit: bytes) -> None:
        if self.literals == FULL_BLOCK:  # 255: a full block, the group goes on
            self.out[self.count_at] = 255
            self._open()
        self.out += unit
        self.literals += 1

    def close(self) -> None:
        """The group ends here; what is appended next follows its literals."""
        self.out[self.count_at] = self.literals

    def next(self) -> None:
        self._open()

    def finish(self) -> None:
        """The last group: its count byte, or none when it holds nothing."""
        if self.literals:
            self.close()
        else:
            del self.out[self.count_at]


def compress_words(data: bytes) -> bytes:
    trailing = len(data) % 4
    out = bytearray([trailing])
    groups = _Groups(out)
    words = [data[i:i + 4] for i in range(0, len(data) - trailing, 4)]
    at = 0
    while at < len(words):
        word = words[at]
        code = _FILLER_CODES.get(word)
        if code is None:
            groups.literal(word)
            at += 1
            continue
        groups.close()
        run = 1
        while run < _LONGEST_RUN and at + run < len(words) and words[at + run] == word:
            run += 1
        out += bytes([run, code])
        at += run
        groups.next()
    groups.finish()
    return bytes(out + data[len(data) - trailing:])


def decompress_words(data: bytes, capacity: int) -> bytes:
    """The decoded bytes; DecodeFailure (with the check's number) when the
    encoded bytes are broken or the result would exceed capacity."""
    out = bytearray()
    if not data:
        raise DecodeFailure(595, 0)
    trailing = data[0]
    if trailing > 3:
        raise DecodeFailure(605, 0)
    end = len(data) - trailing
    at = 1

    def copy(n: int, beyond: int, overflow: int) -> None:
        nonlocal at
        if at + n > end:
            raise DecodeFailure(beyond, len(out))
        if len(out) + n > capacity:
            raise DecodeFailure(overflow, len(out))
        out.extend(data[at:at + n])
        at += n
    while at < end:
        count = data[at]
        at += 1
        while count == 255:
            if at + 4 * FULL_BLOCK + 1 > end:
                raise DecodeFailure(616, len(out))
            copy(4 * FULL_BLOCK, 616, 620)
            count = data[at]
            at += 1
        if count:
            copy(4 * count, 630, 634)
        if at >= end:
            break
        if at + 2 > end:
            raise DecodeFailure(643, len(out))
        run, code = data[at], data[at + 1]
        at += 2
        if run == 0:
            raise DecodeFailure(648, len(out))
        if code > 3:
            raise DecodeFailure(665, len(out))
        if len(out) + 4 * run > capacity:
            raise DecodeFailure(669, len(out))
        out += _FILLER_WORDS[code] * run
    if trailing:
        if end < 1:
            raise DecodeFailure(684, len(out))
        if len(out) + trailing > capacity:
            raise DecodeFailure(688, len(out))
        out += data[end:]
    return bytes(out)


def compress_shorts(data: bytes) -> bytes:
    units = [data[i:i + 2] for i in range(0, len(data) - 1, 2)]
    if not units:
        return b""
    held = len(units) - 1  # the last whole unit is held back
    out = bytearray()
    groups = _Groups(out)
    at = 0

    def small(unit: bytes) -> bool:
        return unit[1] == 0 and unit[0] < 0x80
    while at < held:
        if not (small(units[at]) and small(units[at + 1])):
            groups.literal(units[at])
            at += 1
            continue
        groups.close()
        start = at
        length_at = len(out)
        out += bytes([0, units[at][0], units[at + 1][0]])
        at += 2
        while at < held and at - start < _LONGEST_SHORT_RUN and small(units[at]):
            out.append(units[at][0])
            at += 1
        out[length_at] = at - start
        groups.next()
    groups.finish()
    if at == held:
        out += units[held]
    return bytes(out)


def decompress_shorts(data: bytes, capacity: int) -> bytes:
    out = bytearray()
    at = 0

    def take(n: int) -> bytes:
        nonlocal at
        if at + n > len(data) or len(out) + n > capacity:
            raise ProtocolError(f"short decoding: {n} bytes at {at} reach past the encoded "
                                "bytes or the destination")
        piece = data[at:at + n]
        at += n
        return piece
    while len(data) - at >= 3:
        count = data[at]
        at += 1
        while count == 255:
            out += take(2 * FULL_BLOCK)
            if at >= len(data):
                raise ProtocolError("short decoding: no count byte after a full block")
            count = data[at]
            at += 1
        out += take(2 * count)
        if len(data) - at < 3:
            break
        run = data[at]
        at += 1
        if run == 0:
            raise ProtocolError(f"short decoding: run length 0 at {at - 1}")
        values = data[at:at + run]
        if len(values) < run or len(out) + 2 * run > capacity:
            raise ProtocolError(f"short decoding: a run of {run} reaches past the encoded "
                                "bytes or the destination")
        at += run
        out += b"".join(bytes([v, 0]) for v in values)
    if at < len(data):
        out += take(2)
    if at != len(data):
        raise ProtocolError(f"short decoding: {len(data) - at} bytes after the final unit")
    return bytes(out)


@dataclass(frozen=True)
class ChunkHeader:
    row_count: int
    box_complete: bool = True
    strings_complete: bool = True
    table_offset: int = HEADER_SIZE
    table_length: int = 0
    strings_offset: int = 0
    strings_length: int = 0
    strings_total: int = 0
    box_offset: int = 0
    box_length: int = 0

    def pack(self) -> bytes:
        return HEADER.pack(self.row_count, int(self.box_complete), int(self.strings_complete),
                           self.table_offset, self.table_length, self.strings_offset,
                           self.strings_length, self.strings_total, self.box_offset,
                           self.box_length)


@dataclass(frozen=True)
class Chunk:
    header: ChunkHeader
    metadata: bytes  # the first TAB_OFF bytes, the header included
    table: bytes = b""
    box: bytes = b""
    strings: bytes = b""


def chunk_of(row_count: int, table: bytes, strings: bytes = b"") -> Chunk:
    """A complete chunk of the rows and their string segment, the segments
    one after the other behind a metadata area of the header alone."""
    header = ChunkHeader(row_count, True, True, HEADER_SIZE, len(table),
                         HEADER_SIZE + len(table) if strings else 0, len(strings), len(strings))
    return Chunk(header, header.pack(), table, b"", strings)


def chunk_wire(chunk: Chunk) -> bytes:
    """The content of the ITAB RESULT CHUNK part."""
    body = bytearray(chunk.metadata)
    for segment, encode in ((chunk.table, compress_words), (chunk.box, compress_words),
                            (chunk.strings, compress_shorts)):
        if segment:
            encoded = encode(segment)
            body += struct.pack("<q", len(encoded)) + encoded
    return struct.pack("<q", len(body)) + bytes(body)


def read_chunk(data: bytes, limit: int = 1 << 31) -> Chunk:
    """The chunk of an ITAB RESULT CHUNK part's data: its int64 length and
    what follows, which must end where the data end; limit bounds each
    decoded segment."""
    if len(data) < 8 + HEADER_SIZE:
        raise ProtocolError(f"ITAB chunk of {len(data)} bytes holds no chunk header")
    (length,) = struct.unpack_from("<q", data)
    if length != len(data) - 8:
        raise ProtocolError(f"ITAB chunk announces {length} bytes, {len(data) - 8} follow")
    fields = HEADER.unpack_from(data, 8)
    header = ChunkHeader(fields[0], bool(fields[1]), bool(fields[2]), *fields[3:])
    if not HEADER_SIZE <= header.table_offset <= length:
        raise ProtocolError(f"ITAB chunk: metadata of {header.table_offset} bytes in a chunk "
                            f"of {length}")
    at = 8 + header.table_offset
    segments = []
    for size, decode, what in ((header.table_length, decompress_words, "table"),
                               (header.box_length, decompress_words, "box"),
                               (header.strings_length, decompress_shorts, "string")):
        if not size:
            segments.append(b"")
            continue
        if at + 8 > len(data):
            raise ProtocolError(f"ITAB chunk: no length of the {what} segment")
        (encoded,) = struct.unpack_from("<q", data, at)
        at += 8
        if encoded < 0 or at + encoded > len(data):
            raise ProtocolError(f"ITAB chunk: the {what} segment of {encoded} bytes runs past "
                                "the chunk")
        if size > limit:
            raise ProtocolError(f"ITAB chunk: a {what} segment of {size} bytes, more than "
                                f"the {limit} taken")
        decoded = decode(data[at:at + encoded], size)
        if len(decoded) != size:
            raise ProtocolError(f"ITAB chunk: the {what} segment decodes to {len(decoded)} "
                                f"bytes, not {size}")
        segments.append(decoded)
        at += encoded
    if at != len(data):
        raise ProtocolError(f"ITAB chunk: {len(data) - at} bytes after its segments")
    return Chunk(header, data[8:8 + header.table_offset], *segments)
