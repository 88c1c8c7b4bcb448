#!/usr/bin/python3
"""Writes the reference table of the numeric parameter translators
(numeric_parameter_rows.inc): host values of every numeric host type bound
to TINYINT, SMALLINT, INT, BIGINT, REAL and DOUBLE parameters, and the field
each gives or the error that refuses it.

The expected values come from Python's int, float, struct and decimal:

* integers: in range (Python's exact comparisons) gives the field of the
  column type code and the value little-endian (struct); out of range gives
  runtime error 34 showing the value in decimal.
* integers into REAL: the nearest float in one rounding step (computed here
  on Python ints, ties to even); into DOUBLE float() (exact to 2^53).
* FLOAT and DOUBLE values into integer columns: finite and within the
  column's bounds, compared exactly (Python compares floats with ints
  exactly), then int() (truncation toward zero); else error 34 showing
  "%g" % x. Python writes a NaN with its sign bit set as "nan": the rule
  here writes "-nan", as the C library's printf does.
* DOUBLE into REAL: refused above 3.4028234663852886e38 before rounding,
  else struct's nearest float (ties to even).
* texts: the readings of number_tables.py (grammar, integer, double).
* DECIMAL and the packed host types: decimal.Decimal of the digits;
  integers truncated toward zero (error 34 shows the trace form
  0.<digits>E<exponent + digits>); REAL the double of the decimal rounded
  again to float (two roundings, as the conversion makes them), DOUBLE
  float() of the decimal; error 12 for a bad nibble or more digits than a
  coefficient holds.

Run from anywhere: /usr/bin/python3 numeric_parameter_tables.py [--check]
"""

import decimal
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))
sys.path.insert(0, HERE)

from calder_testserver.cpp_table import Table, main  # noqa: E402
from number_tables import reading  # noqa: E402

GENERATOR = "numeric_parameter_tables.py"
LARGEST_REAL = 3.4028234663852886e38

# (type code, name, smallest, largest, struct format)
CLASSES = [
    (1, "TINYINT", 0, 255, "<B"),
    (2, "SMALLINT", -2**15, 2**15 - 1, "<h"),
    (3, "INT", -2**31, 2**31 - 1, "<i"),
    (4, "BIGINT", -2**63, 2**63 - 1, "<q"),
    (6, "REAL", None, None, "<f"),
    (7, "DOUBLE", None, None, "<d"),
]
# (host type code, struct format)
INTEGER_HOSTS = [(5, "<B"), (6, "<b"), (7, "<H"), (8, "<h"), (9, "<I"), (10, "<i"), (11, "<Q"),
                 (12, "<q")]
BOUNDARIES = sorted({
    -2**63, -2**63 + 1, -2**31 - 1, -2**31, -32769, -32768, -129, -128, -1, 0, 1, 127, 128, 255,
    256, 32767, 32768, 65535, 65536, 2**24 + 1, 2**31 - 1, 2**31, 2**32 - 1, 2**32, 2**53 - 1,
    2**53 + 1, 2**60 + 2**36 + 1, 2**63 - 1, 2**63, 2**64 - 1,
})
FLOATING = [
    0.0, -0.0, 1.9, -1.9, -0.5, 0.1, 32767.0, 32767.9, -32768.0, -32768.5, 254.9, 255.0, 255.5,
    256.0, 2147483520.0, 2147483647.0, 2147483647.5, 2147483648.0, 9223371487098961920.0,
    9223372036854774784.0, 9223372036854775808.0, -9223372036854775808.0, 1e20, 40000.5, 1e10,
    float("nan"), -float("nan"), float("inf"), -float("inf"), 3.4028234663852886e38,
    3.402823466385289e38, 1e-40, -1e-50, 5e-324, 1.401298464324817e-45,
    1.7976931348623157e308, -1.7976931348623157e308,
]
TEXTS = [
    "  42  ", "+42", "007", " -5", "1.9", "-1.9", "5.", ".5", "-0.5", "32767", "-32768", "32768",
    "-32769", "2147483648", "-2147483649", "255", "-0", "256", "-1", "9223372036854775807",
    "-9223372036854775808", "9223372036854775808", "18446744073709551616",
    "-9223372036854775809", "", "   ", "12a", "1 000", "0x10", "inf", "3.4028234663852886e38",
    "3.4028235e38", "1e39", "1e400", "1e-50", "1e308", "1e309", "-1e309", "1e-400", "1e3",
    "1,5", "2.5e2", "TRUE",
]
WIDE_TEXTS = ["  42  ", "-32769", "1e39", "12a", "1,5", "\uff11", "\U0001F600", "1\x002"]
# (host type code, codec) of the character hosts
TEXT_HOSTS = [(2, "latin-1"), (4, "utf-8"), (37, "utf-8"), (20, "utf-16-be"), (21, "utf-16-le"),
              (41, "utf-32-be"), (42, "utf-32-le")]


def g_text(x: float) -> str:
    if math.isnan(x):
        return "-nan" if math.copysign(1.0, x) < 0 else "nan"
    return "%g" % x


def nearest_float32_of_int(v: int) -> float:
    m = abs(v)
    if m.bit_length() > 24:
        shift = m.bit_length() - 24
        q, r = divmod(m, 1 << shift)
        half = 1 << (shift - 1)
        if r > half or (r == half and q & 1):
            q += 1
        m = q << shift
    return math.copysign(float(m), -1.0 if v < 0 else 1.0) if m else 0.0


def field(code: int, fmt: str, value) -> bytes:
    return bytes([code]) + struct.pack(fmt, value)


def refused(detail: str):
    return (False, b"", 34, detail)


def from_integer(cls, v: int):
    code, _, lo, hi, fmt = cls
    if code == 6:
        return (True, field(code, fmt, nearest_float32_of_int(v)), 0, "")
    if code == 7:
        return (True, field(code, fmt, float(v)), 0, "")
    if lo <= v <= hi:
        return (True, field(code, fmt, v), 0, "")
    return refused(str(v))


def from_floating(cls, x: float, host_is_float: bool):
    code, _, lo, hi, fmt = cls
    finite = math.isfinite(x)
    if code == 6:
        if not finite or (not host_is_float and abs(x) > LARGEST_REAL):
            return refused(g_text(x))
        return (True, field(code, fmt, x), 0, "")
    if code == 7:
        return (True, field(code, fmt, x), 0, "") if finite else refused(g_text(x))
    if finite and lo <= x <= hi:
        return (True, field(code, fmt, int(x)), 0, "")
    return refused(g_text(x))


def from_text(cls, text: str):
    code, _, lo, hi, fmt = cls
    valid, kind, integer, double_ok, bits = reading(text)
    if not valid:
        return (False, b"", 39, text)
    if code in (6, 7):
        if not double_ok:
            return refused(text)
        x = struct.unpack("<d", struct.pack("<Q", bits))[0]
        if code == 6 and abs(x) > LARGEST_REAL:
            return refused(g_text(x))
        return (True, field(code, fmt, x), 0, "")
    if kind == "beyond":
        return refused(text)
    v = int(integer)
    if lo <= v <= hi:
        return (True, field(code, fmt, v), 0, "")
    return refused(str(v))


def packed(digits: str, negative: bool, precision: int) -> bytes:
    nibbles = [0] * (precision - len(digits)) + [int(d) for d in digits]
    nibbles.append(0xD if negative else 0xC)
    if len(nibbles) % 2:
        nibbles.insert(0, 0)
    return bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))


def trace_form(coefficient: int, exponent: int, negative: bool) -> str:
    digits = str(coefficient)
    return ("-" if negative else "") + "0." + digits + "E" + str(exponent + len(digits))


def from_decimal(cls, coefficient: int, scale: int, negative: bool):
    code, _, lo, hi, fmt = cls
    value = decimal.Decimal(coefficient).scaleb(-scale)
    if negative:
        value = -value
    if code in (6, 7):
        x = 0.0 if coefficient == 0 else float(value)
        if code == 6:
            try:
                struct.pack("<f", x)
            except OverflowError:
                return refused(g_text(math.copysign(math.inf, x)))
        return (True, field(code, fmt, x), 0, "")
    if coefficient == 0:
        return (True, field(code, fmt, 0), 0, "")
    v = int(value)  # truncation toward zero
    if lo <= v <= hi and not (lo == 0 and negative):
        return (True, field(code, fmt, v), 0, "")
    return refused(trace_form(coefficient, -scale, negative))


DECIMALS = [
    # (coefficient, precision, scale, negative)
    (12345, 5, 2, False), (12345, 5, 2, True), (5, 1, 1, True), (0, 1, 0, True), (32767, 5, 0, False),
    (32768, 5, 0, True), (32768, 5, 0, False), (32770, 5, 0, False), (32779, 5, 0, False),
    (327700, 6, 0, False), (32769, 5, 0, True), (255, 3, 0, False), (256, 3, 0, False),
    (260, 3, 0, False), (1200, 4, 2, False), (1, 3, 3, False), (7 * 10**30, 31, 0, False),
    (2**31 - 1, 10, 0, False), (2**31, 10, 0, True), (2**31, 10, 0, False),
    (2**63 - 1, 19, 0, False), (2**63, 19, 0, True), (2**63, 19, 0, False),
    (2**63 + 1, 19, 0, True), (25599, 5, 2, False), (10**34 - 1, 34, 0, False),
    (34028235, 8, 0, False), (123456789, 9, 9, False),
]


def tables() -> Table:
    t = Table("numeric_parameter_rows.inc", GENERATOR,
              ["Host values into numeric parameters: the field or the refusing error.",
               "host: the host value's bytes (integers and floats little-endian, texts in the",
               "host encoding, packed decimals as bound); extra: the DECIMAL length word."],
              ["group", "column", "host_type", "host", "extra", "ok", "field", "error", "detail"])
    t.group("integer_hosts", "every integer host type and every width's boundaries")
    for cls in CLASSES:
        for host, fmt in INTEGER_HOSTS:
            for v in BOUNDARIES:
                try:
                    data = struct.pack(fmt, v)
                except struct.error:
                    continue
                t.row(cls[0], host, data, 0, *from_integer(cls, v))
    t.group("floating_hosts", "FLOAT and DOUBLE values: bounds, fractions, subnormals, NaN, infinities")
    for cls in CLASSES:
        for host, fmt in [(14, "<f"), (13, "<d")]:
            seen = set()
            for x in FLOATING:
                try:
                    data = struct.pack(fmt, x)
                except OverflowError:
                    continue
                if data in seen:
                    continue
                seen.add(data)
                y = struct.unpack(fmt, data)[0]
                t.row(cls[0], host, data, 0, *from_floating(cls, y, host == 14))
    t.group("texts", "number texts: grammar, truncation, bounds, overflow of each reading")
    for cls in CLASSES:
        for text in TEXTS:
            t.row(cls[0], 2, text.encode("latin-1"), 0, *from_text(cls, text))
        for host, codec in TEXT_HOSTS[1:]:
            for text in WIDE_TEXTS:
                data = text.encode(codec, "surrogatepass")
                # The text ends at its first zero character in every road.
                seen_text = text.split("\x00")[0] if host in (20, 21, 41, 42) else text
                ascii_only = all(ord(c) < 0x80 for c in seen_text)
                ok, fld, err, detail = from_text(cls, seen_text if ascii_only else "\x80")
                if err == 39:
                    detail = seen_text if ascii_only else ""
                t.row(cls[0], host, data, 0, ok, fld, err, detail)
    t.group("decimal", "DECIMAL(p,s) packed values: truncation, bounds, the trace form")
    for cls in CLASSES:
        for coefficient, p, s, negative in DECIMALS:
            data = packed(str(coefficient) if coefficient else "", negative, p)
            word = 0x40000000 + p * 256 + s
            t.row(cls[0], 29, data, word, *from_decimal(cls, coefficient, s, negative))
    t.group("packed", "PACKED(8,3), PACKED(15,3) and ORBISTIMESTAMP")
    for cls in CLASSES:
        for host, p, s in [(30, 15, 3), (31, 29, 3), (32, 15, 0)]:
            for coefficient, negative in [(12345, False), (12345, True), (32767999, False),
                                          (32768000, False), (32768999, True), (32769000, True),
                                          (999, False), (255999, False), (1, True), (0, True),
                                          (12345678901234, False), (10**p - 1, False)]:
                data = packed(str(coefficient) if coefficient else "", negative, p)
                t.row(cls[0], host, data, 0, *from_decimal(cls, coefficient, s, negative))
    return t


if __name__ == "__main__":
    sys.exit(main(HERE, [tables()]))
