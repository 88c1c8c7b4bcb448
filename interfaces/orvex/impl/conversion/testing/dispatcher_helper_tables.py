#!/usr/bin/python3
"""Writes the tables of the routines the converters share: writePackedDecimal
(write_packed_decimal_rows.inc), decodeDecimalHostLength
(decimal_host_length_rows.inc) and countDeliveredCharacters
(count_delivered_rows.inc). Packed digits are checked against Python's
decimal, character counts against Python's codecs.

Run from anywhere: /usr/bin/python3 dispatcher_helper_tables.py [--check]
"""

import decimal
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from converter_rows import (ASCII, BINARY, CESU8, DATE, INT4, UCS2_BE, UCS2_LE,  # noqa: E402
                            UCS4_BE, UCS4_LE, UTF8)
from calder_testserver import decimal_rules as rules  # noqa: E402
from calder_testserver.cpp_table import Table, main  # noqa: E402
from string_output_tables import cesu8  # noqa: E402

GENERATOR = "dispatcher_helper_tables.py"
NONE = -2**63


def packed_table():
    table = Table("write_packed_decimal_rows.inc", GENERATOR, [
        "writePackedDecimal(digits, count, exponent, negative, host variable, precision,",
        "scale, byte_length, options, suppress_trunc): the value is 0.d1..dn x 10^exponent;",
        "digits are given as characters here (pass their values 0-9). The host buffer has",
        "byte_length bytes (filled with 0xEE before); result 0 OK, 2 DATA_TRUNC, or 3 with",
        "error 11 and error_text (then buffer nullptr); indicator (P + 2) / 2 when written.",
    ], ["group", "id", "digits", "exponent", "negative", "precision", "scale", "byte_length",
        "suppress_trunc", "result", "error", "error_text", "buffer", "indicator"])

    def add(row_id, digits, exponent, negative, precision, scale, byte_length, suppress=False):
        state, data, text = rules.packed_field(digits, exponent, negative, precision, scale,
                                               byte_length)
        if state == "overflow":
            table.row(row_id, digits, exponent, negative, precision, scale, byte_length,
                      suppress, 3, 11, text, None, NONE)
            return
        if digits and digits != "0":
            # The digits that survive are the value cut toward zero at the scale.
            value = decimal.Decimal(("-" if negative else "") + "0." + digits + "E" +
                                    str(exponent))
            cut = value.quantize(decimal.Decimal((0, (1,), -scale)), rounding=decimal.ROUND_DOWN,
                                 context=decimal.Context(prec=600))
            back = rules.from_packed_decimal(data[:(precision + 2) // 2], precision, scale)
            assert rules.to_decimal(back) == cut or cut == 0, row_id
        result = 2 if state == "trunc" and not suppress else 0
        table.row(row_id, digits, exponent, negative, precision, scale, byte_length, suppress,
                  result, 0, None, data, (precision + 2) // 2)

    table.group("edge_cases", "the dispatcher's packed decimal cases")
    add("123.456_p15_s2", "123456", 3, False, 15, 2, 8)
    add("1e14_p15_s2", "1", 15, False, 15, 2, 8)
    add("123_p7_s3_in_8_bytes", "123", 3, False, 7, 3, 8)
    table.group("placement", "even and odd precisions, scales, signs, the single digit 0, "
                "suppressed truncation")
    for row_id, digits, exponent, negative, precision, scale, byte_length, suppress in [
            ("zero_digit", "0", 1, False, 5, 2, 3, False), ("no_digits", "", 0, False, 5, 2, 3,
                                                             False),
            ("negative", "42", 2, True, 4, 0, 3, False), ("even_precision", "1234", 4, False, 4,
                                                          0, 3, False),
            ("odd_precision", "12345", 5, False, 5, 0, 3, False),
            ("fraction_kept", "125", 1, False, 5, 2, 3, False),
            ("fraction_cut", "1255", 1, False, 5, 2, 3, False),
            ("fraction_cut_suppressed", "1255", 1, False, 5, 2, 3, True),
            ("trailing_zero_cut", "1250", 2, False, 5, 1, 3, False),
            ("small_fraction", "5", -2, False, 6, 4, 4, False),
            ("below_scale", "5", -5, True, 6, 4, 4, False),
            ("exact_fit", "99999", 3, False, 5, 2, 3, False),
            ("one_digit_too_many", "99999", 4, False, 5, 2, 3, False),
            ("negative_overflow", "12345", 5, True, 5, 2, 3, False),
            ("precision_38", "9" * 38, 38, False, 38, 0, 20, False),
            ("precision_1", "7", 1, False, 1, 0, 1, False),
            ("scale_equals_precision", "123", 0, False, 3, 3, 2, False),
            ("larger_buffer", "12", 2, False, 3, 0, 6, False)]:
        add(row_id, digits, exponent, negative, precision, scale, byte_length, suppress)
    return table


def host_length_table():
    table = Table("decimal_host_length_rows.inc", GENERATOR, [
        "decodeDecimalHostLength(buffer_length, indicator pointer, ...): has_indicator says",
        "whether a pointer is given (then *indicator holds indicator). error 0, 28 or 33;",
        "precision, scale and byte_length when error is 0.",
    ], ["group", "id", "buffer_length", "has_indicator", "indicator", "error", "precision",
        "scale", "byte_length"])

    def form(x):
        return (x >> 16) & 0xFFFF == 0x4000

    def add(row_id, length, has_indicator, indicator):
        if not has_indicator or form(length):
            if not form(length):
                table.row(row_id, length, has_indicator, indicator, 28, 0, 0, 0)
                return
            p, s = (length >> 8) & 0xFF, length & 0xFF
            table.row(row_id, length, has_indicator, indicator, 0, p, s, (p + 2) // 2)
            return
        if not form(indicator):
            table.row(row_id, length, has_indicator, indicator, 28, 0, 0, 0)
            return
        p, s = (indicator >> 8) & 0xFF, indicator & 0xFF
        if length < (p + 2) // 2:
            table.row(row_id, length, has_indicator, indicator, 33, 0, 0, 0)
            return
        table.row(row_id, length, has_indicator, indicator, 0, p, s, length)

    table.group("forms", "the form 0x4000PPSS in the buffer length or the indicator; bits "
                "above 31 ignored")
    for row in [("buffer_form_15_2", 0x40000F02, True, -999),
                ("buffer_form_without_indicator", 0x40000F02, False, 0),
                ("plain_without_indicator", 8, False, 0),
                ("indicator_form_7_3", 8, True, 0x40000703),
                ("indicator_form_exact_buffer", 4, True, 0x40000703),
                ("indicator_form_short_buffer", 3, True, 0x40000703),
                ("indicator_plain", 8, True, 8), ("indicator_minus_one", 8, True, -1),
                ("buffer_form_high_bits", 0x1234567840000502, True, -999),
                ("indicator_form_high_bits", 16, True, 0x0000000140001D03),
                ("buffer_form_wins", 0x40000300, True, 0x40001D03),
                ("packed_8_3_word", 8, True, 0x40000F03), ("packed_15_3_word", 15, True,
                                                           0x40001D03),
                ("almost_form", 0x40010F02, True, 0x3FFF0F02),
                ("precision_0", 0x40000000, True, -999),
                ("precision_255", 0x4000FF00, True, -999)]:
        add(*row)
    return table


def count_table():
    table = Table("count_delivered_rows.inc", GENERATOR, [
        "countDeliveredCharacters(host_type, variable, options, truncated): the host buffer",
        "has buffer_length bytes and begins with buffer (hex; the rest is 0xEE), indicator",
        "is the length indicator's value, terminate the option; count: the characters the",
        "read advanced by.",
    ], ["group", "id", "host_type", "buffer", "buffer_length", "indicator", "terminate",
        "truncated", "count"])

    def add(row_id, host, data, length, indicator, terminate, truncated):
        if indicator == -1:
            count = 0
        else:
            n = indicator
            if truncated:
                size = {UCS2_BE: 2, UCS2_LE: 2, UCS4_BE: 4, UCS4_LE: 4}.get(host, 1)
                n = length - (size if terminate else 0)
                if n < 0:
                    assert host in (UCS2_BE, UCS2_LE, UCS4_BE, UCS4_LE)
                    n = 0
            window = data[:n]
            if host in (BINARY, ASCII):
                count = n
            elif host == UTF8:
                count = len(window.decode("utf-8"))
            elif host == CESU8:
                count = len(window.decode("utf-8", "surrogatepass").encode("utf-16-le",
                                                                         "surrogatepass")
                            .decode("utf-16-le"))
            elif host in (UCS2_BE, UCS2_LE):
                count = n // 2
            elif host in (UCS4_BE, UCS4_LE):
                count = n // 4
            else:
                count = 0
        table.row(row_id, host, data, length, indicator, terminate, truncated, count)

    table.group("edge_cases", "the piecewise count's edge cases")
    add("ucs2_terminate_truncated_1", UCS2_LE, b"\xee", 1, 4, True, True)
    table.group("counts", "every host type, whole reads and truncated ones")
    # No character above U+FFFF here: counting one per code point (UTF8,
    # CESU8, UCS4) would start the next read at the second surrogate half of
    # the CESU-8 value; the supplementary group below has the library's rule.
    text = "a\u00e9\u20ac\uffff"
    for host, data in [(BINARY, b"\x01\x02\x03\x04"), (ASCII, b"abcd"),
                       (UTF8, text.encode("utf-8")), (CESU8, cesu8(text)),
                       (UCS2_BE, text.encode("utf-16-be")), (UCS2_LE, text.encode("utf-16-le")),
                       (UCS4_BE, text.encode("utf-32-be")), (UCS4_LE, text.encode("utf-32-le")),
                       (INT4, b"\x01\x00\x00\x00"), (DATE, bytes(6))]:
        name = f"host_{host}"
        add(f"{name}_whole", host, data, len(data) + 8, len(data), False, False)
        add(f"{name}_null", host, data, len(data), -1, False, False)
        if host not in (UTF8, CESU8):
            add(f"{name}_truncated", host, data, len(data), len(data) + 10, False, True)
            add(f"{name}_truncated_terminated", host, data + bytes(4), len(data) + 4,
                len(data) + 10, True, True)
    for host, data in [(UCS4_LE, b"\xee\xee\xee"), (UCS2_BE, b"\xee")]:
        add(f"host_{host}_below_terminator", host, data, len(data), 8, True, True)

    table.group("supplementary", "library rule: a character above U+FFFF advances the read by "
                "two, the two positions\n(its surrogate halves) that the next read's start "
                "position skips: UTF-16 code units")
    text = "a\U0001F600b"
    for host, data in [(UTF8, text.encode("utf-8")), (CESU8, cesu8(text)),
                       (UCS2_BE, text.encode("utf-16-be")), (UCS4_BE, text.encode("utf-32-be")),
                       (UCS4_LE, text.encode("utf-32-le"))]:
        codec = {UTF8: "utf-8", CESU8: None, UCS2_BE: "utf-16-be", UCS4_BE: "utf-32-be",
                 UCS4_LE: "utf-32-le"}[host]
        for cut in range(1, len(text) + 1):
            window = text[:cut]
            delivered = cesu8(window) if codec is None else window.encode(codec)
            units = len(window.encode("utf-16-le")) // 2
            table.row(f"host_{host}_{cut}_characters", host, data, len(data) + 8, len(delivered),
                      False, False, units)
    return table


if __name__ == "__main__":
    sys.exit(main(HERE, [packed_table(), host_length_table(), count_table()]))
