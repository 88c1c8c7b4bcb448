#!/usr/bin/env python3
"""Independent reference of the logon proofs, on Python's hashlib and hmac.

Reads one case per line from standard input:
    KIND PASSWORD SALT SERVER_CHALLENGE CLIENT_CHALLENGE ITERATIONS
(KIND "sha256" or "pbkdf2", the byte strings in hex, "-" for an empty one)
and writes per case one line "CLIENT_PROOF SERVER_PROOF" in hex:

    salted   sha256: HMAC(password, salt); pbkdf2: PBKDF2-HMAC-SHA256(password,
             salt, iterations, 32)
    server   HMAC(salted, salt)
    client   SHA256(salted)
    stored   SHA256(client)
    proof    client XOR HMAC(stored, salt | server challenge | client challenge)
    expected HMAC(server, client challenge | salt | server challenge)
"""
import hashlib
import hmac
import sys


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def mac(key, message):
    return hmac.new(key, message, hashlib.sha256).digest()


def proofs(kind, password, salt, server_challenge, client_challenge, iterations):
    if kind == "sha256":
        salted = mac(password, salt)
    elif kind == "pbkdf2":
        salted = hashlib.pbkdf2_hmac("sha256", password, salt, iterations, 32)
    else:
        raise ValueError("unknown kind " + kind)
    server_key = mac(salted, salt)
    client_key = hashlib.sha256(salted).digest()
    stored_key = hashlib.sha256(client_key).digest()
    signature = mac(stored_key, salt + server_challenge + client_challenge)
    client_proof = bytes(a ^ b for a, b in zip(client_key, signature))
    server_proof = mac(server_key, client_challenge + salt + server_challenge)
    return client_proof, server_proof


def main():
    for line in sys.stdin:
        fields = line.split()
        if not fields:
            continue
        kind, password, salt, server, client, iterations = fields
        client_proof, server_proof = proofs(kind, unhex(password), unhex(salt), unhex(server),
                                            unhex(client), int(iterations))
        print(client_proof.hex(), server_proof.hex())


if __name__ == "__main__":
    main()
