#!/usr/bin/python3
"""Writes floating_output_rows.inc: REAL and DOUBLE column values into text
of every encoding, the eight integer host types, DOUBLE, FLOAT and packed
decimals (DECIMAL, PACKED(8,3)), and NULL into every host type.

Expected values come from Python's float, repr, struct and decimal:

* text: 1e-15 < |x| < 1e15 the fixed-point form of repr(x) (the shortest
  digits that read back as x; a REAL widened to double first), trailing
  zeros and point removed; otherwise "%.15G" (DOUBLE) or "%G" (REAL) with
  the exponent's leading zeros removed. The fixed form takes its digits
  from the template library's digit generator, which agrees with repr up to
  16 significant digits; values whose repr needs 17 are left out here (the
  converter's own test reads their texts back).
* integer hosts: x within the host's bounds by Python's exact comparison
  of floats with ints, then int() (truncation toward zero); else error 10.
  The value text is "%G" for the 64-bit hosts of a DOUBLE and for UINT8 of
  a REAL; the other texts are the template library's stream output and
  are not checked here. NaN is refused like a value out of range.
* FLOAT: struct's nearest float (ties to even); refused above
  3.4028234663852886e38 ("%G"); a nonzero magnitude below the smallest
  normal float gives 0.0 with DATA_TRUNC.
* DECIMAL and PACKED(8,3): the 17 digits of "%.16e", fraction digits past
  the scale dropped without a report (decimal_rules.packed_field).

Run from anywhere: /usr/bin/python3 floating_output_tables.py [--check]
"""

import decimal
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from converter_rows import (ASCII, CESU8, DATA_TRUNC, DECIMAL, DOUBLE, FLOAT,  # noqa: E402
                            HOST_NAMES, INDICATOR_PRESET, INTEGER_HOSTS, OK, OVERFLOW,
                            PACKED_8_3, TEXT_UNITS, UCS2_BE, UCS2_LE, UCS4_BE, UCS4_LE,
                            UINT8, UTF8, Outcome, add_row, converter_table, deliver_text)
from calder_testserver import decimal_rules as rules  # noqa: E402
from calder_testserver.cpp_table import main  # noqa: E402

GENERATOR = "floating_output_tables.py"
REAL, DOUBLE_TYPE = 6, 7
LARGEST_FLOAT = 3.4028234663852886e38
SMALLEST_NORMAL_FLOAT = 1.1754943508222875e-38
FORMATS = {REAL: "<f", DOUBLE_TYPE: "<d"}
NAMES = {REAL: "real", DOUBLE_TYPE: "double"}


def column_value(type_code, x):
    """The value as the column holds it (a REAL rounded to float), or None
    when a REAL cannot hold it."""
    try:
        return struct.unpack(FORMATS[type_code], struct.pack(FORMATS[type_code], x))[0]
    except OverflowError:
        return None


def wire(type_code, x):
    return struct.pack(FORMATS[type_code], x)


def general(x, digits):
    text = ("%." + str(digits) + "G") % x
    if "E" in text:
        mantissa, exponent = text.split("E")
        sign, number = exponent[0], exponent[1:].lstrip("0") or "0"
        text = mantissa + "E" + sign + number
    return text


def value_text(type_code, x):
    m = abs(x)
    if 1e-15 < m < 1e15:
        text = format(decimal.Decimal(repr(x)), "f")
        if "." in text:
            text = text.rstrip("0").rstrip(".")
        return text
    return general(x, 6 if type_code == REAL else 15)


def id_of(type_code, x):
    text = repr(x).replace("-", "minus").replace(".", "_").replace("+", "")
    return f"{NAMES[type_code]}_{text}"


DOUBLE_TEXT_VALUES = [123.456, 100.0, 0.1, -2.5, 1 / 3, 1e15, 999999999999999.0, 1.5e-20, 0.0,
                      1e-15, 1.0000000000000002e-15, 1.7976931348623157e308, 5e-324,
                      9007199254740993.0, 123456789012.345, 1e-5, 0.30000000000000004,
                      -1e300, 2.5e-308]
REAL_TEXT_VALUES = [1.5, 0.1, 1e20, -2.5, 3.4028234663852886e38, 1.401298464324817e-45,
                    16777217.0, 1e-15, 0.0, 123.456]
INTEGER_VALUES = [-1.5, -0.5, -0.0, 0.0, 0.75, 0.0001, 127.9, 128.0, -128.9, -129.0, 255.0, 255.5,
                  256.0, 32767.5, 32768.0, -32768.9, -32769.0, 65535.0, 65536.0, 2147483647.5,
                  2147483648.0, -2147483648.0, -2147483649.0, 4294967040.0, 4294967295.0,
                  4294967296.0, 9223371487098961920.0, 9223372036854774784.0,
                  9223372036854775808.0, -9223372036854775808.0, -9223373136366403584.0,
                  18446744073709549568.0, 18446744073709551616.0, 1e20, float("nan"),
                  float("inf"), -float("inf"), 3.4028234663852886e38]
FLOAT_VALUES = [1.5, 1e39, -1e39, 1e-40, -1e-45, 3.4028234663852886e38, 3.4028235677973366e38,
                1.1754943508222875e-38, 1.1754942106924411e-38, 0.1, float("inf"), -0.0,
                1e-320]
PACKED_VALUES = [123.456, 1.5, -1.5, 0.0, -0.0, 99999.99, 1e6, 0.001, 1e-20, -123456789012.345]


def integer_outcome(type_code, x, host):
    width, signed = INTEGER_HOSTS[host]
    low, high = (-2**(8 * width - 1), 2**(8 * width - 1) - 1) if signed else (0, 2**(8 * width) - 1)
    outcome = Outcome(width)
    if math.isfinite(x) and low <= x <= high:
        outcome.write(0, (int(x) % 2**(8 * width)).to_bytes(width, "little"))
        outcome.indicator = width
        return outcome
    shows_general = width == 8 and (type_code == DOUBLE_TYPE or host == UINT8)
    return outcome.fail(10, OVERFLOW, general(x, 6) if shows_general else None, True)


def float_outcome(x):
    outcome = Outcome(4)
    if math.isfinite(x) and abs(x) > LARGEST_FLOAT or math.isinf(x):
        return outcome.fail(10, OVERFLOW, general(x, 6), True)
    outcome.indicator = 4
    if x != 0 and abs(x) < SMALLEST_NORMAL_FLOAT:
        outcome.write(0, struct.pack("<f", 0.0))
        outcome.result = DATA_TRUNC
        return outcome
    outcome.write(0, struct.pack("<f", x))
    return outcome


def packed_outcome(x, precision, scale, byte_length, size):
    outcome = Outcome(size)
    if x == 0:
        digits, exponent = "", 0
    else:
        mantissa, e = ("%.16e" % abs(x)).split("e")
        digits, exponent = mantissa.replace(".", ""), int(e) + 1
    state, data, text = rules.packed_field(digits, exponent, x < 0, precision, scale, byte_length)
    if state == "overflow":
        return outcome.fail(11, OVERFLOW, text)
    outcome.write(0, data)
    outcome.indicator = (precision + 2) // 2
    return outcome  # truncation is not reported


def text_rows(table):
    table.group("text", "text of every encoding: the fixed and the exponent forms, buffers "
                "around the text")
    for type_code, values in ((DOUBLE_TYPE, DOUBLE_TEXT_VALUES), (REAL, REAL_TEXT_VALUES)):
        for raw in values:
            x = column_value(type_code, raw)
            if len(decimal.Decimal(repr(x)).as_tuple().digits) >= 17 and 1e-15 < abs(x) < 1e15:
                continue
            text = value_text(type_code, x)
            n = len(text)
            for host in (ASCII, UTF8, CESU8, UCS2_BE, UCS2_LE, UCS4_BE, UCS4_LE):
                unit, big_endian = TEXT_UNITS[host]
                lengths = [unit * n, unit * (n + 1)]
                if host in (ASCII, UCS2_LE):
                    lengths += [unit * (n - 1), 0]
                for length in lengths:
                    for terminate in (False, True):
                        outcome = Outcome(length)
                        deliver_text(text, unit, big_endian, length, terminate, outcome)
                        add_row(table, f"{id_of(type_code, x)}_{HOST_NAMES[host]}_{length}"
                                f"{'_z' if terminate else ''}", type_code, wire(type_code, x),
                                False, host, length, length, outcome, terminate=terminate)


def integer_rows(table):
    table.group("integer_hosts", "every integer host type at its bounds, fractions, NaN and "
                "the infinities")
    for type_code in (DOUBLE_TYPE, REAL):
        seen = set()
        for raw in INTEGER_VALUES:
            x = column_value(type_code, raw)
            if x is None or wire(type_code, x) in seen:
                continue
            seen.add(wire(type_code, x))
            for host in INTEGER_HOSTS:
                add_row(table, f"{id_of(type_code, x)}_to_{HOST_NAMES[host]}", type_code,
                        wire(type_code, x), False, host, INTEGER_HOSTS[host][0],
                        INTEGER_HOSTS[host][0], integer_outcome(type_code, x, host))


def floating_rows(table):
    table.group("floating_hosts", "DOUBLE and FLOAT host variables")
    for type_code in (DOUBLE_TYPE, REAL):
        seen = set()
        for raw in FLOAT_VALUES:
            x = column_value(type_code, raw)
            if x is None or wire(type_code, x) in seen:
                continue
            seen.add(wire(type_code, x))
            add_row(table, f"{id_of(type_code, x)}_to_float", type_code, wire(type_code, x),
                    False, FLOAT, 4, 4, float_outcome(x))
            outcome = Outcome(8)
            outcome.write(0, struct.pack("<d", x))
            outcome.indicator = 8
            add_row(table, f"{id_of(type_code, x)}_to_double", type_code, wire(type_code, x),
                    False, DOUBLE, 8, 8, outcome)


def packed_rows(table):
    table.group("packed", "DECIMAL(7,2), DECIMAL(31,10) and PACKED(8,3)")
    for type_code in (DOUBLE_TYPE, REAL):
        for raw in PACKED_VALUES:
            x = column_value(type_code, raw)
            for precision, scale in ((7, 2), (31, 10)):
                word = 0x40000000 + precision * 256 + scale
                size = (precision + 2) // 2
                add_row(table, f"{id_of(type_code, x)}_decimal_{precision}_{scale}", type_code,
                        wire(type_code, x), False, DECIMAL, word, size,
                        packed_outcome(x, precision, scale, size, size))
            add_row(table, f"{id_of(type_code, x)}_packed8_3", type_code, wire(type_code, x),
                    False, PACKED_8_3, 8, 8, packed_outcome(x, 15, 3, 8, 8))
        short = Outcome(6).fail(33)
        add_row(table, f"{NAMES[type_code]}_packed8_3_short", type_code,
                wire(type_code, 1.5), False, PACKED_8_3, 6, 6, short)


def null_rows(table):
    table.group("null", "every byte 0xFF is NULL (indicator -1, nothing written); other "
                "patterns, another NaN among them, are values")
    for type_code, size in ((DOUBLE_TYPE, 8), (REAL, 4)):
        for host in (ASCII, UCS4_LE, DOUBLE, FLOAT, DECIMAL, PACKED_8_3) + tuple(INTEGER_HOSTS):
            outcome = Outcome(8)
            outcome.indicator = -1
            length = 0x40000702 if host == DECIMAL else 8
            add_row(table, f"{NAMES[type_code]}_null_to_{HOST_NAMES[host]}", type_code,
                    b"\xff" * size, False, host, length, 8, outcome)
    outcome = Outcome(8)
    outcome.write(0, struct.pack("<d", struct.unpack("<f", b"\xfe\xff\xff\xff")[0]))
    outcome.indicator = 8
    add_row(table, "real_fffffffe_is_a_value", REAL, b"\xfe\xff\xff\xff", False, DOUBLE, 8, 8,
            outcome)


def table():
    result = converter_table("floating_output_rows.inc", GENERATOR, [
        "Floating-point output converter: REAL (6) and DOUBLE (7) columns; value = the",
        "little-endian IEEE bit pattern, every byte 0xFF is NULL.",
    ])
    for rows in (text_rows, integer_rows, floating_rows, packed_rows, null_rows):
        rows(result)
    return result


if __name__ == "__main__":
    sys.exit(main(HERE, [table()]))
