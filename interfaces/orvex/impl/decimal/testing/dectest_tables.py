#!/usr/bin/python3
"""Writes the decimal kernel's tables taken from the General Decimal
Arithmetic test files that Debian ships (libpython3.11-testsuite,
decimaltestdata): the dd/dq Encode and Canonical files for the BID/DPD
re-encoding, dqQuantize for decimal128 quantize, dqReduce for normalize.
Encodings come from the independent codec in
testserver/calder_testserver/decimal_encoding.py; arithmetic results are the
files' own, which Python's decimal reproduces (testserver/tests).

Run from anywhere: /usr/bin/python3 dectest_tables.py [--check]
"""

import decimal
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Hex, Table, main  # noqa: E402
from calder_testserver.decimal_encoding import (DECIMAL64, DECIMAL128, FINITE,  # noqa: E402
                                                Fields, decimal_from_fields,
                                                decode_bid, decode_dpd, encode_bid,
                                                encode_dpd, fields_from_decimal)
from calder_testserver.dectest_reader import read_file  # noqa: E402

GENERATOR = "dectest_tables.py"
# DecimalRoundingMode of the kernel for the files' rounding directives.
MODES = {"half_even": 0, "floor": 1, "ceiling": 2, "down": 3, "half_up": 4}
INVALID, INEXACT = 0x01, 0x20

BITS_NOTE = ("Bit patterns are hexadecimal strings of the whole 64- or 128-bit interchange "
             "value, most significant bit (the sign) first: the first 16 digits of a "
             "decimal128 are its high word. In memory the library holds them as "
             "little-endian words, low word first.")


def fmt_of(name):
    return DECIMAL64 if name.startswith("dd") else DECIMAL128


def bits(fmt, value):
    return f"{value:0{fmt.bits // 4}X}"


def text_of(fields):
    return str(decimal_from_fields(fields))


def parse_operand(fmt, case, token):
    """Fields of an operand, or None when it does not fit the format exactly."""
    if token.startswith("#"):
        return decode_dpd(fmt, int(token[1:], 16))
    rounding = {"half_up": decimal.ROUND_HALF_UP, "half_even": decimal.ROUND_HALF_EVEN}
    context = fmt.context(rounding.get(case.rounding, decimal.ROUND_HALF_EVEN))
    if case.operation == "apply":
        value = context.create_decimal(token)  # Encode files round text on input
    else:
        value = decimal.Decimal(token)
    fields = fields_from_decimal(value)
    try:
        encode_bid(fmt, fields)
    except ValueError:
        return None
    return fields


def encoding_table():
    table = Table("dectest_encoding_rows.inc", GENERATOR, [
        "BID <-> DPD re-encoding of decimal64 and decimal128 (decFloat64BidToDpd,",
        "decFloat64DpdToBid, decFloat128BidToDpd, decFloat128DpdToBid).",
        "digits: 16 (decimal64) or 34 (decimal128). text: the value as Python's decimal",
        "prints it. dpd_in and bid_in are two encodings of that value; dpd and bid are",
        "its canonical encodings. A test expects DpdToBid(dpd_in) == bid,",
        "BidToDpd(bid_in) == dpd, DpdToBid(dpd) == bid and BidToDpd(bid) == dpd.",
        BITS_NOTE,
    ], ["group", "id", "digits", "text", "dpd_in", "bid_in", "dpd", "bid"])
    canonical, noncanonical_dpd, seen = [], [], set()
    for name in ["ddEncode.decTest", "ddCanonical.decTest", "dqEncode.decTest",
                 "dqCanonical.decTest"]:
        fmt = fmt_of(name)
        for case in read_file(name):
            if case.operation not in ("apply", "canonical"):
                continue
            tokens = [case.operands[0], case.result]
            for token in tokens:
                if token.startswith("#"):
                    given = int(token[1:], 16)
                    fields = decode_dpd(fmt, given)
                    if encode_dpd(fmt, fields) != given:
                        noncanonical_dpd.append((case.id, fmt, given, fields))
                        continue
                else:
                    fields = parse_operand(fmt, case, token)
                key = (fmt.digits, fields)
                if fields is not None and key not in seen:
                    seen.add(key)
                    canonical.append((case.id, fmt, fields))
    for name in ["ddQuantize.decTest", "ddReduce.decTest", "dqQuantize.decTest",
                 "dqReduce.decTest"]:
        fmt = fmt_of(name)
        for case in read_file(name):
            for token in case.operands + (case.result,):
                if token == "#":
                    continue
                fields = parse_operand(fmt, case, token)
                key = (fmt.digits, fields)
                if fields is not None and key not in seen:
                    seen.add(key)
                    canonical.append((case.id, fmt, fields))
    table.group("canonical", "every value of the dd/dq Encode, Canonical, Quantize and Reduce\n"
                "files that the format holds, in its canonical encodings")
    for case_id, fmt, fields in canonical:
        dpd, bid = encode_dpd(fmt, fields), encode_bid(fmt, fields)
        table.row(case_id, fmt.digits, text_of(fields), bits(fmt, dpd), bits(fmt, bid),
                  bits(fmt, dpd), bits(fmt, bid))
    table.group("dpd_noncanonical", "DPD patterns of the files that are not canonical (redundant\n"
                "declets, infinity and NaN bits that do not count): read as the value")
    done = set()
    for case_id, fmt, given, fields in noncanonical_dpd:
        if (fmt.digits, given) in done:
            continue
        done.add((fmt.digits, given))
        dpd, bid = encode_dpd(fmt, fields), encode_bid(fmt, fields)
        table.row(case_id, fmt.digits, text_of(fields), bits(fmt, given), bits(fmt, bid),
                  bits(fmt, dpd), bits(fmt, bid))
    table.group("bid_noncanonical", "BID patterns that are not canonical: a coefficient above\n"
                "10^p - 1 reads as 0 with the same exponent, a NaN payload above 10^(p-1) - 1\n"
                "as 0, the bits of an infinity below the infinity code as 0")
    for row_id, fmt, given in bid_noncanonical_inputs():
        fields = decode_bid(fmt, given)
        dpd, bid = encode_dpd(fmt, fields), encode_bid(fmt, fields)
        table.row(row_id, fmt.digits, text_of(fields), bits(fmt, dpd), bits(fmt, given),
                  bits(fmt, dpd), bits(fmt, bid))
    return table


def bid_noncanonical_inputs():
    d64, d128 = DECIMAL64, DECIMAL128

    def large64(sign, biased, coefficient):
        assert 2**53 <= coefficient < 2**53 + 2**51
        return (sign << 63) | (0b11 << 61) | (biased << 51) | (coefficient - 2**53)

    return [
        ("bid64_coefficient_1e16", d64, large64(0, 398, 10**16)),
        ("bid64_coefficient_1e16_exp5_neg", d64, large64(1, 403, 10**16)),
        ("bid64_coefficient_max_large", d64, large64(0, 398, 2**53 + 2**51 - 1)),
        ("bid64_nan_payload_1e15", d64, (0b111110 << 57) | 10**15),
        ("bid64_snan_payload_max_field", d64, (0b111111 << 57) | (2**50 - 1)),
        ("bid64_infinity_with_bits", d64, (0b11110 << 58) | 0x12345),
        ("bid128_large_form", d128, (0b11 << 125) | (6176 << 111) | 5),
        ("bid128_small_form_1e34", d128, (6176 << 113) | 10**34),
        ("bid128_small_form_max_field", d128, (1 << 127) | (6000 << 113) | (2**113 - 1)),
        ("bid128_nan_payload_1e33", d128, (0b111110 << 121) | 10**33),
        ("bid128_infinity_with_bits", d128, (1 << 127) | (0b11110 << 122) | (7 << 100) | 1),
    ]


def quantize_table():
    table = Table("dectest_quantize_rows.inc", GENERATOR, [
        "decimal128Quantize(x, y, mode, &status) from dqQuantize.decTest: every case",
        "whose operands decimal128 holds and whose rounding is one of the kernel's modes",
        "(0 half even, 1 floor, 2 ceiling, 3 down, 4 half up). status starts at 0 and",
        "ends as flags: 0x01 invalid, 0x20 inexact (the file's Subnormal, Rounded and",
        "Clamped conditions have no flag in the kernel).",
        BITS_NOTE,
    ], ["group", "id", "x", "y", "mode", "result", "flags"])
    groups = {}
    for case in read_file("dqQuantize.decTest"):
        if case.rounding not in MODES or "#" in case.operands:
            continue
        x, y = (parse_operand(DECIMAL128, case, t) for t in case.operands)
        if x is None or y is None:
            continue
        result = fields_from_decimal(decimal.Decimal(case.result))
        flags = (INVALID if "Invalid_operation" in case.conditions else 0) | \
            (INEXACT if "Inexact" in case.conditions else 0)
        groups.setdefault(case.rounding, []).append((case.id, x, y, result, flags))
    table.group("edge_cases", "the kernel's quantize cases, worked out with Python's decimal")
    for row_id, x, y, mode in [("1.005_to_0.01", "1.005", "1E-2", 0),
                               ("1.015_to_0.01", "1.015", "1E-2", 0),
                               ("1e40_to_1e-7", "1E40", "1E-7", 0),
                               ("4e-9_to_1e-7_mode0", "4E-9", "1E-7", 0),
                               ("4e-9_to_1e-7_mode2", "4E-9", "1E-7", 2),
                               ("-4e-9_to_1e-7_mode1", "-4E-9", "1E-7", 1),
                               ("-4e-9_to_1e-7_mode2", "-4E-9", "1E-7", 2),
                               ("inf_to_1", "Infinity", "1", 0), ("1_to_inf", "1", "-Infinity", 0),
                               ("inf_to_inf", "-Infinity", "Infinity", 0),
                               ("snan_to_1", "sNaN7", "1", 0), ("1_to_nan", "1", "-NaN3", 0),
                               ("zero_to_1e5", "-0.00", "1E5", 0)]:
        context = DECIMAL128.context([decimal.ROUND_HALF_EVEN, decimal.ROUND_FLOOR,
                                      decimal.ROUND_CEILING, decimal.ROUND_DOWN,
                                      decimal.ROUND_HALF_UP][mode])
        result = context.quantize(decimal.Decimal(x), decimal.Decimal(y))
        flags = (INVALID if context.flags[decimal.InvalidOperation] else 0) | \
            (INEXACT if context.flags[decimal.Inexact] else 0)
        table.row(row_id, *(bits(DECIMAL128, encode_bid(DECIMAL128, fields_from_decimal(
            decimal.Decimal(v)))) for v in (x, y)), mode,
            bits(DECIMAL128, encode_bid(DECIMAL128, fields_from_decimal(result))), Hex(flags, 2))
    for rounding, rows in groups.items():
        table.group(f"quantize_{rounding}", f"rounding {rounding} (mode {MODES[rounding]})")
        for case_id, x, y, result, flags in rows:
            table.row(case_id, bits(DECIMAL128, encode_bid(DECIMAL128, x)),
                      bits(DECIMAL128, encode_bid(DECIMAL128, y)), MODES[rounding],
                      bits(DECIMAL128, encode_bid(DECIMAL128, result)), Hex(flags, 2))
    return table


def reduce_table():
    table = Table("dectest_reduce_rows.inc", GENERATOR, [
        "Decimal128::normalize from dqReduce.decTest: the finite cases whose operand",
        "decimal128 holds. A zero keeps its exponent and sign (the library's rule; the",
        "file's reduce gives exponent 0), and a value whose stripped exponent would",
        "pass 6111 is left out (the library leaves it to the implementer).",
        BITS_NOTE,
    ], ["group", "id", "value", "normalized"])
    standard, zeros = [], []
    for case in read_file("dqReduce.decTest"):
        if case.operands == ("#",):
            continue
        value = parse_operand(DECIMAL128, case, case.operands[0])
        if value is None or value.kind != FINITE:
            continue
        if value.coefficient == 0:
            zeros.append((case.id, value, value))
            continue
        result = fields_from_decimal(decimal.Decimal(case.result))
        coefficient, exponent = value.coefficient, value.exponent
        while coefficient % 10 == 0:
            coefficient, exponent = coefficient // 10, exponent + 1
        if exponent > 6111:
            continue
        assert result == Fields(value.sign, FINITE, coefficient, exponent), case.id
        standard.append((case.id, value, result))
    table.group("reduce", "trailing zeros stripped, the exponent raised by one for each")
    for case_id, value, result in standard:
        table.row(case_id, bits(DECIMAL128, encode_bid(DECIMAL128, value)),
                  bits(DECIMAL128, encode_bid(DECIMAL128, result)))
    table.group("zero_keeps_exponent", "library rule: a zero coefficient leaves the value "
                "unchanged")
    for case_id, value, result in zeros:
        table.row(case_id, bits(DECIMAL128, encode_bid(DECIMAL128, value)),
                  bits(DECIMAL128, encode_bid(DECIMAL128, result)))
    return table



if __name__ == "__main__":
    sys.exit(main(HERE, [encoding_table(), quantize_table(), reduce_table()]))
