#!/usr/bin/python3
"""Writes partition_key_rows.inc (the hash and the range-mode key text of one
row's value for every host type and key type letter of the partition-key
dispatch) and key_dispatch_rows.inc (the family of every dispatch key),
worked out by a second reading of the key rules in this script: numbers
formatted by Python's str and %-formatting, UTF-8 by Python's codecs,
calendar facts by the calendar module and the hash by a port of the
published lookup2 reference. It shares no code with the library.

Run from anywhere: /usr/bin/python3 partition_key_tables.py [--check]
"""

import calendar
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Hex, Table, main  # noqa: E402

GENERATOR = "partition_key_tables.py"

BINARY, ASCII, UTF8, UINT1, INT1, UINT2, INT2, UINT4, INT4, UINT8, INT8, DOUBLE = \
    1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13
FLOAT, DATE, TIME, TIMESTAMP, UCS2_BE, UCS2_LE, DECIMAL, CESU8 = 14, 15, 16, 17, 20, 21, 29, 37
INTEGERS = {UINT1: "<B", INT1: "<b", UINT2: "<H", INT2: "<h", UINT4: "<I", INT4: "<i",
            UINT8: "<Q", INT8: "<q"}
TEXTS = {ASCII: "latin-1", UTF8: "latin-1", CESU8: "latin-1", UCS2_LE: "utf-16-le",
         UCS2_BE: "utf-16-be"}
LETTERS = "@BCFIRSVs"
BLANKS = " \t\r\n"
NO_INDICATOR = None


# ---- lookup2, as the published reference writes it ----

def lookup2(data: bytes, initval: int = 0) -> int:
    m = 0xFFFFFFFF

    def mix(a, b, c):
        a = (a - b - c) & m; a ^= c >> 13
        b = (b - c - a) & m; b ^= (a << 8) & m
        c = (c - a - b) & m; c ^= b >> 13
        a = (a - b - c) & m; a ^= c >> 12
        b = (b - c - a) & m; b ^= (a << 16) & m
        c = (c - a - b) & m; c ^= b >> 5
        a = (a - b - c) & m; a ^= c >> 3
        b = (b - c - a) & m; b ^= (a << 10) & m
        c = (c - a - b) & m; c ^= b >> 15
        return a, b, c

    a = b = 0x9E3779B9
    c = initval
    k = data
    while len(k) >= 12:
        a = (a + int.from_bytes(k[0:4], "little")) & m
        b = (b + int.from_bytes(k[4:8], "little")) & m
        c = (c + int.from_bytes(k[8:12], "little")) & m
        a, b, c = mix(a, b, c)
        k = k[12:]
    c = (c + len(data)) & m
    tail = k + bytes(12 - len(k))
    a = (a + int.from_bytes(tail[0:4], "little")) & m
    b = (b + int.from_bytes(tail[4:8], "little")) & m
    c = (c + (int.from_bytes(tail[8:12], "little") << 8)) & m  # the low byte of c is the length
    return mix(a, b, c)[2]


# ---- the key rules ----

class NotComputable(Exception):
    pass


def key(text: bytes, hash_mode: bool):
    return lookup2(text) if hash_mode else text


def char_length(value: bytes, indicator, unit: int, terminate: bool) -> int:
    """The byte length of a character value bound with buffer length
    len(value), in whole code units."""
    if indicator is None:
        indicator = -3 if terminate else len(value)
    if indicator == -3:
        n = 0
        while n + unit <= len(value) and value[n:n + unit] != bytes(unit):
            n += unit
        return n
    if indicator < 0:
        raise NotComputable
    return indicator - indicator % unit


def units(value: bytes, host: int, length: int) -> list:
    if host in (UCS2_LE, UCS2_BE):
        order = "little" if host == UCS2_LE else "big"
        return [int.from_bytes(value[i:i + 2], order) for i in range(0, length, 2)]
    return list(value[:length])


def strip_units(us: list, host: int) -> list:
    while us and us[-1] == 0x20:
        us.pop()
    return us


def literal_units(value, indicator, host, terminate):
    unit = 2 if host in (UCS2_LE, UCS2_BE) else 1
    length = char_length(value, indicator, unit, terminate)
    return strip_units(units(value, host, length), host)


def scan(us: list, hash_mode: bool):
    i = 0
    while i < len(us) and us[i] < 128 and chr(us[i]) in BLANKS:
        i += 1
    if not hash_mode and i < len(us) and us[i] & 0xFF == ord("-"):
        return None
    if i == len(us):
        raise NotComputable
    begin = i
    while i < len(us) and us[i] < 128 and chr(us[i]) in "0123456789+-":
        i += 1
    return begin, i


def only_blanks(us, i):
    return all(u < 128 and chr(u) in BLANKS for u in us[i:])


def low_bytes(us):
    return bytes(u & 0xFF for u in us)


def integer_literal(us, hash_mode):
    s = scan(us, hash_mode)
    if s is None:
        return key(b"", hash_mode)
    begin, end = s
    if not only_blanks(us, end):
        raise NotComputable
    return key(low_bytes(us[begin:end]), hash_mode)


def decimal_literal(us, scale, hash_mode):
    if not 1 <= scale <= 39:
        raise NotComputable
    s = scan(us, hash_mode)
    if s is None:
        return key(b"", hash_mode)
    begin, end = s
    fraction = []
    if end < len(us) and us[end] == ord("."):
        j = end + 1
        while j < len(us) and us[j] < 128 and chr(us[j]).isdigit():
            j += 1
        fraction = us[end + 1:j]
        if not only_blanks(us, j) or len(fraction) > scale:
            raise NotComputable
    elif not only_blanks(us, end):
        raise NotComputable
    text = low_bytes(us[begin:end]) + b"." + low_bytes(fraction) + b"0" * (scale - len(fraction))
    return key(text, hash_mode)


def date_text(year, month, day, granularity, hash_mode):
    if granularity not in (0, 1, 2):
        raise NotComputable
    sep = "-" if hash_mode else ""
    y = str(year).rjust(4, "0")
    fields = [y] if granularity == 1 else [y, str(month).rjust(2, "0")]
    if granularity == 0:
        fields.append(str(day).rjust(2, "0"))
    return key(sep.join(fields).encode()[:11], hash_mode)


def parse_bare_date(text: str):
    """The literals the rows use: YYYY, YYYY-MM, YYYY-MM-DD with an optional
    time after a blank or T; only the date fields matter for the key."""
    text = text.strip(" \t\n\v\f\r")
    if len(text) > 2 and text[0] == text[-1] == "'":
        text = text[1:-1]
    if not text or not text[0].isdigit():
        raise NotComputable
    head = text.replace("T", " ").split(" ")[0]
    for sep in "-/.":
        if sep in head:
            parts = head.split(sep)
            break
    else:
        parts = [head]
    year = int(parts[0])
    month = int(parts[1]) if len(parts) > 1 else 1
    day = int(parts[2]) if len(parts) > 2 else 1
    if not 1 <= month <= 12 or not 1 <= day <= calendar.monthrange(max(year, 1), month)[1]:
        raise NotComputable
    return year, month, day


def date_literal(us, granularity, hash_mode):
    i = 0
    while i < len(us) and us[i] < 128 and chr(us[i]) in BLANKS:
        i += 1
    rest = us[i:]
    if rest and all(0x30 <= u <= 0x39 for u in rest):
        n = len(rest)
        if n < 6 or n == 7:
            raise NotComputable
        digits = "".join(chr(u) for u in rest)
        return date_text(int(digits[0:4]), int(digits[4:6]), 0 if n == 6 else int(digits[6:8]),
                         granularity, hash_mode)
    if any(u >= 128 for u in rest) or not rest:
        raise NotComputable
    return date_text(*parse_bare_date("".join(chr(u) for u in rest)), granularity, hash_mode)


def character_text(value, indicator, host, letter, chop, terminate, hash_mode):
    unit = 2 if host in (UCS2_LE, UCS2_BE) else 1
    length = char_length(value, indicator, unit, terminate)
    us = units(value, host, length)
    if letter == "C" or chop:
        us = strip_units(us, host)
    if unit == 1:
        text = bytes(us).decode("latin-1").encode("utf-8")
    else:
        # Each code unit on its own: surrogates become three bytes each.
        text = "".join(chr(u) for u in us).encode("utf-8", "surrogatepass")
    return key(text, hash_mode)


def packed(value: bytes, indicator):
    if indicator is None or indicator < 0 or indicator >> 16 != 0x4000:
        raise NotComputable
    p, s = (indicator >> 8) & 0xFF, indicator & 0xFF
    if p > 38 or s > p:
        raise NotComputable
    field = value[:(p + 2) // 2]
    sign = field[-1] & 0x0F
    if sign < 0x0A:
        raise NotComputable
    nibbles = "".join(f"{b:02X}" for b in field)[:-1]
    digits = nibbles[-p:] if p else ""
    if any(d not in "0123456789" for d in digits):
        raise NotComputable
    return p, s, sign in (0x0B, 0x0D), digits


def packed_integer(value, indicator, hash_mode):
    p, s, negative, digits = packed(value, indicator)
    if negative and not hash_mode:
        return key(b"", hash_mode)
    integer, fraction = digits[:p - s], digits[p - s:]
    if fraction.strip("0"):
        raise NotComputable
    text = str(int(integer or "0"))
    if negative and text != "0":
        text = "-" + text
    return key(text.encode(), hash_mode)


def packed_fixed(value, indicator, column_precision, column_scale, hash_mode):
    if column_scale == 32767:
        column_scale = 0
    if column_scale > column_precision or column_scale > 38:
        raise NotComputable
    p, s, negative, digits = packed(value, indicator)
    if s > column_scale:
        raise NotComputable
    if negative and not hash_mode:
        return key(b"", hash_mode)
    integer = digits[:p - s].lstrip("0")
    if s or column_scale:
        text = (integer or "0") + "." + digits[p - s:] + "0" * (column_scale - s)
        text = ("-" if negative else "") + text
    else:
        text = integer or "0"
        text = ("-" + text) if negative and integer else text
    return key(text.encode(), hash_mode)


def truncated_int32(x: float) -> int:
    if x != x or not -2147483649.0 < x < 2147483648.0:
        return -2147483648
    return int(x)


def double_integer(x, hash_mode):
    i = truncated_int32(x)
    if hash_mode and float(i) != x:
        raise NotComputable
    if not hash_mode and i < 0:
        return key(b"", hash_mode)
    return key(str(i).encode(), hash_mode)


def double_scaled(x, scale, hash_mode):
    if hash_mode:
        if scale != 0:
            raise NotComputable
        return double_integer(x, True)
    if x < 0 or x != x:
        return key(b"", hash_mode)
    return key(("%.*f" % (scale, x)).encode()[:31], hash_mode)


def integer_value(value: bytes, host: int) -> int:
    return struct.unpack(INTEGERS[host], value)[0]


def scaled_integer(v, precision, scale, hash_mode):
    if scale in (0, 32767):
        return integer_text(v, hash_mode)
    if scale >= precision:
        raise NotComputable
    if v < 0 and not hash_mode:
        return key(b"", hash_mode)
    return key((str(v) + ".0000000000000000000000000000000000"[:scale + 1]).encode(), hash_mode)


def integer_text(v, hash_mode):
    if v < 0 and not hash_mode:
        return key(b"", hash_mode)
    return key(str(v).encode(), hash_mode)


def family(host, letter):
    if host == BINARY:
        return "normalizeBinary" if letter in "RS" else None
    if host in (ASCII, UTF8, UCS2_BE, UCS2_LE):
        return {"@": "normalizeDateLiteral", "s": "normalizeDateLiteral",
                "B": "normalizeDecimalLiteral", "I": "normalizeIntegerLiteral",
                "C": "normalizeCharacterText", "S": "normalizeCharacterText",
                "V": "normalizeCharacterText"}.get(letter)
    if host in INTEGERS:
        if letter == "B":
            return "normalizeScaledDecimal"
        if letter in "CISV" or (letter == "F" and host not in (UINT8, INT8)):
            return "normalizeIntegerText"
        return None
    if host == DOUBLE:
        return "normalizeScaledDecimal" if letter == "B" else (
            "normalizeDoubleText" if letter in "CISV" else None)
    if host in (DATE, TIMESTAMP):
        return "normalizeDateStruct" if letter in "@s" else None
    if host == DECIMAL:
        return "normalizePackedDecimal" if letter in "BI" else None
    if host == CESU8:
        return "normalizeIntegerLiteral" if letter == "I" else None
    return None


def normalise(host, letter, chop, precision, scale, granularity, value, indicator, terminate,
              hash_mode):
    """The hash or the range text, or None when not computable."""
    try:
        if indicator is not None and (indicator == -2 or indicator <= -100):
            raise NotComputable
        if indicator == -1:
            return lookup2(b"") if hash_mode else "untouched"
        f = family(host, letter)
        if f is None:
            raise NotComputable
        if f == "normalizeBinary":
            if indicator is None or indicator < 0:
                raise NotComputable
            return key(value[:indicator], hash_mode)
        if f == "normalizeIntegerText":
            return integer_text(integer_value(value, host), hash_mode)
        if f == "normalizeDoubleText":
            return double_integer(struct.unpack("<d", value)[0], hash_mode)
        if f == "normalizeScaledDecimal":
            if host == DOUBLE:
                return double_scaled(struct.unpack("<d", value)[0], scale, hash_mode)
            return scaled_integer(integer_value(value, host), precision, scale, hash_mode)
        if f == "normalizePackedDecimal":
            if letter == "I":
                return packed_integer(value, indicator, hash_mode)
            return packed_fixed(value, indicator, precision, scale, hash_mode)
        if f == "normalizeDateStruct":
            year, month, day = struct.unpack("<hHH", value[:6])
            return date_text(year, month, day, granularity, hash_mode)
        us = literal_units(value, indicator, host, terminate)
        if f == "normalizeIntegerLiteral":
            return integer_literal(us, hash_mode)
        if f == "normalizeDecimalLiteral":
            if scale == 0:
                return integer_literal(us, hash_mode)
            if scale == 32767:
                raise NotComputable
            return decimal_literal(us, scale, hash_mode)
        if f == "normalizeDateLiteral":
            return date_literal(us, granularity, hash_mode)
        return character_text(value, indicator, host, letter, chop, terminate, hash_mode)
    except NotComputable:
        return None


# ---- the rows ----

def text_bytes(text: str, host: int) -> bytes:
    if host in (UCS2_LE, UCS2_BE):
        return text.encode(TEXTS[host], "surrogatepass")
    return text.encode("latin-1")


def key_table():
    table = Table("partition_key_rows.inc", GENERATOR, [
        "normalizePartitionKey of one value: the value's bytes are the bound buffer (buffer "
        "length their count), indicator has_indicator ? indicator : none; the hash in hash mode "
        "and the key text in range mode, or not computable (ok false). A NULL leaves the range "
        "text untouched (range_text is then the text the test puts in first, \"untouched\").",
    ], ["group", "id", "host_type", "letter", "chop", "precision", "scale", "granularity",
        "value", "has_indicator", "indicator", "terminate", "hash_ok", "hash", "range_ok",
        "range_text"])
    n = [0]

    def row(host, letter, value, indicator=NO_INDICATOR, chop=False, precision=38, scale=0,
            granularity=0, terminate=False):
        h = normalise(host, letter, chop, precision, scale, granularity, value, indicator,
                      terminate, True)
        r = normalise(host, letter, chop, precision, scale, granularity, value, indicator,
                      terminate, False)
        if r == "untouched":
            r = b"untouched"
        table.row(f"{table._group}_{n[0]:03d}", host, ord(letter), chop, precision, scale,
                  granularity, value, indicator is not None,
                  0 if indicator is None else indicator, terminate, h is not None,
                  Hex(h or 0, 8), r is not None, r or b"")
        n[0] += 1

    rng = random.Random(38)
    table.group("integers", "every integer host type at its bounds and at random values, "
                "letters C F I S V (F only for 1 to 4 bytes)")
    n[0] = 0
    for host, fmt in INTEGERS.items():
        size = struct.calcsize(fmt)
        signed = fmt[1].islower()
        low, high = (-(1 << (8 * size - 1)), (1 << (8 * size - 1)) - 1) if signed else \
            (0, (1 << (8 * size)) - 1)
        values = [low, high, 0, 1, -1 if signed else 2] + [rng.randint(low, high) for _ in range(3)]
        for v in values:
            for letter in "CFISV":
                row(host, letter, struct.pack(fmt, v), 8 if letter == "I" else NO_INDICATOR)
    table.group("scaled", "integer host types for letter B: the scale's zeros, at most 34, "
                "scales 0 and 32767 as integers, a scale of the precision or more not computable")
    n[0] = 0
    for host in (INT4, UINT2, INT2, INT8, UINT8):
        fmt = INTEGERS[host]
        for v in (42, 7, -7, 0):
            if v < 0 and fmt[1].isupper():
                continue
            for precision, scale in ((10, 2), (10, 0), (10, 32767), (10, 10), (10, 3), (38, 36),
                                     (38, 37)):
                row(host, "B", struct.pack(fmt, v), precision=precision, scale=scale)
    table.group("doubles", "DOUBLE: truncated to 32 bits for C I S V; letter B by scale "
                "(fixed-point in range mode, cut after 31 characters)")
    n[0] = 0
    for x in (42.0, 42.7, -3.0, 3e10, -0.5, 12.5, 12.0, float("nan"), 2147483647.0,
              -2147483648.0, 2147483648.0, 1e300, 0.125):
        for letter in "CIV":
            row(DOUBLE, letter, struct.pack("<d", x))
        for scale in (0, 2, 5, 40):
            row(DOUBLE, "B", struct.pack("<d", x), scale=scale)
    table.group("packed", "DECIMAL for letters I and B: the tag, precision and scale in the "
                "indicator, digits right-aligned before the sign nibble")

    def pack(digits: str, precision: int, negative=False, sign=None) -> bytes:
        nibbles = digits.rjust(precision, "0")
        if precision % 2 == 0:
            nibbles = "0" + nibbles
        nibbles += "%X" % (sign if sign is not None else (0xD if negative else 0xC))
        return bytes.fromhex(nibbles)

    n[0] = 0
    for digits, p, s, negative in (("12345", 5, 0, False), ("12300", 5, 2, False),
                                   ("12340", 5, 2, False), ("0", 5, 0, False),
                                   ("1234", 4, 0, True), ("12345", 5, 2, False),
                                   ("5", 5, 2, False), ("0", 1, 0, True), ("99" * 19, 38, 10, False),
                                   ("1234", 6, 3, True)):
        for letter, cp, cs in (("I", 38, 0), ("B", 10, 4), ("B", 10, 2), ("B", 10, 1),
                               ("B", 10, 0), ("B", 10, 32767), ("B", 3, 5)):
            row(DECIMAL, letter, pack(digits, p, negative), 0x40000000 | (p << 8) | s,
                precision=cp, scale=cs)
    for indicator in (None, 5 << 8, 0x140000500, -3):
        row(DECIMAL, "I", pack("12345", 5), indicator)
    row(DECIMAL, "I", pack("12345", 5, sign=0x9), 0x40000500)
    row(DECIMAL, "I", pack("12345", 5, sign=0xF), 0x40000500)
    row(DECIMAL, "I", pack("12345", 5, sign=0xB), 0x40000500)
    row(DECIMAL, "I", bytes.fromhex("1A345C"), 0x40000500)
    row(DECIMAL, "I", pack("1", 39), 0x40002700)
    table.group("literals", "character data for letters I and B, each character host type, "
                "blanks, signs, fractions")
    n[0] = 0
    integer_texts = ["42", " 0042\t", "+42", "4-2", "42x", "", "   ", "-42", "42 ", "4 2",
                     "\u00b142", "\u012d5"]
    for host in (ASCII, UTF8, CESU8, UCS2_LE, UCS2_BE):
        for text in integer_texts:
            try:
                value = text_bytes(text, host)
            except UnicodeEncodeError:
                continue
            row(host, "I", value, len(value))
    decimal_texts = ["12", "12.5 ", "12.345", ".5", "12.", "-3.25", "1 2", "12x", "+7",
                     "12.5\t", "12.5x", "12.5 x", "-", "."]
    for host in (ASCII, UTF8, UCS2_LE, UCS2_BE):
        for text in decimal_texts:
            value = text_bytes(text, host)
            for scale in (2, 1, 0, 32767, 39):
                row(host, "B", value, len(value), scale=scale)
    table.group("dates", "DATE and TIMESTAMP structs and date literals for letters @ and s by "
                "granularity")
    n[0] = 0
    for year, month, day in ((2020, 5, 7), (7, 1, 2), (-1, 12, 31), (2020, 100, 300),
                             (-32768, 65535, 65535)):
        ts = struct.pack("<hHHHHHI", year, month, day, 10, 20, 30, 0)
        for granularity in (0, 1, 2, 3):
            row(TIMESTAMP, "@", ts, granularity=granularity)
            row(DATE, "s", ts[:6], granularity=granularity)
    date_texts = ["20200507", " 20200507 ", "202005", "2020057", "20205", "202005071230",
                  "2020-05-07 10:20", "2020", "2020-5", "2020-02-30", "x", "", "20201340",
                  "'2020-01-01'", "2020-05-07T08:30"]
    for host in (ASCII, UTF8, UCS2_LE, UCS2_BE):
        for text in date_texts:
            value = text_bytes(text, host)
            for granularity in (0, 2):
                row(host, "s" if granularity else "@", value, len(value), granularity=granularity)
    table.group("characters", "character text for letters C S V: spaces kept or dropped, UTF-8 "
                "of 8-bit bytes and of UCS-2 code units (surrogates one by one)")
    n[0] = 0
    for host in (ASCII, UTF8, UCS2_LE, UCS2_BE):
        for text in ("ab  ", "ab\t", "", "  ", "\u00e9t\u00e9", "a" * 40):
            value = text_bytes(text, host)
            for letter in "CSV":
                for chop in (False, True):
                    row(host, letter, value, len(value), chop=chop)
    for host in (UCS2_LE, UCS2_BE):
        for text in ("\u20ac", "\ud83d\ude00", "\u07ff\u0800"):
            row(host, "S", text_bytes(text, host), len(text_bytes(text, host)))
    table.group("lengths", "indicators: zero-terminated, none with and without the terminate "
                "flag, NULL, data at execute, other negative values")
    n[0] = 0
    for host, value in ((ASCII, b"ab\0cd"), (UCS2_LE, "ab\0c".encode("utf-16-le")),
                        (UCS2_BE, "ab\0c".encode("utf-16-be"))):
        for indicator, terminate in ((-3, False), (None, True), (None, False), (-1, False),
                                     (-2, False), (-100, False), (-150, False), (-5, False),
                                     (-99, False)):
            row(host, "S", value, indicator, terminate=terminate)
    table.group("binary", "BINARY for letters R and S: the indicator's bytes; no indicator or a "
                "negative one not computable")
    n[0] = 0
    for indicator in (3, 0, None, -3, -1):
        for letter in "RS":
            row(BINARY, letter, bytes.fromhex("00FF41"), indicator)
    table.group("none", "host types and letters without a normaliser")
    n[0] = 0
    for host, value in ((FLOAT, struct.pack("<f", 1.0)), (TIME, bytes(6)), (0, b""),
                        (INT8, struct.pack("<q", 5)), (UINT8, struct.pack("<Q", 5))):
        for letter in "FADLMTdetu":
            row(host, letter, value)
    return table


def dispatch_table():
    table = Table("key_dispatch_rows.inc", GENERATOR, [
        "Every dispatch key that has a normaliser, with its family's name: host types 0 to 63 "
        "and letters 0 to 127 for both values of the chop-blanks flag.",
    ], ["group", "id", "key", "family"])
    for chop in (0, 1):
        table.group(f"chop{chop}", f"chop-blanks {'on' if chop else 'off'}")
        for host in range(64):
            for letter in range(128):
                f = family(host, chr(letter))
                if f:
                    table.row(f"{host}_{letter}", Hex((chop << 16) | (host << 8) | letter),
                              f)
    return table


if __name__ == "__main__":
    sys.exit(main(HERE, [key_table(), dispatch_table()]))
