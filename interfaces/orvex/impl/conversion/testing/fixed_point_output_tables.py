#!/usr/bin/python3
"""Writes decimal_output_rows.inc and fixed_output_rows.inc: DECIMAL
(decimal128) and FIXED8, FIXED12 and FIXED16 column values at their
boundaries into text of every width (free notation for a DECIMAL without a
scale, fixed notation with exactly the column's scale, cut and not rounded),
the eight integer host types, DOUBLE, FLOAT, the ODBC numeric structure and
packed decimals.

References: Python's decimal (decimal128 values, the text of a value, the
integer part, quantize with ties to even for NUMERIC, the correctly rounded
double of a decimal), int arithmetic for the two's-complement scaled
integers (64, 96, 128 bits), struct for the binary floating-point bytes,
and the library's own rules (decimal_rules: scientific texts, the numeric
structure, packed fields) where they are the library's.

Every group starts with "p<precision>s<scale> ": the column description the
test gives the converter (s32767: a DECIMAL without a declared scale).

Run from anywhere: /usr/bin/python3 fixed_point_output_tables.py [--check]
"""

import decimal
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from converter_rows import (ASCII, CESU8, DATA_TRUNC, DECIMAL, DOUBLE, FLOAT,  # noqa: E402
                            HOST_NAMES, INTEGER_HOSTS, NOT_OK, NUMERIC, OK, OVERFLOW,
                            PACKED_8_3, TEXT_UNITS, UCS2_BE, UCS2_LE, UCS4_BE, UCS4_LE, UTF8,
                            Outcome, add_row, converter_table, deliver_text)
from calder_testserver import decimal_rules as rules  # noqa: E402
from calder_testserver.cpp_table import main  # noqa: E402
from calder_testserver.decimal_encoding import (DECIMAL128, FINITE, Fields,  # noqa: E402
                                                encode_bid, to_memory)

GENERATOR = "fixed_point_output_tables.py"
DECIMAL_TYPE, FIXED16, FIXED8, FIXED12 = 5, 76, 81, 82
FLOATING = 32767
CONTEXT = decimal.Context(prec=10000, Emax=999999, Emin=-999999)
NUMERIC_OVERFLOW_WITH_VALUE, NUMERIC_OVERFLOW_WITH_PRECISION = 10, 11
CONVERSION_FAILED = 33
LARGEST_FLOAT = 3.4028234663852886e38
SMALLEST_NORMAL_FLOAT = 1.1754943508222875e-38
TEXT_HOSTS = [ASCII, UCS2_BE, UCS4_LE]


def group(precision, scale, rule):
    return f"p{precision}s{scale} {rule}"


class Grouped:
    """Collects rows by group and writes each group's rows together."""

    def __init__(self):
        self.groups = {}

    def add(self, key, fields, options):
        self.groups.setdefault(key[0], []).append((key[1], fields, options))

    def write(self, table):
        for name, rows in self.groups.items():
            table.group(name, "column " + name.split(" ")[0] + ": " + name.split(" ", 1)[1])
            for row_id, fields, options in rows:
                add_row(table, row_id, *fields, **options)


def put(rows, key, *fields, **options):
    rows.add(key, fields, options)


def deliver_fixed_text(text, unit, big_endian, buffer_length, terminate, outcome):
    """deliver_text, and a zero character behind the text wherever the
    buffer has room for one (the fixed-notation texts clear it)."""
    deliver_text(text, unit, big_endian, buffer_length, terminate, outcome)
    characters = buffer_length // unit
    if not terminate and len(text) < characters:
        outcome.write(len(text) * unit, bytes(unit))


# ---- DECIMAL -----------------------------------------------------------------

def fields(value: decimal.Decimal) -> Fields:
    sign, digits, exponent = value.as_tuple()
    return Fields(sign, FINITE, int("".join(map(str, digits))), exponent)


def wire(value: Fields) -> bytes:
    return to_memory(DECIMAL128, encode_bid(DECIMAL128, value))


def free_text(v: Fields) -> str:
    """Free notation of a nonzero coefficient (the library's format)."""
    digits = str(v.coefficient)
    n, x = len(digits), v.exponent
    off = x + n
    sign = "-" if v.sign else ""
    if off <= 0:
        if -x <= 64:
            return sign + "0." + "0" * -off + digits
        return sign + "0." + digits + "E" + str(off)
    if off < n:
        return sign + digits[:off] + "." + digits[off:]
    if off <= 64:
        return sign + digits + "0" * x
    return sign + digits[0] + ("." + digits[1:] if n > 1 else "") + "E" + str(off - 1)


def decimal_value(v: Fields) -> decimal.Decimal:
    return CONTEXT.create_decimal((v.sign, tuple(map(int, str(v.coefficient))), v.exponent))


def fixed_text(v: Fields, scale: int):
    """(text, dropped): exactly `scale` fraction digits, cut toward zero."""
    if v.coefficient == 0:
        return ("0." + "0" * scale) if scale > 0 else "0", False
    cut = decimal_value(v).quantize(decimal.Decimal(1).scaleb(-scale), rounding=decimal.ROUND_DOWN,
                                    context=CONTEXT)
    text = format(cut, "f")
    if text.startswith("-") is False and v.sign:
        text = "-" + text
    return text, scale > 0 and v.exponent < -scale


def decimal_text_rows(table, precision, scale, values):
    for name, v in values:
        for host in TEXT_HOSTS:
            unit, big = TEXT_UNITS[host]
            if scale == FLOATING:
                text = free_text(v) if v.coefficient else "0"
                dropped = False
            else:
                text, dropped = fixed_text(v, scale)
                if len(text) > 80:
                    continue  # the long texts: hand cases of the test
            for room, terminate in ((len(text) + 1, True), (len(text), True), (len(text), False)):
                size = room * unit + unit - 1
                outcome = Outcome(size)
                if scale == FLOATING and v.coefficient != 0:
                    deliver_text(text, unit, big, room * unit, terminate, outcome)
                else:
                    deliver_fixed_text(text, unit, big, room * unit, terminate, outcome)
                if dropped:
                    outcome.result = DATA_TRUNC
                put(table, (group(precision, scale, "text"),
                                f"{name}_{HOST_NAMES[host]}_{room}{'z' if terminate else ''}"),
                        DECIMAL_TYPE, wire(v), False, host, room * unit, size, outcome,
                        terminate=terminate)


def decimal_number_rows(table, precision, scale, values):
    for name, v in values:
        d = decimal_value(v)
        overflow_text = rules.to_scientific_string(v)
        for host, (size, signed) in INTEGER_HOSTS.items():
            outcome = Outcome(size)
            low, high = (-2**(8 * size - 1), 2**(8 * size - 1) - 1) if signed else (0, 2**(8 * size) - 1)
            integer = int(d)
            negative_unsigned = not signed and v.sign and v.coefficient != 0
            if negative_unsigned or not low <= integer <= high:
                outcome.fail(NUMERIC_OVERFLOW_WITH_VALUE, OVERFLOW, overflow_text)
            else:
                outcome.write(0, (integer % 2**(8 * size)).to_bytes(size, "little"))
                outcome.indicator = size
                outcome.result = DATA_TRUNC if v.coefficient and v.exponent < 0 else OK
            put(table, (group(precision, scale, "integer"), f"{name}_{HOST_NAMES[host]}"),
                    DECIMAL_TYPE, wire(v), False, host, size, size, outcome)
        # A zero coefficient is 0.0 whatever its sign; beyond the double range
        # an infinity, unreported.
        x = float(d) if v.coefficient else 0.0
        outcome = Outcome(8)
        outcome.write(0, struct.pack("<d", x))
        outcome.indicator = 8
        put(table, (group(precision, scale, "double"), name), DECIMAL_TYPE, wire(v), False,
                DOUBLE, 8, 8, outcome)
        outcome = Outcome(4)
        m = abs(x)
        if m >= LARGEST_FLOAT or (m != 0 and m <= SMALLEST_NORMAL_FLOAT):
            outcome.fail(NUMERIC_OVERFLOW_WITH_VALUE, OVERFLOW, overflow_text)
        else:
            outcome.write(0, struct.pack("<f", x))
            outcome.indicator = 4
        put(table, (group(precision, scale, "float"), name), DECIMAL_TYPE, wire(v), False,
                FLOAT, 4, 4, outcome)


def decimal_numeric_rows(table, precision, scale, values):
    for name, v in values:
        for indicator_in in (-999, 0x40000000 | (10 << 8) | 2, 0x40000000 | (50 << 8)):
            p, s = precision, scale
            if indicator_in != -999:
                p, s = (indicator_in >> 8) & 0xFF, indicator_in & 0xFF
            outcome = Outcome(19, indicator_in)
            code, data = rules.to_numeric_struct(v, p, s)
            outcome.indicator = 19
            if code == OVERFLOW:
                outcome.fail(NUMERIC_OVERFLOW_WITH_PRECISION, OVERFLOW,
                             rules.to_scientific_string(v))
            else:
                outcome.write(0, data)
                outcome.result = code
            put(table, (group(precision, scale, "numeric"), f"{name}_{indicator_in:x}"),
                    DECIMAL_TYPE, wire(v), False, NUMERIC, 19, 19, outcome,
                    indicator_in=indicator_in)


def decimal_word(precision, scale):
    return 0x40000000 | (precision << 8) | scale


def decimal_packed_rows(table, precision, scale, values, words=None):
    """Each value into the packed host variables of `words` (word, host
    type, id suffix): DECIMAL(18,4) and PACKED(8,3) when none are given."""
    if words is None:
        words = ((decimal_word(18, 4), DECIMAL, ""), (0x40000F03, PACKED_8_3, ""))
    for name, v in values:
        digits = str(v.coefficient) if v.coefficient else ""
        exponent = v.exponent + len(digits)
        for word, host, suffix in words:
            p, s = (word >> 8) & 0xFF, word & 0xFF
            if suffix and not digits and v.exponent < -s:
                # A zero below the field's last digit: whether dropping its
                # exponent reports truncation is not settled (the library
                # reports it, packed_field does not); no row.
                continue
            size = (p + 2) // 2
            outcome = Outcome(size, word if host == DECIMAL else -999)
            state, data, text = rules.packed_field(digits or "0", exponent if digits else 1,
                                                   bool(v.sign), p, s, size)
            if state == "overflow":
                outcome.fail(NUMERIC_OVERFLOW_WITH_PRECISION, OVERFLOW, text)
            else:
                outcome.write(0, data)
                outcome.indicator = size
                outcome.result = DATA_TRUNC if state == "trunc" else OK
            put(table, (group(precision, scale, "packed"), f"{name}_{HOST_NAMES[host]}{suffix}"),
                    DECIMAL_TYPE, wire(v), False, host, size, size, outcome,
                    indicator_in=word if host == DECIMAL else -999)


def decimal_values():
    texts = ["0", "-0E-3", "12345E-2", "-25E-1", "5E-64", "5E-65", "1E63", "1E64", "123E70",
             "15E-1", "12345E-4", "1200E-4", "5E-6", "12E3", "-3E-2", "-4E-1", "125E-1",
             "1.005", "1.015", "-128", "128", "255", "256", "65535", "65536", "65544",
             "-32768", "-32769", "4294967295", "4294967296", "-2147483648", "-2147483649",
             "9223372036854775807", "9223372036854775808", "-9223372036854775808",
             "-9223372036854775809", "18446744073709551615", "18446744073709551616",
             "5E-1", "-5E-1", "1000", "1200E-2", "99999999999999.9999", "-99999999999999.9999",
             "9" * 34, "-" + "9" * 34 + "E6111", "1E-6176", "3.4028234663852886E38", "1E-38",
             "1.2E-38", "123456789012345.6789", "1E300", "-1E-300", "1E-400", "1E400",
             # zero coefficients of every sign and exponent
             "0E4", "-0E2", "0E70", "-0E-1"]
    return [(t.replace("-", "m").replace(".", "p"), fields(decimal.Decimal(t))) for t in texts]


def packed_edge_values():
    """Values at the edges of the packed field's integer (the value times
    10^S, fraction digits dropped): the largest 64-bit coefficient and the
    first beyond it, the largest integers of 19 and 20 digits, digits
    dropped to zero, every power of ten a 64-bit word holds, and the
    largest coefficient at every exponent the fields below meet."""
    texts = ["18446744073709551615E-4", "-18446744073709551616E-4", "18446744073709551615",
             "9999999999999999999", "-10000000000000000000", "99999999999999999999E-4",
             "12345678901234567890E-4", "1844674407370955161E1", "-1E-5", "99999E-9",
             "123456789E-20", "1E-19", "-1E-20", "987654321E10", "1E15", "-1E16",
             "12345678901234567890123456789012E-10", "9999999999999999E-16"]
    texts += [f"1E{k}" for k in range(0, 20, 3)] + [f"-{'9' * 16}E{e}" for e in range(-6, 4)]
    return [(t.replace("-", "m").replace(".", "p"), fields(decimal.Decimal(t))) for t in texts]


# Packed DECIMAL host variables of odd and even precision, scale 0 to P,
# fields shorter and longer than 16 bytes.
PACKED_WORDS = [(decimal_word(p, s), DECIMAL, f"_p{p}s{s}")
                for p, s in ((20, 4), (19, 0), (1, 0), (2, 1), (5, 5), (21, 0), (38, 10),
                             (40, 20), (31, 31))]


def decimal_rows(table):
    values = decimal_values()
    for precision, scale in ((34, FLOATING), (10, 2), (18, 4), (38, 0)):
        decimal_text_rows(table, precision, scale, values)
    decimal_number_rows(table, 18, 4, values)
    decimal_numeric_rows(table, 10, 2, values)
    decimal_numeric_rows(table, 34, FLOATING, values[:20])
    decimal_packed_rows(table, 18, 4, values)
    decimal_packed_rows(table, 18, 4, values + packed_edge_values(), PACKED_WORDS)
    # NULL and the infinity marker.
    null = bytes(8) + (0x7000000000000000).to_bytes(8, "little")
    infinity = bytes(8) + (0x3000 << 49).to_bytes(8, "little")
    for host in (ASCII, INTEGER_HOSTS and 10, DOUBLE, NUMERIC, DECIMAL):
        outcome = Outcome(32)
        outcome.indicator = -1
        put(table, (group(18, 4, "null"), HOST_NAMES[host]), DECIMAL_TYPE, null, False, host,
                32, 32, outcome, indicator_in=0x40000000 | (18 << 8) | 4)
        outcome = Outcome(32)
        outcome.fail(NUMERIC_OVERFLOW_WITH_VALUE, OVERFLOW, "inf")
        put(table, (group(18, 4, "infinity"), HOST_NAMES[host]), DECIMAL_TYPE, infinity,
                False, host, 32, 32, outcome, indicator_in=0x40000000 | (18 << 8) | 4)


# ---- FIXED8, FIXED12, FIXED16 ------------------------------------------------

FIXED = {FIXED8: (64, 8, "fixed8", 18), FIXED12: (96, 12, "fixed12", 28),
         FIXED16: (128, 16, "fixed16", 38)}


def fixed_wire(type_code, v, header=True):
    bits, size, _, _ = FIXED[type_code]
    return (b"\x01" if header else b"") + (v % 2**bits).to_bytes(size, "little")


def fixed_text_of(v, scale):
    digits = str(abs(v))
    n = len(digits)
    k = n - scale
    sign = "-" if v < 0 else ""
    integer = digits[:k] if k > 0 else "0"
    if scale == 0:
        return sign + integer
    fraction = ("0" * -k + digits) if k < 0 else digits[k:]
    return sign + integer + "." + fraction


def trunc_div(v, p):
    q = abs(v) // p
    return -q if v < 0 else q


def fixed_values(type_code):
    bits = FIXED[type_code][0]
    low, high = -2**(bits - 1), 2**(bits - 1) - 1
    values = {0, 1, -1, 5, -5, 15, -12345, 12300, 1200, 100, 255, 256, 260, 2600, -128, -129,
              -130, 65535, 65539, 4294967295, 4294967299, 2**63 - 1, -2**63, 2**63, 2**64 - 1,
              16777217, 10**18, 10**38 - 1, -(10**38 - 1), 2**95 - 1, -2**95, 2**127 - 1,
              -2**127, 12345, 500, 1500, -123456}
    return sorted(x for x in values if low <= x <= high)


def fixed_name(v):
    return str(v).replace("-", "m")


def fixed_rows(table, type_code):
    bits, size, label, numeric_precision = FIXED[type_code]
    for scale in ((0, 2, 18, 19) if type_code == FIXED8 else (0, 2, 38, 39)):
        prefix = group(numeric_precision, scale, label)
        for v in fixed_values(type_code):
            data = fixed_wire(type_code, v)
            text = fixed_text_of(v, scale)
            overflow_text = text if scale <= 38 and len(text) <= 40 else None
            # Text.
            for host in (ASCII, UCS2_BE) if scale in (2, 38) else (ASCII,):
                unit, big = TEXT_UNITS[host]
                for room, terminate in ((len(text) + 1, True), (4, True), (len(text), False)):
                    size_bytes = room * unit + 1
                    outcome = Outcome(size_bytes)
                    if scale > 38:
                        # A refused scale: ORVEX_NOT_OK without an error
                        # text, nothing written, not even the indicator.
                        outcome.result = NOT_OK
                    else:
                        deliver_fixed_text(text, unit, big, room * unit, terminate, outcome)
                    put(table, (prefix + " text",
                                    f"{fixed_name(v)}_{HOST_NAMES[host]}_{room}"
                                    f"{'z' if terminate else ''}"),
                            type_code, data, True, host, room * unit, size_bytes, outcome,
                            terminate=terminate)
            # Integers.
            for host, (hsize, signed) in INTEGER_HOSTS.items():
                if scale not in (0, 2) and host not in (5, 12):
                    continue
                outcome = Outcome(hsize)
                lo, hi = (-2**(8 * hsize - 1), 2**(8 * hsize - 1) - 1) if signed else (0, 2**(8 * hsize) - 1)
                if type_code == FIXED8:
                    # FIXED8 writes the host type's size to the indicator
                    # before it looks at the scale or the range.
                    outcome.indicator = hsize
                if type_code == FIXED8 and scale > 18:
                    # A refused scale: ORVEX_NOT_OK without an error text.
                    outcome.result = NOT_OK
                else:
                    q = trunc_div(v, 10**scale)
                    cut = v % 10**scale != 0
                    refused = type_code != FIXED8 and not signed and v < 0
                    if refused or not lo <= q <= hi:
                        # Nothing stored; the indicator as said above.
                        if overflow_text is None:
                            outcome.fail(CONVERSION_FAILED, check_output=True)
                        else:
                            outcome.fail(NUMERIC_OVERFLOW_WITH_VALUE, OVERFLOW, overflow_text,
                                         check_output=True)
                    else:
                        outcome.write(0, (q % 2**(8 * hsize)).to_bytes(hsize, "little"))
                        outcome.indicator = hsize
                        outcome.result = DATA_TRUNC if cut else OK
                put(table, (prefix + " integer", f"{fixed_name(v)}_{HOST_NAMES[host]}"),
                        type_code, data, True, host, hsize, hsize, outcome)
            # DOUBLE and FLOAT.
            # A refused scale: FIXED8 returns ORVEX_NOT_OK without an error
            # text, the host size already in the indicator; FIXED12 and
            # FIXED16 raise runtime error 33 and leave the indicator alone.
            outcome = Outcome(8)
            refused = scale > 18 if type_code == FIXED8 else scale > 38

            def refuse(outcome, hsize):
                if type_code == FIXED8:
                    outcome.indicator = hsize
                    outcome.result = NOT_OK
                else:
                    outcome.fail(CONVERSION_FAILED, check_output=True)

            if refused:
                refuse(outcome, 8)
            else:
                if type_code == FIXED8:
                    x = float(v) / float(10**scale) if scale else float(v)
                else:
                    x = float(decimal.Decimal(v).scaleb(-scale, context=CONTEXT))
                outcome.write(0, struct.pack("<d", x))
                outcome.indicator = 8
            put(table, (prefix + " double", fixed_name(v)), type_code, data, True, DOUBLE, 8,
                    8, outcome)
            outcome = Outcome(4)
            if refused:
                refuse(outcome, 4)
            else:
                f32 = lambda y: struct.unpack("<f", struct.pack("<f", y))[0]  # noqa: E731
                if type_code == FIXED8:
                    x = f32(v)
                    if scale:
                        x = f32(x / f32(float(10**scale)))
                    outcome.write(0, struct.pack("<f", x))
                    outcome.indicator = 4
                else:
                    d = float(decimal.Decimal(v).scaleb(-scale, context=CONTEXT))
                    m = abs(d)
                    if m >= LARGEST_FLOAT or (m != 0 and m <= SMALLEST_NORMAL_FLOAT):
                        if overflow_text is None:
                            outcome.fail(CONVERSION_FAILED)
                        else:
                            outcome.fail(NUMERIC_OVERFLOW_WITH_VALUE, OVERFLOW, overflow_text)
                    else:
                        outcome.write(0, struct.pack("<f", d))
                        outcome.indicator = 4
            put(table, (prefix + " float", fixed_name(v)), type_code, data, True, FLOAT, 4, 4,
                    outcome)
            # NUMERIC, with the column's scale and with scale 2 asked for.
            if scale <= 38:
                for indicator_in in (-999, 0x40000002):
                    target = scale if indicator_in == -999 else 2
                    outcome = Outcome(19, indicator_in)
                    outcome.indicator = 19
                    m = abs(v)
                    d = target - scale
                    m = m * 10**d if d >= 0 else m // 10**-d
                    # Scaled up within the signed range; scaled down the digits go.
                    if d > 0 and m >= 2**127:
                        # ORVEX_OVERFLOW without an error text: precision,
                        # scale, sign and the indicator are written, the
                        # magnitude's bytes are not.
                        outcome.result = OVERFLOW
                        outcome.write(0, bytes([numeric_precision, target & 0xFF,
                                                0 if v < 0 else 1]))
                    else:
                        outcome.write(0, bytes([numeric_precision, target & 0xFF,
                                                0 if v < 0 else 1]) + m.to_bytes(16, "little"))
                    put(table, (prefix + " numeric", f"{fixed_name(v)}_{indicator_in:x}"),
                            type_code, data, True, NUMERIC, 19, 19, outcome,
                            indicator_in=indicator_in)
            # Packed DECIMAL(18,4) and PACKED(8,3).
            if scale <= 38:
                digits = str(abs(v))
                k = len(digits) - scale
                if k > 0:
                    while len(digits) > k and digits.endswith("0"):
                        digits = digits[:-1]
                for word, host in ((0x40001204, DECIMAL), (0x40000F03, PACKED_8_3)):
                    p, s = (word >> 8) & 0xFF, word & 0xFF
                    psize = (p + 2) // 2
                    outcome = Outcome(psize, word if host == DECIMAL else -999)
                    state, packed, ptext = rules.packed_field(digits, k, v < 0, p, s, psize)
                    if state == "overflow":
                        outcome.fail(NUMERIC_OVERFLOW_WITH_PRECISION, OVERFLOW, ptext)
                    else:
                        outcome.write(0, packed)
                        outcome.indicator = psize
                        outcome.result = DATA_TRUNC if state == "trunc" else OK
                    put(table, (prefix + " packed", f"{fixed_name(v)}_{HOST_NAMES[host]}"),
                            type_code, data, True, host, psize, psize, outcome,
                            indicator_in=word if host == DECIMAL else -999)
        # NULL: the flag byte 0.
        for host in (ASCII, 10, DOUBLE, NUMERIC, DECIMAL):
            outcome = Outcome(32)
            outcome.indicator = -1
            put(table, (prefix + " null", HOST_NAMES[host]), type_code,
                    b"\x00" + bytes(size), True, host, 32, 32, outcome,
                    indicator_in=0x40001204)


def fixed_all_rows(table):
    for type_code in (FIXED8, FIXED12, FIXED16):
        fixed_rows(table, type_code)


def tables():
    result = []
    for file_name, description, rows in (
            ("decimal_output_rows.inc", ["DECIMAL column values into every host type but DECFLOAT."],
             decimal_rows),
            ("fixed_output_rows.inc",
             ["FIXED8, FIXED12 and FIXED16 column values into text, integers, DOUBLE,",
              "FLOAT, NUMERIC and packed decimals."], fixed_all_rows)):
        table = converter_table(file_name, GENERATOR, description)
        grouped = Grouped()
        rows(grouped)
        grouped.write(table)
        result.append(table)
    return result


if __name__ == "__main__":
    sys.exit(main(HERE, tables()))
