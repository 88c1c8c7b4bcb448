"""WebSocket frames (RFC 6455) and the opening handshake's key, by hand,
for the fault peer and the test client, which need frames that a library
will not send (empty, oversized, pings of a chosen payload) and need to see
every frame that arrives.

    encode(opcode, payload, mask=True)  -> bytes of one final frame
    read(receive_exactly)               -> Frame(fin, opcode, payload), or None
                                           when the stream ends first
    accept_key(key)                     -> the Sec-WebSocket-Accept value
"""

import base64
import hashlib
import os
import struct
from dataclasses import dataclass

CONTINUATION, TEXT, BINARY, CLOSE, PING, PONG = 0x0, 0x1, 0x2, 0x8, 0x9, 0xA
_GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


@dataclass(frozen=True)
class Frame:
    fin: bool
    opcode: int
    payload: bytes


def accept_key(key: str) -> str:
    return base64.b64encode(hashlib.sha1(key.encode("ascii") + _GUID).digest()).decode()


def encode(opcode: int, payload: bytes, mask: bool = True, fin: bool = True) -> bytes:
    """One frame; a client masks (mask=True), a server does not."""
    head = bytearray([(0x80 if fin else 0) | opcode])
    n = len(payload)
    bit = 0x80 if mask else 0
    if n < 126:
        head.append(bit | n)
    elif n < 1 << 16:
        head += bytes([bit | 126]) + struct.pack(">H", n)
    else:
        head += bytes([bit | 127]) + struct.pack(">Q", n)
    if not mask:
        return bytes(head) + payload
    key = os.urandom(4)
    return bytes(head) + key + _masked(payload, key)


def _masked(payload: bytes, key: bytes) -> bytes:
    if not payload:
        return b""
    repeated = (key * (len(payload) // 4 + 1))[:len(payload)]
    return (int.from_bytes(payload, "big") ^ int.from_bytes(repeated, "big")).to_bytes(
        len(payload), "big")


def read(receive_exactly, limit: int = 1 << 31) -> Frame | None:
    """The next frame from receive_exactly(n) (which returns fewer bytes at
    the stream's end); None at the end. A payload longer than limit raises
    ValueError before it is read."""
    head = receive_exactly(2)
    if len(head) < 2:
        return None
    fin, opcode = bool(head[0] & 0x80), head[0] & 0x0F
    masked, n = bool(head[1] & 0x80), head[1] & 0x7F
    if n == 126:
        n = struct.unpack(">H", receive_exactly(2))[0]
    elif n == 127:
        n = struct.unpack(">Q", receive_exactly(8))[0]
    if n > limit:
        raise ValueError(f"frame of {n} bytes exceeds {limit}")
    key = receive_exactly(4) if masked else b""
    payload = receive_exactly(n)
    if len(payload) < n or len(key) < (4 if masked else 0):
        return None
    return Frame(fin, opcode, _masked(payload, key) if masked else payload)
