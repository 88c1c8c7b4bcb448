"""The suite's reader of result sets, written from docs/wire-protocol.md
("Result sets", "Column values") apart from the server's writers, as a
client reads them: column descriptions with their names, and the fields of
rows by their columns' type codes.

    columns = read_metadata(part.data, part.argument_count, extension=False)
    rows = read_rows(part.data, part.argument_count, [c.type_code for c in columns])

ValueError for what a client refuses: a descriptor, extension flag, name
header or name past the part's data (a broken reply), a field past it (a
row it cannot read).
"""

import decimal
import struct
from dataclasses import dataclass

from ..cesu8_reference import text_of_cesu8

NO_NAME = 0xFFFFFFFF
_BID_BIAS = 6176


@dataclass(frozen=True)
class ColumnDescription:
    options: int
    type_code: int
    fraction: int
    length: int
    table: str
    schema: str
    name: str
    label: str


class _Reader:
    def __init__(self, data: bytes, at: int = 0):
        self.data, self.at = data, at

    def take(self, n: int) -> bytes:
        if self.at + n > len(self.data):
            raise ValueError(f"{n} bytes at {self.at} run past the {len(self.data)} bytes")
        piece = self.data[self.at:self.at + n]
        self.at += n
        return piece

    def number(self, fmt: str) -> int:
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))[0]

    def length_header(self) -> int | None:
        """A value length header: the length, None for NULL (255)."""
        first = self.number("<B")
        if first <= 245:
            return first
        if first == 246:
            return self.number("<H")
        if first == 247:
            return self.number("<I")
        if first == 255:
            return None
        raise ValueError(f"length header byte {first}")


def _descriptors(data: bytes, count: int, fmt: str, extension: bool):
    """The descriptors of a metadata part (column or parameter) and the
    reader of the names their offsets point at."""
    size = struct.calcsize(fmt)
    descriptors = [struct.unpack(fmt, _Reader(data, size * i).take(size)) for i in range(count)]
    area = _Reader(data, size * count)
    if extension:
        for _ in range(count):
            if area.number("<B") & 1:
                area.take(16)
    names_at = area.at

    def name(offset: int) -> str:
        if offset == NO_NAME:
            return ""
        reader = _Reader(data, names_at + offset)
        length = reader.length_header()
        if length is None:
            raise ValueError(f"a name header of 255 at offset {offset}")
        return text_of_cesu8(reader.take(length))

    return descriptors, name


def read_metadata(data: bytes, count: int, extension: bool) -> list[ColumnDescription]:
    descriptors, name = _descriptors(data, count, "<BBhiIIII", extension)
    return [ColumnDescription(options, code, fraction, length, *map(name, offsets))
            for options, code, fraction, length, *offsets in descriptors]


@dataclass(frozen=True)
class ParameterDescription:
    options: int
    type_code: int
    mode: int
    length: int
    fraction: int
    name: str


def read_parameter_metadata(data: bytes, count: int,
                            extension: bool) -> list[ParameterDescription]:
    """The 16-byte descriptors of a PARAMETERMETADATA part and their names."""
    descriptors, name = _descriptors(data, count, "<BBBxIihxx", extension)
    return [ParameterDescription(options, code, mode, length, fraction, name(offset))
            for options, code, mode, offset, length, fraction in descriptors]


def _bid(data: bytes) -> decimal.Decimal | None:
    low, high = struct.unpack("<QQ", data)
    if (high >> 60) & 7 == 7:
        return None
    bits = (high << 64) | low
    sign = bits >> 127
    if (bits >> 125) & 3 == 3:  # the large-coefficient form: never canonical above 10**34
        exponent, coefficient = (bits >> 111) & 0x3FFF, 0
    else:
        exponent, coefficient = (bits >> 113) & 0x3FFF, bits & ((1 << 113) - 1)
    if coefficient >= 10**34:
        coefficient = 0
    return decimal.Decimal((sign, tuple(int(d) for d in str(coefficient)),
                            exponent - _BID_BIAS))


_INTEGERS = {1: "<B", 2: "<h", 3: "<i", 4: "<q"}
_FIXED = {81: 8, 82: 12, 76: 16}  # a flag byte, then the unscaled integer
# DAYDATE, SECONDTIME, DATE and TIME (data format version 3 and above) as
# uint32, LONGDATE and SECONDDATE as int64, TIMESTAMP as its 8 bytes
_DATES = {63: "<I", 64: "<I", 14: "<I", 15: "<I", 61: "<q", 62: "<q"}
_CHARACTERS = {8, 9, 10, 11, 29, 30, 35, 52}
_BINARIES = {12, 13, 33}
_LOBS = {25, 26, 27}


@dataclass(frozen=True)
class LobField:
    """A LOB descriptor of a row or output parameter."""
    source_type: int
    options: int
    char_length: int
    byte_length: int
    locator: int
    data: bytes  # the first bytes it includes


def read_lob(reader: _Reader) -> LobField | None:
    source_type, options = reader.number("<B"), reader.number("<B")
    if options & 0x01:
        return None
    reader.take(2)
    chars, size, locator, n = (reader.number("<q"), reader.number("<q"), reader.number("<Q"),
                               reader.number("<i"))
    return LobField(source_type, options, chars, size, locator,
                    reader.take(n) if options & 0x02 else b"")


def read_field(reader: _Reader, type_code: int):
    """The value of one field (None for NULL): int, Decimal, float, bool,
    str or bytes."""
    if type_code in _INTEGERS:
        flag = reader.number("<B")
        return reader.number(_INTEGERS[type_code]) if flag else None
    if type_code == 5:
        return _bid(reader.take(16))
    if type_code in _FIXED:
        flag = reader.number("<B")
        return int.from_bytes(reader.take(_FIXED[type_code]), "little", signed=True) \
            if flag else None
    if type_code in _DATES:
        return reader.number(_DATES[type_code])
    if type_code == 16:
        return reader.take(8)
    if type_code in (6, 7):
        raw = reader.take(4 if type_code == 6 else 8)
        return None if raw == b"\xff" * len(raw) else struct.unpack(
            "<f" if type_code == 6 else "<d", raw)[0]
    if type_code == 28:
        byte = reader.number("<B")
        if byte not in (0, 1, 2):
            raise ValueError(f"BOOLEAN byte {byte}")
        return None if byte == 1 else byte == 2
    if type_code in _CHARACTERS | _BINARIES:
        length = reader.length_header()
        if length is None:
            return None
        value = reader.take(length)
        return text_of_cesu8(value) if type_code in _CHARACTERS else value
    if type_code in _LOBS:
        return read_lob(reader)
    raise ValueError(f"no reader of type code {type_code}")


def read_rows(data: bytes, count: int, type_codes: list[int]) -> list[list]:
    reader = _Reader(data)
    return [[read_field(reader, code) for code in type_codes] for _ in range(count)]
