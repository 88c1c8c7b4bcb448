"""The server side of the real logon methods: SCRAMSHA256 and
SCRAMPBKDF2SHA256 against the stored verifiers of the user database, LDAP
(the password sent encrypted, decrypted here and checked against the same
verifiers), SessionCookie (a cookie this server granted to the user), and
the ticket methods JWT, SAML and TessanLogon (a ticket the user database
maps to a database user; no signature is checked), and the Kerberos method
GSS (gss_logon.py: two AUTHENTICATE rounds, step() answers the second).

Each method answers two steps with the second parameter of its reply token
(the first is always its name, logon.py adds it):

    challenge(user, data)  the AUTHENTICATE request's data -> reply data
    finish(user, data)     the CONNECT request's data      -> reply data

Both give None when the logon is denied (a wrong proof, an unknown user or
ticket) and raise ProtocolError when the client's data break the method's
layout. The layouts are docs/wire-protocol.md's ("The real logon methods").
"""

import hmac
import os
import re
import secrets
import string
import struct
import threading
from dataclasses import dataclass, field


# The cryptography package is imported by the LDAP method where it first
# needs it: its import is a fifth of a server's start, and most servers never
# see an LDAP logon.
from .auth_tokens import decode_token, encode_token
from .protocol import ProtocolError
from .scram import (SCRAMPBKDF2SHA256, SCRAMSHA256, server_proof, verify_client_proof)
from .user_store import TICKET_METHODS, UserStore, password_check

LDAP = "LDAP"
SESSION_COOKIE = "SessionCookie"
GSS = "GSS"
METHOD_ORDER = (SCRAMPBKDF2SHA256, SCRAMSHA256, LDAP, SESSION_COOKIE) + TICKET_METHODS + (GSS,)
CLIENT_CHALLENGE_SIZE = 64
SERVER_CHALLENGE_SIZE = 48
LDAP_CAPABILITY = bytes([1, 0, 0, 0, 0, 0, 0, 0])
LDAP_SERVER_NONCE_SIZE = 32
LDAP_SESSION_KEY_SIZE = 32
LDAP_FAULTS = ("nonce", "key-581", "key-1024", "capability-2", "capability-0", "nonce-65")
COOKIE_SIZE = 32
# the methods a server may choose whether or not the client offered them
# (--choose-method): their first client token can be made up
CHOSEN_UNOFFERED = (LDAP, SCRAMPBKDF2SHA256, SCRAMSHA256)
_CLIENT_ID = re.compile(rb"[0-9]+@.+", re.DOTALL)
_COOKIE_LETTERS = string.ascii_letters + string.digits


def _nested(data: bytes, count: int, what: str) -> list[bytes]:
    parameters = decode_token(data)
    if len(parameters) != count:
        raise ProtocolError(f"{what} holds {len(parameters)} parameters, not {count}")
    return parameters


class CookieJar:
    """The session cookies this server granted, as digests, per user; shared
    by all connections of one server run."""

    def __init__(self):
        self._lock = threading.Lock()
        self._granted: set[tuple[bytes, bytes]] = set()

    def grant(self, user: bytes, cookie: bytes) -> None:
        with self._lock:
            self._granted.add((user, _digest(cookie)))

    def holds(self, user: bytes, cookie: bytes) -> bool:
        with self._lock:
            return (user, _digest(cookie)) in self._granted


def _digest(data: bytes) -> bytes:
    return hmac.digest(b"calder-session-cookie", data, "sha256")


def new_cookie(length: int = COOKIE_SIZE) -> bytes:
    return "".join(secrets.choice(_COOKIE_LETTERS) for _ in range(length)).encode("ascii")


class LdapKey:
    """The server's RSA key pair: read from a PEM file, or generated (2048
    bits) and, with a path, written there owner-only; generated on first use
    when no file is named, so that a server without LDAP logons pays
    nothing."""

    def __init__(self, path: str | None = None):
        self._path = path
        self._lock = threading.Lock()
        self._key = None
        self._small = None
        if path:
            self._key = self._load_or_make(path)

    @staticmethod
    def _load_or_make(path: str):
        from cryptography.hazmat.primitives.asymmetric import rsa
        from cryptography.hazmat.primitives.serialization import (Encoding, NoEncryption,
                                                                  PrivateFormat,
                                                                  load_pem_private_key)
        try:
            with open(path, "rb") as source:
                if os.fstat(source.fileno()).st_uid != os.getuid():
                    raise OSError(f"{path} belongs to another user")
                return load_pem_private_key(source.read(), password=None)
        except FileNotFoundError:
            pass
        key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
        with os.fdopen(fd, "wb") as out:
            out.write(key.private_bytes(Encoding.PEM, PrivateFormat.PKCS8, NoEncryption()))
        return key

    def private(self, bits: int = 2048):
        from cryptography.hazmat.primitives.asymmetric import rsa
        with self._lock:
            if bits != 2048:
                if self._small is None:
                    self._small = rsa.generate_private_key(public_exponent=65537,
                                                           key_size=bits)
                return self._small
            if self._key is None:
                self._key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
            return self._key


def public_pem(key) -> bytes:
    from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat
    return key.public_key().public_bytes(Encoding.PEM, PublicFormat.SubjectPublicKeyInfo)


def _oaep():
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.asymmetric import padding as rsa_padding
    return rsa_padding.OAEP(mgf=rsa_padding.MGF1(algorithm=hashes.SHA1()),
                            algorithm=hashes.SHA1(), label=None)


@dataclass
class MethodFaults:
    """What the methods send wrong on purpose (README.md, fault switches)."""
    salt_length: int | None = None  # the salt sent, cut or lengthened to this
    iterations: int | None = None  # the iteration count sent instead of the stored one
    wrong_server_proof: bool = False
    ldap: str | None = None  # one of LDAP_FAULTS


@dataclass
class MethodContext:
    """What every method of one server run shares."""
    store: UserStore | None
    cookies: CookieJar = field(default_factory=CookieJar)
    ldap_key: LdapKey = field(default_factory=LdapKey)
    faults: MethodFaults = field(default_factory=MethodFaults)
    cookie: bytes | None = None  # the cookie a ticket logon grants; None: a fresh one
    cookie_length: int = COOKIE_SIZE
    gss: object = None  # gss_logon.GssSettings; None: GSS is not served


class ScramMethod:
    def __init__(self, name: str, context: MethodContext):
        self.name = name
        self.context = context
        self.verifier = None
        self.client_challenge = self.server_challenge = b""

    def available(self, user: bytes) -> bool:
        store = self.context.store
        return store is not None and store.verifier(user.decode("utf-8", "replace"),
                                                    self.name) is not None

    def challenge(self, user: bytes, data: bytes):
        if len(data) != CLIENT_CHALLENGE_SIZE:
            raise ProtocolError(f"{self.name} client challenge of {len(data)} bytes, "
                                f"not {CLIENT_CHALLENGE_SIZE}")
        self.verifier = self.context.store.verifier(user.decode("utf-8", "replace"), self.name)
        self.client_challenge = data
        self.server_challenge = secrets.token_bytes(SERVER_CHALLENGE_SIZE)
        faults = self.context.faults
        salt = self.verifier.salt
        if faults.salt_length is not None:
            salt = (salt + secrets.token_bytes(max(0, faults.salt_length - len(salt))))[
                :faults.salt_length]
        nested = [salt, self.server_challenge]
        if self.name == SCRAMPBKDF2SHA256:
            iterations = (self.verifier.iterations if faults.iterations is None
                          else faults.iterations)
            nested.append(struct.pack(">I", iterations))
        return nested

    def finish(self, user: bytes, data: bytes):
        (proof,) = _nested(data, 1, f"{self.name} final token")
        challenges = {"server_challenge": self.server_challenge,
                      "client_challenge": self.client_challenge}
        if not verify_client_proof(self.verifier, client_proof=proof, **challenges):
            return None
        answer = server_proof(self.verifier, **challenges)
        if self.context.faults.wrong_server_proof:
            answer = bytes([answer[0] ^ 0xFF]) + answer[1:]
        return [answer]


class LdapMethod:
    name = LDAP

    def __init__(self, context: MethodContext):
        self.context = context
        self.server_nonce = b""
        self.key = None

    def available(self, user: bytes) -> bool:
        store = self.context.store
        return store is not None and bool(store.verifiers(user.decode("utf-8", "replace")))

    def challenge(self, user: bytes, data: bytes):
        nonce, capability = _nested(data, 2, "LDAP first token")
        if len(nonce) != CLIENT_CHALLENGE_SIZE or capability != LDAP_CAPABILITY:
            raise ProtocolError(f"LDAP first token: a nonce of {len(nonce)} bytes and "
                                f"capability {capability.hex()}, not 64 bytes and "
                                f"{LDAP_CAPABILITY.hex()}")
        fault = self.context.faults.ldap
        self.key = self.context.ldap_key.private(1024 if fault == "key-1024" else 2048)
        size = 65 if fault == "nonce-65" else LDAP_SERVER_NONCE_SIZE
        self.server_nonce = secrets.token_bytes(size)
        echoed = bytes([nonce[0] ^ 0x01]) + nonce[1:] if fault == "nonce" else nonce
        key = public_pem(self.key)
        if fault == "key-581":
            key += b"\n" * (581 - len(key))
        capability = {"capability-2": b"\x01\x01", "capability-0": b"\x00"}.get(fault, b"\x01")
        return [echoed, self.server_nonce, key, capability]

    def finish(self, user: bytes, data: bytes):
        from cryptography.hazmat.primitives import padding
        from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
        encrypted_key, encrypted_password = _nested(data, 2, "LDAP final token")
        try:
            plain = self.key.decrypt(encrypted_key, _oaep())
        except ValueError:
            raise ProtocolError("LDAP session key does not decrypt") from None
        session_key, nonce = plain[:LDAP_SESSION_KEY_SIZE], plain[LDAP_SESSION_KEY_SIZE:]
        if nonce != self.server_nonce:
            raise ProtocolError("LDAP session key is not followed by the server nonce")
        decryptor = Cipher(algorithms.AES(session_key), modes.CBC(self.server_nonce[:16])
                           ).decryptor()
        try:
            padded = decryptor.update(encrypted_password) + decryptor.finalize()
            unpadder = padding.PKCS7(128).unpadder()
            text = unpadder.update(padded) + unpadder.finalize()
        except ValueError:
            raise ProtocolError("LDAP password does not decrypt") from None
        suffix = b"\x00" + self.server_nonce
        if not text.endswith(suffix):
            raise ProtocolError("LDAP password is not followed by a zero byte and the nonce")
        password = text[:-len(suffix)]
        if not password_check(self.context.store, user.decode("utf-8", "replace"), password):
            return None
        return [b""]


class SessionCookieMethod:
    name = SESSION_COOKIE

    def __init__(self, context: MethodContext):
        self.context = context
        self.client_id = b""

    def available(self, user: bytes) -> bool:
        return True  # the cookie decides in challenge

    def challenge(self, user: bytes, data: bytes):
        cookie, self.client_id = data[:COOKIE_SIZE], data[COOKIE_SIZE:]
        if not _CLIENT_ID.fullmatch(self.client_id):
            raise ProtocolError(f"SessionCookie verifier: {len(data)} bytes, not a "
                                f"{COOKIE_SIZE}-byte cookie and PID@HOST")
        return b"" if self.context.cookies.holds(user, cookie) else None

    def finish(self, user: bytes, data: bytes):
        if data:
            raise ProtocolError(f"SessionCookie final token holds {len(data)} bytes, not 0")
        return b""


class TicketMethod:
    def __init__(self, name: str, context: MethodContext):
        self.name = name
        self.context = context
        self.database_user: bytes | None = None

    def available(self, user: bytes) -> bool:
        return self.context.store is not None

    def challenge(self, user: bytes, data: bytes):
        if user:
            raise ProtocolError(f"{self.name} first request names the user {user!r}; "
                                "a ticket logon has none")
        found = self.context.store.ticket_user(self.name, data)
        if found is None:
            return None
        self.database_user = found.encode("utf-8")
        return self.database_user

    def finish(self, user: bytes, data: bytes):
        if user != self.database_user:
            raise ProtocolError(f"{self.name} CONNECT names {user!r}, not the database user "
                                f"{self.database_user!r}")
        if data:
            raise ProtocolError(f"{self.name} final token holds {len(data)} bytes, not 0")
        cookie = self.context.cookie
        if cookie is None:
            cookie = new_cookie(self.context.cookie_length)
        if cookie:
            self.context.cookies.grant(user, cookie)
        return cookie


def made_up_offer(name: str) -> bytes:
    """The data of a first client token of method `name` (one of
    CHOSEN_UNOFFERED), made up by a server that chooses the method although
    the client did not offer it: a fresh client challenge (for LDAP with the
    capability bytes)."""
    nonce = secrets.token_bytes(CLIENT_CHALLENGE_SIZE)
    return encode_token([nonce, LDAP_CAPABILITY]) if name == LDAP else nonce


def make_method(name: str, context: MethodContext):
    if name in (SCRAMSHA256, SCRAMPBKDF2SHA256):
        return ScramMethod(name, context)
    if name == LDAP:
        return LdapMethod(context)
    if name == SESSION_COOKIE:
        return SessionCookieMethod(context)
    if name == GSS:
        from .gss_logon import GssMethod
        return GssMethod(context)
    return TicketMethod(name, context)
