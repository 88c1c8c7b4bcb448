"""The token every logon message carries in its AUTHENTICATION part: a
counted list of length-prefixed byte strings (a parameter may itself be a
whole token, nested).

    token     = count (2 bytes: the count byte, then a zero byte), parameter*
    parameter = length header, that many bytes
    header    = one byte 0..245 (the length), or 0xFF and a big-endian uint16
                (246..65,535); a reader also takes 0xF6 + little-endian uint16,
                0xF7 + little-endian uint32, and 0xF8..0xFE as one-byte
                lengths 248..254

A token holds 1 to 255 parameters and at most 1,048,576 bytes. A reader
takes the count bytes in either order (a first byte 0 means the second is
the count); both bytes non-zero is refused.

The writer writes the first forms by default; a TokenForm makes it write
any form a reader must take, so that a client's reader meets each of them:
every header 0xFF, 0xF6 or 0xF7, the one-byte forms 0xF8..0xFE for the
lengths 248..254, and the count in the second byte.
"""

import struct
from dataclasses import dataclass

from .protocol import ProtocolError

MAX_TOKEN = 1 << 20
MAX_PARAMETERS = 255
MAX_PARAMETER = 0xFFFF
_SHORT = 245
LENGTH_FORMS = ("short", "ff", "f6", "f7", "high")
COUNT_ORDERS = ("first", "second")


@dataclass(frozen=True)
class TokenForm:
    """How the writer writes headers: length is one of LENGTH_FORMS (short:
    one byte up to 245, else 0xFF; ff, f6, f7: that header for every
    parameter; high: 0xF8..0xFE for the lengths 248..254, else short), count
    "first" (n 00) or "second" (00 n)."""
    length: str = "short"
    count: str = "first"

    def __post_init__(self):
        if self.length not in LENGTH_FORMS or self.count not in COUNT_ORDERS:
            raise ValueError(f"token form {self.length}/{self.count}: length one of "
                             f"{', '.join(LENGTH_FORMS)}, count one of {', '.join(COUNT_ORDERS)}")

    @classmethod
    def parse(cls, text: str) -> "TokenForm":
        """LENGTH[/COUNT], for instance f7 or short/second."""
        length, _, count = text.partition("/")
        return cls(length, count or "first")


DEFAULT_FORM = TokenForm()


def length_header(length: int, form: TokenForm = DEFAULT_FORM) -> bytes:
    if form.length == "f7":
        return b"\xf7" + struct.pack("<I", length)
    if length > MAX_PARAMETER:
        raise ValueError(f"{length} bytes exceed {MAX_PARAMETER}")
    if form.length == "ff" or form.length in ("short", "high") and length > _SHORT and not (
            form.length == "high" and 248 <= length <= 254):
        return b"\xff" + struct.pack(">H", length)
    if form.length == "f6":
        return b"\xf6" + struct.pack("<H", length)
    return bytes([length])


def encode_token(parameters: list, form: TokenForm = DEFAULT_FORM) -> bytes:
    """The token of the parameters, each bytes or a list (a nested token,
    written in the same form); ValueError when it cannot be written."""
    if not 1 <= len(parameters) <= MAX_PARAMETERS:
        raise ValueError(f"a token holds 1 to {MAX_PARAMETERS} parameters, "
                         f"not {len(parameters)}")
    count = len(parameters)
    out = bytearray((count, 0) if form.count == "first" else (0, count))
    for number, parameter in enumerate(parameters, start=1):
        if isinstance(parameter, list):
            parameter = encode_token(parameter, form)
        try:
            out += length_header(len(parameter), form)
        except ValueError as error:
            raise ValueError(f"parameter {number}: {error}") from None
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
