#!/usr/bin/python3
"""Writes the reference table of the fill compression tests from a Python
encoder and decoder of its own, written from the format's description
(fill_compress.h):

* fill_compress_rows.inc: input bytes, their word or short encoding, and
  the bytes decoding gives back (the short encoding drops an odd last
  byte). Each encoding is decoded again here and must give those bytes.

Run from anywhere: /usr/bin/python3 fill_compress_tables.py [--check]
"""

import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Table, main  # noqa: E402

GENERATOR = "fill_compress_tables.py"

FILLERS = {b"\0\0\0\0": 0, b" \0\0\0": 1, b"\0\0 \0": 2, b" \0 \0": 3}


def encode_words(data: bytes) -> bytes:
    """Groups of literal words, each but the last closed by a run pair."""
    words = [data[i:i + 4] for i in range(0, len(data) - len(data) % 4, 4)]
    tail = data[len(words) * 4:]
    out = bytearray([len(tail)])
    literals = []  # the literal words of the open group

    def flush_literals():
        while len(literals) > 254:
            out.append(255)
            out.extend(b"".join(literals[:254]))
            del literals[:254]
        out.append(len(literals))
        out.extend(b"".join(literals))
        literals.clear()

    i = 0
    while i < len(words):
        w = words[i]
        if w not in FILLERS:
            literals.append(w)
            i += 1
            continue
        run = 1
        while run < 255 and i + run < len(words) and words[i + run] == w:
            run += 1
        flush_literals()
        out.extend([run, FILLERS[w]])
        i += run
    if literals:
        flush_literals()
    return bytes(out) + tail


def decode_words(enc: bytes) -> bytes:
    trailing = enc[0]
    assert trailing <= 3
    end = len(enc) - trailing
    out = bytearray()
    pos = 1
    codes = {v: k for k, v in FILLERS.items()}
    while pos < end:
        count = enc[pos]
        pos += 1
        while count == 255:
            out += enc[pos:pos + 1016]
            pos += 1016
            count = enc[pos]
            pos += 1
        out += enc[pos:pos + 4 * count]
        pos += 4 * count
        assert pos <= end
        if pos == end:
            break
        run, code = enc[pos], enc[pos + 1]
        assert run >= 1 and code <= 3
        out += codes[code] * run
        pos += 2
    return bytes(out) + enc[end:]


def encode_shorts(data: bytes) -> bytes:
    units = [struct.unpack_from("<H", data, i)[0] for i in range(0, len(data) - 1, 2)]
    if not units:
        return b""
    held = len(units) - 1
    out = bytearray()
    literals = []
    pos = 0

    def flush_literals():
        while len(literals) > 254:
            out.append(255)
            for u in literals[:254]:
                out.extend(struct.pack("<H", u))
            del literals[:254]
        out.append(len(literals))
        for u in literals:
            out.extend(struct.pack("<H", u))
        literals.clear()

    while pos < held:
        if units[pos] >= 128 or units[pos + 1] >= 128:
            literals.append(units[pos])
            pos += 1
            continue
        flush_literals()
        run = [units[pos], units[pos + 1]]
        pos += 2
        while pos < held and len(run) < 253 and units[pos] < 128:
            run.append(units[pos])
            pos += 1
        out.append(len(run))
        out += bytes(run)
    if literals:
        flush_literals()
    if pos == held:
        out += struct.pack("<H", units[held])
    return bytes(out)


def decode_shorts(enc: bytes) -> bytes:
    out = bytearray()
    pos = 0
    while len(enc) - pos >= 3:
        count = enc[pos]
        pos += 1
        while count == 255:
            out += enc[pos:pos + 508]
            pos += 508
            count = enc[pos]
            pos += 1
        out += enc[pos:pos + 2 * count]
        pos += 2 * count
        if len(enc) - pos < 3:
            break
        run = enc[pos]
        pos += 1
        assert run >= 1
        for b in enc[pos:pos + run]:
            out += bytes([b, 0])
        pos += run
    if pos < len(enc):
        assert len(enc) - pos == 2
        out += enc[pos:pos + 2]
    return bytes(out)


def word_samples():
    rng = random.Random(38)
    lit = b"ABCD"
    yield "empty", b""
    yield "one_trailing", b"x"
    yield "three_trailing", b"xyz"
    yield "zeros_4000", bytes(4000)
    yield "literal_then_trailing", lit + b"q"
    yield "single_zero_word", bytes(4)
    yield "each_filler_code", b"".join(FILLERS) + lit
    yield "different_fillers", b"\0\0\0\0" + b" \0 \0"
    yield "last_word_filler", lit * 3 + b" \0\0\0"
    yield "blank_and_other_bit", b" \0\x01\0" + b"\0 \0\0"
    yield "literals_253", lit * 253
    yield "literals_254", lit * 254
    yield "literals_255", lit * 255
    yield "literals_254_then_filler", lit * 254 + bytes(8)
    yield "literals_509_trailing", lit * 509 + b"ab"
    yield "run_254", bytes(4 * 254) + lit
    yield "run_255", bytes(4 * 255) + lit
    yield "run_256", bytes(4 * 256) + lit
    yield "blank_run_600", b" \0 \0" * 600 + b"zz"
    for n in (13, 100, 1021, 3000):
        data = bytearray()
        while len(data) < n:
            pick = rng.random()
            if pick < 0.4:
                data += rng.choice(list(FILLERS)) * rng.randint(1, 300)
            else:
                data += bytes(rng.randint(0, 255) for _ in range(rng.randint(1, 40)))
        yield f"mixed_{n}", bytes(data[:n])


def short_samples():
    rng = random.Random(17)

    def units(*values):
        return b"".join(struct.pack("<H", v) for v in values)

    yield "empty", b""
    yield "one_byte", b"A"
    yield "one_unit", units(0x41)
    yield "one_unit_and_byte", units(0x141) + b"z"
    yield "abc", units(0x41, 0x42, 0x43)
    yield "ab", units(0x41, 0x42)
    yield "wide_then_small", units(0x100, 0x41)
    yield "small_wide_small", units(0x41, 0x42, 0x100, 0x43)
    yield "small_then_127_128", units(0x7F, 0x80, 0x7F)
    yield "run_253", units(*([0x61] * 253)) + units(0x100)
    yield "run_254", units(*([0x61] * 254)) + units(0x100)
    yield "run_600_ascii", units(*[0x20 + i % 90 for i in range(600)])
    yield "literals_254", units(*([0x4E00] * 255))
    yield "literals_255", units(*([0x4E00] * 256))
    yield "literals_600", units(*[0x4E00 + i for i in range(600)])
    yield "odd_tail", units(0x4E00, 0x41, 0x42) + b"\x07"
    for n in (9, 64, 555, 2048):
        data = bytearray()
        while len(data) < n:
            if rng.random() < 0.5:
                data += units(*[rng.randint(0, 127) for _ in range(rng.randint(1, 300))])
            else:
                data += units(*[rng.randint(128, 0xFFFF) for _ in range(rng.randint(1, 60))])
        yield f"mixed_{n}", bytes(data[:n])


def table() -> Table:
    t = Table("fill_compress_rows.inc", GENERATOR,
              ["Segment bytes, their fill encoding and what decoding gives back (Python "
               "encoder and decoder written from the format's description)."],
              ["group", "id", "input", "encoded", "decoded"])
    t.group("words", "the word encoding of table and box segments")
    for name, data in word_samples():
        enc = encode_words(data)
        assert decode_words(enc) == data, name
        t.row(name, data, enc, data)
    t.group("shorts", "the short encoding of string segments")
    for name, data in short_samples():
        enc = encode_shorts(data)
        back = decode_shorts(enc)
        assert back == data[:len(data) - len(data) % 2], name
        t.row(name, data, enc, back)
    return t


if __name__ == "__main__":
    sys.exit(main(HERE, [table()]))
