"""Writes the seed corpus of capture_file_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

Each seed is the fuzzer's byte of reply read sizes, the send file's length
(16-bit little-endian), the send file and the receive file, laid out as
docs/wire-protocol.md ("Capture files") describes them and written here
with struct: the three header records, the 14-byte initialization request
and request packets (a header, a segment, a COMMAND part) in the send file;
the 8-byte initialization reply, then 56-byte reply headers and bodies in
the receive file. Copies have a record length past the end, a huge record
length, no end of header, or are cut short.
"""

import struct
from seed_corpus import write_seeds


def record(data):
    return struct.pack("<I", len(data)) + data


def header(title):
    return record(title + b"\0") + record(b"1.0.0\0") + record(b"End of Header\0")


def padded(data):
    return data + b"\0" * (-len(data) % 8)


def request(message_type, command, packets=1):
    part = struct.pack("<BBhiii", 3, 0, 1, 0, len(command), len(padded(command)))
    part += padded(command)
    segment_length = 24 + len(part)
    segment = struct.pack("<iiHhBBBB8x", segment_length, 0, 1, 1, 1, message_type, 0, 0) + part
    return packet_header(packets, len(segment)) + segment


def packet_header(packets, varpart):
    return struct.pack("<qiIIHBBI4x", 7, packets, varpart, varpart, 1, 0, 0, 0)


def reply(body):
    segment = struct.pack("<iiHhBBh8x", 24 + len(body), 0, 1, 1, 2, 0, 1)
    return packet_header(1, 24 + len(body)) + segment, body


INIT_REQUEST = bytes([0xFF] * 4 + [0] * 10)
INIT_REPLY = bytes(8)


def capture(sizes, sends, replies):
    send = header(b"Request Packets") + record(INIT_REQUEST) + b"".join(record(s) for s in sends)
    recv = header(b"Reply Packets") + record(INIT_REPLY)
    for head, body in replies:
        recv += record(head) + record(body)
    return bytes([sizes]) + struct.pack("<H", len(send)) + send + recv


def seeds():
    select = request(2, b"select 1")
    prepare = request(3, b"select * from t where a = ?")
    body = bytes(range(40))
    yield capture(0b01010100, [select], [reply(body)])
    yield capture(0b01010100, [prepare, request(13, b"")], [reply(body), reply(b"")])
    yield capture(0, [select], [])
    good = capture(0b01010100, [select], [reply(body)])
    yield good[:len(good) - 20]
    yield good[:3] + good[3:].replace(struct.pack("<I", 40), struct.pack("<I", 0x7FFFFFF0), 1)
    yield good[:3] + good[3:].replace(b"End of Header", b"End of Hxader")
    yield bytes([0x55]) + struct.pack("<H", 0) + header(b"Reply Packets") + record(b"\0" * 8)


def main():
    write_seeds(seeds())


if __name__ == "__main__":
    main()
