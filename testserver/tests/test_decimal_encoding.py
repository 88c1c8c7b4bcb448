"""The BID and DPD codec against the General Decimal Arithmetic test files
(DPD bit patterns published with each case) and against the constants that a
decimal128 in BID is known by."""

import decimal

import pytest

from calder_testserver.decimal_encoding import (DECIMAL64, DECIMAL128, FINITE, INFINITY, QNAN,
                                                SNAN, Fields, decimal_from_fields, decode_bid,
                                                decode_dpd, declet_to_digits, digits_to_declet,
                                                encode_bid, encode_dpd, fields_from_decimal,
                                                from_memory, hex_bits, to_memory)
from calder_testserver.dectest_reader import decimal_test_data, read_file, tokenize

needs_test_data = pytest.mark.skipif(decimal_test_data() is None,
                                     reason="decimaltestdata (libpython3.11-testsuite) missing")

ROUNDINGS = {"half_even": decimal.ROUND_HALF_EVEN, "half_up": decimal.ROUND_HALF_UP,
             "half_down": decimal.ROUND_HALF_DOWN, "floor": decimal.ROUND_FLOOR,
             "ceiling": decimal.ROUND_CEILING, "down": decimal.ROUND_DOWN,
             "up": decimal.ROUND_UP, "05up": decimal.ROUND_05UP}


def fmt_of(file_name):
    return DECIMAL64 if file_name.startswith("dd") else DECIMAL128


def test_every_three_digits_have_one_canonical_declet():
    declets = {digits_to_declet(v) for v in range(1000)}
    assert len(declets) == 1000
    assert all(declet_to_digits(digits_to_declet(v)) == v for v in range(1000))


def test_all_1024_declets_decode_and_24_are_redundant():
    values = [declet_to_digits(d) for d in range(1024)]
    assert set(values) == set(range(1000))
    redundant = [d for d in range(1024) if digits_to_declet(values[d]) != d]
    assert len(redundant) == 24
    # The redundant patterns all hold three large digits (8 or 9 each).
    assert all(all(c in "89" for c in f"{values[d]:03d}") for d in redundant)


@pytest.mark.parametrize("digits, declet", [(0, 0x000), (9, 0x009), (10, 0x010), (99, 0x05F),
                                            (100, 0x080), (888, 0x06E), (999, 0x0FF),
                                            (123, 0x0A3), (898, 0x07E), (989, 0x0EF)])
def test_declets_of_table_3_4(digits, declet):
    assert digits_to_declet(digits) == declet
    assert declet_to_digits(declet) == digits


def test_tokens_quotes_and_comments():
    assert tokenize("dqadd001 add '1' \"2\"  -> '3' Inexact -- note") == [
        "dqadd001", "add", "1", "2", "->", "3", "Inexact"]
    assert tokenize("x apply 'it''s' -> #") == ["x", "apply", "it's", "->", "#"]


def operand_fields(fmt, case, token):
    if token.startswith("#"):
        return decode_dpd(fmt, int(token[1:], 16))
    context = fmt.context(ROUNDINGS[case.rounding])
    return fields_from_decimal(context.create_decimal(token))


def encoding_cases():
    if decimal_test_data() is None:
        return []
    files = ["ddEncode.decTest", "ddCanonical.decTest", "dqEncode.decTest",
             "dqCanonical.decTest"]
    return [c for f in files for c in read_file(f) if c.operation in ("apply", "canonical")]


@needs_test_data
@pytest.mark.parametrize("case", encoding_cases(), ids=lambda c: c.id)
def test_dpd_matches_published_patterns_and_bid_round_trips(case):
    fmt = fmt_of(case.file)
    value = operand_fields(fmt, case, case.operands[0])
    if case.result.startswith("#"):
        assert hex_bits(fmt, encode_dpd(fmt, value)) == case.result[1:].upper()
    else:
        assert str(decimal_from_fields(value)) == case.result
    assert decode_bid(fmt, encode_bid(fmt, value)) == value
    assert decode_dpd(fmt, encode_dpd(fmt, value)) == value


def arithmetic_cases():
    if decimal_test_data() is None:
        return []
    files = ["ddQuantize.decTest", "ddReduce.decTest", "dqQuantize.decTest", "dqReduce.decTest"]
    return [c for f in files for c in read_file(f) if "#" not in c.operands]


@needs_test_data
@pytest.mark.parametrize("case", arithmetic_cases(), ids=lambda c: c.id)
def test_python_decimal_reproduces_quantize_and_reduce(case):
    # The table generators compute further rows with Python's decimal under
    # this context; every published case must come out the same.
    fmt = fmt_of(case.file)
    context = fmt.context(ROUNDINGS[case.rounding])
    operands = [decimal.Decimal(o) for o in case.operands]
    result = context.quantize(*operands) if case.operation == "quantize" else \
        context.normalize(*operands)
    assert str(result) == case.result
    for value in operands + [result]:
        fields = fields_from_decimal(value)
        assert decode_bid(fmt, encode_bid(fmt, fields)) == fields
        assert decode_dpd(fmt, encode_dpd(fmt, fields)) == fields


@pytest.mark.parametrize("fmt, fields, bits", [
    (DECIMAL128, Fields(0, FINITE, 0, 0), 0x30400000000000000000000000000000),
    (DECIMAL128, Fields(1, FINITE, 0, 0), 0xB0400000000000000000000000000000),
    (DECIMAL128, Fields(0, FINITE, 1, -7), 0x30320000000000000000000000000001),
    (DECIMAL128, Fields(0, QNAN, 0), 0x7C000000000000000000000000000000),
    (DECIMAL128, Fields(0, INFINITY), 0x78000000000000000000000000000000),
    (DECIMAL128, Fields(0, FINITE, 10**34 - 1, 6111), 0x5FFFED09BEAD87C0378D8E63FFFFFFFF),
    (DECIMAL64, Fields(0, FINITE, 9999999999999999, 369), 0x77FB86F26FC0FFFF),
    (DECIMAL64, Fields(0, FINITE, 1, -398), 0x0000000000000001),
    (DECIMAL64, Fields(0, FINITE, 1, 0), 0x31C0000000000001),
    (DECIMAL64, Fields(1, SNAN, 5), 0xFE00000000000005),
])
def test_bid_patterns(fmt, fields, bits):
    assert encode_bid(fmt, fields) == bits
    assert decode_bid(fmt, bits) == fields


def test_bid_large_form_holds_coefficients_from_2_pow_53():
    small = encode_bid(DECIMAL64, Fields(0, FINITE, 2**53 - 1, 0))
    large = encode_bid(DECIMAL64, Fields(0, FINITE, 2**53, 0))
    assert small >> 61 != 0b11
    assert (large >> 61) & 0b11 == 0b11
    assert decode_bid(DECIMAL64, large) == Fields(0, FINITE, 2**53, 0)


def test_non_canonical_bid_reads_as_zero_with_its_exponent():
    # Large form with coefficient 10^16 (decimal64) and every large-form
    # decimal128: above the largest canonical coefficient.
    exponent_field = 398 + 5
    bits = (0b11 << 61) | (exponent_field << 51) | (10**16 - 2**53)
    assert decode_bid(DECIMAL64, bits) == Fields(0, FINITE, 0, 5)
    bits128 = (0b11 << 125) | (6176 << 111)
    assert decode_bid(DECIMAL128, bits128) == Fields(0, FINITE, 0, 0)
    small_too_big = (6176 << 113) | 10**34
    assert decode_bid(DECIMAL128, small_too_big) == Fields(0, FINITE, 0, 0)


def test_non_canonical_nan_payload_and_infinity_bits():
    payload = 10**15  # above the largest decimal64 payload
    assert decode_bid(DECIMAL64, (0b111110 << 57) | payload) == Fields(0, QNAN, 0)
    assert decode_dpd(DECIMAL64, 0x7812345678901234) == Fields(0, INFINITY)
    assert encode_dpd(DECIMAL64, decode_dpd(DECIMAL64, 0x7812345678901234)) == 0x7800000000000000


def test_memory_order_is_little_endian_low_word_first():
    bits = 0x30400000000000000000000000000001
    data = to_memory(DECIMAL128, bits)
    assert data[:8] == (1).to_bytes(8, "little")
    assert data[8:] == (0x3040000000000000).to_bytes(8, "little")
    assert from_memory(DECIMAL128, data) == bits


@pytest.mark.parametrize("fmt", [DECIMAL64, DECIMAL128])
def test_encoding_refuses_what_the_format_cannot_hold(fmt):
    with pytest.raises(ValueError):
        encode_bid(fmt, Fields(0, FINITE, 10**fmt.digits, 0))
    with pytest.raises(ValueError):
        encode_dpd(fmt, Fields(0, FINITE, 1, fmt.max_biased_exponent - fmt.bias + 1))
    with pytest.raises(ValueError):
        encode_bid(fmt, Fields(0, QNAN, 10**(fmt.digits - 1)))
