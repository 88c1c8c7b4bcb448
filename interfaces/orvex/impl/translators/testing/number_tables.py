#!/usr/bin/python3
"""Writes the reference table of the number texts of numeric parameters
(number_text_rows.inc) from Python's re, decimal, float and struct.

Each row is a text and what it gives:

* valid: the number grammar of the character inputs, written here as a
  regular expression (blanks are space and 09-0D, separators '.' and ','):
      blanks* [+-]? (digits ([.,] digits?)? | [.,] digits) ([eE] [+-]? digits)? blanks*
  Where the grammar and Python's float() both read a text they agree on
  its value (checked here); float() also reads forms the grammar refuses
  ("inf", "nan", "1_0"), which are in the table as refused.
* the integer reading: the value of decimal.Decimal (',' read as '.')
  truncated toward zero (the exponent scales it); "signed" for a text
  whose first non-blank is '-' and a value from -2^63, "unsigned" for any
  other with a value up to 2^63 - 1, "beyond" else.
* the double reading: float() of the same text (correctly rounded, ties to
  even), its bit pattern by struct; double_ok false when it overflows.

Run from anywhere: /usr/bin/python3 number_tables.py [--check]
"""

import decimal
import math
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Hex, Table, main  # noqa: E402

GENERATOR = "number_tables.py"
BLANKS = " \t\n\x0b\x0c\r"
GRAMMAR = re.compile(r"[ \t\n\x0b\x0c\r]*[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)"
                     r"([eE][+-]?[0-9]+)?[ \t\n\x0b\x0c\r]*")
decimal.getcontext().prec = 2000
decimal.getcontext().Emax = decimal.MAX_EMAX
decimal.getcontext().Emin = decimal.MIN_EMIN


def double_bits(x: float) -> int:
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def reading(text: str):
    """(valid, kind, integer value, double ok, double bits)."""
    if GRAMMAR.fullmatch(text) is None:
        return False, "beyond", 0, False, 0
    body = text.strip(BLANKS).replace(",", ".")
    negative = body.startswith("-")
    value = decimal.Decimal(body)
    if value != 0 and value.adjusted() > 40:
        integer = None  # far beyond every integer
    else:
        integer = int(value.to_integral_value(rounding=decimal.ROUND_DOWN))
    if integer is None:
        kind = "beyond"
    elif negative:
        kind = "signed" if integer >= -2**63 else "beyond"
    else:
        kind = "unsigned" if integer <= 2**63 - 1 else "beyond"
    if kind == "beyond":
        integer = 0
    x = float(body)
    if "," not in text:
        assert float(text) == x or math.isnan(x), text
    return True, kind, integer, not math.isinf(x), double_bits(x) if not math.isinf(x) else 0


SYNTAX = [
    "12", " -12 ", "+1.5", "5.", ".5", "1,5", "1e5", "-2.5E-3", "", "   ", ".", "+", "-",
    "1e", "1e+", "--1", "1 000", "1.2.3", "0x1F", "12a", "inf", "nan", "1_0", ",5", "5,",
    "1,2,3", "1.,5", "e5", ".e5", "1E+05", "1e-0", "\t\n\x0b\x0c\r7\r\x0c\x0b\n\t", "+-1",
    "1e5.0", "1\x002", "\x002", "\xef\xbc\x91", "1\xa0", "007", "-0", "+0", "-.0",
]
INTEGERS = [
    "0", "1", "-1", "127", "128", "-128", "-129", "255", "256", "32767", "32768", "-32768",
    "-32769", "65535", "65536", "2147483647", "2147483648", "-2147483648", "-2147483649",
    "4294967295", "4294967296", "9223372036854775807", "9223372036854775808",
    "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
    "18446744073709551616", "-18446744073709551616", "9007199254740991", "9007199254740993",
    "00000000000000000000000000000000000000001", "1.9", "-1.9", "-0.9", "0.99999", "1e3",
    "1.5e1", "12e-1", "-1e-1", "9.223372036854775807e18", "9.223372036854775808e18",
    "1e19", "1e20", "1e40", "1e99999999999", "-1e99999999999", "0e99999999999",
    "1e-99999999999", "123456789012345678901234567890e-10",
]
DOUBLES = [
    "1e308", "1e309", "-1e309", "1e-400", "-1e-400", "1.7976931348623157e308",
    "1.7976931348623158e308", "1.797693134862315807937e308", "1.7976931348623159e308",
    "2.2250738585072014e-308", "2.2250738585072011e-308", "4.9406564584124654e-324",
    "2.4703282292062328e-324", "2.4703282292062327e-324", "-4.9406564584124654e-324",
    "9007199254740993", "9007199254740992.5", "0.1", "0.30000000000000004",
    "3.4028234663852886e38", "3.4028235e38", "1e39", "1e-50", "1.00000000000000011102230246251565404236316680908203125",
    "1.00000000000000011102230246251565404236316680908203124",
    "1.000000000000000111022302462515654042363166809082031251",
    "0." + "0" * 400 + "1e400", "1" + "0" * 400 + "e-400", "123456789" * 100 + "e-880",
]


def table() -> Table:
    t = Table("number_text_rows.inc", GENERATOR,
              ["Number texts: the grammar, the integer reading and the double reading."],
              ["group", "text", "valid", "kind", "integer", "double_ok", "double_bits"])
    for name, comment, texts in [
        ("syntax", "the grammar's cases: signs, blanks, separators, exponents, junk", SYNTAX),
        ("integer", "the integer boundaries of every width, truncation, exponents", INTEGERS),
        ("double", "the double boundaries: largest, overflow, subnormals, ties", DOUBLES),
    ]:
        t.group(name, comment)
        for text in texts:
            valid, kind, integer, ok, bits = reading(text)
            t.row(text.encode("latin-1"), valid, kind, str(integer), ok, Hex(bits, 16))
    return t


if __name__ == "__main__":
    sys.exit(main(HERE, [table()]))
