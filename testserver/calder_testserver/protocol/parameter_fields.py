"""The fields of the PARAMETERS part (kind 32): one row of fields per
parameter set, the part's argument count the number of rows.

A field is its type code byte, then:

- fixed-length type codes: the value's bytes, as many as the type holds
  (``FIXED_LENGTHS``), no length header;
- NULL: the type code with the NULL bit 0x80 set (129 for TINYINT, 157 for
  STRING, 141 for VARBINARY ...) stands alone, no length header, no bytes.
  Only the type codes 0..35, 76, 81 and 82 have a NULL form (128..163, 204,
  209, 210); any other byte with the bit set is not a field;
- the LOB type codes CLOB 25, NCLOB 26, BLOB 27: the execute descriptor,
  9 bytes: options (0x02 data included, 0x04 last data), int32 length of
  the data included, int32 position of those data, an offset from the
  start of the part's data. The data lie in the part but outside the
  fields: after their descriptor, where a field could begin (a writer puts
  them right after the row, or after the last row); a reader that comes to
  the position of LOB data steps over them;
- every other type code (STRING 29, VARBINARY 13, the encrypted value 90
  ...): a length header, then that many bytes:

      first byte 0..245   the length itself                 (header 1 byte)
      first byte 246      a uint16 length 246..65535 follows (header 3 bytes)
      first byte 247      a uint32 length 0..2**31-1 follows (header 5 bytes)

  A writer uses the 1- or 3-byte form for the lengths they cover, and the
  5-byte form above 65535 or when the value may be continued by later
  pieces (then whatever its length). 248..255 never start a parameter's
  length header: a NULL parameter is written by its type code.

The parameters part has no DEFAULT field: a DEFAULT indicator is refused on
the client before anything is written.

The decoder reads exactly these forms and raises ProtocolError for any
other byte sequence; the encoder writes them and raises ValueError for a
value the field cannot carry.
"""

import struct
from dataclasses import dataclass, replace

from .errors import ProtocolError
from .packet import Part
from .vocabulary import PartKind
from .wire import I32, U8, U16, U32, Cursor, checked

NULL_BIT = 0x80
ONE_BYTE_MAX = 245
UINT16_FOLLOWS = 246
UINT32_FOLLOWS = 247
MAX_FIELD_LENGTH = 0x7FFFFFFF

# Type codes whose values have a fixed size: the integers, REAL and DOUBLE,
# DECIMAL, BOOLEAN, the date and time types and the fixed-point types.
FIXED_LENGTHS = {
    1: 1, 2: 2, 3: 4, 4: 8, 5: 16, 6: 4, 7: 8,
    14: 4, 15: 4, 16: 8, 28: 1,
    61: 8, 62: 8, 63: 4, 64: 4,
    76: 16, 81: 8, 82: 12,
}


LOB_TYPE_CODES = frozenset({25, 26, 27})
_EXECUTE_DESCRIPTOR = struct.Struct("<Bii")  # after the type code
LOB_DATA_INCLUDED, LOB_LAST_DATA = 0x02, 0x04

# The value type codes that have a NULL form.
NULLABLE_TYPE_CODES = frozenset(range(36)) | {76, 81, 82}


def is_null_type_code(type_code: int) -> bool:
    return type_code & NULL_BIT != 0


def null_type_code(type_code: int) -> int:
    """The NULL form of a value type code; ValueError for a type without one."""
    if type_code not in NULLABLE_TYPE_CODES:
        raise ValueError(f"type code {type_code} has no NULL form")
    return type_code | NULL_BIT


@dataclass(frozen=True)
class LobExecuteDescriptor:
    options: int
    length: int  # of the data included in the part
    position: int  # of those data, from the start of the part's data

    @property
    def is_last(self) -> bool:
        """The data included end the value (the value is complete)."""
        return bool(self.options & LOB_LAST_DATA)


@dataclass(frozen=True)
class ParameterField:
    """One decoded field. ``value`` is None for NULL; ``header_length``
    counts the type code byte (1 for fixed-length and NULL fields, 10 for a
    LOB's execute descriptor, else 2, 4 or 6). A LOB field has its execute
    descriptor in ``lob`` and the data included in the part as its value."""
    type_code: int
    value: bytes | None
    header_length: int
    lob: LobExecuteDescriptor | None = None

    @property
    def is_null(self) -> bool:
        return self.value is None


def encode_lob_descriptor(type_code: int, options: int, length: int = 0,
                          position: int = 0) -> bytes:
    """The execute descriptor field of a LOB parameter (its data go in the
    part at position, outside the rows)."""
    if type_code not in LOB_TYPE_CODES:
        raise ValueError(f"type code {type_code} is no LOB type")
    return bytes([type_code]) + _EXECUTE_DESCRIPTOR.pack(
        options, checked(I32, length, "LOB data length"), checked(I32, position, "position"))


def length_header(length: int, long_form: bool = False) -> bytes:
    """The length header (without the type code) of a variable-length value."""
    if not 0 <= length <= MAX_FIELD_LENGTH:
        raise ValueError(f"a field cannot hold {length} bytes")
    if long_form or length > 0xFFFF:
        return struct.pack("<BI", UINT32_FOLLOWS, length)
    if length > ONE_BYTE_MAX:
        return struct.pack("<BH", UINT16_FOLLOWS, length)
    return bytes([length])


def encode_parameter_field(type_code: int, value: bytes | None,
                           long_form: bool = False) -> bytes:
    """The field of value (None: NULL) under type_code; long_form asks for
    the 5-byte length header of a value that later pieces may continue."""
    if not 0 <= type_code <= 0xFF:
        raise ValueError(f"type code {type_code} is not a byte")
    if value is None:
        return bytes([null_type_code(type_code)])
    if is_null_type_code(type_code):
        raise ValueError(f"the NULL type code {type_code} carries no value")
    value = bytes(value)
    fixed = FIXED_LENGTHS.get(type_code)
    if fixed is not None:
        if len(value) != fixed:
            raise ValueError(f"type code {type_code} holds {fixed} bytes, not {len(value)}")
        return bytes([type_code]) + value
    return bytes([type_code]) + length_header(len(value), long_form) + value


def decode_parameter_field(cursor: Cursor) -> ParameterField:
    """The field at the cursor; the cursor moves past it."""
    at = cursor.pos
    type_code = cursor.read(U8, "type code")
    if is_null_type_code(type_code):
        if type_code & ~NULL_BIT not in NULLABLE_TYPE_CODES:
            raise cursor.fail(f"type code {type_code} is the NULL form of no type", at)
        return ParameterField(type_code, None, 1)
    fixed = FIXED_LENGTHS.get(type_code)
    if fixed is not None:
        return ParameterField(type_code, cursor.take(fixed, f"value of type code {type_code}"), 1)
    if type_code in LOB_TYPE_CODES:
        options, length, position = _EXECUTE_DESCRIPTOR.unpack(
            cursor.take(_EXECUTE_DESCRIPTOR.size, f"LOB descriptor of type code {type_code}"))
        if options & ~(LOB_DATA_INCLUDED | LOB_LAST_DATA):
            raise cursor.fail(f"LOB descriptor options {options:#04x}", at + 1)
        if length < 0 or position < 0 or (length and not options & LOB_DATA_INCLUDED):
            raise cursor.fail(f"LOB descriptor: {length} bytes at position {position} with "
                              f"options {options:#04x}", at + 2)
        return ParameterField(type_code, b"", 1 + _EXECUTE_DESCRIPTOR.size,
                              LobExecuteDescriptor(options, length, position))
    first = cursor.read(U8, f"length header of type code {type_code}")
    if first <= ONE_BYTE_MAX:
        length, header = first, 2
    elif first == UINT16_FOLLOWS:
        length, header = cursor.read(U16, "uint16 length"), 4
        if length <= ONE_BYTE_MAX:
            raise cursor.fail(f"length {length} in the 3-byte header form (246..65535 only)",
                              at + 1)
    elif first == UINT32_FOLLOWS:
        length, header = cursor.read(U32, "uint32 length"), 6
        if length > MAX_FIELD_LENGTH:
            raise cursor.fail(f"length {length} is 2**31 or more", at + 1)
    else:
        raise cursor.fail(f"invalid length header byte {first} of type code {type_code}", at + 1)
    return ParameterField(type_code, cursor.take(length, f"{length} bytes of the value"), header)


def decode_parameter_fields(data: bytes, context: str = "parameter fields") -> list[ParameterField]:
    """Every field of data, which must end with the last field's last byte
    (or with the LOB data of a field); a LOB field's value is its data."""
    cursor = Cursor(data, context=context)
    fields = []
    lob_data = {}  # position -> (length, index of its field)
    while cursor.remaining():
        claimed = lob_data.pop(cursor.pos, None)
        if claimed is not None:
            length, index = claimed
            cursor.take(length, f"{length} bytes of LOB data")
            fields[index] = replace(fields[index], value=data[cursor.pos - length:cursor.pos])
            continue
        field = decode_parameter_field(cursor)
        if field.lob is not None and field.lob.length:
            if field.lob.position in lob_data or field.lob.position < cursor.pos:
                raise cursor.fail(f"LOB data at position {field.lob.position} are not after "
                                  "their field, apart from other LOB data",
                                  cursor.pos - 8)
            lob_data[field.lob.position] = (field.lob.length, len(fields))
        fields.append(field)
    if lob_data:
        position = min(lob_data)
        raise cursor.fail(f"LOB data at position {position} lie where no field ends", position)
    return fields


def decode_parameters_part(part: Part, parameters_per_row: int) -> list[list[ParameterField]]:
    """The rows of a PARAMETERS part of parameters_per_row fields each; the
    part's argument count must be the number of rows and its data hold
    exactly those rows."""
    if part.kind != PartKind.PARAMETERS:
        raise ProtocolError(f"part kind {part.kind} is not PARAMETERS")
    if parameters_per_row < 1:
        raise ValueError("a row has at least one parameter")
    fields = decode_parameter_fields(part.data, "PARAMETERS part")
    rows, left = divmod(len(fields), parameters_per_row)
    if left or rows != part.argument_count:
        raise ProtocolError(f"PARAMETERS part: {len(fields)} fields are not "
                            f"{part.argument_count} rows of {parameters_per_row}")
    return [fields[r * parameters_per_row:(r + 1) * parameters_per_row] for r in range(rows)]
