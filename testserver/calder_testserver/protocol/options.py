"""Option parts and multi-line option parts.

An option is: uint8 option id, uint8 type code, the value. The value's width
comes from the type code: TINYINT and BOOLEAN 1 byte, INT 4, BIGINT and
DOUBLE 8, STRING, NSTRING and BSTRING an int16 length (0..32767) and that many
bytes. An option part's argument count is its number of options.

A multi-line option part's argument count is its number of lines; a line is an
int16 option count and that many options. NSTRING is not allowed there.

Decoders take exactly the part's data: the options the argument count
announces, ending exactly at the buffer length.
"""

import struct
from dataclasses import dataclass

from .errors import ProtocolError
from .packet import Part
from .vocabulary import PartKind, TypeCode, printed_name
from .wire import F64, I16, I32, I64, U8, Cursor, pack

MAX_STRING_LENGTH = 0x7FFF
_STRING_TYPES = (TypeCode.STRING, TypeCode.NSTRING, TypeCode.BSTRING)
_FIXED = {TypeCode.TINYINT: U8, TypeCode.BOOLEAN: U8, TypeCode.INT: I32,
          TypeCode.BIGINT: I64, TypeCode.DOUBLE: F64}


@dataclass(frozen=True)
class Option:
    """One option. value: int for TINYINT, INT and BIGINT; float for DOUBLE;
    bool for BOOLEAN; bytes for the string types."""
    id: int
    type: int
    value: object


def option_value(options: list[Option], option_id: int, default=None):
    """The value of the first option with the id, else default."""
    return next((o.value for o in options if o.id == option_id), default)


def encode_option(option: Option, multi_line: bool = False) -> bytes:
    """The bytes of one option; ValueError when the value does not fit."""
    what = f"option {option.id}"
    head = pack(U8, option.id, f"{what} id") + pack(U8, option.type, f"{what} type")
    if option.type in _STRING_TYPES:
        if multi_line and option.type == TypeCode.NSTRING:
            raise ValueError(f"{what}: NSTRING is not allowed in a multi-line option part")
        value = option.value
        if not isinstance(value, (bytes, bytearray)):
            raise ValueError(f"{what}: a string option takes bytes, not {type(value).__name__}")
        if len(value) > MAX_STRING_LENGTH:
            raise ValueError(f"{what}: {len(value)} bytes exceed {MAX_STRING_LENGTH}")
        return head + struct.pack(I16, len(value)) + bytes(value)
    fmt = _FIXED.get(option.type)
    if fmt is None:
        raise ValueError(f"{what}: type code {option.type} cannot be an option type")
    if option.type == TypeCode.BOOLEAN:
        if not isinstance(option.value, bool):
            raise ValueError(f"{what}: a BOOLEAN option takes a bool")
        return head + (b"\x01" if option.value else b"\x00")
    if fmt == F64:
        return head + struct.pack(F64, float(option.value))
    return head + pack(fmt, option.value, what)


def decode_option(cursor: Cursor, multi_line: bool = False) -> Option:
    """The option at the cursor; the cursor moves past it."""
    at = cursor.pos
    option_id = cursor.read(U8, "option id")
    type_code = cursor.read(U8, f"type code of option {option_id}")
    what = f"value of option {option_id}"
    if type_code in _STRING_TYPES and not (multi_line and type_code == TypeCode.NSTRING):
        length = cursor.read(I16, f"length of option {option_id}")
        if length < 0:
            raise cursor.fail(f"option {option_id} has the negative length {length}",
                              cursor.pos - 2)
        return Option(option_id, type_code, cursor.take(length, what))
    fmt = _FIXED.get(type_code)
    if fmt is None:
        raise cursor.fail(f"option {option_id} has the type code {type_code}, which no "
                          f"{'multi-line ' if multi_line else ''}option may have", at + 1)
    value = cursor.read(fmt, what)
    if type_code == TypeCode.BOOLEAN:
        value = value != 0
    return Option(option_id, type_code, value)


def encode_options(options: list[Option]) -> bytes:
    return b"".join(encode_option(o) for o in options)


def options_part(kind: int, options: list[Option], attributes: int = 0) -> Part:
    """An option part of the kind holding the options in order."""
    return Part(kind, encode_options(options), len(options), attributes)


def decode_options(part: Part) -> list[Option]:
    """The options of an option part, in order."""
    cursor = _cursor(part)
    options = [decode_option(cursor) for _ in range(part.argument_count)]
    _expect_end(cursor, part.argument_count, "options")
    return options


def multiline_options_part(kind: int, lines: list[list[Option]],
                           attributes: int = 0) -> Part:
    """A multi-line option part with one line per list of options."""
    data = bytearray()
    for line in lines:
        data += pack(I16, len(line), "options in a line")
        for option in line:
            data += encode_option(option, multi_line=True)
    return Part(kind, bytes(data), len(lines), attributes)


def decode_multiline_options(part: Part) -> list[list[Option]]:
    """The lines of a multi-line option part, each a list of options."""
    cursor = _cursor(part)
    lines = []
    for number in range(1, part.argument_count + 1):
        count = cursor.read(I16, f"option count of line {number}")
        if count < 0:
            raise cursor.fail(f"line {number} has the negative option count {count}",
                              cursor.pos - 2)
        lines.append([decode_option(cursor, multi_line=True) for _ in range(count)])
    _expect_end(cursor, part.argument_count, "lines")
    return lines


def _cursor(part: Part) -> Cursor:
    return Cursor(part.data, context=f"{printed_name(PartKind, part.kind)} part")


def _expect_end(cursor: Cursor, count: int, what: str) -> None:
    if cursor.remaining():
        raise ProtocolError(f"{cursor.context}: {cursor.remaining()} bytes follow "
                            f"the {count} {what} the argument count announces", cursor.pos)
