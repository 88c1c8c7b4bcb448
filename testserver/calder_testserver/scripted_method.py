"""SCRIPTED: the logon method of the test server and of the test initiators,
until the real logon methods exist. It runs the whole authenticate-and-
connect dialogue with tokens of the logon token format (auth_tokens.py) and
proves both sides, so that a client which does not carry the server's data
from one step to the next, or does not check the server, fails.

    AUTHENTICATE request   [user name, "SCRIPTED", client nonce (8..64 bytes)]
    AUTHENTICATE reply     [ "SCRIPTED", server nonce (16 bytes), remaining (1 byte)]
                           remaining: AUTHENTICATE requests still expected
                           before the CONNECT (0: the CONNECT follows)
    CONNECT request        [user name, "SCRIPTED", client proof (32 bytes)]
    CONNECT reply          [ "SCRIPTED", server proof (32 bytes)
                             (, session cookie (, logon name))]

With the client nonce c and the server nonce s of the last AUTHENTICATE
round and HMAC = HMAC-SHA256 keyed with the password bytes:

    client proof = HMAC(password, "client" | c | s)
    server proof = HMAC(password, "server" | c | s)

The cookie and the logon name are sent only when the server is told to
(a cookie of any length, so that a client's length check can be tried; the
cookie parameter is empty when only a logon name is sent).
"""

import hashlib
import hmac

from .auth_tokens import decode_token, encode_token
from .protocol import ProtocolError

METHOD = b"SCRIPTED"
MIN_CLIENT_NONCE, MAX_CLIENT_NONCE = 8, 64
SERVER_NONCE_SIZE = 16
PROOF_SIZE = 32


def client_proof(password: bytes, client_nonce: bytes, server_nonce: bytes) -> bytes:
    return hmac.new(password, b"client" + client_nonce + server_nonce, hashlib.sha256).digest()


def server_proof(password: bytes, client_nonce: bytes, server_nonce: bytes) -> bytes:
    return hmac.new(password, b"server" + client_nonce + server_nonce, hashlib.sha256).digest()


def authenticate_token(user: bytes, client_nonce: bytes) -> bytes:
    return encode_token([user, METHOD, client_nonce])


def connect_token(user: bytes, proof: bytes) -> bytes:
    return encode_token([user, METHOD, proof])


def challenge_token(server_nonce: bytes, remaining: int) -> bytes:
    return encode_token([METHOD, server_nonce, bytes([remaining])])


def final_token(proof: bytes, cookie: bytes | None = None,
                logon_name: bytes | None = None) -> bytes:
    parameters = [METHOD, proof]
    if cookie is not None or logon_name is not None:
        parameters.append(cookie or b"")
    if logon_name is not None:
        parameters.append(logon_name)
    return encode_token(parameters)


def read_client_token(data: bytes, step: str) -> tuple[bytes, bytes]:
    """(user name, nonce or proof) of a client's token for the step
    ("authenticate" or "connect"); ProtocolError when it is not one."""
    parameters = decode_token(data)
    if len(parameters) != 3 or parameters[1] != METHOD:
        raise ProtocolError(f"{step} token is not [user, {METHOD.decode()}, value] "
                            f"({len(parameters)} parameters)")
    user, _, value = parameters
    if step == "authenticate" and not MIN_CLIENT_NONCE <= len(value) <= MAX_CLIENT_NONCE:
        raise ProtocolError(f"client nonce of {len(value)} bytes, not "
                            f"{MIN_CLIENT_NONCE}..{MAX_CLIENT_NONCE}")
    if step == "connect" and len(value) != PROOF_SIZE:
        raise ProtocolError(f"client proof of {len(value)} bytes, not {PROOF_SIZE}")
    return user, value


def read_server_token(data: bytes, step: str) -> list[bytes]:
    """The parameters after the method name of a server's token for the
    step; ProtocolError when it is not one."""
    parameters = decode_token(data)
    if parameters[0] != METHOD:
        raise ProtocolError(f"{step} reply token names the method {parameters[0]!r}")
    rest = parameters[1:]
    if step == "authenticate":
        if len(rest) != 2 or len(rest[0]) != SERVER_NONCE_SIZE or len(rest[1]) != 1:
            raise ProtocolError("authenticate reply token is not [method, nonce, remaining]")
    elif not 1 <= len(rest) <= 3 or len(rest[0]) != PROOF_SIZE:
        raise ProtocolError("connect reply token is not [method, proof (, cookie (, name))]")
    return rest
