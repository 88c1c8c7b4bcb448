"""SHA-1, HMAC-SHA1 and CRC-32 of the store reference against the published
vectors and the standard library."""

import hashlib
import hmac
import os
import zlib

import pytest

from calder_testserver.securestore import hashes


@pytest.mark.parametrize("message, digest", [
    (b"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"),
    (b"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"),
    (b"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"),
    (b"a" * 1000000, "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F")])
def test_sha1_published_digests(message, digest):
    assert hashes.sha1(message) == bytes.fromhex(digest)


def test_sha1_at_every_padding_boundary_agrees_with_hashlib():
    # 55 and 56 bytes: the length still fits the last block or takes a new one.
    for length in list(range(0, 130)) + [1000, 4097]:
        message = os.urandom(length)
        assert hashes.sha1(message) == hashlib.sha1(message).digest(), length


def test_sha1_of_parts_is_the_digest_of_their_concatenation():
    assert hashes.sha1(b"ab", b"", b"c") == hashes.sha1(b"abc")


# RFC 2202, section 3 (HMAC-SHA1), including keys longer than the block.
@pytest.mark.parametrize("key, message, mac", [
    (b"\x0b" * 20, b"Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"),
    (b"Jefe", b"what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"),
    (b"\xaa" * 20, b"\xdd" * 50, "125d7342b9ac11cd91a39af48aa17b4f63f175d3"),
    (bytes(range(1, 26)), b"\xcd" * 50, "4c9007f4026250c6bc8414f9bf50c86c2d7235da"),
    (b"\x0c" * 20, b"Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"),
    (b"\xaa" * 80, b"Test Using Larger Than Block-Size Key - Hash Key First",
     "aa4ae5e15272d00e95705637ce8a3b55ed402112"),
    (b"\xaa" * 80, b"Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
     "e8e99d0f45237d786d6bbaa7965c7808bbff1a91")])
def test_hmac_sha1_rfc2202(key, message, mac):
    assert hashes.hmac(key, message) == bytes.fromhex(mac) == hmac.new(
        key, message, hashlib.sha1).digest()


def test_hmac_sha1_key_lengths_around_the_block_agree_with_the_standard_library():
    message = os.urandom(300)
    for length in (1, 16, 20, 63, 64, 65, 128):
        key = os.urandom(length)
        assert hashes.hmac(key, message) == hmac.new(key, message, hashlib.sha1).digest()


def test_crc32_check_value_is_stored_most_significant_byte_first():
    crc = hashes.Crc32()
    crc.update(b"123456789")
    assert crc.digest() == bytes.fromhex("CBF43926")


def test_crc32_updates_chain():
    whole, split = hashes.Crc32(), hashes.Crc32()
    whole.update(b"123456789")
    split.update(b"1234")
    split.update(b"")
    split.update(b"56789")
    assert split.digest() == whole.digest()


def test_crc32_agrees_with_zlib():
    for length in (0, 1, 3, 4, 255, 1000):
        data = os.urandom(length)
        crc = hashes.Crc32()
        crc.update(data)
        assert crc.value == zlib.crc32(data)
