"""The fill compression of internal-table chunks against the encodings
written out by hand (the cases the format's description lists), round
trips of generated segments, the decoder's numbered checks, and chunks in
their wire form."""

import random
import struct

import pytest

from calder_testserver.protocol import ProtocolError
from calder_testserver.protocol.itab_chunks import (DecodeFailure, chunk_of, chunk_wire,
                                                    compress_shorts, compress_words,
                                                    decompress_shorts, decompress_words,
                                                    read_chunk)

WORD = b"\x01\x02\x03\x04"


@pytest.mark.parametrize("data, encoded", [
    (bytes(4000), bytes([0]) + bytes([0, 255, 0]) * 3 + bytes([0, 235, 0])),
    (WORD + b"\x09", bytes([1, 1]) + WORD + b"\x09"),
    (WORD * 255, bytes([0, 255]) + WORD * 254 + bytes([1]) + WORD),
    (WORD + bytes(8), bytes([0, 1]) + WORD + bytes([2, 0])),  # ends with its run pair
    (b" \0\0\0" + b"\0\0 \0", bytes([0, 0, 1, 1, 0, 1, 2])),  # two fillers, two runs
    (b" \0 \0" * 3 + b"\x07", bytes([1, 0, 3, 3, 7])),
    (b"", bytes([0])),
])
def test_word_encoding(data, encoded):
    assert compress_words(data) == encoded
    assert decompress_words(encoded, len(data)) == data


@pytest.mark.parametrize("data, encoded, decoded", [
    (b"A\0B\0C\0", bytes([0, 2, 0x41, 0x42, 0x43, 0]), b"A\0B\0C\0"),
    (b"\xac\x20A\0B\0", bytes([1, 0xAC, 0x20, 2, 0x41, 0x42]), b"\xac\x20A\0B\0"),
    (b"A", b"", b""),
    (b"A\0B", b"A\0", b"A\0"),  # an input of 2 or 3 bytes: its first unit alone
])
def test_short_encoding(data, encoded, decoded):
    assert compress_shorts(data) == encoded
    assert decompress_shorts(encoded, len(data)) == decoded


def segment(rng: random.Random, units: int, width: int) -> bytes:
    """Runs of filler or small units between literal ones, as rows hold them."""
    out = bytearray()
    while len(out) < units * width:
        kind = rng.random()
        if kind < 0.4:
            out += (b"\0\0" if rng.random() < 0.5 else b" \0") * rng.randrange(1, 700)
        elif kind < 0.7:
            out += bytes([rng.randrange(128), 0]) * rng.randrange(1, 300)
        else:
            out += bytes(rng.randrange(256) for _ in range(rng.randrange(1, 1200)))
    return bytes(out[:units * width + rng.randrange(width)])


@pytest.mark.parametrize("seed", range(30))
def test_round_trips(seed):
    rng = random.Random(seed)
    words = segment(rng, rng.randrange(0, 2000), 4)
    assert decompress_words(compress_words(words), len(words)) == words
    shorts = segment(rng, rng.randrange(0, 2000), 2)
    whole = shorts[:len(shorts) - len(shorts) % 2]
    decoded = decompress_shorts(compress_shorts(shorts), len(whole))
    assert decoded == (whole if len(whole) >= 4 else whole[:2])


@pytest.mark.parametrize("encoded, capacity, number, written", [
    (b"", 10, 595, 0),
    (bytes([4]), 10, 605, 0),
    (bytes([0, 1]) + WORD + bytes([1, 4]), 10, 665, 4),
    (bytes([0, 1]) + WORD + bytes([0, 0]), 10, 648, 4),
    (bytes([0, 2]) + WORD, 10, 630, 0),
    (bytes([0, 1]) + WORD, 3, 634, 0),
    (bytes([0, 0, 3, 0]), 8, 669, 0),
    (bytes([0, 0, 3]), 8, 643, 0),
    (bytes([0, 255]) + WORD * 10, 9999, 616, 0),
    (bytes([2, 1]) + WORD + b"\x05\x06", 5, 688, 4),
])
def test_the_word_decoder_names_its_failed_check(encoded, capacity, number, written):
    with pytest.raises(DecodeFailure) as failed:
        decompress_words(encoded, capacity)
    assert (failed.value.number, failed.value.written) == (number, written)


def test_chunks_in_their_wire_form():
    table = struct.pack("<ii", 7, 0) * 3
    strings = "ab".encode("utf-16-le")
    wire = chunk_wire(chunk_of(3, table, strings))
    (length,) = struct.unpack_from("<q", wire)
    assert length == len(wire) - 8
    header = struct.unpack_from("<IBB2xQQQQQQQ", wire, 8)
    assert header == (3, 1, 1, 64, 24, 88, 4, 4, 0, 0)
    chunk = read_chunk(wire)
    assert (chunk.table, chunk.strings, chunk.box) == (table, strings, b"")
    for broken in (wire[:-1], wire + b"\0", wire[:8 + 63]):
        with pytest.raises(ProtocolError):
            read_chunk(broken)


def test_a_chunk_larger_than_the_reader_takes_is_refused_before_it_is_decoded():
    # 2 encoded bytes a run of 255 zero words: a header that announces a huge table
    encoded = bytes([0]) + bytes([0, 255, 0]) * 1000
    header = struct.pack("<IBB2xQQQQQQQ", 1, 1, 1, 64, 1 << 40, 0, 0, 0, 0, 0)
    body = header + struct.pack("<q", len(encoded)) + encoded
    with pytest.raises(ProtocolError, match="more than"):
        read_chunk(struct.pack("<q", len(body)) + body, limit=1 << 20)
