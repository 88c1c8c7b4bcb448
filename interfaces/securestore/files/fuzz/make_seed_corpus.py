"""Writes the seed corpus of user_store_file_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

Each seed is the fuzzer's choice byte (bit 0: the fuzzer gives the records
their checksums; bit 1: a key file of the next byte's count of bytes
follows), then the data file, laid out as docs/secure-store.md describes
the files and written here with struct (the record length big-endian, as the store
reads it): the records of a connection
profile (server list, user name and an enciphered password envelope),
plain and deleted records, a record written twice, and copies with a
record cut short, a length field past the end, a bad preamble, reserved
bytes set and indicators out of range; key files of the right length and
magic, and of a wrong length, magic or type code.
"""

import struct
from seed_corpus import write_seeds

WRITER = struct.pack(">q", 1700000000) + b"user".ljust(24, b" ") + b"host".ljust(24, b" ")


def record(key, payload, plain=1, deleted=0, raw=0):
    head = b"StashBoxData" + struct.pack(">I", 176 + len(payload)) + b"\x01" + bytes(7)
    body = key.ljust(64, b" ") + WRITER + bytes([deleted, plain, raw]) + bytes(9) + bytes(20)
    return head + body + payload


def key_file(fill=b"\x11", magic=b"StashBoxKey", type_code=1, length=92):
    out = magic + bytes([type_code]) + fill * 24 + WRITER
    return out[:length].ljust(length, b" ")


def seed(data, key=None):
    if key is None:
        return b"\x01" + data
    return b"\x03" + bytes([len(key)]) + key + data


def seeds():
    profile = (record(b"DEFAULT/ENV", b"localhost:30015;db2:30015") + record(b"DEFAULT/USER", b"SYSTEM") +
               record(b"DEFAULT/PASSWORD", bytes(range(128)), plain=0))
    yield seed(profile)
    yield seed(profile, key_file())
    yield seed(profile + record(b"DEFAULT/USER", b"", deleted=1))
    yield seed(profile + record(b"DEFAULT/USER", b"OTHER"))
    yield seed(profile[:-40])
    yield seed(profile[:150])
    yield seed(record(b"DEFAULT/KEY", b"K"), key_file(length=91))
    yield seed(record(b"DEFAULT/KEY", b"K"), key_file(magic=b"StashBoxKez"))
    yield seed(record(b"DEFAULT/KEY", b"K"), key_file(type_code=2))
    broken = bytearray(record(b"A/B", b"x"))
    broken[20] = 1  # a reserved byte
    yield seed(bytes(broken))
    yield seed(record(b"A/B", b"x", plain=2))
    yield seed(b"StashBoxDatb" + record(b"A/B", b"x")[12:])
    yield seed(record(b"A/B", b"x")[:12] + struct.pack(">I", 98641) + record(b"A/B", b"x")[16:])
    yield seed(record(b"A/B", b"x")[:24])
    yield b"\x00" + profile


def main():
    write_seeds(seeds())


if __name__ == "__main__":
    main()
