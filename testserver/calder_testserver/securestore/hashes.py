"""SHA-1 (FIPS 180-4), HMAC (RFC 2104) and CRC-32 as the store uses them.

- sha1: the standard digest, 20 bytes big-endian.
- hmac: over any of this module's hashes (SHA-1 here); the key block K0 is
  the key zero-filled to the block size, or the digest of a longer key
  zero-filled; inner hash over K0 ^ 0x36 and the message, outer hash over
  K0 ^ 0x5c and the inner digest.
- Crc32: the reflected CRC-32 (polynomial 0xEDB88320) whose stored value
  starts at 0 and is inverted before and after each update, so that updates
  chain; the digest is the value as 4 bytes, most significant first.
"""

import struct

SHA1_BLOCK_SIZE = 64
SHA1_DIGEST_SIZE = 20
_SHA1_INITIAL = (0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0)


def _rotl(x: int, n: int) -> int:
    return ((x << n) | (x >> (32 - n))) & 0xFFFFFFFF


def _sha1_block(h: list[int], block: bytes) -> None:
    w = list(struct.unpack(">16I", block))
    for t in range(16, 80):
        w.append(_rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1))
    a, b, c, d, e = h
    for t in range(80):
        if t < 20:
            f, k = (b & c) | (~b & d), 0x5A827999
        elif t < 40:
            f, k = b ^ c ^ d, 0x6ED9EBA1
        elif t < 60:
            f, k = (b & c) | (b & d) | (c & d), 0x8F1BBCDC
        else:
            f, k = b ^ c ^ d, 0xCA62C1D6
        a, b, c, d, e = (_rotl(a, 5) + f + e + k + w[t]) & 0xFFFFFFFF, a, _rotl(b, 30), c, d
    for i, v in enumerate((a, b, c, d, e)):
        h[i] = (h[i] + v) & 0xFFFFFFFF


def sha1(*parts: bytes) -> bytes:
    """The SHA-1 digest of the parts, concatenated."""
    message = b"".join(parts)
    padded = message + b"\x80" + bytes((55 - len(message)) % 64) + struct.pack(
        ">Q", 8 * len(message))
    h = list(_SHA1_INITIAL)
    for start in range(0, len(padded), 64):
        _sha1_block(h, padded[start:start + 64])
    return struct.pack(">5I", *h)


def hmac(key: bytes, message: bytes, hash_function=sha1, block_size=SHA1_BLOCK_SIZE) -> bytes:
    if len(key) > block_size:
        key = hash_function(key)
    k0 = key.ljust(block_size, b"\x00")
    inner = hash_function(bytes(b ^ 0x36 for b in k0), message)
    return hash_function(bytes(b ^ 0x5C for b in k0), inner)


def _crc_table() -> list[int]:
    table = []
    for n in range(256):
        c = n
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    return table


_CRC_TABLE = _crc_table()


class Crc32:
    def __init__(self):
        self.value = 0

    def update(self, data: bytes) -> None:
        c = self.value ^ 0xFFFFFFFF
        for byte in data:
            c = _CRC_TABLE[(c ^ byte) & 0xFF] ^ (c >> 8)
        self.value = c ^ 0xFFFFFFFF

    def digest(self) -> bytes:
        return self.value.to_bytes(4, "big")
