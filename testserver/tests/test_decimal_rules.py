"""The library's decimal rules used by the table generators, checked against
Python's decimal where the two agree, and against the rules' own examples
where the library's rule is its own."""

import decimal
import random

import pytest

from calder_testserver import decimal_rules as rules
from calder_testserver.cpp_table import Hex, Table, c_string, render_field
from calder_testserver.decimal_encoding import FINITE, Fields


def random_values(seed, count=300):
    rng = random.Random(seed)
    for _ in range(count):
        digits = rng.randint(1, 34)
        yield Fields(rng.randint(0, 1), FINITE, rng.randint(10**(digits - 1), 10**digits - 1),
                     rng.randint(-60, 40))


@pytest.mark.parametrize("value", list(random_values(1)), ids=str)
def test_texts_of_nonzero_values_match_python_decimal(value):
    number = rules.to_decimal(value)
    assert rules.to_string(value) == format(number, "f")
    assert rules.plain_text_length(value) == len(rules.to_string(value))
    scientific = rules.to_scientific_string(value)
    assert decimal.Decimal(scientific) == number
    assert scientific.lstrip("-").startswith("0.")
    # Reading the plain text back cuts fraction digits past 34 in all.
    text = rules.to_string(value)
    integer_digits = len(text.lstrip("-").split(".")[0].lstrip("0"))
    code, parsed = rules.from_string(text)
    if integer_digits > 34:
        assert code == rules.OVERFLOW
        return
    kept = decimal.Decimal((0, (1,), integer_digits - 34))
    assert code == rules.OK
    assert rules.to_decimal(parsed) == number.quantize(kept, rounding=decimal.ROUND_DOWN,
                                                       context=decimal.Context(prec=100))


@pytest.mark.parametrize("text, code, value", [
    ("  +000", rules.OK, Fields(0, FINITE, 0, 0)),
    ("-0", rules.OK, Fields(0, FINITE, 0, 0)),
    ("-0.0", rules.OK, Fields(1, FINITE, 0, 0)),
    (".", rules.OK, Fields(0, FINITE, 0, 0)),
    ("E5", rules.OK, Fields(0, FINITE, 0, 5)),
    ("1.2500", rules.OK, Fields(0, FINITE, 125, -2)),
    ("1a2.5", rules.NOT_OK, None),
    ("1.5x", rules.NOT_OK, None),
    ("1 E5", rules.OK, Fields(0, FINITE, 1, 5)),
    ("1E 5", rules.NOT_OK, None),
    ("1" * 35, rules.OVERFLOW, None),
    ("9" * 34 + ".9", rules.OK, Fields(0, FINITE, 10**34 - 1, 0)),
    ("1E-6177", rules.OVERFLOW, None),
    ("1E6112", rules.OVERFLOW, None),
    ("1E6111", rules.OK, Fields(0, FINITE, 1, 6111)),
    ("1E99999", rules.OVERFLOW, None),
])
def test_literal_rules(text, code, value):
    assert rules.from_string(text) == (code, value)


def test_plain_texts_of_the_examples():
    assert rules.to_string(Fields(0, FINITE, 5, 2)) == "500"
    assert rules.to_string(Fields(0, FINITE, 123, -5)) == "0.00123"
    assert rules.to_string(Fields(0, FINITE, 123, -1)) == "12.3"
    assert rules.plain_text_length(Fields(0, FINITE, 10, 0)) == 2
    # Zeros: the exponent counts as for any coefficient, the digit 0 at
    # least once.
    assert rules.plain_text_length(Fields(0, FINITE, 0, 5)) == 5
    assert rules.plain_text_length(Fields(1, FINITE, 0, 3)) == 4
    assert rules.plain_text_length(Fields(0, FINITE, 0, 0)) == 1
    assert rules.plain_text_length(Fields(1, FINITE, 0, 0)) == 2
    assert rules.plain_text_length(Fields(0, FINITE, 0, -2)) == 4
    assert rules.to_scientific_string(Fields(0, FINITE, 123, 0)) == "0.123E3"
    assert rules.to_scientific_string(Fields(0, FINITE, 0, 7)) == "0"


def test_markers_infinity_before_null():
    assert rules.marker(0x6000000000000000) == "inf"
    assert rules.marker(0x7000000000000000) == "null"
    assert rules.marker(0x7800000000000000) == "null"
    assert rules.marker(0x3040000000000000) is None


def packed_values():
    rng = random.Random(2)
    for _ in range(100):
        digits = rng.randint(1, 30)
        yield Fields(rng.randint(0, 1), FINITE, rng.randint(10**(digits - 1), 10**digits - 1),
                     -rng.randint(0, min(digits, 12)))


@pytest.mark.parametrize("value", list(packed_values()), ids=str)
def test_packed_field_reads_back(value):
    # Precision with room to spare, scale the value's own: nothing is cut.
    scale = -value.exponent
    precision = len(str(value.coefficient)) + rng_pad(value)
    digits = str(value.coefficient)
    state, data, _ = rules.packed_field(digits, len(digits) + value.exponent, bool(value.sign),
                                        precision, scale, (precision + 2) // 2)
    assert state == "ok"
    back = rules.from_packed_decimal(data, precision, scale)
    assert rules.to_decimal(back) == rules.to_decimal(value)


def rng_pad(value):
    return value.coefficient % 4


def test_packed_field_examples():
    assert rules.packed_field("123456", 3, False, 15, 2, 8) == (
        "trunc", bytes.fromhex("000000000012345C"), "")
    assert rules.packed_field("1", 15, False, 15, 2, 8) == ("overflow", None, ".1E15")
    assert rules.packed_field("125", 2, False, 5, 1, 3) == ("ok", bytes.fromhex("00125C"), "")


def test_numeric_struct_round_trip_and_ties_to_even():
    data = rules.numeric_struct(10, 2, 1, 12345)
    code, value = rules.from_numeric_struct(data)
    assert code == rules.OK and rules.to_decimal(value) == decimal.Decimal("123.45")
    assert rules.to_numeric_struct(value, 10, 2) == (rules.OK, data)
    assert rules.to_numeric_struct(Fields(0, FINITE, 125, -2), 10, 1) == (
        rules.DATA_TRUNC, rules.numeric_struct(10, 1, 1, 12))
    assert rules.numeric_struct_from_string("1.50") == (rules.OK,
                                                        rules.numeric_struct(38, 1, 1, 15))


def test_table_fields_are_cpp_literals():
    assert c_string("\x01A") == '"\\x01" "A"'
    assert c_string('a"b\\') == '"a\\"b\\\\"'
    assert c_string("\u00e9") == '"\\xC3\\xA9"'
    assert render_field(Hex(0x20, 2)) == "0x20u"
    assert render_field(-2**63) == "INT64_MIN"
    assert render_field(2**40) == "1099511627776ll"
    assert render_field(b"\x00\xff") == '"00FF"'
    table = Table("t.inc", "t.py", ["a table"], ["group", "id"])
    with pytest.raises(ValueError):
        table.row("no group yet")
    table.group("g", "first line\nsecond line")
    table.row("r1")
    assert table.render() == ("// generated by t.py; do not edit.\n// a table\n"
                              "// Row: {group, id}\n\n// group g: first line\n"
                              "//   second line\n{\"g\", \"r1\"},\n")
