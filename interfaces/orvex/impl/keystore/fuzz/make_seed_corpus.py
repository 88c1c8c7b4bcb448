"""Writes the seed corpus of key_store_file_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

The seeds are unsealed object store files laid out as
docs/key-store-file.md describes them, written here with struct: header 1
(magic, version, flags, header 2's offset, salt), header 2 (block unit,
generation, page size, journal fields), index page 0 with object entries
and their slots; key objects named by key id texts whose data is a key
record (name, database name, type, algorithm, private and public value,
end mark). Copies have a journal set, a link to a second index page, a
sealed flag, slots past the end, and are cut short.
"""

import struct
from seed_corpus import write_seeds

MAGIC = b"WYDObjectStore\0\0"
PAGE = 4096
DATA_START = 192 + PAGE


def header1(flags=1):
    return (MAGIC + struct.pack("<IIII", 0, flags, 64, 0) + bytes(range(16))).ljust(64, b"\0")


def header2(generation=1, journal=(0, 0, 0), flags=0):
    length, copy, target = journal
    out = MAGIC + struct.pack("<IIII", flags, 128, 16, generation) + bytes(16)
    out += struct.pack("<IIQQ", PAGE, length, copy, target)
    return out.ljust(128, b"\0")


def entry(name, length, offset, slot, state=2, type_=1, flags=0):
    out = name.encode().ljust(84, b"\0")
    out += struct.pack("<IQIHHHH", length, offset, slot, state, type_, flags, 0)
    return out.ljust(128, b"\0")


def field(name, value):
    return struct.pack("<I", len(name)) + name + struct.pack("<I", len(value)) + value


def key_record(name, database):
    return (field(b"Name", name) + field(b"DatabaseName", database) + field(b"Type", b"KeyPair") +
            field(b"Algorithm", b"RSA-OAEP-2048") + field(b"Value", bytes(range(48))) +
            field(b"PublicValue", bytes(range(32, 64))) + bytes(4))


def store(objects, flags=1, journal=(0, 0, 0), h2flags=0):
    entries = b""
    slots = b""
    for name, data, type_ in objects:
        slot = -(-len(data) // 16) * 16
        entries += entry(name, len(data), DATA_START + len(slots), slot, type_=type_)
        slots += data.ljust(slot, b"\0")
    page = entries.ljust(PAGE, b"\0")
    return header1(flags) + header2(journal=journal, flags=h2flags) + page + slots


def seeds():
    keys = [("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", key_record(b"k1", b"DB1"), 1),
            ("00000000-0000-0000-0000-000000000001", key_record(b"", b""), 1),
            ("plain object", b"some bytes", 7)]
    full = store(keys)
    yield full
    yield store([])
    yield store(keys[:1])
    yield full[:DATA_START + 40]
    yield full[:100]
    yield store(keys, flags=3)
    yield store(keys, journal=(PAGE, len(full), 192), h2flags=1) + full[192:192 + PAGE]
    link = store(keys[:1])
    linked = bytearray(link)
    linked[192 + 31 * 128:192 + 32 * 128] = entry("__indexpage1", PAGE, len(link), PAGE, state=1,
                                                  type_=0)
    yield bytes(linked) + entry("second", 3, len(link) + PAGE, 16).ljust(PAGE, b"\0") + b"abc"
    yield header1(0)[:40]
    yield b""


def main():
    write_seeds(seeds())


if __name__ == "__main__":
    main()
