"""The store cipher: DES-CBC over whole buffers with its partial-block rule,
the three-pass store cipher, the default key and the checksum key, each
checked against OpenSSL's DES through the cryptography package."""

import os

import pytest
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

from calder_testserver.securestore import cipher
from calder_testserver.securestore.testing.key_material import FIXED, other

ZERO_IV = bytes(8)


def openssl(key: bytes, mode, data: bytes, decrypt: bool = False) -> bytes:
    worker = Cipher(algorithms.TripleDES(key), mode)
    worker = worker.decryptor() if decrypt else worker.encryptor()
    return worker.update(data) + worker.finalize()


def openssl_cbc(key: bytes, data: bytes, decrypt: bool = False) -> bytes:
    return openssl(key, modes.CBC(ZERO_IV), data, decrypt)


def openssl_block(key: bytes, block: bytes) -> bytes:
    return openssl(key, modes.ECB(), block)


def xor(a: bytes, b: bytes) -> bytes:
    return bytes(x ^ y for x, y in zip(a, b))


@pytest.mark.parametrize("length", range(0, 41))
def test_cbc_restores_every_length(length):
    key, data = os.urandom(8), os.urandom(length)
    enciphered = cipher.cbc_encrypt(key, data)
    assert len(enciphered) == length
    assert cipher.cbc_decrypt(key, enciphered) == data
    assert cipher.cbc_encrypt(key, cipher.cbc_decrypt(key, data)) == data


@pytest.mark.parametrize("length", [0, 1, 7, 8, 9, 15, 16, 21, 128])
def test_cbc_whole_blocks_are_standard_cbc_and_the_tail_is_xored_with_the_enciphered_chain(length):
    key, data = os.urandom(8), os.urandom(length)
    whole = length - length % 8
    for decrypt, ours in ((False, cipher.cbc_encrypt), (True, cipher.cbc_decrypt)):
        out = ours(key, data)
        assert out[:whole] == openssl_cbc(key, data[:whole], decrypt)
        # The chain at the tail is the last ciphertext block (the output when
        # enciphering, the input when deciphering), or the IV without one.
        ciphertext = data if decrypt else out
        chain = ciphertext[whole - 8:whole] if whole else ZERO_IV
        assert out[whole:] == xor(data[whole:], openssl_block(key, chain))


def test_cbc_takes_the_first_key_length_bytes_zero_filled():
    key, data = os.urandom(8), os.urandom(32)
    assert cipher.cbc_encrypt(key, data, key_length=3) == openssl_cbc(key[:3] + bytes(5), data)
    assert cipher.cbc_encrypt(key + os.urandom(8), data, key_length=16) == openssl_cbc(key, data)


def three_passes(k1: bytes, k2: bytes, k3: bytes, data: bytes) -> bytes:
    return openssl_cbc(k3, openssl_cbc(k2, openssl_cbc(k1, data), decrypt=True))


def test_store_cipher_is_three_whole_cbc_passes_not_ede3_cbc():
    key, data = os.urandom(24), os.urandom(256)
    enciphered = cipher.store_encrypt(key, data, FIXED)
    assert enciphered == three_passes(key[:8], key[8:16], key[16:], data)
    assert enciphered != openssl_cbc(key, data)
    assert cipher.store_decrypt(key, enciphered, FIXED) == data


@pytest.mark.parametrize("length", [0, 1, 8, 13, 127, 128, 256, 1000])
def test_store_cipher_restores_any_length_under_any_key(length):
    for key in (os.urandom(24), bytes(24), b"\xff" * 24):
        data = os.urandom(length)
        assert cipher.store_decrypt(key, cipher.store_encrypt(key, data, FIXED), FIXED) == data


def test_equal_thirds_of_the_key_give_single_des_cbc():
    k, data = os.urandom(8), os.urandom(128)
    assert cipher.store_encrypt(k * 3, data, FIXED) == cipher.cbc_encrypt(k, data) == openssl_cbc(
        k, data)


@pytest.mark.parametrize("key_length, thirds", [
    (8, lambda k: (k[:8], bytes(8), bytes(8))),
    (12, lambda k: (k[:8], k[8:12] + bytes(4), bytes(8))),
    (16, lambda k: (k[:8], k[8:16], bytes(8))),
    (20, lambda k: (k[:8], k[8:16], k[16:20] + bytes(4))),
    (5, lambda k: (k[:5] + bytes(3), bytes(8), bytes(8)))])
def test_shorter_key_lengths_zero_fill_the_missing_keys(key_length, thirds):
    key, data = os.urandom(24), os.urandom(64)
    assert cipher.split_key(key, key_length) == thirds(key)
    assert cipher.store_encrypt(key, data, FIXED, key_length) == three_passes(*thirds(key), data)


def test_default_key_is_the_form_deciphered_with_two_key_triple_des_cbc():
    material = FIXED
    expected = openssl_cbc(material.default_key_deciphering_key, material.default_key_enciphered,
                           decrypt=True)
    assert cipher.default_key(material) == expected


def test_the_all_zero_key_record_enciphers_under_the_default_key():
    data = os.urandom(128)
    default = cipher.default_key(FIXED)
    enciphered = cipher.store_encrypt(cipher.DEFAULT_KEY_MARKER, data, FIXED)
    assert enciphered == three_passes(default[:8], default[8:16], default[16:], data)
    assert cipher.store_decrypt(cipher.DEFAULT_KEY_MARKER, enciphered, FIXED) == data
    other_key = os.urandom(24)
    assert cipher.store_decrypt(cipher.DEFAULT_KEY_MARKER,
                                cipher.store_encrypt(other_key, data, FIXED), FIXED) != data
    # Another installation's default key reads none of it.
    assert cipher.store_decrypt(cipher.DEFAULT_KEY_MARKER, enciphered, other()) != data


def test_checksum_key_refuses_fewer_than_eight_bytes():
    assert cipher.checksum_key(bytes(range(7)), FIXED) is None


def test_checksum_key_is_the_buffer_enciphered_under_the_deciphered_scrambling_value():
    value = FIXED.checksum_key_value
    key = openssl(FIXED.checksum_scrambling_key, modes.ECB(), FIXED.checksum_scrambling_value,
                  decrypt=True)
    scrambled = cipher.checksum_key(value, FIXED)
    assert scrambled == openssl_cbc(key, value)
    assert scrambled == cipher.checksum_key(value, FIXED)
    assert all(a != b for a, b in zip(scrambled, value))
    assert cipher.record_hmac_key(FIXED) == scrambled
