"""Writes the seed corpus of itab_chunk_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

Each seed is two bytes of shared-memory capacity (little-endian) and the
data of an ITAB chunk part: chunks of a few rows with table, box and
string segments encoded by the Python reference encoder beside the tests
(../testing/fill_compress_tables.py), at the exact capacity and one byte
short of it, and copies with one header field or segment length broken,
so that the fuzzer starts at the edges of each check.
"""

import hashlib
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "testing"))

import fill_compress_tables as fc  # noqa: E402


def chunk(rows, table, box, strings, metadata=64):
    box_off = (metadata + len(table) + 7) & ~7 if box else 0
    after = box_off + len(box) if box else metadata + len(table)
    str_off = (after + 7) & ~7 if strings else 0
    size = max(metadata + len(table), after, str_off + len(strings))
    header = struct.pack("<IBBxxQQQQQQQ", rows, 1, 1, metadata, len(table), 0, len(strings),
                         len(strings), 0, len(box))
    meta = bytearray(header + bytes(metadata - 64))
    struct.pack_into("<Q", meta, 48, metadata + len(table) if box else 0)
    struct.pack_into("<Q", meta, 24, metadata + len(table) + len(box) if strings else 0)
    body = bytes(meta)
    if table:
        enc = fc.encode_words(table)
        body += struct.pack("<q", len(enc)) + enc
    if box:
        enc = fc.encode_words(box)
        body += struct.pack("<q", len(enc)) + enc
    if strings:
        enc = fc.encode_shorts(strings)
        body += struct.pack("<q", len(enc)) + enc
    return size, struct.pack("<q", len(body)) + body


def seeds():
    row = b"\x01\x00\x00\x00" + "ab    ".encode("utf-16-le") + bytes(8)
    samples = [
        chunk(0, b"", b"", b""),
        chunk(3, row * 3, b"", b""),
        chunk(7, row * 7, bytes(12) + b"\x07\0\0\0", "hello, world".encode("utf-16-le")),
        chunk(40, row * 40, b" \0 \0" * 30, "\u4e00abc".encode("utf-16-le") * 20, 96),
    ]
    for size, data in samples:
        yield struct.pack("<H", size) + data
        yield struct.pack("<H", max(size - 1, 0)) + data
        for at, value in [(8 + 8, 63), (8 + 16, 1 << 40), (8 + 48, 1001), (8 + 24, 2**64 - 3)]:
            broken = bytearray(data)
            struct.pack_into("<Q", broken, at, value)
            yield struct.pack("<H", size) + bytes(broken)
        if len(data) > 80:
            broken = bytearray(data)
            struct.pack_into("<q", broken, 8 + 64, len(data))
            yield struct.pack("<H", size) + bytes(broken)
            yield struct.pack("<H", size) + data[:80]
    for name, data in fc.word_samples():
        yield struct.pack("<H", len(data)) + fc.encode_words(data)
    for name, data in fc.short_samples():
        yield struct.pack("<H", len(data)) + fc.encode_shorts(data)


def main(directory):
    os.makedirs(directory, exist_ok=True)
    count = 0
    for seed in seeds():
        name = hashlib.sha1(seed).hexdigest()
        with open(os.path.join(directory, name), "wb") as handle:
            handle.write(seed)
        count += 1
    print(f"itab_chunk_fuzzer: {count} seeds")


if __name__ == "__main__":
    main(sys.argv[1])
