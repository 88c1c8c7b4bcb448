"""SHA1PRNG: the deterministic random generator on HMAC-SHA1, as a reference.

It is HMAC-DRBG with HMAC-SHA1 (outlen 20), without reseed counter and
without additional input:

    Update(data):  K = HMAC(K, V | 00 | data); V = HMAC(K, V)
                   K = HMAC(K, V | 01 | data); V = HMAC(K, V)
                   (the second pair runs even when data is empty)
    seed(data):    V = 01 * 20; K = 00 * 20; Update(data)
    read(n):       while bytes are missing: V = HMAC(K, V), emit V's first
                   min(20, missing) bytes; then K = HMAC(K, V | 00);
                   V = HMAC(K, V) (also for n = 0)

An unseeded generator seeds itself on its first read with 20 bytes from its
entropy source (the operating system's generator unless one is given).
"""

import hashlib
import hmac
import os
from collections.abc import Callable

OUTLEN = 20

STATE_NOT_SEEDED = 0
STATE_SEEDED = 1
STATE_SELF_SEEDED = 2


def _hmac(key: bytes, *parts: bytes) -> bytes:
    return hmac.new(key, b"".join(parts), hashlib.sha1).digest()


class SHA1PRNG:
    """One generator; same seed, same reads, same bytes."""

    def __init__(self, entropy: Callable[[int], bytes] = os.urandom):
        self.state = STATE_NOT_SEEDED
        self._entropy = entropy
        self._key = bytes(OUTLEN)
        self._value = bytes(OUTLEN)

    def seed(self, data: bytes) -> bool:
        """Starts over from data (every call alike); always True."""
        self.state = STATE_SEEDED
        self._instantiate(bytes(data))
        return True

    def read(self, length: int) -> bytes:
        """The next length bytes; the state moves on after every request."""
        if length < 0:
            raise ValueError(f"read length {length} is negative")
        if self.state == STATE_NOT_SEEDED:
            self.state = STATE_SELF_SEEDED
            self._instantiate(self._entropy(OUTLEN))
        out = bytearray()
        while len(out) < length:
            self._value = _hmac(self._key, self._value)
            out += self._value[:length - len(out)]
        self._key = _hmac(self._key, self._value, b"\x00")
        self._value = _hmac(self._key, self._value)
        return bytes(out)

    def _instantiate(self, data: bytes) -> None:
        self._value = b"\x01" * OUTLEN
        self._key = bytes(OUTLEN)
        for separator in (b"\x00", b"\x01"):
            self._key = _hmac(self._key, self._value, separator, data)
            self._value = _hmac(self._key, self._value)
