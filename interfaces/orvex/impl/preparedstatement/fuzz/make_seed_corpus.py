"""Writes the seed corpus of parameter_metadata_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

Each seed is the fuzzer's choice byte (bit 0 the extension area, bits 1-7
the argument count) and the data of a PARAMETERMETADATA part laid out as
docs/wire-protocol.md ("Parameter descriptors and names") describes it,
written here with struct: 16-byte descriptors of IN, IN OUT and OUT
parameters of integer, decimal, character, binary, date and LOB types,
named and unnamed, the extension area with a flagged key id, and copies
with a name offset past the end, a bad name header, an unknown type code
and a count larger than the descriptors.
"""

import struct
from seed_corpus import write_seeds

NO_NAME = 0xFFFFFFFF


def descriptor(type_code, mode, name=NO_NAME, length=0, fraction=0, options=1):
    return struct.pack("<BBBxIihxx", options, type_code, mode, name, length, fraction)


def names(*texts):
    out = b""
    offsets = []
    for t in texts:
        offsets.append(len(out))
        out += bytes([len(t)]) + t
    return offsets, out


def seed(count, data, extension=False):
    return bytes([count << 1 | (1 if extension else 0)]) + data


def seeds():
    yield seed(2, descriptor(3, 1, length=10) + descriptor(11, 1, length=20))
    offsets, area = names(b"ID", b"NAME", "PR\xc3\x84FIX".encode("latin-1"))
    yield seed(3, descriptor(3, 1, offsets[0], 10) + descriptor(11, 2, offsets[1], 40) +
               descriptor(5, 4, offsets[2], 18, 2) + area)
    yield seed(6, descriptor(4, 1, length=19) + descriptor(5, 1, length=38, fraction=32767) +
               descriptor(14, 1) + descriptor(13, 4, length=16) + descriptor(25, 1) +
               descriptor(27, 4))
    key = bytes(range(16))
    yield seed(2, descriptor(3, 1, length=10) + descriptor(13, 1, length=32) +
               b"\x00" + b"\x01" + key, extension=True)
    yield seed(1, descriptor(3, 1, 5, 10) + bytes([3]) + b"AB")
    yield seed(1, descriptor(3, 1, 0, 10) + bytes([0xF8]) + b"x")
    yield seed(1, descriptor(0x7E, 1))
    yield seed(4, descriptor(3, 1, length=10))
    yield seed(0, b"")


def main():
    write_seeds(seeds())


if __name__ == "__main__":
    main()
