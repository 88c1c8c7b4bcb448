"""The binary-to-decimal rows of the decimal tables say what the bits of
their input say: each row is checked against the exact value of its bit
pattern (unpacked by struct as a float or a double and read as a Fraction),
and NaN rows against the bits themselves (a NaN never passes through a
Python float here, which would quiet a signalling one). The rounding is
checked by its properties, not by the generators' decimal contexts."""

import math
import os
import struct
from fractions import Fraction

import pytest

from calder_testserver.cpp_table import read_rows
from calder_testserver.decimal_encoding import (DECIMAL128, FINITE, INFINITY, QNAN, Fields,
                                                decode_bid)

TESTING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "interfaces",
                       "orvex", "impl", "decimal", "testing")
KERNEL_ROWS = read_rows(os.path.join(TESTING, "decimal_from_binary_rows.inc"))
HELPER_ROWS = read_rows(os.path.join(TESTING, "decimal128_from_binary_rows.inc"))
INVALID, SUBNORMAL, INEXACT = 0x01, 0x02, 0x20


def row_id(row):
    return row["id"]


def binary_parts(row):
    """(sign, biased exponent, mantissa field, mantissa width, all-ones exponent)."""
    bits = int(row["binary"], 16)
    assert len(row["binary"]) == (8 if row["single"] else 16), row["id"]
    width, exponent_width = (23, 8) if row["single"] else (52, 11)
    sign = bits >> (width + exponent_width)
    biased = (bits >> width) & ((1 << exponent_width) - 1)
    return sign, biased, bits & ((1 << width) - 1), width, (1 << exponent_width) - 1


def exact_value(row):
    """The exact value of a finite input: the float or double of its bits."""
    bits = int(row["binary"], 16)
    if row["single"]:
        return Fraction(struct.unpack("<f", bits.to_bytes(4, "little"))[0])
    return Fraction(struct.unpack("<d", bits.to_bytes(8, "little"))[0])


def result_fields(hex_digits):
    return decode_bid(DECIMAL128, int(hex_digits, 16))


def fraction_of(fields):
    return (-1)**fields.sign * fields.coefficient * Fraction(10)**fields.exponent


def exact_form(value):
    """(m, k) with |value| = m * 2^k and m odd."""
    numerator, denominator = abs(value.numerator), value.denominator
    k = -(denominator.bit_length() - 1)
    while numerator % 2 == 0:
        numerator, k = numerator // 2, k + 1
    return numerator, k


@pytest.mark.parametrize("row", KERNEL_ROWS, ids=row_id)
def test_binary_to_decimal_rows_follow_their_input_bits(row):
    sign, biased, mantissa, width, all_ones = binary_parts(row)
    result, flags = result_fields(row["result"]), row["flags"]
    if biased == all_ones and mantissa == 0:
        assert (result, flags) == (Fields(sign, INFINITY), 0)
        return
    if biased == all_ones:
        quiet = mantissa >> (width - 1)
        payload = (mantissa & ((1 << (width - 1)) - 1)) << (88 if row["single"] else 59)
        assert result == Fields(sign, QNAN, payload if payload < 10**33 else 0)
        assert flags == (0 if quiet else INVALID), "a signalling NaN sets invalid"
        return
    subnormal = SUBNORMAL if biased == 0 and mantissa else 0
    value = exact_value(row)
    if value == 0:
        assert (result, flags) == (Fields(sign, FINITE, 0, 0), 0)
        return
    m, k = exact_form(value)
    if k >= 0 and m << k < 10**34:
        assert (result, flags) == (Fields(sign, FINITE, m << k, 0), subnormal)
        return
    if -48 <= k < 0 and m * 5**-k < 10**34:
        assert (result, flags) == (Fields(sign, FINITE, m * 5**-k, k), subnormal)
        return
    # Rounded to exactly 34 digits; inexact only when a dropped digit was not 0.
    assert result.kind == FINITE and result.sign == sign
    assert 10**33 <= result.coefficient < 10**34
    got, unit = fraction_of(result), Fraction(10)**result.exponent
    assert flags == subnormal | (INEXACT if got != value else 0)
    assert abs(got - value) < unit
    mode = row["mode"]
    if got == value:
        return
    if mode in (0, 4):
        assert 2 * abs(got - value) <= unit
        if 2 * abs(got - value) == unit:
            assert result.coefficient % 2 == 0 if mode == 0 else abs(got) > abs(value)
    else:
        assert {1: got < value, 2: got > value, 3: abs(got) < abs(value)}[mode]


@pytest.mark.parametrize("row", [r for r in HELPER_ROWS if r["single"]], ids=row_id)
def test_from_float_rounds_the_floats_own_value_to_seven_fraction_digits(row):
    sign, biased, _, _, all_ones = binary_parts(row)
    if biased == all_ones:
        assert row["failed"] and row["value"] == "", "infinities and NaNs fail"
        return
    value = exact_value(row)
    if abs(value) >= 10**27:
        assert row["failed"] and row["value"] == "", "34 digits hold less than 10^27"
        return
    assert not row["failed"]
    coefficient = round(abs(value) * 10**7)  # Fraction rounds half to even
    assert result_fields(row["value"]) == Fields(sign, FINITE, coefficient, -7)


def seventeen_digit_exponent(value):
    """The exponent e with 10^16 <= |value| / 10^e < 10^17."""
    e = math.floor(math.log10(abs(value))) - 16
    while abs(value) >= Fraction(10)**(e + 17):
        e += 1
    while abs(value) < Fraction(10)**(e + 16):
        e -= 1
    return e


@pytest.mark.parametrize("row", [r for r in HELPER_ROWS if not r["single"]], ids=row_id)
def test_from_double_keeps_seventeen_significant_digits(row):
    sign, biased, mantissa, _, all_ones = binary_parts(row)
    if biased == all_ones:
        assert mantissa, "the table holds no infinity (its result is left open)"
        assert row["failed"] and row["value"] == "", "NaNs fail"
        return
    assert not row["failed"]
    value = exact_value(row)
    if value == 0:
        # The exponent 0 of a converted zero, minus 17.
        assert result_fields(row["value"]) == Fields(sign, FINITE, 0, -17)
        return
    e = seventeen_digit_exponent(value)
    coefficient = round(abs(value) / Fraction(10)**e)
    assert result_fields(row["value"]) == Fields(sign, FINITE, coefficient, e)
