"""Client models of the real logon methods and of the exchange driver that
offers them, written from the methods' rules, so that the server's side
(logon_methods.py) is checked against an independent client: the SCRAM
proofs with hashlib and hmac here, LDAP's RSA-OAEP and AES-256-CBC with the
openssl command.

    driver = Driver(b"USER", [ScramInitiator("SCRAMSHA256", b"pw"), ...])
    authenticate_and_connect(channel, credentials, initiator=driver)
    driver.error        # the text of the check that failed, "" when none
    driver.logon_name   # the user the server reported (ticket methods)
    driver.selected     # the method that handled the replies

Each method's evaluate(data) takes its second reply parameter (None for the
first request) and gives (ok, data for the next token or None, status);
the driver wraps that data into tokens of [user, method name, data].
"""

import hashlib
import hmac
import os
import pathlib
import struct
import subprocess
import tempfile

from ..auth_tokens import decode_token, encode_token
from ..protocol import ProtocolError

CONTINUE, COMPLETED, AUTHENTICATED, ERROR = 2, 3, 4, 5
MIN_ITERATIONS = 15000


class MethodError(Exception):
    """A check of a method failed; the text says which."""


def _nested(data: bytes, count: int) -> list[bytes]:
    try:
        parameters = decode_token(data)
    except ProtocolError:
        raise MethodError("Could not read subParameters") from None
    if len(parameters) != count:
        raise MethodError(f"Wrong count of subParameters ({len(parameters)})")
    return parameters


def _hmac(key: bytes, message: bytes) -> bytes:
    return hmac.new(key, message, hashlib.sha256).digest()


def scram_client(method: str, password: bytes, salt: bytes, server_challenge: bytes,
                 client_challenge: bytes, iterations: int = 0) -> tuple[bytes, bytes]:
    """(client proof, expected server proof)."""
    if method == "SCRAMPBKDF2SHA256":
        if len(salt) != 16:
            raise MethodError(f"SaltLength must be 16 but is {len(salt)}")
        salted = hashlib.pbkdf2_hmac("sha256", password, salt, iterations, 32)
    else:
        salted = _hmac(password, salt)
    client_key = hashlib.sha256(salted).digest()
    signature = _hmac(hashlib.sha256(client_key).digest(),
                      salt + server_challenge + client_challenge)
    proof = bytes(a ^ b for a, b in zip(client_key, signature))
    return proof, _hmac(_hmac(salted, salt), client_challenge + salt + server_challenge)


class ScramInitiator:
    def __init__(self, name: str, password: bytes):
        self.name = name
        self.password = password
        self.challenge = os.urandom(64)
        self.expected = b""
        self.step = 0

    def evaluate(self, data):
        self.step += 1
        if self.step == 1:
            return self.challenge, CONTINUE
        if self.step == 2:
            pbkdf2 = self.name == "SCRAMPBKDF2SHA256"
            nested = _nested(data, 3 if pbkdf2 else 2)
            iterations = 0
            if pbkdf2:
                if len(nested[0]) < 16:
                    raise MethodError(f"Salt length is too small: {len(nested[0])}")
                if len(nested[2]) != 4:
                    raise MethodError(f"Rounds are not in the correct size: {len(nested[2])}")
                (iterations,) = struct.unpack(">I", nested[2])
                if iterations < MIN_ITERATIONS:
                    raise MethodError(f"Number of iterations is too small: {iterations}")
            proof, self.expected = scram_client(self.name, self.password, nested[0],
                                                nested[1], self.challenge, iterations)
            return [proof], COMPLETED
        (server_proof,) = _nested(data, 1)
        if server_proof != self.expected:
            raise MethodError("server proof differs")
        return None, AUTHENTICATED


def _openssl(arguments: list[str], data: bytes) -> bytes:
    done = subprocess.run(["openssl", *arguments], input=data, capture_output=True,
                          timeout=10, check=False)
    if done.returncode:
        raise MethodError(f"openssl {arguments[0]}: {done.stderr.decode(errors='replace')}")
    return done.stdout


class LdapInitiator:
    CAPABILITY = bytes([1, 0, 0, 0, 0, 0, 0, 0])

    def __init__(self, password: bytes):
        self.name = "LDAP"
        self.password = password
        self.nonce = os.urandom(64)
        self.step = 0

    def evaluate(self, data):
        self.step += 1
        if self.step == 1:
            return [self.nonce, self.CAPABILITY], CONTINUE
        if self.step == 3:
            return None, AUTHENTICATED
        echoed, server_nonce, key, capability = _nested(data, 4)
        if echoed != self.nonce:
            raise MethodError("clientNonceResp not equal m_clientNonce")
        if len(key) > 580:
            raise MethodError(f"publicKey.size_used() has wrong length: {len(key)}")
        with tempfile.TemporaryDirectory() as directory:
            path = pathlib.Path(directory) / "public.pem"
            path.write_bytes(key)
            text = _openssl(["pkey", "-pubin", "-in", str(path), "-noout", "-text"], b"")
            bits = int(text.split(b"(", 1)[1].split(b" bit", 1)[0])
            if bits != 2048:
                raise MethodError(f"rsaenc.getKeySize has wrong size: {bits}")
            if len(capability) != 1:
                raise MethodError(f"capabilityResult has wrong size: {len(capability)}")
            if capability != b"\x01":
                raise MethodError(f"capabilityResult has wrong content: {capability[0]}")
            if len(server_nonce) > 64:
                raise MethodError("Can't resize FixedSizeBuffer to size > BufSize")
            session_key = os.urandom(32)
            encrypted_key = _openssl(["pkeyutl", "-encrypt", "-pubin", "-inkey", str(path),
                                      "-pkeyopt", "rsa_padding_mode:oaep"],
                                     session_key + server_nonce)
        if len(encrypted_key) != 256:
            raise MethodError("Encrypted result length does not match expected size")
        plain = self.password + b"\x00" + server_nonce
        if len(plain) > 512:
            raise MethodError(f"Unexpected length: {len(plain)}")
        encrypted = _openssl(["enc", "-aes-256-cbc", "-K", session_key.hex(), "-iv",
                              server_nonce[:16].hex()], plain)
        return [encrypted_key, encrypted], COMPLETED


class SessionCookieInitiator:
    def __init__(self, cookie: bytes, client_id: bytes):
        self.name = "SessionCookie"
        self.verifier = cookie + client_id

    def evaluate(self, data):
        if data is None:
            return self.verifier, CONTINUE
        return b"", COMPLETED


class TicketInitiator:
    def __init__(self, name: str, ticket: bytes):
        self.name = name
        self.ticket = ticket
        self.step = 0
        self.logon_name = b""
        self.cookie = b""

    def evaluate(self, data):
        self.step += 1
        if self.step == 1:
            return self.ticket, CONTINUE
        if self.step == 2:
            self.logon_name = data
            return b"", COMPLETED
        self.cookie = data if len(data) <= 64 else b""
        return None, COMPLETED


class Driver:
    """The exchange driver: offers every method in the first request, then
    hands each reply to the method it names. evaluate gives (ok, token,
    status) as the logon client expects."""

    def __init__(self, user: bytes, methods: list):
        self.user = user
        self.methods = methods
        self.selected = None
        self.error = ""
        self.logon_name = b""
        self.cookie = None

    def evaluate(self, reply: bytes | None):
        try:
            if reply is None:
                token = [self.user]
                for method in self.methods:
                    data, status = method.evaluate(None)
                    token += [method.name.encode(), data]
                return True, encode_token(token), status
            try:
                parameters = decode_token(reply)
            except ProtocolError:
                raise MethodError("Could not parse input parameters") from None
            method = next((m for m in self.methods if len(parameters) == 2
                           and parameters[0] == m.name.encode()), None)
            if method is None:
                raise MethodError(f"no method applicable ({len(parameters)} parameters)")
            self.selected = method
            data, status = method.evaluate(parameters[1])
        except MethodError as error:
            self.error = str(error)
            return False, b"", ERROR
        if status == COMPLETED and not self.user:
            self.user = self.logon_name = getattr(method, "logon_name", b"")
        self.cookie = getattr(method, "cookie", None)
        token = b"" if data is None else encode_token([self.user, method.name.encode(), data])
        return True, token, status
