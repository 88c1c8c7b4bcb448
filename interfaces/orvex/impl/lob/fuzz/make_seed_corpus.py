"""Writes the seed corpus of lob_descriptor_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

Each seed is the two choice bytes of the fuzzer (SQL type and target
encoding with the buffer size), a LOB descriptor as docs/wire-protocol.md
lays it out, written here with the struct module, and READLOB chunks
(options byte, length byte, bytes): NULL descriptors, empty values, values
that come whole with the descriptor, values cut at 1,024 bytes and in the
middle of a character, and descriptors whose lengths disagree with the
bytes.
"""

import struct
from seed_corpus import write_seeds


def descriptor(source, options, chars, nbytes, locator, chunk, n=None):
    n = len(chunk) if n is None else n
    return struct.pack("<BBxxqq8si", source, options, chars, nbytes, locator, n) + chunk


def chunks(*pieces):
    out = b""
    for options, data in pieces:
        out += bytes([options, len(data)]) + data
    return out


def seeds():
    loc = bytes(range(1, 9))
    text = "aé€𝄞".encode("utf-8")
    yield bytes([0, 1 | 8 * 10]) + b"\x00\x01"
    yield bytes([2, 0]) + descriptor(1, 6, 0, 0, loc, b"")
    yield bytes([0, 1 | 8 * 10]) + descriptor(2, 6, 5, 5, loc, b"hello")
    yield bytes([1, 4 | 8 * 3]) + descriptor(3, 6, 5, 5, loc, b"hello")
    yield bytes([2, 0 | 8 * 7]) + descriptor(1, 2, 300, 300, loc, bytes(range(200))) + chunks(
        (2, bytes(range(64))), (6, bytes(range(36))))
    yield bytes([1, 2 | 8 * 9]) + descriptor(3, 2, 4, len(text), loc, text[:4]) + chunks(
        (6, text[4:]))
    yield bytes([1, 3 | 8 * 5]) + descriptor(3, 0, 4, len(text), loc, b"") + chunks(
        (2, text[:2]), (6, text[2:]))
    yield bytes([0, 1]) + descriptor(2, 2, 10, 10, loc, b"abc", n=100)
    yield bytes([0, 1]) + descriptor(2, 2, -1, 5, loc, b"abc")
    yield bytes([2, 0 | 8 * 2]) + descriptor(1, 2, 8, 8, loc, b"") + chunks((2, b""), (4, b""))


def main():
    write_seeds(seeds())


if __name__ == "__main__":
    main()
