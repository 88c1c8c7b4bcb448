#!/usr/bin/python3
"""Writes string_number_rows.inc: number host values bound to a character
parameter and the text each becomes, from Python's int, repr and struct.

* integers of every width: str() of the value.
* DOUBLE: the digits of repr() (the shortest that read back as the same
  double), FLOAT: the fewest digits d of "%.{d}e" that struct reads back as
  the same float; laid out plain for decimal exponents -17 to 17, else as
  d.ddde+E / d.ddde-E; "0" for both zeros, "inf", "-inf", "nan".

Run from anywhere: /usr/bin/python3 string_number_tables.py [--check]
"""

import decimal
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Table, main  # noqa: E402

GENERATOR = "string_number_tables.py"
INTEGER_HOSTS = [(5, "<B"), (6, "<b"), (7, "<H"), (8, "<h"), (9, "<I"), (10, "<i"), (11, "<Q"),
                 (12, "<q")]
INTEGERS = [0, 1, -1, 127, -128, 255, 32767, -32768, 65535, 2**31 - 1, -2**31, 2**32 - 1,
            2**63 - 1, -2**63, 2**64 - 1]
DOUBLES = [0.1, 1 / 3, 123.0, -0.0, 0.0, 1e18, 1e17, 123456789012345678.0, 1e-17, 1e-18,
           5e-324, 1.7976931348623157e308, 2.0**53 + 2, -2.5, 0.30000000000000004, 1e-5,
           float("inf"), -float("inf"), float("nan"), 99999999999999999.0, 1.5e-20, 1e21]
FLOATS = [0.1, 1.5, -2.5, 3.4028234663852886e38, 1.401298464324817e-45, 16777216.0, 1e18,
          1e17, 1e-17, 1e-18, 123.456, 0.0, float("inf"), float("nan")]


def layout(negative, digits, e):
    sign = "-" if negative else ""
    if -17 <= e < 18:
        if e < 0:
            return sign + "0." + "0" * (-e - 1) + digits
        whole = (digits + "0" * (e + 1))[:e + 1]
        rest = digits[e + 1:]
        return sign + whole + ("." + rest if rest else "")
    text = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
    return sign + text + "e" + ("-" if e < 0 else "+") + str(abs(e))


def special(x):
    if math.isnan(x):
        return "nan"
    if math.isinf(x):
        return "-inf" if x < 0 else "inf"
    if x == 0:
        return "0"
    return None


def double_text(x):
    s = special(x)
    if s:
        return s
    t = decimal.Decimal(repr(x)).as_tuple()
    digits = "".join(map(str, t.digits)).rstrip("0") or "0"
    e = len(t.digits) + t.exponent - 1
    return layout(x < 0, digits, e)


def float_text(x):
    s = special(x)
    if s:
        return s
    for precision in range(0, 10):
        text = "%.*e" % (precision, x)
        try:
            back = struct.unpack("<f", struct.pack("<f", float(text)))[0]
        except OverflowError:
            continue
        if back == x:
            mantissa, e = text.split("e")
            digits = mantissa.replace("-", "").replace(".", "").rstrip("0") or "0"
            return layout(x < 0, digits, int(e))
    raise ValueError(x)


def table():
    t = Table("string_number_rows.inc", GENERATOR,
              ["Number host values into a character parameter: the text of each."],
              ["group", "host_type", "host", "text"])
    t.group("integers", "every integer host type at its bounds")
    for host, fmt in INTEGER_HOSTS:
        for v in INTEGERS:
            try:
                t.row(host, struct.pack(fmt, v), str(v))
            except struct.error:
                pass
    t.group("doubles", "DOUBLE: shortest digits, plain and exponent forms, specials")
    for x in DOUBLES:
        t.row(13, struct.pack("<d", x), double_text(x))
    t.group("floats", "FLOAT: shortest digits of the float itself")
    for raw in FLOATS:
        x = struct.unpack("<f", struct.pack("<f", raw))[0]
        t.row(14, struct.pack("<f", x), float_text(x))
    return t


if __name__ == "__main__":
    sys.exit(main(HERE, [table()]))
