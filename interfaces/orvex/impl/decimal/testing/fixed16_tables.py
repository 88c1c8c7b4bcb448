#!/usr/bin/python3
"""Writes fixed16_rows.inc: the Fixed16 scaled-integer helpers at their
boundaries, from Python's int and decimal arithmetic.

Row: {group, id, input, scale, option, result, value}
- group "scan": Fixed16::fromAsciiString of the text `input` (a C string,
  zero-terminated) with `scale` and the separator character `option`.
- group "from_double": Fixed16::fromDouble of the double whose IEEE bits are
  the hexadecimal `input`: the exact binary value rounded to 34 digits (ties
  to even, the decimal128 context), then half away from zero at `scale`.
- group "to_decimal128": Fixed16::toDecimal128 of the integer `input` at
  `scale`: the value limited to 34 digits (half up, an all-nines prefix kept),
  normalized; `value` is the Decimal128 as 32 hexadecimal digits, high word
  first.
- group "to_double": Fixed16::toDouble: `value` the IEEE bits of the nearest
  double of input * 10^-scale.
`result` is the ORVEX_Retcode (0 OK, 1 NOT_OK, 3 OVERFLOW); `value` the
signed 128-bit result in decimal where it is an integer.

Run from anywhere: /usr/bin/python3 fixed16_tables.py [--check]
"""

import decimal
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Table, main  # noqa: E402
from calder_testserver.decimal_encoding import (DECIMAL128, FINITE, Fields,  # noqa: E402
                                                encode_bid)

GENERATOR = "fixed16_tables.py"
OK, NOT_OK, OVERFLOW = 0, 1, 3
LIMIT = 10**38
WIDE = decimal.Context(prec=5000, Emax=10**6, Emin=-10**6)
DECIMAL128_CONTEXT = decimal.Context(prec=34, Emax=6144, Emin=-6143, clamp=1,
                                     rounding=decimal.ROUND_HALF_EVEN)


def cut_at_scale(d: decimal.Decimal, scale: int, rounding=decimal.ROUND_DOWN):
    """(result, value): d * 10^scale cut (or rounded), OVERFLOW beyond 38 digits."""
    scaled = d.scaleb(scale, context=WIDE).quantize(decimal.Decimal(1), rounding=rounding,
                                                    context=WIDE)
    v = int(scaled)
    return (OVERFLOW, 0) if abs(v) >= LIMIT else (OK, v)


# ---- The scanner ---------------------------------------------------------------

VALID = ["0", "7", "-7", "007", "12.345", "-12.345", "0.5", "-0.5", "1e2", "1E+05", ".5e1",
         "-.5e1", "12.", "  42 ", "\t 42 \r\n", "+3", "1e-40", "1 e5",
         "9223372036854775807", "-9223372036854775808", "9223372036854775808",
         str(2**95 - 1), str(2**95), "9" * 38, "9" * 39, "-" + "9" * 38, "1" + "0" * 37,
         "0" * 60 + "1", "123456789012345678901234567891e-5", "1" * 41 + "e-3",
         "0.000000000000000000000000000000000000000001", "1.99999", "-1.99999",
         "170141183460469231731687303715884105727", "1e37", "1e38", "0.1e39", "5e-1", "5"]
# Texts whose value the scanner settles itself (syntax of its own).
SETTLED = [("", NOT_OK, 0), ("   ", NOT_OK, 0), ("+", NOT_OK, 0), ("-", NOT_OK, 0),
           ("E", NOT_OK, 0), ("1e", NOT_OK, 0), ("1e+", NOT_OK, 0), ("1e 5", NOT_OK, 0),
           ("4 2", NOT_OK, 0), ("1_000", NOT_OK, 0), ("0x10", NOT_OK, 0), ("+-1", NOT_OK, 0),
           ("1.2.3", NOT_OK, 0), ("1,5", NOT_OK, 0), (".", OK, 0), ("-.", OK, 0),
           ("e5", OK, 0), ("0e5", OK, 0), ("- ", OK, 0), ("1e32767", OVERFLOW, 0),
           ("1e-32768", OVERFLOW, 0), ("0e99999", OVERFLOW, 0), ("1e ", OK, 100), ("12\u00e9", NOT_OK, 0),
           ("\x7f", NOT_OK, 0)]


def python_text(text: str) -> str:
    return text.strip(" \t\n\v\f\r").replace(" ", "")


def scan_rows(table):
    table.group("scan", "the decimal text scanner: values from Python's decimal, cut at the "
                "scale; the texts whose syntax is the scanner's own by its rules")
    for scale in (0, 2, 10, 38, 39):
        for text in VALID:
            if scale > 38:
                result, value = NOT_OK, 0
            else:
                result, value = cut_at_scale(decimal.Decimal(python_text(text)), scale)
            table.row(f"{text.strip()!r}_s{scale}", text, scale, ord("."), result, str(value))
    for text, result, value in SETTLED:
        table.row(f"{text!r}", text, 2, ord("."), result, str(value))
    # The connection's separator is taken beside ".".
    for text, result, value in (("1,5", OK, 15), ("1.5", OK, 15), ("1,5,0", NOT_OK, 0)):
        table.row(f"separator_{text}", text, 1, ord(","), result, str(value))


# ---- Binary floating point --------------------------------------------------------

def double_rows(table):
    table.group("from_double", "a double through its decimal128 (34 digits, ties to even), "
                "rounded half away from zero at the scale")
    doubles = [2.675, 0.125, -0.125, 0.005, 0.0004, -0.0, 1e19, 1e38, 1e40, 0.1, 2.5, -2.5,
               1.7e38, 9007199254740993.0, 123456.789, -1e-30, 5e-324, 1.7976931348623157e308]
    doubles.append(struct.unpack("<d", struct.pack("<Q", 0x47D2CED32A16A1B1))[0])  # the next above 1e38
    for x in doubles:
        bits = struct.unpack("<Q", struct.pack("<d", x))[0]
        for scale in (0, 2, 9, 38):
            d = DECIMAL128_CONTEXT.create_decimal(decimal.Decimal(x))
            result, value = cut_at_scale(d, scale, decimal.ROUND_HALF_UP)
            table.row(f"{x!r}_s{scale}", f"{bits:016X}", scale, 0, result, str(value))
    table.row("nan", "7FF8000000000000", 2, 0, OVERFLOW, "0")
    table.row("infinity", "7FF0000000000000", 2, 0, OVERFLOW, "0")
    table.row("scale_39", f"{struct.unpack('<Q', struct.pack('<d', 1.0))[0]:016X}", 39, 0,
              NOT_OK, "0")


def to_decimal128_rows(table):
    table.group("to_decimal128", "the value at the scale limited to 34 digits (half up, an "
                "all-nines prefix kept) and normalized; value: high word, low word")
    values = [0, 1, -1, 1500, 1234, 10**34 - 1, 10**34, 10**35 - 1, 10**35 - 5, 10**35 - 6,
              -(10**38 - 1), 2**127 - 1, -2**127, 12345678901234567890123456789012345,
              12345678901234567890123456789012344]
    for v in values:
        for scale in (0, 2, 38):
            m = abs(v)
            digits = str(m)
            removed = max(len(digits) - 34, 0)
            c = int(digits[:34]) if removed else m
            if removed and int(digits[34]) >= 5 and c != 10**34 - 1:
                c += 1
            exponent = removed - scale
            while c and c % 10 == 0:
                c, exponent = c // 10, exponent + 1
            bits = encode_bid(DECIMAL128, Fields(1 if v < 0 else 0, FINITE, c, exponent))
            table.row(f"{v}_s{scale}", str(v), scale, 0, OK, f"{bits:032X}")
    table.row("scale_39", "1", 39, 0, NOT_OK, "")


def to_double_rows(table):
    table.group("to_double", "the double nearest to value * 10^-scale (Python's correctly "
                "rounded decimal to float)")
    for v in (0, 1, -1, 16777217, 2**127 - 1, -2**127, 10**38 - 1, 123456789012345678901234567,
              -5, 2**53 + 1):
        for scale in (0, 1, 20, 38):
            x = float(decimal.Decimal(v).scaleb(-scale, context=WIDE))
            bits = struct.unpack("<Q", struct.pack("<d", x))[0]
            table.row(f"{v}_s{scale}", str(v), scale, 0, OK, f"{bits:016X}")


def table():
    result = Table("fixed16_rows.inc", GENERATOR,
                   ["Fixed16 helpers; row format in the generator's docstring."],
                   ["group", "id", "input", "scale", "option", "result", "value"])
    for rows in (scan_rows, double_rows, to_decimal128_rows, to_double_rows):
        rows(result)
    return result


if __name__ == "__main__":
    sys.exit(main(HERE, [table()]))
