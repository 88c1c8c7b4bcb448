"""The client library's own rules for decimal values, where they differ from
the standard's arithmetic: its literal grammar (digits past 34 cut, not
rounded; trailing fraction zeros dropped), its plain and scientific texts, its
NULL and infinity markers, the ODBC numeric structure and packed decimals.
The arithmetic underneath (quantize, rounding) is Python's decimal; values
are ``decimal_encoding.Fields`` of decimal128.

Result codes are those of the library: OK 0, NOT_OK 1, DATA_TRUNC 2,
OVERFLOW 3.
"""

from __future__ import annotations

import decimal

from calder_testserver.decimal_encoding import DECIMAL128, FINITE, Fields

OK, NOT_OK, DATA_TRUNC, OVERFLOW = 0, 1, 2, 3
BLANKS = " \t\n\v\f\r"
DIGITS = "0123456789"

# Markers, read from the high word of a Decimal128.
INFINITY_MARKER_HIGH = 0x3000 << 49
NULL_MARKER_MASK = 0x7000000000000000


def marker(high_word: int) -> str | None:
    """"inf", "null" or None; the infinity marker is tested first."""
    if high_word >> 49 == 0x3000:
        return "inf"
    if high_word & NULL_MARKER_MASK == NULL_MARKER_MASK:
        return "null"
    return None


def parse_exponent_suffix(text: str) -> int | None:
    """The exponent of a suffix (blanks, E, sign, digits, blanks), saturated
    to 16 bits, or None for a syntax error."""
    i, n = 0, len(text)
    while i < n and text[i] in BLANKS:
        i += 1
    if i == n:
        return 0
    if text[i] not in "Ee":
        return None
    i += 1
    negative = False
    if i < n and text[i] in "+-":
        negative = text[i] == "-"
        i += 1
    if i == n or text[i] not in DIGITS:
        return None
    value = 0
    while i < n and text[i] in DIGITS:
        value = min(value * 10 + int(text[i]), 32767)
        i += 1
    while i < n and text[i] in BLANKS:
        i += 1
    if i != n:
        return None
    return -value if negative else value


def _literal_parts(text: str, most_integer_digits: int):
    """The start both literal readers share: blanks, one sign, leading zeros,
    the integer digits, and with a point the fraction digits up to the last
    nonzero one. Returns (code, negative, integer, fraction, tail): code is
    None when the caller goes on with tail (the text behind the digits), else
    its result (OK alone means the text was zeros only)."""
    i, n = 0, len(text)
    while i < n and text[i] in BLANKS:
        i += 1
    negative = False
    if i < n and text[i] in "+-":
        negative = text[i] == "-"
        i += 1
    if i == n:
        return NOT_OK, negative, "", "", ""
    while i < n and text[i] == "0":
        i += 1
    if i == n:
        return OK, negative, "", "", ""
    rest = text[i:]
    point = rest.find(".")
    if point < 0:
        j = 0
        while j < len(rest) and rest[j] in DIGITS:
            j += 1
        if j > most_integer_digits:
            return OVERFLOW, negative, "", "", ""
        return None, negative, rest[:j], "", rest[j:]
    integer = rest[:point]
    if len(integer) > most_integer_digits:
        return OVERFLOW, negative, "", "", ""
    if any(c not in DIGITS for c in integer):
        return NOT_OK, negative, "", "", ""
    j, last_nonzero = point + 1, 0
    while j < len(rest) and rest[j] in DIGITS:
        if rest[j] != "0":
            last_nonzero = j - point
        j += 1
    return None, negative, integer, rest[point + 1:point + 1 + last_nonzero], rest[j:]


def from_string(text: str) -> tuple[int, Fields | None]:
    """Decimal128::fromString: (result code, value when OK)."""
    code, negative, integer, fraction, tail = _literal_parts(text, 34)
    if code == OK:
        return OK, Fields(0, FINITE, 0, 0)
    if code is not None:
        return code, None
    fraction = fraction[:34 - len(integer)]  # cut, not rounded
    suffix = parse_exponent_suffix(tail)
    if suffix is None:
        return NOT_OK, None
    coefficient = int(integer + fraction) if integer + fraction else 0
    exponent = suffix - len(fraction)
    if not -6176 <= exponent <= 6111:
        return OVERFLOW, None
    return OK, Fields(1 if negative else 0, FINITE, coefficient, exponent)


def to_string(value: Fields) -> str:
    """Decimal128::toString of a finite value (markers: see ``marker``)."""
    sign = "-" if value.sign else ""
    if value.coefficient == 0:
        return sign + "0"
    digits = str(value.coefficient)
    n, p = len(digits), value.exponent + len(digits)
    if p <= 0:
        return sign + "0." + "0" * -p + digits
    if p < n:
        return sign + digits[:p] + "." + digits[p:]
    return sign + digits + "0" * value.exponent


def to_scientific_string(value: Fields) -> str:
    sign = "-" if value.sign else ""
    if value.coefficient == 0:
        return sign + "0"
    digits = str(value.coefficient)
    return f"{sign}0.{digits}E{value.exponent + len(digits)}"


def plain_text_length(value: Fields) -> int:
    """n digits (0 for a zero coefficient) and exponent e: n + e for e >= 0,
    n + 1 when the point falls inside the digits, else 2 - e; one more for
    the sign. A zero at exponent 0 counts the one digit its text has (the
    rule's 0 would leave no room for it)."""
    n = len(str(value.coefficient)) if value.coefficient else 0
    e = value.exponent
    if e >= 0:
        length = n + e
    elif n > -e:
        length = n + 1
    else:
        length = 2 - e
    return max(length, 1) + (1 if value.sign else 0)


def to_decimal(value: Fields) -> decimal.Decimal:
    return decimal.Decimal((value.sign, tuple(map(int, str(value.coefficient))),
                            value.exponent))


def quantize(value: Fields, exponent: int) -> tuple[Fields | None, bool]:
    """Quantize to the exponent, half even: (result or None when invalid,
    inexact)."""
    context = DECIMAL128.context()
    result = context.quantize(to_decimal(value), decimal.Decimal((0, (1,), exponent)))
    if context.flags[decimal.InvalidOperation]:
        return None, False
    sign, digits, result_exponent = result.as_tuple()
    coefficient = int("".join(map(str, digits)))
    return Fields(value.sign, FINITE, coefficient, result_exponent), \
        bool(context.flags[decimal.Inexact])


def set_scale(value: Fields, scale: int) -> tuple[int, Fields]:
    """Decimal128::setScale: (result code, value afterwards)."""
    result, inexact = quantize(value, -scale)
    if result is None:
        return OVERFLOW, value
    return (DATA_TRUNC if inexact else OK), result


# Packed decimals -------------------------------------------------------------

def from_packed_decimal(data: bytes, precision: int, scale: int) -> Fields | None:
    """Decimal128::fromPackedDecimal: the value, or None for false."""
    if not data:
        return None
    if all(b == 0 for b in data):
        return Fields(0, FINITE, 0, 0)
    nibbles = []
    for b in data:
        nibbles += [b >> 4, b & 15]
    sign_nibble = nibbles.pop()
    if 2 * len(data) - 1 > precision:
        nibbles = nibbles[1:]
    if any(d > 9 for d in nibbles) or sign_nibble <= 9:
        return None
    coefficient = int("".join(map(str, nibbles))) if nibbles else 0
    negative = sign_nibble in (0xB, 0xD)
    return Fields(1 if negative else 0, FINITE, coefficient, -scale)


def packed_field(digits: str, exponent: int, negative: bool, precision: int, scale: int,
                 byte_length: int) -> tuple[str, bytes | None, str]:
    """writePackedDecimal of the value 0.d1..dn x 10^exponent: ("overflow",
    None, text) or (OK / DATA_TRUNC as "ok"/"trunc", buffer bytes, "")."""
    n = len(digits)
    single_zero = digits == "0"
    if not (exponent <= precision - scale or single_zero):
        text = ("-" if negative else "") + "." + digits + "E" + str(exponent)
        return "overflow", None, text[:64]
    truncated = exponent < n and scale < n - exponent
    buffer = bytearray(byte_length)
    field_bytes = (precision + 2) // 2
    last_digit_nibble = 2 * field_bytes - 2
    start = (precision - exponent - scale) + (1 if precision % 2 == 0 else 0)
    for k, digit in enumerate(digits):
        position = k + start
        if position > last_digit_nibble:
            continue
        if position < 0:
            # The one digit of a zero sits in front of a field without
            # integer digits (P = S); it writes nothing.
            if single_zero:
                continue
            raise ValueError("digit in front of the field")
        if position % 2 == 0:
            buffer[position // 2] |= int(digit) << 4
        else:
            buffer[position // 2] |= int(digit)
    buffer[field_bytes - 1] |= 0xD if negative else 0xC
    return ("trunc" if truncated else "ok"), bytes(buffer), ""


# SQL_NUMERIC_STRUCT ----------------------------------------------------------

def numeric_struct(precision: int, scale: int, sign: int, magnitude: int) -> bytes:
    return bytes([precision, scale & 0xFF, sign]) + magnitude.to_bytes(16, "little")


def from_numeric_struct(data: bytes, scale_override: int = 0x7FFF) -> tuple[int, Fields | None]:
    magnitude = int.from_bytes(data[3:19], "little")
    if magnitude >= 2**113:
        return OVERFLOW, None
    scale = data[1] - 256 if data[1] > 127 else data[1]
    if scale_override != 0x7FFF:
        scale = scale_override
    if not -6176 <= -scale <= 6111:
        return OVERFLOW, None
    coefficient, exponent = magnitude, -scale
    if coefficient:
        while coefficient % 10 == 0:
            coefficient, exponent = coefficient // 10, exponent + 1
    return OK, Fields(1 if data[2] in (0, 2) else 0, FINITE, coefficient, exponent)


def to_numeric_struct(value: Fields, precision: int, scale: int) -> tuple[int, bytes | None]:
    precision_field = min(precision, 38)
    if scale == 0x7FFF:
        if not -127 <= value.exponent <= 128:
            return OVERFLOW, None
        scale = -value.exponent
    elif not -128 <= scale <= 127:
        return OVERFLOW, None
    code, coefficient = OK, value.coefficient
    if value.exponent != -scale:
        code, rescaled = set_scale(value, scale)
        if code == OVERFLOW:
            return OVERFLOW, None
        coefficient = rescaled.coefficient
    return code, numeric_struct(precision_field, scale, 0 if value.sign else 1, coefficient)


def numeric_struct_from_string(text: str) -> tuple[int, bytes | None]:
    code, negative, integer, fraction, tail = _literal_parts(text, 38)
    if code == OK:
        return OK, numeric_struct(38, 0, 1, 0)
    if code is not None:
        return code, None
    if any(c not in BLANKS for c in tail):
        return NOT_OK, None
    fraction = fraction[:38 - len(integer)]
    digits = integer + fraction
    return OK, numeric_struct(38, len(fraction), 0 if negative else 1,
                              int(digits) if digits else 0)
