import hashlib
import hmac

import pytest

from calder_testserver.hmac_sha1_generator import (STATE_SEEDED, STATE_SELF_SEEDED, SHA1PRNG)

# Deterministic ECDSA nonces (RFC 6979, A.2.5: P-256 with SHA-1) are the first
# 32 bytes of this generator seeded with the private key and the zero-padded
# message hash, so they are published outputs of it.
P256_KEY = bytes.fromhex("C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721")


@pytest.mark.parametrize("message, nonce", [
    (b"sample", "882905F1227FD620FBF2ABF21244F0BA83D0DC3A9103DBBEE43A1FB858109DB4"),
    (b"test", "8C9520267C55D6B980DF741E56B4ADEE114D84FBFA2E62137954164028632A2E")])
def test_output_matches_published_hmac_drbg_nonces(message, nonce):
    generator = SHA1PRNG()
    assert generator.seed(P256_KEY + bytes(12) + hashlib.sha1(message).digest())
    assert generator.state == STATE_SEEDED
    assert generator.read(32) == bytes.fromhex(nonce)


def seeded(data=b"fixed seed") -> SHA1PRNG:
    generator = SHA1PRNG()
    generator.seed(data)
    return generator


def test_same_seed_same_bytes_and_reseed_starts_over():
    generator = seeded()
    first = generator.read(40)
    assert first == seeded().read(40)
    generator.read(7)
    generator.seed(b"fixed seed")
    assert generator.read(40) == first
    assert seeded(b"other seed").read(40) != first


def test_state_moves_on_after_every_request():
    whole = seeded().read(40)
    split = seeded()
    head, tail = split.read(20), split.read(20)
    assert head == whole[:20] and tail != whole[20:]
    after_empty_read = seeded()
    assert after_empty_read.read(0) == b""
    assert after_empty_read.read(20) != head


def test_empty_seed_still_runs_the_second_update():
    k = hmac.new(bytes(20), b"\x01" * 20 + b"\x00", hashlib.sha1).digest()
    v = hmac.new(k, b"\x01" * 20, hashlib.sha1).digest()
    k = hmac.new(k, v + b"\x01", hashlib.sha1).digest()
    v = hmac.new(k, v, hashlib.sha1).digest()
    assert seeded(b"").read(20) == hmac.new(k, v, hashlib.sha1).digest()


def test_unseeded_generator_seeds_itself_from_its_entropy_source():
    drawn = []
    generator = SHA1PRNG(entropy=lambda n: drawn.append(n) or bytes(range(n)))
    assert generator.read(33) == seeded(bytes(range(20))).read(33)
    assert drawn == [20] and generator.state == STATE_SELF_SEEDED
    assert SHA1PRNG().read(20) != SHA1PRNG().read(20)
