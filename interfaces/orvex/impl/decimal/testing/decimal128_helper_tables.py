#!/usr/bin/python3
"""Writes the tables of the Decimal128 helpers: literals (fromString), plain
and scientific texts, setScale, packed decimals, the ODBC numeric structure,
and fromFloat / fromDouble. Values are worked out by the library's rules in
testserver/calder_testserver/decimal_rules.py over Python's decimal
(decimal128 context, half even); encodings by the independent codec.

Run from anywhere: /usr/bin/python3 decimal128_helper_tables.py [--check]
"""

import decimal
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))
sys.path.insert(0, HERE)

from calder_testserver import decimal_rules as rules  # noqa: E402
from calder_testserver.cpp_table import Table, main  # noqa: E402
from calder_testserver.decimal_encoding import (DECIMAL128, FINITE, Fields,  # noqa: E402
                                                encode_bid, fields_from_decimal)
from decimal_kernel_tables import binary_to_decimal, bits_of  # noqa: E402

GENERATOR = "decimal128_helper_tables.py"
RESULTS = "Result codes: 0 OK, 1 NOT_OK, 2 DATA_TRUNC, 3 OVERFLOW."
BITS = ("Values are decimal128 (BID) bit patterns, sign bit first, as 32 hex digits "
        "(README.md); \"\" where the result holds no usable value.")


def b128(fields):
    return "" if fields is None else f"{encode_bid(DECIMAL128, fields):032X}"


def F(sign, coefficient, exponent):  # noqa: N802
    return Fields(sign, FINITE, coefficient, exponent)


def from_string_table():
    table = Table("decimal128_from_string_rows.inc", GENERATOR, [
        "Decimal128::fromString(text): result code and value. Digits past 34 are cut,",
        "not rounded; trailing fraction zeros are not kept; exponents outside",
        "-6176..6111 overflow.", RESULTS, BITS,
    ], ["group", "id", "text", "result", "value"])

    def add(row_id, text):
        code, value = rules.from_string(text)
        table.row(row_id, text, code, b128(value))

    table.group("edge_cases", "literal edge cases")
    for row_id, text in [
            ("blanks_plus_zeros", "  +000"), ("minus_zero", "-0"), ("minus_zero_point", "-0.0"),
            ("lone_point", "."), ("exponent_only", "E5"), ("trailing_fraction_zeros", "1.2500"),
            ("letter_in_integer", "1a2.5"), ("letter_after_fraction", "1.5x"),
            ("blank_before_e", "12.5 E3"), ("blank_after_e", "12.5E 3"),
            ("35_integer_digits", "1" * 35), ("35_integer_digits_point", "1" * 35 + ".5"),
            ("34_digits_and_fraction", "9" * 34 + ".99"), ("1e-6177", "1E-6177"),
            ("1e6112", "1E6112"), ("1e6111", "1E6111"), ("1e-6176", "1E-6176"),
            ("exponent_99999", "1E99999"), ("exponent_-99999", "1E-99999"),
            ("empty", ""), ("blanks_only", "  \t"), ("sign_only", "-"),
            ("two_signs", "+-5"), ("e_without_digits", "5E"), ("e_sign_without_digits", "5E+"),
            ("trailing_blanks", "42 \t\r\n"), ("negative_fraction", "-0.00123"),
            ("fraction_cut_at_34", "1." + "1" * 40), ("leading_zeros", "000123.4500"),
            ("negative_zero_exponent", "-0E5"), ("second_point", "1.2.3"),
            ("exponent_in_range_after_fraction", "1.5E-6175"),
            ("fraction_pushes_exponent_out", "1.5E-6176"), ("lower_case_e", "7e+2"),
            ("34_digit_coefficient", "1234567890123456789012345678901234"),
            ("vertical_tab_and_form_feed", "\v\f7\v")]:
        add(row_id, text)
    table.group("cut_not_rounded", "library rule: fraction digits past 34 digits in all are "
                "cut, where Python's\ndecimal128 context would round (each row differs from "
                "the rounded value)")
    context = DECIMAL128.context()
    for row_id, text in [("35th_digit_9", "1." + "9" * 34), ("35th_digit_5", "2." + "0" * 32 +
                                                              "15"),
                         ("negative_35th_digit_6", "-0.1234567890123456789012345678901234" +
                          "6"),
                         ("integer_34_fraction_9", "1" * 34 + ".9"),
                         ("40_digits", "12345678901234567890.12345678901234567890")]:
        code, value = rules.from_string(text)
        rounded = fields_from_decimal(context.create_decimal(text))
        assert code == rules.OK and rules.to_decimal(value) != rules.to_decimal(rounded), text
        table.row(row_id, text, code, b128(value))
    table.group("python_decimal", "random literals of at most 34 digits without trailing "
                "fraction zeros: the value that Python's decimal reads")
    rng = random.Random(13101)
    for n in range(80):
        integer = str(rng.randint(0, 10**rng.randint(0, 20)))
        fraction = str(rng.randint(0, 10**rng.randint(0, 13))).rstrip("0")
        exponent = rng.choice(["", f"E{rng.randint(-300, 300)}", f"e+{rng.randint(0, 99)}"])
        sign = rng.choice(["", "-", "+"])
        text = sign + integer + ("." + fraction if fraction else "") + exponent
        code, value = rules.from_string(text)
        expected = fields_from_decimal(decimal.Decimal(text))
        if expected.coefficient == 0 and "." not in text:
            expected = F(0, 0, expected.exponent) if exponent else F(0, 0, 0)
        assert code == rules.OK and (value.sign, value.coefficient) == (
            expected.sign, expected.coefficient) and value.exponent == expected.exponent, text
        table.row(f"random{n:02d}", text, code, b128(value))
    return table


def text_table():
    table = Table("decimal128_text_rows.inc", GENERATOR, [
        "Decimal128::toString (plain) and toScientificString of a value given by its",
        "words high and low (hex digits, 16 each); plain_length is",
        "Decimal128::plainTextLength, -1 where the row does not check it (markers, whose",
        "length rule does not describe their text).",
    ], ["group", "id", "high", "low", "plain", "scientific", "plain_length"])

    def add(row_id, value, check_length=True, text_length=True):
        """text_length: the length is that of the text (not so for zeros)."""
        bits = encode_bid(DECIMAL128, value)
        length = rules.plain_text_length(value) if check_length else -1
        if check_length and text_length:
            assert length == len(rules.to_string(value)), row_id
        assert length == -1 or length >= len(rules.to_string(value)), row_id
        table.row(row_id, f"{bits >> 64:016X}", f"{bits & (2**64 - 1):016X}",
                  rules.to_string(value), rules.to_scientific_string(value), length)

    table.group("edge_cases", "text edge cases")
    add("500", F(0, 5, 2))
    add("0.00123", F(0, 123, -5))
    add("12.3", F(0, 123, -1))
    add("10", F(0, 10, 0))
    add("123", F(0, 123, 0))
    add("negative", F(1, 42, -1))
    add("negative_point_zeros", F(1, 7, -3))
    add("34_digits", F(0, 10**34 - 1, -17))
    add("34_digits_negative_tiny", F(1, 10**34 - 1, -40))
    add("exponent_40", F(0, 25, 40))
    table.group("zeros", "library rule: a zero coefficient prints the digit 0, with \"-\" "
                "when the sign bit is set, whatever the exponent;\nits length counts no "
                "digit, only the exponent (at least the one digit at exponent 0)")
    for row_id, value in [("zero", F(0, 0, 0)), ("zero_exp_-2", F(0, 0, -2)),
                          ("zero_exp_1", F(0, 0, 1)), ("zero_exp_5", F(0, 0, 5)),
                          ("zero_exp_512", F(0, 0, 512)), ("negative_zero", F(1, 0, -1)),
                          ("negative_zero_exp_0", F(1, 0, 0)),
                          ("negative_zero_exp_3", F(1, 0, 3))]:
        add(row_id, value, text_length=False)
    table.group("markers", "library rule: infinity marker (high word >> 49 == 0x3000) prints "
                "inf,\nthe NULL marker (bits 62..60 set, also the standard's infinity and NaN) null")
    for row_id, high, low in [("infinity_marker", 0x6000000000000000, 0),
                              ("infinity_marker_with_coefficient", 0x6000000000000123, 5),
                              ("null_marker", 0x7000000000000000, 0),
                              ("standard_infinity", 0x7800000000000000, 0),
                              ("standard_nan", 0x7C00000000000000, 0),
                              ("negative_null_marker", 0xF000000000000000, 0)]:
        text = rules.marker(high)
        table.row(row_id, f"{high:016X}", f"{low:016X}", text, text, -1)
    table.group("random", "random values of every width and exponent")
    rng = random.Random(1231)
    for n in range(60):
        digits = rng.randint(1, 34)
        add(f"random{n:02d}", F(rng.randint(0, 1), rng.randint(10**(digits - 1), 10**digits - 1),
                               rng.randint(-60, 30)))
    return table


def set_scale_table():
    table = Table("decimal128_set_scale_rows.inc", GENERATOR, [
        "Decimal128::setScale(value, scale): quantize to exponent -scale, half even.",
        "OVERFLOW (more than 34 digits needed) leaves the value unchanged.", RESULTS, BITS,
    ], ["group", "id", "value", "scale", "result", "after"])
    table.group("cases", "rounding, ties to even, widening and overflow")
    rng = random.Random(7)
    rows = [("1.25_to_1", F(0, 125, -2), 1), ("1.35_to_1", F(0, 135, -2), 1),
            ("1.005_to_2", F(0, 1005, -3), 2), ("1.015_to_2", F(0, 1015, -3), 2),
            ("-2.5_to_0", F(1, 25, -1), 0), ("12_to_3", F(0, 12, 0), 3),
            ("34_digits_to_1", F(0, 10**33, 0), 1), ("zero_to_5", F(1, 0, 2), 5),
            ("1e40_to_7", F(0, 1, 40), 7), ("4e-9_to_7", F(0, 4, -9), 7),
            ("5e-8_to_7", F(0, 5, -8), 7), ("15e-8_to_7", F(0, 15, -8), 7),
            ("negative_scale", F(0, 12345, 0), -2), ("scale_38", F(0, 1, 0), 33),
            ("scale_too_wide", F(0, 1, 0), 34)]
    for n in range(30):
        rows.append((f"random{n:02d}", F(rng.randint(0, 1), rng.randint(0, 10**rng.randint(1, 30)),
                                          rng.randint(-20, 5)), rng.randint(-3, 12)))
    for row_id, value, scale in rows:
        code, after = rules.set_scale(value, scale)
        table.row(row_id, b128(value), scale, code, b128(after))
    return table


def packed_table():
    table = Table("decimal128_packed_rows.inc", GENERATOR, [
        "Decimal128::fromPackedDecimal(data, length, precision, scale): ok and the value",
        "(coefficient from the digits, exponent -scale). data is hex bytes in memory order.",
        BITS,
    ], ["group", "id", "data", "precision", "scale", "ok", "value"])
    table.group("cases", "packed edge cases, signs and bad nibbles")
    for row_id, data, precision, scale in [
            ("12.3", "123C", 3, 1), ("pad_nibble", "01234D", 4, 0),
            ("pad_nibble_scale2", "01234D", 4, 2), ("sign_5_fails", "1235", 3, 0),
            ("all_zero", "0000", 3, 0), ("all_zero_scale", "000000", 5, 2),
            ("sign_a", "123A", 3, 0), ("sign_b", "123B", 3, 0), ("sign_e", "123E", 3, 0),
            ("sign_f", "123F", 3, 0), ("sign_digit_fails", "1239", 3, 0),
            ("bad_digit_nibble", "1A3C", 3, 0), ("bad_last_digit", "12AC", 3, 0),
            ("leading_zero_bytes", "0000012C", 7, 0), ("negative_zero", "000D", 3, 0),
            ("empty", "", 3, 0), ("odd_precision_no_pad", "12345C", 5, 2),
            ("31_digits", "1234567890123456789012345678901C", 31, 10),
            ("precision_15_scale_3", "000000012345678C", 15, 3)]:
        value = rules.from_packed_decimal(bytes.fromhex(data), precision, scale)
        table.row(row_id, data.upper(), precision, scale, value is not None, b128(value))
    return table


def numeric_tables():
    from_table = Table("decimal128_from_numeric_rows.inc", GENERATOR, [
        "Decimal128::fromNumericStruct(numeric, scale_override): numeric is the 19 bytes",
        "of SQL_NUMERIC_STRUCT (precision, scale, sign, 16-byte little-endian magnitude)",
        "in hex; scale_override 32767 keeps the structure's scale. The value is",
        "normalized (trailing zeros stripped).", RESULTS, BITS,
    ], ["group", "id", "numeric", "scale_override", "result", "value"])
    from_table.group("cases", "signs, magnitudes and scales")
    for row_id, data, override in [
            ("sign_2_negative", rules.numeric_struct(5, 2, 2, 12345), 0x7FFF),
            ("sign_0_negative", rules.numeric_struct(5, 2, 0, 12345), 0x7FFF),
            ("sign_1_positive", rules.numeric_struct(5, 2, 1, 12345), 0x7FFF),
            ("sign_7_positive", rules.numeric_struct(5, 2, 7, 12345), 0x7FFF),
            ("magnitude_2^113", rules.numeric_struct(38, 0, 1, 2**113), 0x7FFF),
            ("magnitude_1e34-1", rules.numeric_struct(38, 0, 1, 10**34 - 1), 0x7FFF),
            ("zero_bytes_inside", rules.numeric_struct(38, 0, 1, 2**72 + 5), 0x7FFF),
            ("trailing_zeros_normalized", rules.numeric_struct(10, 3, 1, 1500), 0x7FFF),
            ("negative_scale", rules.numeric_struct(10, -3, 1, 7), 0x7FFF),
            ("override", rules.numeric_struct(10, 3, 1, 12345), 1),
            ("override_out_of_range", rules.numeric_struct(10, 3, 1, 1), 6177),
            ("zero_keeps_scale", rules.numeric_struct(10, 4, 0, 0), 0x7FFF)]:
        code, value = rules.from_numeric_struct(data, override)
        from_table.row(row_id, data, override, code, b128(value))

    to_table = Table("decimal128_to_numeric_rows.inc", GENERATOR, [
        "Decimal128::toNumericStruct(numeric, value, precision, scale): the 19 bytes",
        "written (hex, \"\" on OVERFLOW); scale 32767 keeps the value's own scale; the",
        "precision field is at most 38. Sign 1 positive, 0 negative.", RESULTS, BITS,
    ], ["group", "id", "value", "precision", "scale", "result", "numeric"])
    to_table.group("cases", "rescaling with ties to even, own scale, limits")
    for row_id, value, precision, scale in [
            ("1.25_scale_1", F(0, 125, -2), 10, 1), ("1.35_scale_1", F(0, 135, -2), 10, 1),
            ("own_scale", F(1, 12345, -2), 5, 0x7FFF), ("exponent_200_own", F(0, 1, 200), 38, 0x7FFF),
            ("exponent_-127_own", F(0, 1, -127), 38, 0x7FFF),
            ("exponent_-128_own", F(0, 1, -128), 38, 0x7FFF),
            ("exponent_128_own", F(0, 1, 128), 38, 0x7FFF), ("scale_128", F(0, 1, 0), 38, 128),
            ("scale_-128", F(0, 1, 128), 38, -128), ("precision_50", F(0, 7, 0), 50, 0),
            ("bigint_min", F(1, 2**63, 0), 19, 0), ("widen_scale", F(0, 5, 0), 10, 3),
            ("too_many_digits", F(0, 10**30, 0), 38, 10),
            ("coefficient_over_64_bits", F(0, 10**30 + 12345, 0), 38, 0)]:
        code, data = rules.to_numeric_struct(value, precision, scale)
        to_table.row(row_id, b128(value), precision, scale, code, data if data else "")

    text_table = Table("numeric_from_string_rows.inc", GENERATOR, [
        "numericStructFromString(numeric, text): the 19 bytes (hex, \"\" unless OK).",
        "Precision is always 38; at most 38 integer digits; fraction digits up to 38 in",
        "all, trailing zeros dropped; no exponent.", RESULTS,
    ], ["group", "id", "text", "result", "numeric"])
    text_table.group("cases", "literal edge cases and limits")
    for row_id, text in [("zero_point_zero", "0.0"), ("1.50", "1.50"), ("negative", " -12.5 "),
                         ("plus", "+7"), ("empty", ""), ("sign_only", "-"), ("zeros", "000"),
                         ("38_digits", "9" * 38), ("39_digits", "9" * 39),
                         ("39_digits_point", "1" * 39 + ".5"), ("letter", "12a"),
                         ("exponent_refused", "1E5"), ("fraction_cut", "1" * 30 + "." + "2" * 12),
                         ("trailing_blanks", "5.25  "), ("blank_inside", "5 .25"),
                         ("letter_before_point", "1x.5"), ("only_fraction", ".125")]:
        code, data = rules.numeric_struct_from_string(text)
        text_table.row(row_id, text, code, data if data else "")
    return [from_table, to_table, text_table]


def from_binary_helper_table():
    table = Table("decimal128_from_binary_rows.inc", GENERATOR, [
        "Decimal128::fromFloat (single = true) and Decimal128::fromDouble (false): binary",
        "is the IEEE 754 bit pattern (hex); failed is the failure flag; value is the",
        "result when not failed (\"\" otherwise). fromFloat rounds to 7 fraction digits;",
        "fromDouble keeps 17 significant digits; both half even.", BITS,
    ], ["group", "id", "single", "binary", "failed", "value"])
    context = DECIMAL128.context()

    def add(row_id, bits, single):
        """A row of the float (single) or double with these bits: the input is
        its bit pattern, so a float row converts the float itself, not the
        double it was written as."""
        binary = f"{bits:0{8 if single else 16}X}"
        fields, flags = binary_to_decimal(bits, single, 0)
        if fields.kind != FINITE or flags & 0x01:
            table.row(row_id, single, binary, True, "")
            return
        value = decimal.Decimal((fields.sign, tuple(map(int, str(fields.coefficient))),
                                 fields.exponent))
        if single:
            exponent = -7
        else:
            k = len(str(fields.coefficient)) if fields.coefficient else 0
            exponent = fields.exponent + k - 17
        context.clear_flags()
        result = context.quantize(value, decimal.Decimal((0, (1,), exponent)))
        if context.flags[decimal.InvalidOperation]:
            table.row(row_id, single, binary, True, "")
            return
        table.row(row_id, single, binary, False, b128(fields_from_decimal(result)))

    table.group("float", "fromFloat: the float's value rounded to exponent -7; 10^27 and "
                "more, infinities and NaNs fail")
    for row_id, x in [("0.1", 0.1), ("1e30", 1e30), ("1e26", 1e26), ("1e27", 1e27),
                      ("zero", 0.0), ("negative_zero", -0.0), ("-2.5", -2.5),
                      ("1e-8", 1e-8), ("5e-8", 5e-8), ("1.5e-7", 1.5e-7),
                      ("3.4e38", 3.4e38), ("infinity", float("inf")),
                      ("nan", None), ("123456.789", 123456.789)]:
        # Each written value is rounded to the nearest float; the NaN is
        # given by its bits.
        add(f"float_{row_id}", 0x7FC00000 if x is None else bits_of(x, True), True)
    table.group("double", "fromDouble: 17 significant digits; NaNs fail")
    for row_id, x in [("0.1", 0.1), ("3.0", 3.0), ("zero", 0.0), ("-1e300", -1e300),
                      ("5e-324", 5e-324), ("1/3", 1 / 3), ("2^63", 2.0**63),
                      ("1.7976931348623157e308", 1.7976931348623157e308),
                      ("123.456", 123.456), ("nan", None)]:
        add(f"double_{row_id}", 0x7FF8000000000000 if x is None else bits_of(x, False), False)
    return table


if __name__ == "__main__":
    sys.exit(main(HERE, [from_string_table(), text_table(), set_scale_table(), packed_table()] +
                  numeric_tables() + [from_binary_helper_table()]))
