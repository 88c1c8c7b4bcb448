"""The SQLite value of each field of a PARAMETERS part (docs/wire-protocol.md,
"Parameter fields" and "Requests and replies in detail"), read by the
field's own type code, so that a value bound to a parameter reads back
through a column of its declared type (result_columns.py).

    sqlite_value(ParameterField(3, b"\\x07\\x00\\x00\\x00", 1), scale=0) -> 7

    TINYINT 1 (unsigned), SMALLINT 2,     int
      INT 3, BIGINT 4
    REAL 6, DOUBLE 7                      float
    DECIMAL 5 (decimal128, binary         the number: an int when it is an
      integer decimal), FIXED8 81,          integer of 64 bits, a float when
      FIXED12 82, FIXED16 76 (two's         one holds it exactly, else its
      complement integers times 10 to       text in a byte string; infinities
      the minus the parameter's scale)      and NaNs are refused
    BOOLEAN 28                            0 (byte 0), 1 (byte 2); NULL (byte 1)
    DATE 14, TIME 15, TIMESTAMP 16,       the text of date_time_values; the
      DAYDATE 63, SECONDTIME 64,            empty value the empty text
      SECONDDATE 62, LONGDATE 61
    the character types                   str, from CESU-8
    BINARY 12, VARBINARY 13, BSTRING 33,  bytes
      ST_GEOMETRY 74, ST_POINT 75
    a NULL field                          None

ValueError for a field the test server cannot store: another type code (a
LOB, an encrypted value), bytes that are no value of the type.
"""

import decimal
import struct

from . import date_time_values
from .cesu8_reference import text_of_cesu8
from .decimal_encoding import DECIMAL128, decimal_from_fields, decode_bid, from_memory
from .parameter_fields import BINARY_TYPE_CODES, CHARACTER_TYPE_CODES
from .protocol.parameter_fields import ParameterField

_INTEGERS = {1: "<B", 2: "<h", 3: "<i", 4: "<q"}
_FLOATS = {6: "<f", 7: "<d"}
DECIMAL, BOOLEAN = 5, 28
FIXED_TYPE_CODES = frozenset({76, 81, 82})
INT64 = 1 << 63


def stored_number(number: decimal.Decimal):
    """What SQLite keeps of an exact number without losing a digit: an int,
    a float whose shortest text is the number, else the text as bytes."""
    if not number.is_finite():
        raise ValueError(f"{number} is no finite number")
    if number == number.to_integral_value() and -INT64 <= number < INT64:
        return int(number)
    as_float = float(number)
    if decimal.Decimal(repr(as_float)) == number:
        return as_float
    return str(number).encode("ascii")


ENCRYPTED_VALUE = 90  # cipher text of a value encrypted on the client


def sqlite_value(field: ParameterField, scale: int = 0):
    """The value to bind for the field; scale is the parameter's fraction
    (read for the FIXED type codes only)."""
    if field.is_null:
        return None
    code, data = field.type_code, field.value
    if code in _INTEGERS:
        return struct.unpack(_INTEGERS[code], data)[0]
    if code in _FLOATS:
        return struct.unpack(_FLOATS[code], data)[0]
    if code == DECIMAL:
        return stored_number(decimal_from_fields(decode_bid(DECIMAL128,
                                                            from_memory(DECIMAL128, data))))
    if code in FIXED_TYPE_CODES:
        unscaled = int.from_bytes(data, "little", signed=True)
        sign, digits, _ = decimal.Decimal(unscaled).as_tuple()  # exact, whatever the digits
        return stored_number(decimal.Decimal((sign, digits, -scale)))
    if code == BOOLEAN:
        if data[0] not in (0, 1, 2):
            raise ValueError(f"BOOLEAN byte {data[0]} is none of 0, 1, 2")
        return None if data[0] == 1 else int(data[0] == 2)
    if code in date_time_values.TYPE_CODES:
        return date_time_values.text_of_field(code, data)
    if code in CHARACTER_TYPE_CODES:
        try:
            text = text_of_cesu8(data)
            text.encode("utf-8")  # a lone surrogate is no character SQLite keeps
        except UnicodeError as error:
            raise ValueError(f"type code {code}: not CESU-8 text ({error})") from None
        return text
    if code in BINARY_TYPE_CODES or code == ENCRYPTED_VALUE:
        return bytes(data)
    raise ValueError(f"the test server stores no parameter of type code {code}")
