#!/usr/bin/python3
"""Writes digit_writer_rows.inc (the integer digit writers under their base
flags) and itoa_rows.inc (zqtc::itoa<short> and zqtc::itoa<unsigned int> into
a bounded range with a minimum width). Digits come from Python's int
formatting.

Run from anywhere: /usr/bin/python3 digit_writer_tables.py [--check]
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Hex, Table, main  # noqa: E402

GENERATOR = "digit_writer_tables.py"
DEC, OCT, HEX, UPPER = 0x200, 0x400, 0x800, 0x4
ROUTINES = {  # name: (bits, signed)
    "writeInt16Digits": (16, True), "writeUInt32Digits": (32, False),
    "writeUInt8Digits": (8, False), "writeInt64Digits": (64, True),
}


def digits(value, base, upper=False):
    if base == 10:
        return str(value)
    text = format(value, "o" if base == 8 else "x")
    return text.upper() if upper else text


def base_of(flags):
    field = flags & 0xE00
    return {OCT: 8, HEX: 16}.get(field, 10)


def writer_text(routine, value, flags):
    bits, signed = ROUTINES[routine]
    base = base_of(flags)
    if base == 10:
        return str(value)
    width = 32 if routine == "writeInt16Digits" else bits
    return digits(value % 2**width, base, bool(flags & UPPER))


def writer_table():
    table = Table("digit_writer_rows.inc", GENERATOR, [
        "The digit writers: routine is one of writeInt16Decimal, writeInt64Decimal (flags",
        "unused), writeInt16Digits, writeUInt32Digits, writeUInt8Digits, writeInt64Digits;",
        "flags are the stream base flags (0x200 decimal, 0x400 octal, 0x800 hexadecimal,",
        "any other base field decimal; 0x4 upper case); text is what the routine writes",
        "in front of the position it is given. Octal and hexadecimal of a negative 16-bit",
        "value print its bits widened to 32 bits.",
    ], ["group", "id", "routine", "value", "flags", "text"])
    table.group("edge_cases", "the digit writers' edge cases")
    table.row("int64_min_decimal", "writeInt64Decimal", -2**63, Hex(0), str(-2**63))
    table.row("int64_zero_decimal", "writeInt64Decimal", 0, Hex(0), "0")
    table.row("uint8_255_hex_upper", "writeUInt8Digits", 255, Hex(HEX | UPPER), "FF")
    table.row("uint8_255_octal", "writeUInt8Digits", 255, Hex(OCT), "377")
    table.group("boundaries", "every routine at the boundaries of its width under every base")
    values = {
        "writeInt16Decimal": [0, 1, -1, 9, 10, -10, 32767, -32768, -32767, 12345],
        "writeInt64Decimal": [0, 1, -1, 2**63 - 1, -2**63 + 1, 10**18, -10**18, 999],
        "writeInt16Digits": [0, 1, -1, 255, 32767, -32768, 4096, -4096],
        "writeUInt32Digits": [0, 1, 7, 8, 15, 16, 2**31, 2**32 - 1, 1000000],
        "writeUInt8Digits": [0, 1, 7, 8, 9, 10, 15, 16, 127, 128, 255],
        "writeInt64Digits": [0, 1, -1, 2**63 - 1, -2**63, 2**32, -2**32],
    }
    for routine, routine_values in values.items():
        flag_set = [0] if routine.endswith("Decimal") else \
            [DEC, OCT, HEX, HEX | UPPER, OCT | UPPER, 0, 0x600, 0xE00, DEC | UPPER]
        for value in routine_values:
            for flags in flag_set:
                text = str(value) if routine.endswith("Decimal") else \
                    writer_text(routine, value, flags)
                table.row(f"{routine}_{value}_{flags:X}".replace("-", "minus"), routine, value,
                          Hex(flags), text)
    return table


def itoa_table():
    table = Table("itoa_rows.inc", GENERATOR, [
        "zqtc::itoa<T>(value, range, base, width): type \"short\" or \"unsigned\"; the range",
        "holds range_length characters; error \"\" (none), \"out_of_range\" or \"bad_data\";",
        "written: the characters written from the range's start; zero_byte: a zero byte",
        "follows them (width 0); the range's end moves behind what was written.",
    ], ["group", "id", "type", "value", "base", "width", "range_length", "error", "written",
        "zero_byte"])

    def expect(kind, value, base, width, range_length):
        if not 2 <= base <= 36:
            return "bad_data", ""
        if base in (8, 10, 16):
            if kind == "short" and value < 0 and base != 10:
                text = digits(value % 2**32, base)
            else:
                text = digits(value, base)
            if width:
                if len(text) > width or range_length < width:
                    return "out_of_range", ""
                return "", text.rjust(width, "0")
            if len(text) + 1 > range_length:
                return "out_of_range", ""
            return "", text + "\0"
        text = ""
        n = value
        while True:
            text = "0123456789abcdefghijklmnopqrstuvwxyz"[n % base] + text
            n //= base
            if n == 0:
                break
        if width:
            if len(text) > width:
                return "bad_data", ""
            if range_length < width:
                return "out_of_range", ""
            return "", text.rjust(width, "0")
        if len(text) + 1 > range_length:
            return "out_of_range", ""
        return "", text + "\0"

    def add(row_id, kind, value, base, width, range_length):
        error, written = expect(kind, value, base, width, range_length)
        zero_byte = written.endswith("\0")
        table.row(row_id, kind, value, base, width, range_length, error, written.rstrip("\0"),
                  zero_byte)

    table.group("edge_cases", "the bounded conversion's edge cases")
    add("short_7_width_4", "short", 7, 10, 4, 8)
    add("short_12345_width_4", "short", 12345, 10, 4, 8)
    add("unsigned_500_width_9", "unsigned", 500, 10, 9, 16)
    table.group("widths", "years and nanoseconds as the date and time converters write them, "
                "padding, short ranges")
    for year in (1, 9, 10, 999, 1000, 2024, 9999):
        add(f"year_{year}", "short", year, 10, 4, 4)
    for fraction in (0, 1, 999999999, 123456789, 5000):
        add(f"nanoseconds_{fraction}", "unsigned", fraction, 10, 9, 9)
    add("short_minus5_width_4", "short", -5, 10, 4, 4)
    add("short_range_below_width", "short", 7, 10, 4, 3)
    add("unsigned_width_too_small", "unsigned", 1234567890, 10, 9, 16)
    add("short_hex_width", "short", 255, 16, 4, 4)
    add("short_octal_width", "short", 8, 8, 3, 3)
    add("unsigned_no_width", "unsigned", 4294967295, 10, 0, 32)
    add("short_no_width", "short", -32768, 10, 0, 32)
    table.group("other_bases", "bases other than 8, 10 and 16: lower-case digits, more digits "
                "than the width\nare bad data, a range below the width out of range")
    add("base_2", "unsigned", 10, 2, 0, 16)
    add("base_36", "unsigned", 35, 36, 0, 4)
    add("base_36_large", "unsigned", 4294967295, 36, 0, 16)
    add("base_2_width", "unsigned", 5, 2, 8, 8)
    add("base_2_width_too_small", "unsigned", 255, 2, 4, 8)
    add("base_3_range_below_width", "unsigned", 5, 3, 6, 4)
    add("base_7_no_room_for_zero", "unsigned", 48, 7, 0, 2)
    add("short_base_5", "short", 124, 5, 0, 8)
    add("base_1", "unsigned", 5, 1, 0, 8)
    add("base_37", "short", 5, 37, 0, 8)
    add("base_0", "short", 5, 0, 0, 8)
    return table


if __name__ == "__main__":
    sys.exit(main(HERE, [writer_table(), itoa_table()]))
