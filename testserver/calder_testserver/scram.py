"""The server side of the SCRAM password logon methods, and the client's
computation as a reference.

Both methods prove knowledge of the password without sending it. With H =
SHA-256 and HMAC(k, m) = HMAC-SHA256 with key k over m (all values 32 bytes):

    SaltedPassword   SCRAMSHA256:       HMAC(password, salt)
                     SCRAMPBKDF2SHA256: PBKDF2-HMAC-SHA256(password, salt,
                                        iterations, 32); the salt must be
                                        exactly 16 bytes
    ServerKey        HMAC(SaltedPassword, salt)
    ClientKey        H(SaltedPassword)
    StoredKey        H(ClientKey)
    ClientSignature  HMAC(StoredKey, salt | server challenge | client challenge)
    client proof     ClientKey XOR ClientSignature
    server proof     HMAC(ServerKey, client challenge | salt | server challenge)

A server keeps only the StoredVerifier (salt, StoredKey, ServerKey and, for
the PBKDF2 method, the iteration count). To check a client proof it recovers
ClientKey = proof XOR ClientSignature and compares H(ClientKey) with StoredKey
in constant time; only then does it answer with the server proof.
"""

import hashlib
import hmac
from dataclasses import dataclass

SCRAMSHA256 = "SCRAMSHA256"
SCRAMPBKDF2SHA256 = "SCRAMPBKDF2SHA256"
METHODS = (SCRAMSHA256, SCRAMPBKDF2SHA256)

PROOF_LENGTH = 32
PBKDF2_SALT_LENGTH = 16
# The iteration count travels as a 4-byte big-endian unsigned number.
MAX_ITERATIONS = 0xFFFFFFFF


def _hmac(key: bytes, *parts: bytes) -> bytes:
    return hmac.new(key, b"".join(parts), hashlib.sha256).digest()


def _xor(a: bytes, b: bytes) -> bytes:
    return bytes(x ^ y for x, y in zip(a, b, strict=True))


def salted_password(method: str, password: bytes, salt: bytes,
                    iterations: int | None = None) -> bytes:
    """SaltedPassword of the method; ValueError for a PBKDF2 salt other than
    16 bytes, an iteration count outside 1..2**32-1, or a count given to (or
    missing from) the wrong method."""
    if method == SCRAMSHA256:
        if iterations is not None:
            raise ValueError(f"{SCRAMSHA256} takes no iteration count")
        return _hmac(password, salt)
    if method == SCRAMPBKDF2SHA256:
        if len(salt) != PBKDF2_SALT_LENGTH:
            raise ValueError(f"SaltLength must be {PBKDF2_SALT_LENGTH} but is {len(salt)}")
        if type(iterations) is not int or not 1 <= iterations <= MAX_ITERATIONS:
            raise ValueError(f"iteration count {iterations} is outside 1..{MAX_ITERATIONS}")
        return hashlib.pbkdf2_hmac("sha256", password, salt, iterations, PROOF_LENGTH)
    raise ValueError(f"unknown SCRAM method {method!r}")


@dataclass(frozen=True)
class Keys:
    """The key schedule of one password and salt."""
    client_key: bytes
    stored_key: bytes
    server_key: bytes


def derive_keys(method: str, password: bytes, salt: bytes,
                iterations: int | None = None) -> Keys:
    """ClientKey, StoredKey and ServerKey; errors as salted_password."""
    salted = salted_password(method, password, salt, iterations)
    client_key = hashlib.sha256(salted).digest()
    return Keys(client_key=client_key,
                stored_key=hashlib.sha256(client_key).digest(),
                server_key=_hmac(salted, salt))


@dataclass(frozen=True)
class StoredVerifier:
    """What a server keeps of a user's password for one method."""
    method: str
    salt: bytes
    stored_key: bytes
    server_key: bytes
    iterations: int | None = None  # SCRAMPBKDF2SHA256 only

    @classmethod
    def from_password(cls, method: str, password: bytes, salt: bytes,
                      iterations: int | None = None) -> "StoredVerifier":
        """The verifier of password; errors as salted_password."""
        keys = derive_keys(method, password, salt, iterations)
        return cls(method, bytes(salt), keys.stored_key, keys.server_key, iterations)


def client_signature(stored_key: bytes, *, salt: bytes, server_challenge: bytes,
                     client_challenge: bytes) -> bytes:
    return _hmac(stored_key, salt, server_challenge, client_challenge)


def server_proof(verifier: StoredVerifier, *, server_challenge: bytes,
                 client_challenge: bytes) -> bytes:
    """The 32-byte proof the client expects in the CONNECT reply."""
    return _hmac(verifier.server_key, client_challenge, verifier.salt, server_challenge)


def verify_client_proof(verifier: StoredVerifier, *, server_challenge: bytes,
                        client_challenge: bytes, client_proof: bytes) -> bool:
    """True when client_proof was made from the verifier's password for these
    challenges. A proof of the wrong length is False, never an error."""
    if len(client_proof) != PROOF_LENGTH:
        return False
    signature = client_signature(verifier.stored_key, salt=verifier.salt,
                                 server_challenge=server_challenge,
                                 client_challenge=client_challenge)
    client_key = _xor(client_proof, signature)
    return hmac.compare_digest(hashlib.sha256(client_key).digest(), verifier.stored_key)


def generate_client(method: str, password: bytes, *, salt: bytes, server_challenge: bytes,
                    client_challenge: bytes, iterations: int | None = None
                    ) -> tuple[bytes, bytes]:
    """(client proof, expected server proof) as the client computes them."""
    keys = derive_keys(method, password, salt, iterations)
    signature = client_signature(keys.stored_key, salt=salt,
                                 server_challenge=server_challenge,
                                 client_challenge=client_challenge)
    verifier = StoredVerifier(method, bytes(salt), keys.stored_key, keys.server_key, iterations)
    return (_xor(keys.client_key, signature),
            server_proof(verifier, server_challenge=server_challenge,
                         client_challenge=client_challenge))
