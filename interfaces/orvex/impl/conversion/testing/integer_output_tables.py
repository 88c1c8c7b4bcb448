#!/usr/bin/python3
"""Writes integer_output_rows.inc: TINYINT, SMALLINT, INT and BIGINT column
values at every boundary of every host width (signed and unsigned 1, 2, 4 and
8 bytes) into text of every encoding, the eight integer host types, the ODBC
numeric structure, packed decimals (DECIMAL, PACKED(8,3), PACKED(15,3)) and
DECFLOAT (Intel BID and IBM DPD, 8 and 16 bytes). Expected bytes come from
Python's int, struct-free byte conversion, Python's decimal (decimal64
context, half even, for the 8-byte DECFLOAT) and the independent BID/DPD
codec.

Run from anywhere: /usr/bin/python3 integer_output_tables.py [--check]
"""

import decimal
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from converter_rows import (ASCII, BIGINT, CESU8, DATA_TRUNC, DECFLOAT_IBM,  # noqa: E402
                            DECFLOAT_INTEL, DECIMAL, HOST_NAMES, INDICATOR_PRESET,
                            INT, INTEGER_HOSTS, NOT_OK, NUMERIC, OK, OVERFLOW,
                            PACKED_8_3, PACKED_15_3, SMALLINT, TEXT_UNITS, TINYINT, UCS2_BE,
                            UCS2_LE, UCS4_BE, UCS4_LE, UTF8, Outcome, add_row,
                            converter_table, deliver_text)
from calder_testserver import decimal_rules as rules  # noqa: E402
from calder_testserver.cpp_table import main  # noqa: E402
from calder_testserver.decimal_encoding import (DECIMAL64, DECIMAL128, FINITE,  # noqa: E402
                                                Fields, encode_bid, encode_dpd,
                                                fields_from_decimal, to_memory)

GENERATOR = "integer_output_tables.py"
COLUMN_RANGES = {TINYINT: (0, 255, 1, "tinyint"), SMALLINT: (-2**15, 2**15 - 1, 2, "smallint"),
                 INT: (-2**31, 2**31 - 1, 4, "int"), BIGINT: (-2**63, 2**63 - 1, 8, "bigint")}
NUMERIC_PRECISION = {TINYINT: 3, SMALLINT: 5, INT: 10, BIGINT: 19}
BOUNDARIES = sorted({b + d for width in (8, 16, 32, 64)
                     for b in (2**(width - 1), -2**(width - 1), 2**width) for d in (-1, 0)} |
                    {0, 1, -1, 2**64 - 1, 2**63 - 1, -2**63, 10**18, 10**18 - 1, 42, -42})


def wire(type_code, value):
    low, high, size, _ = COLUMN_RANGES[type_code]
    return b"\x01" + (value % 2**(8 * size)).to_bytes(size, "little")


def null_wire(type_code):
    return b"\x00" + bytes(COLUMN_RANGES[type_code][2])


def column_values(type_code):
    low, high, _, _ = COLUMN_RANGES[type_code]
    return [v for v in BOUNDARIES if low <= v <= high]


def name(type_code, value):
    return f"{COLUMN_RANGES[type_code][3]}_{value}".replace("-", "minus")


def integer_rows(table):
    table.group("integer_hosts", "every boundary value of each column into each integer "
                "host type:\nstored in the host width when it fits, else error 10 with the "
                "decimal text,\nOVERFLOW, buffer and indicator untouched")
    for type_code in COLUMN_RANGES:
        for value in column_values(type_code):
            for host, (size, _) in INTEGER_HOSTS.items():
                add_row(table, f"{name(type_code, value)}_to_{HOST_NAMES[host]}", type_code,
                        wire(type_code, value), False, host, size, size,
                        integer_outcome(type_code, value, host, size, size))


def text_rows(table):
    table.group("text", "decimal text into every text encoding, every buffer length around "
                "the text,\nwith and without terminator (deliverText rules)")
    for type_code in COLUMN_RANGES:
        for value in column_values(type_code):
            text = str(value)
            n = len(text)
            hosts = [ASCII, UTF8, CESU8, UCS2_BE, UCS2_LE, UCS4_BE, UCS4_LE]
            for host in hosts:
                unit, big_endian = TEXT_UNITS[host]
                lengths = sorted({0, 1, unit * (n - 1), unit * n, unit * (n + 1), unit * n + 1,
                                  unit * n - 1, unit * (n + 1) + 3} - {-1})
                low, high, _, _ = COLUMN_RANGES[type_code]
                if host not in (ASCII, UCS2_LE) or value not in (0, -1, low, high):
                    lengths = [unit * n, unit * (n + 1)]
                for length in lengths:
                    for terminate in (False, True):
                        outcome = integer_outcome(type_code, value, host, length, length,
                                                  terminate)
                        add_row(table, f"{name(type_code, value)}_to_{HOST_NAMES[host]}_"
                                f"{length}{'_z' if terminate else ''}", type_code,
                                wire(type_code, value), False, host, length, length, outcome,
                                terminate=terminate)


def numeric_rows(table):
    table.group("numeric", "SQL_NUMERIC_STRUCT: precision 3/5/10/19 by column, scale 0, "
                "sign 1 positive, 0 negative; indicator 19")
    for type_code in COLUMN_RANGES:
        for value in column_values(type_code):
            add_row(table, f"{name(type_code, value)}_to_numeric", type_code,
                    wire(type_code, value), False, NUMERIC, 19, 19,
                    integer_outcome(type_code, value, NUMERIC, 19, 19))


def packed_outcome(value, precision, scale, byte_length, buffer_size, indicator_in):
    outcome = Outcome(buffer_size, indicator_in)
    digits = str(abs(value)) if value else ""
    state, data, text = rules.packed_field(digits, len(digits), value < 0, precision, scale,
                                           byte_length)
    if state == "overflow":
        return outcome.fail(11, OVERFLOW, text)
    outcome.write(0, data)
    outcome.indicator = (precision + 2) // 2
    outcome.result = DATA_TRUNC if state == "trunc" else OK
    return outcome


def decimal_rows(table):
    table.group("decimal", "DECIMAL host variables (0x4000PPSS in the buffer length, or in "
                "the indicator):\npacked digits placed by precision and scale, error 11 when "
                "the digits exceed P - S")
    for type_code in COLUMN_RANGES:
        for value in column_values(type_code):
            for precision, scale in [(19, 0), (20, 0), (21, 2), (10, 0), (5, 2), (38, 5),
                                     (3, 0), (4, 4)]:
                word = 0x40000000 | (precision << 8) | scale
                size = (precision + 2) // 2
                outcome = packed_outcome(value, precision, scale, size, size, INDICATOR_PRESET)
                add_row(table, f"{name(type_code, value)}_to_decimal_{precision}_{scale}",
                        type_code, wire(type_code, value), False, DECIMAL, word, size, outcome)
    table.group("decimal_host_forms", "the DECIMAL host description: indicator form, "
                "missing form (error 28), short buffer (error 33)")
    value = 12345
    for row_id, length, size, indicator_in in [
            ("indicator_form_7_3", 8, 8, 0x40000703), ("indicator_form_7_2", 4, 4, 0x40000702),
            ("indicator_form_short_buffer", 3, 3, 0x40000703),
            ("no_form_anywhere", 8, 8, INDICATOR_PRESET),
            ("indicator_form_high_bits_ignored", 8, 8, 0x7FFFFFFF40000902),
            ("buffer_form_wins_over_indicator", 0x40000502, 4, 0x40000F00)]:
        if length & 0xFFFF0000 == 0x40000000 or indicator_in & 0xFFFF0000 != 0x40000000:
            word = length if length & 0xFFFF0000 == 0x40000000 else None
        else:
            word = indicator_in
        if word is None:
            outcome = Outcome(size, indicator_in).fail(28)
        else:
            precision, scale = (word >> 8) & 0xFF, word & 0xFF
            byte_length = (precision + 2) // 2 if word == length else length
            if word != length and byte_length < (precision + 2) // 2:
                outcome = Outcome(size, indicator_in).fail(33)
            else:
                outcome = packed_outcome(value, precision, scale, byte_length, size,
                                         indicator_in)
        add_row(table, row_id, INT, wire(INT, value), False, DECIMAL, length, size, outcome,
                indicator_in=indicator_in)
    table.group("packed_fixed", "PACKED(8,3) and PACKED(15,3) (BIGINT only): precision 15 "
                "or 29, scale 3, the buffer must hold 8 or 15 bytes")
    for host, precision, need in [(PACKED_8_3, 15, 8), (PACKED_15_3, 29, 15)]:
        for value in column_values(BIGINT):
            outcome = packed_outcome(value, precision, 3, need, need, INDICATOR_PRESET)
            add_row(table, f"{name(BIGINT, value)}_to_{HOST_NAMES[host]}", BIGINT,
                    wire(BIGINT, value), False, host, need, need, outcome)
        for length in (need - 2, need + 2):
            if length < need:
                outcome = Outcome(length).fail(33)
            else:
                outcome = packed_outcome(12345, precision, 3, length, length, INDICATOR_PRESET)
            add_row(table, f"bigint_12345_to_{HOST_NAMES[host]}_buffer_{length}", BIGINT,
                    wire(BIGINT, 12345), False, host, length, length, outcome)


def decfloat_bytes(value, host, length):
    fields = Fields(1 if value < 0 else 0, FINITE, abs(value), 0)
    if length == 8:
        context = DECIMAL64.context()
        narrow = fields_from_decimal(context.create_decimal(decimal.Decimal(value)))
        if value == 0:
            narrow = Fields(0, FINITE, 0, 0)
        bits = encode_bid(DECIMAL64, narrow) if host == DECFLOAT_INTEL else \
            encode_dpd(DECIMAL64, narrow)
        return to_memory(DECIMAL64, bits)
    bits = encode_bid(DECIMAL128, fields) if host == DECFLOAT_INTEL else \
        encode_dpd(DECIMAL128, fields)
    return to_memory(DECIMAL128, bits)


def decfloat_rows(table):
    table.group("decfloat", "DECFLOAT(INTEL) in BID and DECFLOAT(IBM) in DPD, little-endian "
                "words: 8 bytes\nround to 16 digits (half even, no report), 16 or more bytes "
                "hold the exact value;\nother lengths raise error 43")
    for type_code in COLUMN_RANGES:
        for value in column_values(type_code):
            for host in (DECFLOAT_INTEL, DECFLOAT_IBM):
                for length in (8, 16, 20):
                    outcome = integer_outcome(type_code, value, host, length, length)
                    add_row(table, f"{name(type_code, value)}_to_{HOST_NAMES[host]}_{length}",
                            type_code, wire(type_code, value), False, host, length, length,
                            outcome)
    for length in (0, 4, 9, 12, 15):
        for host in (DECFLOAT_INTEL, DECFLOAT_IBM):
            outcome = integer_outcome(INT, 7, host, length, length)
            add_row(table, f"int_7_to_{HOST_NAMES[host]}_{length}", INT, wire(INT, 7), False,
                    host, length, length, outcome)


def null_rows(table):
    table.group("null", "a flag byte 0 is NULL: indicator -1, OK, buffer untouched, for "
                "every host type")
    hosts = [ASCII, UTF8, CESU8, UCS2_BE, UCS2_LE, UCS4_BE, UCS4_LE, NUMERIC, DECIMAL,
             DECFLOAT_INTEL, DECFLOAT_IBM] + list(INTEGER_HOSTS)
    for type_code in COLUMN_RANGES:
        for host in hosts:
            size = 19 if host == NUMERIC else 16
            length = 0x40000F02 if host == DECIMAL else size
            outcome = Outcome(size)
            outcome.indicator = -1
            add_row(table, f"{COLUMN_RANGES[type_code][3]}_null_to_{HOST_NAMES[host]}",
                    type_code, null_wire(type_code), False, host, length, size, outcome,
                    terminate=True)
        for host in (PACKED_8_3, PACKED_15_3):
            if type_code == BIGINT:
                outcome = Outcome(16)
                outcome.indicator = -1
                add_row(table, f"bigint_null_to_{HOST_NAMES[host]}", BIGINT, null_wire(BIGINT),
                        False, host, 16, 16, outcome)


def integer_outcome(type_code, value, host, length, size, terminate=False,
                    indicator_in=INDICATOR_PRESET):
    """The outcome of one conversion, by the same rules as the sweeps above."""
    if value is None:
        outcome = Outcome(size, indicator_in)
        outcome.indicator = -1
        return outcome
    if host in INTEGER_HOSTS:
        width, signed = INTEGER_HOSTS[host]
        low, high = (-2**(8 * width - 1), 2**(8 * width - 1) - 1) if signed else \
            (0, 2**(8 * width) - 1)
        outcome = Outcome(size, indicator_in)
        if not low <= value <= high:
            outcome.result, outcome.error, outcome.error_text = OVERFLOW, 10, str(value)
            return outcome
        outcome.write(0, (value % 2**(8 * width)).to_bytes(width, "little"))
        outcome.indicator = width
        return outcome
    if host in TEXT_UNITS:
        unit, big_endian = TEXT_UNITS[host]
        outcome = Outcome(size, indicator_in)
        deliver_text(str(value), unit, big_endian, length, terminate, outcome)
        return outcome
    if host == NUMERIC:
        outcome = Outcome(size, indicator_in)
        outcome.write(0, rules.numeric_struct(NUMERIC_PRECISION[type_code], 0,
                                              0 if value < 0 else 1, abs(value)))
        outcome.indicator = 19
        return outcome
    if host in (DECFLOAT_INTEL, DECFLOAT_IBM):
        if length != 8 and length < 16:
            return Outcome(size, indicator_in).fail(43)
        outcome = Outcome(size, indicator_in)
        data = decfloat_bytes(value, host, 8 if length == 8 else 16)
        outcome.write(0, data)
        outcome.indicator = len(data)
        return outcome
    if host in (PACKED_8_3, PACKED_15_3):
        precision, need = (15, 8) if host == PACKED_8_3 else (29, 15)
        if length < need:
            return Outcome(size, indicator_in).fail(33)
        return packed_outcome(value, precision, 3, length, size, indicator_in)
    raise ValueError(host)


def edge_rows(table):
    table.group("edge_cases", "the integer converter's edge cases")
    rows = [
        ("int_null_to_ascii", INT, None, ASCII, 8, 8, True, INDICATOR_PRESET),
        ("int_minus123_ascii_4_z", INT, -123, ASCII, 4, 4, True, INDICATOR_PRESET),
        ("int_minus123_ascii_5_z", INT, -123, ASCII, 5, 5, True, INDICATOR_PRESET),
        ("int_minus123_ascii_4", INT, -123, ASCII, 4, 4, False, INDICATOR_PRESET),
        ("bigint_min_ascii_20", BIGINT, -2**63, ASCII, 20, 20, False, INDICATOR_PRESET),
        ("bigint_min_ucs2le_42_z", BIGINT, -2**63, UCS2_LE, 42, 42, True, INDICATOR_PRESET),
        ("tinyint_200_int1", TINYINT, 200, 6, 1, 1, False, INDICATOR_PRESET),
        ("tinyint_200_uint1", TINYINT, 200, 5, 1, 1, False, INDICATOR_PRESET),
        ("smallint_minus1_uint8", SMALLINT, -1, 11, 8, 8, False, INDICATOR_PRESET),
        ("int_65535_uint2", INT, 65535, 7, 2, 2, False, INDICATOR_PRESET),
        ("bigint_4294967296_uint4", BIGINT, 4294967296, 9, 4, 4, False, INDICATOR_PRESET),
        ("bigint_minus5_numeric", BIGINT, -5, NUMERIC, 19, 19, False, INDICATOR_PRESET),
        ("int_12345_packed_7_2", INT, 12345, DECIMAL, 0x40000702, 4, False, INDICATOR_PRESET),
        ("int_123_indicator_7_3", INT, 123, DECIMAL, 8, 8, False, 0x40000703),
        ("bigint_packed8_3_8", BIGINT, 987654321, PACKED_8_3, 8, 8, False, INDICATOR_PRESET),
        ("bigint_packed8_3_6", BIGINT, 987654321, PACKED_8_3, 6, 6, False, INDICATOR_PRESET),
        ("int_decfloat_intel_12", INT, 77, DECFLOAT_INTEL, 12, 12, False, INDICATOR_PRESET),
        ("int_decfloat_intel_20", INT, 77, DECFLOAT_INTEL, 20, 20, False, INDICATOR_PRESET),
        ("bigint_19_digits_decfloat_intel_8", BIGINT, 1234567890123456789, DECFLOAT_INTEL, 8,
         8, False, INDICATOR_PRESET),
        ("bigint_19_digits_decfloat_ibm_8", BIGINT, 1234567890123456789, DECFLOAT_IBM, 8, 8,
         False, INDICATOR_PRESET),
    ]
    for row_id, type_code, value, host, length, size, terminate, indicator_in in rows:
        if host == DECIMAL:
            word = length if (length >> 16) & 0xFFFF == 0x4000 else indicator_in
            precision, scale = (word >> 8) & 0xFF, word & 0xFF
            byte_length = (precision + 2) // 2 if word == length else length
            outcome = packed_outcome(value, precision, scale, byte_length, size, indicator_in)
            if row_id == "int_12345_packed_7_2":
                assert bytes(outcome.buffer) == bytes.fromhex("1234500C")
        else:
            outcome = integer_outcome(type_code, value, host, length, size, terminate,
                                      indicator_in)
        wire_value = null_wire(type_code) if value is None else wire(type_code, value)
        add_row(table, row_id, type_code, wire_value, False, host, length, size, outcome,
                terminate=terminate, indicator_in=indicator_in)
    word = 0x40000502
    outcome = packed_outcome(12345, 5, 2, 3, 3, INDICATOR_PRESET)
    add_row(table, "int_12345_packed_5_2_overflow", INT, wire(INT, 12345), False, DECIMAL, word,
            3, outcome)


def table():
    result = converter_table("integer_output_rows.inc", GENERATOR, [
        "Integer output converter: TINYINT (1, unsigned), SMALLINT (2), INT (3), BIGINT (4)",
        "columns; value = flag byte (0 NULL) and the little-endian integer.",
    ])
    for rows in (edge_rows, integer_rows, text_rows, numeric_rows, decimal_rows, decfloat_rows, null_rows):
        rows(result)
    assert NOT_OK == 1
    return result


if __name__ == "__main__":
    sys.exit(main(HERE, [table()]))
