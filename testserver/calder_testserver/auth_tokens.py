"""The token every logon message carries in its AUTHENTICATION part: a
counted list of length-prefixed byte strings (a parameter may itself be a
whole token, nested).

    token     = count (2 bytes: the count byte, then a zero byte), parameter*
    parameter = length header, that many bytes
    header    = one byte 0..245 (the length), or 0xFF and a big-endian uint16
                (246..65,535); a reader also takes 0xF6 + little-endian uint16
                and 0xF7 + little-endian uint32

A token holds 1 to 255 parameters and at most 1,048,576 bytes. A reader
takes the count bytes in either order (a first byte 0 means the second is
the count); both bytes non-zero is refused.
"""

import struct

from .protocol import ProtocolError

MAX_TOKEN = 1 << 20
MAX_PARAMETERS = 255
MAX_PARAMETER = 0xFFFF
_SHORT = 245


def encode_token(parameters: list[bytes]) -> bytes:
    """The token of the parameters; ValueError when it cannot be written."""
    if not 1 <= len(parameters) <= MAX_PARAMETERS:
        raise ValueError(f"a token holds 1 to {MAX_PARAMETERS} parameters, "
                         f"not {len(parameters)}")
    out = bytearray((len(parameters), 0))
    for number, parameter in enumerate(parameters, start=1):
        if len(parameter) > MAX_PARAMETER:
            raise ValueError(f"parameter {number}: {len(parameter)} bytes exceed "
                             f"{MAX_PARAMETER}")
        if len(parameter) <= _SHORT:
            out.append(len(parameter))
        else:
            out += b"\xff" + struct.pack(">H", len(parameter))
        out += parameter
    if len(out) > MAX_TOKEN:
        raise ValueError(f"a token of {len(out)} bytes exceeds {MAX_TOKEN}")
    return bytes(out)


def decode_token(data: bytes) -> list[bytes]:
    """The parameters of the token; ProtocolError when it is malformed."""
    if not 3 <= len(data) <= MAX_TOKEN:
        raise ProtocolError(f"token of {len(data)} bytes: a token has 3 to {MAX_TOKEN}")
    first, second = data[0], data[1]
    if first and second:
        raise ProtocolError("token count: both bytes are non-zero", 0)
    count = first or second
    parameters = []
    at = 2
    while at < len(data):
        if len(parameters) == count:
            raise ProtocolError(f"token holds more parameters than its count {count}", at)
        lead = data[at]
        size, fmt = {0xFF: (3, ">H"), 0xF6: (3, "<H"), 0xF7: (5, "<I")}.get(lead, (1, None))
        if at + size > len(data):
            raise ProtocolError("token parameter header runs past the token", at)
        length = lead if fmt is None else struct.unpack_from(fmt, data, at + 1)[0]
        start = at + size
        if start + length > len(data):
            raise ProtocolError(f"token parameter of {length} bytes runs past the token", at)
        parameters.append(bytes(data[start:start + length]))
        at = start + length
    if len(parameters) != count:
        raise ProtocolError(f"token holds {len(parameters)} parameters, its count says "
                            f"{count}")
    return parameters
