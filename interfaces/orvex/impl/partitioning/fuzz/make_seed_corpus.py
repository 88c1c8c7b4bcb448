"""Writes the seed corpus of partition_info_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

Each seed is the fuzzer's binding byte and PARTITION INFO parts, each
preceded by its 16-bit little-endian length, laid out as
docs/wire-protocol.md ("Partition information and table location")
describes them and written here with struct: round robin, hash and range
nodes (with and without splitting a batch) over integer, decimal, string
and date keys, a hash root split by a range child, and copies with a
count that does not match, a parameter index outside the statement, an
unknown method and a part cut short.
"""

import struct
from seed_corpus import write_seeds


def node(method, keys, partitions):
    out = struct.pack("<B7xii", method, len(keys), len(partitions))
    for index, letter, comparison, granularity in keys:
        out += struct.pack("<iBcBB", index, granularity, letter, comparison, 0)
    for p in partitions:
        out += p
    return out


def locations(ids):
    return struct.pack("<i", len(ids)) + b"".join(struct.pack("<I", i) for i in ids)


def hashed(number, ids):
    return struct.pack("<i", number) + locations(ids)


def ranged(ids, lower, upper=b"", two=False, rest=False):
    return (struct.pack("<B3x", (1 if two else 0) | (2 if rest else 0)) + locations(ids) +
            struct.pack("<i", len(lower)) + lower + struct.pack("<i", len(upper)) + upper)


def parts(*datas):
    return b"".join(struct.pack("<H", len(d)) + d for d in datas)


A, B, C = 0x00000011, 0x01000022, 0x00000033


def seeds():
    yield b"\x00" + parts(node(1, [], [locations([A, B, C])]))
    yield b"\x00" + parts(node(2, [(1, b"I", 2, 0)], [hashed(1, [A]), hashed(2, [B])]))
    yield b"\x03" + parts(node(4, [(1, b"S", 2, 0), (2, b"V", 2, 0)],
                               [hashed(1, [A]), hashed(2, [B]), hashed(3, [C])]))
    yield b"\x00" + parts(node(3, [(1, b"I", 1, 0)],
                               [ranged([A], b"1", b"100", two=True), ranged([B], b"", rest=True)]))
    yield b"\x02" + parts(node(5, [(2, b"C", 2, 0)], [ranged([A], b"12.50"), ranged([B], b"7.00")]))
    yield b"\x01" + parts(node(3, [(1, b"D", 4, 1)], [ranged([A], b"2020"), ranged([B], b"2021")]))
    yield b"\x11" + parts(node(2, [(1, b"V", 2, 0)], [hashed(1, []), hashed(2, [A])]),
                          node(3, [(2, b"I", 5, 0)], [ranged([B], b"5"), ranged([C], b"", rest=True)]))
    yield b"\x00" + parts(node(2, [(1, b"I", 2, 0)], [hashed(1, [A])])[:-3])
    yield b"\x00" + parts(node(2, [(9, b"I", 2, 0)], [hashed(1, [A])]))
    yield b"\x00" + parts(node(7, [(1, b"I", 2, 0)], [hashed(1, [A])]))
    yield b"\x00" + parts(struct.pack("<B7xii", 2, 1, 5) + struct.pack("<iBcBB", 1, 0, b"I", 2, 0)
                          + hashed(1, [A]))


def main():
    write_seeds(seeds())


if __name__ == "__main__":
    main()
