"""The fields of result rows (docs/wire-protocol.md, "Column values"): one
writer per type code, each taking a Python value or None (NULL).

    write = field_writer(TypeCode.INT)   # ValueError for a code without one
    write(7) -> b"\\x01\\x07\\x00\\x00\\x00"; write(None) -> b"\\x00"

What each writer takes, and its NULL:

    TINYINT 1, SMALLINT 2, INT 3,   int; a flag byte 1, then 1 (unsigned), 2,
    BIGINT 4                        4 or 8 bytes (two's complement); NULL the
                                    flag byte 0 alone
    DECIMAL 5                       decimal.Decimal, finite, of at most 34
                                    digits; 16 bytes of decimal128 in binary
                                    integer decimal, the low word first; NULL
                                    high word 0x7000000000000000, low word 0
    REAL 6, DOUBLE 7                float; 4 or 8 bytes IEEE; NULL every byte
                                    0xFF
    BOOLEAN 28                      bool; 0 false, 2 true; NULL the byte 1
    FIXED8 81, FIXED12 82,          int, the unscaled value; a flag byte 1,
    FIXED16 76                      then 8, 12 or 16 bytes of two's complement
                                    (little-endian); NULL the flag byte 0 alone
    CHAR 8, VARCHAR1 9, NCHAR 10,   str; the value length header, then CESU-8
    NVARCHAR 11, STRING 29,         (a character above U+FFFF as its two
    NSTRING 30, SHORTTEXT 52        surrogates, three bytes each); NULL 255
    BINARY 12, VARBINARY 13,        bytes; the header, then the bytes; NULL 255
    BSTRING 33

A value the field cannot carry (out of range, of another kind) is a
ValueError naming it.
"""

import decimal
import re
import struct

from ..decimal_encoding import DECIMAL128, encode_bid, fields_from_decimal, to_memory
from .indicator import encode_indicated

# Type codes of result columns (the database's, beside those an option may carry)
TINYINT, SMALLINT, INT, BIGINT, DECIMAL, REAL, DOUBLE = 1, 2, 3, 4, 5, 6, 7
CHAR, VARCHAR1, NCHAR, NVARCHAR, BINARY, VARBINARY = 8, 9, 10, 11, 12, 13
BOOLEAN, STRING, NSTRING, BSTRING, SHORTTEXT = 28, 29, 30, 33, 52
FIXED16, FIXED8, FIXED12 = 76, 81, 82
FIXED_WIDTHS = {FIXED8: 8, FIXED12: 12, FIXED16: 16}

CHARACTER_CODES = frozenset({CHAR, VARCHAR1, NCHAR, NVARCHAR, STRING, NSTRING, SHORTTEXT})
BINARY_CODES = frozenset({BINARY, VARBINARY, BSTRING})
_INTEGERS = {TINYINT: "<B", SMALLINT: "<h", INT: "<i", BIGINT: "<q"}
_FLOATS = {REAL: "<f", DOUBLE: "<d"}

DECIMAL_NULL = struct.pack("<QQ", 0, 0x7000000000000000)
_SUPPLEMENTARY = re.compile("[\U00010000-\U0010FFFF]")


def _surrogates(match: re.Match) -> str:
    offset = ord(match.group()) - 0x10000
    return chr(0xD800 + (offset >> 10)) + chr(0xDC00 + (offset & 0x3FF))


def cesu8_of(text: str) -> bytes:
    """The CESU-8 bytes of text: its UTF-8 with every supplementary
    character written as its UTF-16 surrogate pair."""
    return _SUPPLEMENTARY.sub(_surrogates, text).encode("utf-8", "surrogatepass")


def _flagged(pack, name: str):
    """The writer of a flag byte 1 and the integer as pack gives it; NULL the
    flag byte 0 alone."""
    def write(value) -> bytes:
        if value is None:
            return b"\x00"
        if isinstance(value, bool) or not isinstance(value, int):
            raise ValueError(f"{name} takes an integer, not {value!r}")
        try:
            return b"\x01" + pack(value)
        except (struct.error, OverflowError):
            raise ValueError(f"{value} does not fit {name}") from None
    return write


def _integer(fmt: str, name: str):
    return _flagged(struct.Struct(fmt).pack, name)


def _float(fmt: str, name: str):
    packer = struct.Struct(fmt)
    null = b"\xff" * packer.size

    def write(value) -> bytes:
        if value is None:
            return null
        if not isinstance(value, float):
            raise ValueError(f"{name} takes a float, not {value!r}")
        try:
            return packer.pack(value)
        except OverflowError:
            raise ValueError(f"{value} does not fit {name}") from None
    return write


def write_decimal(value) -> bytes:
    if value is None:
        return DECIMAL_NULL
    if not isinstance(value, decimal.Decimal) or not value.is_finite():
        raise ValueError(f"DECIMAL takes a finite decimal, not {value!r}")
    return to_memory(DECIMAL128, encode_bid(DECIMAL128, fields_from_decimal(value)))


def _fixed(width: int, name: str):
    return _flagged(lambda v: v.to_bytes(width, "little", signed=True), name)


def write_boolean(value) -> bytes:
    if value is None:
        return b"\x01"
    if not isinstance(value, bool):
        raise ValueError(f"BOOLEAN takes a bool, not {value!r}")
    return b"\x02" if value else b"\x00"


def write_text(value) -> bytes:
    if value is None:
        return encode_indicated(None)
    if not isinstance(value, str):
        raise ValueError(f"a character field takes a text, not {value!r}")
    return encode_indicated(cesu8_of(value))


def write_bytes(value) -> bytes:
    if value is None:
        return encode_indicated(None)
    if not isinstance(value, (bytes, bytearray)):
        raise ValueError(f"a binary field takes bytes, not {value!r}")
    return encode_indicated(bytes(value))


def field_writer(type_code: int):
    """The writer of the fields of that type code."""
    if type_code in _INTEGERS:
        return _integer(_INTEGERS[type_code], f"type code {type_code}")
    if type_code in _FLOATS:
        return _float(_FLOATS[type_code], f"type code {type_code}")
    if type_code == DECIMAL:
        return write_decimal
    if type_code in FIXED_WIDTHS:
        return _fixed(FIXED_WIDTHS[type_code], f"type code {type_code}")
    if type_code == BOOLEAN:
        return write_boolean
    if type_code in CHARACTER_CODES:
        return write_text
    if type_code in BINARY_CODES:
        return write_bytes
    raise ValueError(f"no field writer for type code {type_code}")
