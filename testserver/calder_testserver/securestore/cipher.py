"""The store's cipher: DES-CBC over a whole buffer, the three-pass store
cipher under a 24-byte key, the default key and the record checksum key.

- DES-CBC (cbc_encrypt, cbc_decrypt) starts from an all-zero chaining value.
  Whole 8-byte blocks are chained as usual; the n = length mod 8 bytes after
  them are XORed with the first n bytes of the DES encryption (in both
  directions) of the chaining value at that point, which is the last
  ciphertext block, or the zero IV when there is no whole block.
- The store cipher is three complete CBC passes over the whole buffer, each
  with its own zero IV: encrypt with K1, decrypt with K2, encrypt with K3
  (deciphering runs decrypt K3, encrypt K2, decrypt K1). That is not triple
  DES inside one CBC chain.
- A key record of 24 zero bytes stands for the default key, which is
  deciphered from the key-material settings each time it is used.
- The checksum key is the settings' 16-byte value DES-CBC enciphered under a
  DES key that is itself the scrambling value deciphered (one block) under
  the scrambling key.
"""

import functools

from . import des
from .key_material import KeyMaterial

DEFAULT_KEY_MARKER = bytes(24)


def _key8(key: bytes, key_length: int) -> bytes:
    return key[:min(key_length, 8)].ljust(8, b"\x00")


def cbc_encrypt(key: bytes, data: bytes, key_length: int = 8) -> bytes:
    return _cbc(key, data, key_length, decrypt=False)


def cbc_decrypt(key: bytes, data: bytes, key_length: int = 8) -> bytes:
    return _cbc(key, data, key_length, decrypt=True)


def _xor(a: bytes, b: bytes) -> bytes:
    return bytes(x ^ y for x, y in zip(a, b))


def _cbc(key: bytes, data: bytes, key_length: int, decrypt: bool) -> bytes:
    schedule = des.key_schedule(_key8(key, key_length))
    chain = bytes(8)
    out = bytearray()
    whole = len(data) - len(data) % 8
    for start in range(0, whole, 8):
        block = data[start:start + 8]
        if decrypt:
            out += _xor(des.decrypt_block(schedule, block), chain)
            chain = block
        else:
            chain = des.encrypt_block(schedule, _xor(block, chain))
            out += chain
    tail = data[whole:]
    if tail:
        out += _xor(tail, des.encrypt_block(schedule, chain))
    return bytes(out)


def split_key(key: bytes, key_length: int = 24) -> tuple[bytes, bytes, bytes]:
    """K1, K2 and K3 of a key record of key_length bytes, each zero-filled."""
    key = key[:key_length]
    return tuple(key[i:i + 8].ljust(8, b"\x00") for i in (0, 8, 16))


def tdes2_cbc_decrypt(key16: bytes, data: bytes) -> bytes:
    """Two-key triple-DES CBC decryption (decrypt KA, encrypt KB, decrypt KA)
    with a zero IV, over whole blocks."""
    ka = des.key_schedule(key16[:8])
    kb = des.key_schedule(key16[8:16])
    previous = bytes(8)
    out = bytearray()
    for start in range(0, len(data) - len(data) % 8, 8):
        block = data[start:start + 8]
        plain = des.decrypt_block(ka, des.encrypt_block(kb, des.decrypt_block(ka, block)))
        out += _xor(plain, previous)
        previous = block
    return bytes(out)


def default_key(material: KeyMaterial) -> bytes:
    return tdes2_cbc_decrypt(material.default_key_deciphering_key, material.default_key_enciphered)


def effective_key(key: bytes, material: KeyMaterial) -> bytes:
    """The key a key record enciphers under: the default key for the marker."""
    return default_key(material) if key == DEFAULT_KEY_MARKER else key


def store_encrypt(key: bytes, data: bytes, material: KeyMaterial, key_length: int = 24) -> bytes:
    k1, k2, k3 = split_key(effective_key(key, material), key_length)
    return cbc_encrypt(k3, cbc_decrypt(k2, cbc_encrypt(k1, data)))


def store_decrypt(key: bytes, data: bytes, material: KeyMaterial, key_length: int = 24) -> bytes:
    k1, k2, k3 = split_key(effective_key(key, material), key_length)
    return cbc_decrypt(k1, cbc_encrypt(k2, cbc_decrypt(k3, data)))


def checksum_key(buffer: bytes, material: KeyMaterial) -> bytes | None:
    """The buffer enciphered for use as the checksum's HMAC key; None (the
    buffer unchanged) when it is shorter than 8 bytes."""
    if len(buffer) < 8:
        return None
    key = cbc_decrypt(material.checksum_scrambling_key, material.checksum_scrambling_value)
    return cbc_encrypt(key, buffer)


@functools.lru_cache(maxsize=8)
def record_hmac_key(material: KeyMaterial) -> bytes:
    """The HMAC key of the record checksum (kept per material: a reference
    needs no wiping)."""
    return checksum_key(material.checksum_key_value, material)
