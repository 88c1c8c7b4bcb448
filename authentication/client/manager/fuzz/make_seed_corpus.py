"""Writes the seed corpus of logon_reply_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

Each seed is the fuzzer's length of the first reply (16-bit little-endian),
the first reply and the second. The replies are tokens as the server sends
them, written here from the token layout of codec_parameter.h: the method's
name and a nested token of its data. The first replies are the SCRAM
challenges (salt, server challenge and, for the PBKDF2 method, a 4-byte
iteration count, high byte first, below the fuzzer's limit), an LDAP
challenge and a reply for a method not offered; the second replies the
server's proof. Copies carry the length headers of 3 and 5 bytes, counts
that do not match, and are cut short.
"""

import struct
from seed_corpus import write_seeds


def parameter(data, form=None):
    n = len(data)
    if form == 0xFF:
        return bytes([0xFF]) + struct.pack(">H", n) + data
    if form == 0xF6:
        return bytes([0xF6]) + struct.pack("<H", n) + data
    if form == 0xF7:
        return bytes([0xF7]) + struct.pack("<I", n) + data
    if n <= 245:
        return bytes([n]) + data
    return bytes([0xFF]) + struct.pack(">H", n) + data


def token(parameters, form=None):
    return bytes([len(parameters), 0]) + b"".join(parameter(p, form) for p in parameters)


def reply(name, data, form=None):
    return token([name, token(data, form)], form)


def seed(first, second=b""):
    return struct.pack("<H", len(first)) + first + second


def seeds():
    salt = bytes([0x11]) * 16
    challenge = bytes([0x22]) * 48
    proof = bytes([0x33]) * 32
    pbkdf2 = reply(b"SCRAMPBKDF2SHA256", [salt, challenge, struct.pack(">I", 16)])
    sha256 = reply(b"SCRAMSHA256", [salt, challenge])
    yield seed(pbkdf2, reply(b"SCRAMPBKDF2SHA256", [proof]))
    yield seed(sha256, reply(b"SCRAMSHA256", [proof]))
    yield seed(reply(b"SCRAMPBKDF2SHA256", [salt, challenge, struct.pack(">I", 15000)]))
    yield seed(reply(b"SCRAMSHA256", [salt, challenge], 0xF7), reply(b"SCRAMSHA256", [proof], 0xF6))
    yield seed(reply(b"LDAP", [bytes(range(64)), bytes(32), b"\x01"]))
    yield seed(reply(b"JWT", [b"x"]))
    yield seed(token([b"SCRAMSHA256"]))
    yield seed(sha256[:20])
    yield seed(bytes([3, 0]) + sha256[2:])
    yield seed(bytes([0, 2]) + sha256[2:], b"\x01\x01")


def main():
    write_seeds(seeds())


if __name__ == "__main__":
    main()
