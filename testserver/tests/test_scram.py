import hashlib
import hmac
import json
import subprocess
import sys

import pytest

from calder_testserver.hmac_sha1_generator import SHA1PRNG
from calder_testserver.scram import (SCRAMPBKDF2SHA256, SCRAMSHA256, StoredVerifier, client_signature,
                                     derive_keys, generate_client, salted_password, server_proof,
                                     verify_client_proof)

PASSWORD = "Pässwort".encode("utf-8")
SALT = bytes(range(0x40, 0x50))  # 16 bytes: valid for both methods
SERVER_CHALLENGE = bytes(range(0x80, 0xC0))
CLIENT_CHALLENGE = bytes(range(0x00, 0x40))  # 64 bytes, as the client sends
ITERATIONS = 15000

# (method, iteration count, SaltedPassword computed without the module)
METHODS = [
    (SCRAMSHA256, None, hmac.new(PASSWORD, SALT, hashlib.sha256).digest()),
    (SCRAMPBKDF2SHA256, ITERATIONS, hashlib.pbkdf2_hmac("sha256", PASSWORD, SALT, ITERATIONS)),
]


def sha256(data: bytes) -> bytes:
    return hashlib.sha256(data).digest()


def xor(a: bytes, b: bytes) -> bytes:
    return bytes(x ^ y for x, y in zip(a, b, strict=True))


def proofs(method, iterations, password=PASSWORD, salt=SALT, server_challenge=SERVER_CHALLENGE,
           client_challenge=CLIENT_CHALLENGE):
    return generate_client(method, password, salt=salt, server_challenge=server_challenge,
                           client_challenge=client_challenge, iterations=iterations)


@pytest.mark.parametrize("method, iterations, salted", METHODS)
def test_key_schedule_and_proof_relations(method, iterations, salted):
    assert salted_password(method, PASSWORD, SALT, iterations) == salted
    keys = derive_keys(method, PASSWORD, SALT, iterations)
    assert keys.client_key == sha256(salted)
    assert keys.stored_key == sha256(keys.client_key)
    assert keys.server_key == hmac.new(salted, SALT, hashlib.sha256).digest()

    client_proof, expected_server_proof = proofs(method, iterations)
    signature = hmac.new(keys.stored_key, SALT + SERVER_CHALLENGE + CLIENT_CHALLENGE,
                         hashlib.sha256).digest()
    assert client_signature(keys.stored_key, salt=SALT, server_challenge=SERVER_CHALLENGE,
                            client_challenge=CLIENT_CHALLENGE) == signature
    assert len(client_proof) == 32 and xor(client_proof, signature) == keys.client_key
    assert sha256(xor(client_proof, signature)) == keys.stored_key
    assert expected_server_proof == hmac.new(
        keys.server_key, CLIENT_CHALLENGE + SALT + SERVER_CHALLENGE, hashlib.sha256).digest()


@pytest.mark.parametrize("method, iterations, salted", METHODS)
def test_server_accepts_the_clients_proof_and_answers_what_it_expects(method, iterations, salted):
    verifier = StoredVerifier.from_password(method, PASSWORD, SALT, iterations)
    assert (verifier.salt, verifier.iterations) == (SALT, iterations)
    client_proof, expected_server_proof = proofs(method, iterations)
    challenges = dict(server_challenge=SERVER_CHALLENGE, client_challenge=CLIENT_CHALLENGE)
    assert verify_client_proof(verifier, client_proof=client_proof, **challenges)
    assert server_proof(verifier, **challenges) == expected_server_proof


@pytest.mark.parametrize("method, iterations, salted", METHODS)
def test_forged_and_foreign_proofs_are_rejected(method, iterations, salted):
    verifier = StoredVerifier.from_password(method, PASSWORD, SALT, iterations)
    genuine, _ = proofs(method, iterations)
    swapped, swapped_server = proofs(method, iterations, server_challenge=CLIENT_CHALLENGE,
                                     client_challenge=SERVER_CHALLENGE)
    assert swapped != genuine and swapped_server != proofs(method, iterations)[1]
    forged = [
        bytes([genuine[0] ^ 1]) + genuine[1:], genuine[:-1] + bytes([genuine[-1] ^ 0x80]),
        bytes(32), genuine[:31], genuine + b"\x00", b"", swapped,
        proofs(method, iterations, password=PASSWORD + b"x")[0],
        proofs(method, iterations, server_challenge=SERVER_CHALLENGE[::-1])[0],  # replayed
        proofs(method, iterations, salt=SALT[::-1])[0],
    ]
    for proof in forged:
        assert not verify_client_proof(verifier, server_challenge=SERVER_CHALLENGE,
                                       client_challenge=CLIENT_CHALLENGE, client_proof=proof)


# RFC 7914, section 11: PBKDF2-HMAC-SHA256, 64 bytes (two blocks) each.
@pytest.mark.parametrize("password, salt, iterations, key", [
    (b"passwd", b"salt", 1,
     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
     "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"),
    (b"Password", b"NaCl", 80000,
     "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
     "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"),
])
def test_pbkdf2_reproduces_rfc7914_vectors(password, salt, iterations, key):
    assert hashlib.pbkdf2_hmac("sha256", password, salt, iterations, 64).hex() == key
    salt16 = salt.ljust(16, b".")
    assert salted_password(SCRAMPBKDF2SHA256, password, salt16, iterations) == \
        hashlib.pbkdf2_hmac("sha256", password, salt16, iterations, 33)[:32]


@pytest.mark.parametrize("length", [0, 15, 17, 32])
def test_pbkdf2_method_needs_a_16_byte_salt(length):
    with pytest.raises(ValueError, match=f"^SaltLength must be 16 but is {length}$"):
        StoredVerifier.from_password(SCRAMPBKDF2SHA256, PASSWORD, bytes(length), ITERATIONS)
    assert derive_keys(SCRAMSHA256, PASSWORD, bytes(length))  # any salt for the plain method


@pytest.mark.parametrize("method, iterations", [
    (SCRAMPBKDF2SHA256, None), (SCRAMPBKDF2SHA256, 0), (SCRAMPBKDF2SHA256, 2**32),
    (SCRAMPBKDF2SHA256, True), (SCRAMPBKDF2SHA256, 15000.0), (SCRAMSHA256, 15000),
    ("SCRAMSHA1", None)])
def test_bad_method_or_iteration_count_is_refused(method, iterations):
    with pytest.raises(ValueError):
        derive_keys(method, PASSWORD, SALT, iterations)


def run_check(*requests: str) -> list[dict]:
    done = subprocess.run([sys.executable, "-m", "calder_testserver.scram_check"],
                          input="\n".join(requests) + "\n", capture_output=True, text=True,
                          timeout=60, check=True)
    return [json.loads(line) for line in done.stdout.splitlines()]


def test_check_command_answers_line_by_line():
    client_proof, expected_server_proof = proofs(SCRAMPBKDF2SHA256, ITERATIONS)
    pbkdf2 = {"method": SCRAMPBKDF2SHA256, "password": PASSWORD.hex(), "salt": SALT.hex().upper(),
              "iterations": ITERATIONS}
    verify = pbkdf2 | {"op": "verify", "server_challenge": SERVER_CHALLENGE.hex(),
                       "client_challenge": CLIENT_CHALLENGE.hex(), "client_proof": client_proof.hex()}
    keys = derive_keys(SCRAMSHA256, PASSWORD, SALT)
    replies = run_check(
        json.dumps({"op": "derive", "method": SCRAMSHA256, "password": PASSWORD.hex(),
                    "salt": SALT.hex()}),
        "",
        json.dumps(verify),
        json.dumps(verify | {"client_proof": bytes(32).hex()}),
        json.dumps(verify | {"salt": "00" * 17}),
        json.dumps({"op": "sha1prng", "seed": "00", "reads": [20, 0, 3]}),
        "not json", json.dumps([1]), json.dumps({"op": "sign"}),
        json.dumps({"op": "verify", "method": SCRAMSHA256}),
        json.dumps(verify | {"client_proof": "zz"}))
    assert replies[0] == {"client_key": keys.client_key.hex(), "stored_key": keys.stored_key.hex(),
                          "server_key": keys.server_key.hex()}
    assert replies[1] == {"valid": True, "server_proof": expected_server_proof.hex()}
    assert replies[2] == {"valid": False}
    assert replies[3] == {"error": "SaltLength must be 16 but is 17"}
    generator = SHA1PRNG()
    generator.seed(b"\x00")
    assert replies[4] == {"output": [generator.read(n).hex() for n in (20, 0, 3)]}
    assert replies[8] == {"error": "missing field 'password'"}
    assert len(replies) == 10 and all(list(r) == ["error"] for r in replies[5:])
