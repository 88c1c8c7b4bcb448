"""The value length indicator in front of a variable-length field.

    first byte 0..245   the length itself; the bytes follow
    first byte 246      a uint16 length follows, then the bytes
    first byte 247      an int32 length (0..2**31-1) follows, then the bytes
    first byte 255      NULL: no length, no bytes
    first byte 248..254 invalid
"""

import struct

from .wire import U16, U32, Cursor

NULL_INDICATOR = 255
_ONE_BYTE_MAX = 245
_UINT16_FOLLOWS = 246
_INT32_FOLLOWS = 247
MAX_INDICATED_LENGTH = 0x7FFFFFFF


def encode_indicated(value: bytes | None) -> bytes:
    """The indicator and the bytes of value; None is NULL."""
    if value is None:
        return bytes([NULL_INDICATOR])
    n = len(value)
    if n <= _ONE_BYTE_MAX:
        head = bytes([n])
    elif n <= 0xFFFF:
        head = struct.pack("<BH", _UINT16_FOLLOWS, n)
    elif n <= MAX_INDICATED_LENGTH:
        head = struct.pack("<BI", _INT32_FOLLOWS, n)
    else:
        raise ValueError(f"{n} bytes exceed the largest indicated length")
    return head + bytes(value)


def decode_indicated(cursor: Cursor, what: str = "field") -> bytes | None:
    """The field at the cursor (None for NULL); the cursor moves past it."""
    at = cursor.pos
    first = cursor.read("<B", f"length indicator of the {what}")
    if first <= _ONE_BYTE_MAX:
        length = first
    elif first == _UINT16_FOLLOWS:
        length = cursor.read(U16, f"uint16 length of the {what}")
    elif first == _INT32_FOLLOWS:
        length = cursor.read(U32, f"int32 length of the {what}")
        if length > MAX_INDICATED_LENGTH:
            raise cursor.fail(f"{what} has the negative length {length - 2**32}", at + 1)
    elif first == NULL_INDICATOR:
        return None
    else:
        raise cursor.fail(f"invalid length indicator {first} of the {what}", at)
    return cursor.take(length, f"{length} bytes of the {what}")
