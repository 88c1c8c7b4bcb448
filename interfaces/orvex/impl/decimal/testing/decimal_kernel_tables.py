#!/usr/bin/python3
"""Writes the decimal kernel's own tables: narrowing decimal128 to decimal64
(decimal128ToDecimal64), widening decimal64 to decimal128
(decFloat64ToDecimal128), and binary float and double to decimal128
(floatToDecimal128, doubleToDecimal128). Finite results come from Python's
decimal (decimal64 context: precision 16, Emax 384, Emin -383, clamp 1;
decimal128: precision 34, Emax 6144, Emin -6143, clamp 1) under each of the
kernel's rounding modes, bit patterns from the independent codec in
testserver/calder_testserver/decimal_encoding.py. NaN payloads, the flags and
the exact forms of binary values follow the library's rules, which the
standard leaves open; rows where the standard allows two answers that the
library's rules do not settle are left out (see README.md).

Run from anywhere: /usr/bin/python3 decimal_kernel_tables.py [--check]
"""

import decimal
import math
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Hex, Table, main  # noqa: E402
from calder_testserver.decimal_encoding import (DECIMAL64, DECIMAL128, FINITE, INFINITY,  # noqa: E402
                                                QNAN, SNAN, Fields,
                                                encode_bid, fields_from_decimal)

GENERATOR = "decimal_kernel_tables.py"
INVALID, SUBNORMAL, OVERFLOW, UNDERFLOW, INEXACT = 0x01, 0x02, 0x08, 0x10, 0x20
ROUNDINGS = [decimal.ROUND_HALF_EVEN, decimal.ROUND_FLOOR, decimal.ROUND_CEILING,
             decimal.ROUND_DOWN, decimal.ROUND_HALF_UP]  # index = kernel mode
BITS_NOTE = ("Bit patterns: hexadecimal strings of the whole interchange value, sign bit "
             "first (README.md). Flags: 0x01 invalid, 0x02 subnormal operand, 0x08 overflow, "
             "0x10 underflow, 0x20 inexact; the status word starts at 0.")


def b64(fields):
    return f"{encode_bid(DECIMAL64, fields):016X}"


def b128(fields):
    return f"{encode_bid(DECIMAL128, fields):032X}"


def dec(sign, coefficient, exponent):
    return decimal.Decimal((sign, tuple(map(int, str(coefficient))), exponent))


# Narrowing -----------------------------------------------------------------

def narrow_finite(value, mode):
    """decimal64 fields and flags of a finite decimal128 value, or None where
    the library's two underflow rules disagree with each other."""
    context = DECIMAL64.context(ROUNDINGS[mode])
    result = context.create_decimal(value)
    flags = 0
    if context.flags[decimal.Overflow]:
        flags |= OVERFLOW
    if context.flags[decimal.Inexact]:
        flags |= INEXACT
    fields = fields_from_decimal(result)
    sign, digits, exponent = value.as_tuple()
    rebased = exponent  # unbiased exponents are the same in both formats
    if flags & INEXACT and not flags & OVERFLOW:
        if len(digits) <= 16:
            # Packing a short coefficient: tiny when its exponent lies below
            # the smallest (before rounding).
            tiny = rebased + 398 < 0
        else:
            # A long coefficient: underflow when the rounded result is
            # subnormal (or a zero, the smallest subnormal rounded away).
            tiny = fields.kind == FINITE and (fields.coefficient < 10**15 and
                                              fields.exponent == -398)
            python_tiny = bool(context.flags[decimal.Underflow])
            if tiny != python_tiny:
                return None
        if tiny:
            flags |= UNDERFLOW
    return fields, flags


def narrowing_table():
    table = Table("decimal_narrowing_rows.inc", GENERATOR, [
        "decimal128ToDecimal64(value, mode, &status): the decimal64 (BID) result and the",
        "flags. Finite values round as Python's decimal does with the decimal64 context",
        "and the mode; NaN payloads lose their last 18 digits (0 when not canonical).",
        BITS_NOTE,
    ], ["group", "id", "decimal128", "mode", "decimal64", "flags"])

    def add(row_id, value_fields, mode):
        if value_fields.kind == FINITE:
            got = narrow_finite(decimal.Decimal(b128_decimal(value_fields)), mode)
            if got is None:
                return
            fields, flags = got
        else:
            fields, flags = narrow_special(value_fields)
        table.row(row_id, b128(value_fields), mode, b64(fields), Hex(flags, 2))

    table.group("edge_cases", "narrowing edge cases")
    for digit, name in [(7, "last7"), (5, "even_tie"), (15, "odd_tie")]:
        # 17 digits: 16 leading digits, then the last one.
        leading = 1234567890123456 if name != "odd_tie" else 1234567890123457
        last = 5 if digit in (5, 15) else 7
        for mode in range(5):
            add(f"17_digits_{name}_mode{mode}", Fields(0, FINITE, leading * 10 + last, 0), mode)
    for mode in range(5):
        add(f"max_at_top_mode{mode}", Fields(0, FINITE, 10**34 - 1, 6111), mode)
        add(f"max_at_top_negative_mode{mode}", Fields(1, FINITE, 10**34 - 1, 6111), mode)
        add(f"5e-399_mode{mode}", Fields(0, FINITE, 5, -399), mode)
        add(f"15e-399_mode{mode}", Fields(0, FINITE, 15, -399), mode)
        add(f"1e-420_mode{mode}", Fields(0, FINITE, 1, -420), mode)
        add(f"-1e-420_mode{mode}", Fields(1, FINITE, 1, -420), mode)
        add(f"1e370_mode{mode}", Fields(0, FINITE, 1, 370), mode)
        add(f"carry_to_1e16_mode{mode}", Fields(0, FINITE, 10**17 - 1, 0), mode)
        add(f"20_digit_integer_mode{mode}", Fields(0, FINITE, 12345678901234567890, 0), mode)
        add(f"1e400_mode{mode}", Fields(0, FINITE, 1, 400), mode)
    add("zero_exp_6000", Fields(0, FINITE, 0, 6000), 0)
    add("zero_exp_-6000", Fields(0, FINITE, 0, -6000), 0)
    add("negative_zero_exp_6000", Fields(1, FINITE, 0, 6000), 0)
    add("negative_zero_exp_-6000", Fields(1, FINITE, 0, -6000), 0)
    add("negative_zero", Fields(1, FINITE, 0, 0), 1)
    add("largest_decimal64", Fields(0, FINITE, 9999999999999999, 369), 0)
    add("smallest_decimal64", Fields(0, FINITE, 1, -398), 0)
    add("bid_large_form_coefficient", Fields(0, FINITE, 2**53 + 1, 0), 0)
    add("34_digits_below_smallest", Fields(0, FINITE, 10**34 - 1, -440), 2)
    add("34_digits_below_smallest_mode0", Fields(0, FINITE, 10**34 - 1, -440), 0)
    add("34_digits_to_subnormal", Fields(0, FINITE, 1234567890123456789012345678901234, -420),
        0)

    table.group("specials", "infinities and NaNs: a NaN payload divided by 10^18, a "
                "signalling NaN quieted with invalid")
    for row_id, value in [
            ("infinity", Fields(0, INFINITY)), ("negative_infinity", Fields(1, INFINITY)),
            ("nan", Fields(0, QNAN)), ("negative_nan_payload", Fields(1, QNAN, 123 * 10**18 + 7)),
            ("snan_payload", Fields(0, SNAN, 10**33 - 1)),
            ("nan_payload_below_1e18", Fields(0, QNAN, 10**18 - 1))]:
        add(row_id, value, 0)

    table.group("random", "random finite decimal128 values around the decimal64 range, "
                "every mode")
    rng = random.Random(1814)
    for n in range(400):
        digits = rng.randint(1, 34)
        coefficient = rng.randint(10**(digits - 1), 10**digits - 1)
        exponent = rng.choice([rng.randint(-460, -370), rng.randint(-30, 30),
                               rng.randint(330, 400), rng.randint(-6176, 6111 - digits + 1)])
        exponent = min(exponent, 6111)
        add(f"random{n:03d}", Fields(rng.randint(0, 1), FINITE, coefficient, exponent), n % 5)
    return table


def b128_decimal(fields):
    return dec(fields.sign, fields.coefficient, fields.exponent)


def narrow_special(value):
    if value.kind == INFINITY:
        return Fields(value.sign, INFINITY), 0
    payload = value.coefficient // 10**18 if value.coefficient < 10**33 else 0
    return Fields(value.sign, QNAN, payload), INVALID if value.kind == SNAN else 0


# Widening ------------------------------------------------------------------

def widening_table():
    table = Table("decimal_widening_rows.inc", GENERATOR, [
        "decFloat64ToDecimal128(decimal64, &status): the same number as a decimal128 (BID),",
        "exact; a NaN payload is multiplied by 10^18, a signalling NaN quieted with invalid,",
        "a non-canonical coefficient read as 0. Narrowing each finite result with mode 0",
        "must give the canonical decimal64 back without flags (round_trip = true).",
        BITS_NOTE,
    ], ["group", "id", "decimal64", "decimal128", "flags", "round_trip"])
    table.group("finite", "canonical finite values: same coefficient, exponent rebased")
    rng = random.Random(64)
    values = [Fields(0, FINITE, 0, 0), Fields(1, FINITE, 0, 0), Fields(0, FINITE, 1, -398),
              Fields(1, FINITE, 9999999999999999, 369), Fields(0, FINITE, 0, 369),
              Fields(0, FINITE, 0, -398), Fields(0, FINITE, 2**53, 0),
              Fields(0, FINITE, 2**53 - 1, 0), Fields(0, FINITE, 1000000000000000, -383)]
    for _ in range(60):
        digits = rng.randint(1, 16)
        values.append(Fields(rng.randint(0, 1), FINITE, rng.randint(0, 10**digits - 1),
                             rng.randint(-398, 369)))
    for n, value in enumerate(values):
        table.row(f"finite{n:02d}", b64(value), b128(value), Hex(0, 2), True)
    table.group("noncanonical", "a large-form coefficient of 10^16 or more reads as zero with "
                "its exponent")
    for row_id, biased, sign in [("1e16_exp0", 398, 0), ("1e16_exp5_negative", 403, 1)]:
        bits = (sign << 63) | (0b11 << 61) | (biased << 51) | (10**16 - 2**53)
        value = Fields(sign, FINITE, 0, biased - 398)
        table.row(row_id, f"{bits:016X}", b128(value), Hex(0, 2), False)
    table.group("specials", "infinities keep their sign; NaN payloads move up by 18 digits")
    for row_id, value, wide, flags in [
            ("infinity", Fields(0, INFINITY), Fields(0, INFINITY), 0),
            ("negative_infinity", Fields(1, INFINITY), Fields(1, INFINITY), 0),
            ("nan", Fields(0, QNAN), Fields(0, QNAN), 0),
            ("nan_payload", Fields(1, QNAN, 999999999999999), Fields(1, QNAN, 999999999999999 *
                                                                      10**18), 0),
            ("snan_payload", Fields(0, SNAN, 42), Fields(0, QNAN, 42 * 10**18), INVALID)]:
        table.row(row_id, b64(value), b128(wide), Hex(flags, 2), False)
    bits = (0b111110 << 57) | 10**15  # payload above the largest canonical one
    table.row("nan_noncanonical_payload", f"{bits:016X}", b128(Fields(0, QNAN)), Hex(0, 2), False)
    return table


# Binary to decimal ---------------------------------------------------------

BINARY_LAYOUTS = {True: (23, 8), False: (52, 11)}  # single: (mantissa bits, exponent bits)


def binary_to_decimal(bits: int, single: bool, mode: int):
    """decimal128 fields and flags of the float (single) or double whose bit
    pattern is bits. Everything is read from the bits, never from a Python
    float: that is a double, which holds a single-precision input only if it
    was rounded to one beforehand, and widening a float NaN to it quiets a
    signalling NaN."""
    mantissa_bits, exponent_bits = BINARY_LAYOUTS[single]
    exponent_mask = (1 << exponent_bits) - 1
    sign = bits >> (mantissa_bits + exponent_bits)
    biased = (bits >> mantissa_bits) & exponent_mask
    mantissa = bits & ((1 << mantissa_bits) - 1)
    if biased == exponent_mask:
        if mantissa == 0:
            return Fields(sign, INFINITY), 0
        quiet = mantissa >> (mantissa_bits - 1)
        payload = (mantissa & ((1 << (mantissa_bits - 1)) - 1)) << (88 if single else 59)
        return Fields(sign, QNAN, payload if payload < 10**33 else 0), 0 if quiet else INVALID
    if biased == 0 and mantissa == 0:
        return Fields(sign, FINITE, 0, 0), 0
    flags = SUBNORMAL if biased == 0 else 0
    # The value m * 2^k, m odd.
    bias = exponent_mask >> 1
    m = mantissa if biased == 0 else mantissa | (1 << mantissa_bits)
    k = max(biased, 1) - bias - mantissa_bits
    while m % 2 == 0:
        m, k = m // 2, k + 1
    # The exact decimal expansion: an integer with exponent 0, or m * 5^-k
    # with exponent k. It is the result when its coefficient is below 10^34
    # (for a fraction that needs k >= -48: 5^49 alone exceeds 10^34).
    coefficient, exponent = (m << k, 0) if k >= 0 else (m * 5**-k, k)
    if coefficient < 10**34:
        return Fields(sign, FINITE, coefficient, exponent), flags
    exact = dec(sign, coefficient, exponent)
    context = decimal.Context(prec=34, rounding=ROUNDINGS[mode], Emax=6144, Emin=-6143,
                              clamp=1, traps=[])
    result = context.create_decimal(exact)
    if context.flags[decimal.Inexact]:
        flags |= INEXACT
    return fields_from_decimal(result), flags


def bits_of(x: float, single: bool) -> int:
    """The bit pattern of the float (single: the float nearest to x) or
    double x; for finite and infinite values only, a NaN is given by its
    bits."""
    assert not math.isnan(x), "NaN rows give their bits"
    if single:
        return struct.unpack("<I", struct.pack("<f", x))[0]
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def binary_table():
    table = Table("decimal_from_binary_rows.inc", GENERATOR, [
        "floatToDecimal128 (single = true) and doubleToDecimal128 (single = false):",
        "binary: the IEEE 754 bits of the input (8 or 16 hex digits); result: the",
        "decimal128 (BID) bits. Exact when the binary value's decimal expansion has at",
        "most 34 digits (integers with exponent 0, fractions m * 5^k with exponent -k),",
        "else rounded by the mode to exactly 34 digits. NaN payloads move to bit 109.",
        BITS_NOTE,
    ], ["group", "id", "single", "binary", "mode", "result", "flags"])

    def add(row_id, bits, single, mode=0):
        fields, flags = binary_to_decimal(bits, single, mode)
        table.row(row_id, single, f"{bits:0{8 if single else 16}X}", mode, b128(fields),
                  Hex(flags, 2))

    table.group("edge_cases", "the kernel's binary-to-decimal cases and the exact forms")
    for single in (False, True):
        kind = "float" if single else "double"
        for name, x in [("3", 3.0), ("0.5", 0.5), ("0.1", 0.1), ("zero", 0.0),
                        ("negative_zero", -0.0), ("1e30", 1e30), ("2^63", 2.0**63),
                        ("-1.5", -1.5), ("1/3", 1 / 3), ("2^-20", 2.0**-20)]:
            add(f"{kind}_{name}", bits_of(x, single), single)
        add(f"{kind}_infinity", bits_of(math.inf, single), single)
        add(f"{kind}_negative_infinity", bits_of(-math.inf, single), single)
        add(f"{kind}_smallest_subnormal", 1, single)
        add(f"{kind}_largest", 0x7F7FFFFF if single else 0x7FEFFFFFFFFFFFFF, single)
    add("double_2^-48", bits_of(2.0**-48, False), False)
    add("double_2^-49", bits_of(2.0**-49, False), False)
    add("double_2^112", bits_of(2.0**112, False), False)
    add("double_2^113", bits_of(2.0**113, False), False)
    add("double_1e40", bits_of(1e40, False), False)
    table.group("nans", "NaN payloads: float times 2^88, double times 2^59; a signalling "
                "NaN sets invalid")
    add("double_quiet_nan", 0x7FF8000000000000, False)
    add("double_quiet_nan_payload", 0xFFF8000000000123, False)
    add("double_signalling_nan", 0x7FF0000000000001, False)
    add("double_largest_payload", 0x7FFFFFFFFFFFFFFF, False)
    add("float_quiet_nan", 0x7FC00000, True)
    add("float_signalling_nan_payload", 0xFF800005, True)
    add("float_largest_payload", 0x7FFFFFFF, True)
    table.group("modes", "inexact values under every mode")
    for single in (False, True):
        kind = "float" if single else "double"
        for name, x in [("0.1", 0.1), ("-0.1", -0.1), ("pi", math.pi), ("-1e300", -1e300),
                        ("2^-1074", 5e-324)]:
            if single and abs(x) > 3.4e38:
                continue
            for mode in range(5):
                add(f"{kind}_{name}_mode{mode}", bits_of(x, single), single, mode)
    table.group("random", "random doubles and floats of every magnitude, mode 0")
    rng = random.Random(754)
    for n in range(120):
        single = n % 3 == 0
        bits = rng.getrandbits(32 if single else 64)
        mantissa_bits, exponent_bits = BINARY_LAYOUTS[single]
        if (bits >> mantissa_bits) & ((1 << exponent_bits) - 1) == (1 << exponent_bits) - 1:
            continue  # infinities and NaNs have their own rows
        add(f"random{n:03d}", bits, single)
    return table


if __name__ == "__main__":
    sys.exit(main(HERE, [narrowing_table(), widening_table(), binary_table()]))
