#!/usr/bin/python3
"""Writes binary_output_rows.inc: BINARY, VARBINARY, BSTRING, ST_GEOMETRY,
ST_POINT and BRISCSTRUCT values into raw bytes and upper-case hexadecimal
text of every width (Python's bytes.hex, widened by the utf-16/utf-32
codecs), with the library's rules for the terminator, truncation to whole
bytes, CHOPBLANKS, piecewise start offsets and NULL.

Run from anywhere: /usr/bin/python3 binary_output_tables.py [--check]
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from converter_rows import (ASCII, BINARY, BINARY_TYPE, BRISCSTRUCT, BSTRING, CESU8,  # noqa: E402
                            DATA_TRUNC, HOST_NAMES, NO_DATA_FOUND, OK, ST_GEOMETRY, ST_POINT,
                            UCS2_BE, UCS2_LE, UCS4_BE, UCS4_LE, UTF8, VARBINARY, Outcome,
                            add_row, converter_table, length_header)
from calder_testserver.cpp_table import main  # noqa: E402

GENERATOR = "binary_output_tables.py"
HEX_HOSTS = {ASCII: (1, "ascii"), UTF8: (1, "ascii"), CESU8: (1, "ascii"),
             UCS2_BE: (2, "utf-16-be"), UCS2_LE: (2, "utf-16-le"),
             UCS4_BE: (4, "utf-32-be"), UCS4_LE: (4, "utf-32-le")}


def binary_outcome(type_code, value, has_header, host, length, terminate=False, chop=False,
                   start=0):
    outcome = Outcome(length)
    if value[:1] == b"\xff":
        outcome.indicator = -1
        return outcome
    if has_header:
        lead = value[0]
        if 248 <= lead <= 254:
            return outcome.fail(33)
        if lead <= 245:
            data = value[1:1 + lead]
        elif lead == 246:
            data = value[3:3 + int.from_bytes(value[1:3], "little")]
        else:
            data = value[5:5 + int.from_bytes(value[1:5], "little")]
    else:
        data = value
    if start > 1:
        if len(data) < start - 1:
            outcome.result = NO_DATA_FOUND
            return outcome
        data = data[start - 1:]
    if chop:
        data = data.rstrip(b" ")
    copies = host == BINARY or (type_code == BRISCSTRUCT and host in (UCS2_BE, UCS2_LE))
    if copies:
        outcome.write(0, data[:length])
        outcome.indicator = len(data)
        outcome.result = DATA_TRUNC if len(data) > length else OK
        return outcome
    width, codec = HEX_HOSTS[host]
    n = len(data)
    k = max(0, min(n, (length - width) // (2 * width) if terminate else length // (2 * width)))
    text = data[:k].hex().upper().encode(codec)
    outcome.write(0, text)
    if terminate and length >= width:
        # Below one character the buffer cannot hold the terminator: nothing
        # is written there rather than writing past the buffer.
        outcome.write(len(text), bytes(width))
    outcome.indicator = n * 2 * width
    outcome.result = DATA_TRUNC if k < n else OK
    return outcome


def table():
    result = converter_table("binary_output_rows.inc", GENERATOR, [
        "Binary output converters: bytes copied (BINARY; BRISCSTRUCT also into UCS2) or",
        "upper-case hexadecimal text, two characters per byte, whole bytes only.",
    ])

    def add(row_id, type_code, data, host, length, terminate=False, chop=False, start=0,
            has_header=True):
        value = length_header(data) if has_header else data
        outcome = binary_outcome(type_code, value, has_header, host, length, terminate, chop,
                                 start)
        add_row(result, row_id, type_code, value, has_header, host, length, length, outcome,
                terminate, chop, start)

    result.group("edge_cases", "the binary converters' edge cases")
    add("01AB_ascii", VARBINARY, b"\x01\xab", ASCII, 8)
    add("01AB_ucs2le", VARBINARY, b"\x01\xab", UCS2_LE, 8)
    add("01AB_ucs4be", VARBINARY, b"\x01\xab", UCS4_BE, 16)
    add("3_bytes_ascii_5_z", VARBINARY, b"\x01\x02\x03", ASCII, 5, True)
    add("3_bytes_ascii_5", VARBINARY, b"\x01\x02\x03", ASCII, 5)
    add("3_bytes_ucs2le_5_z", VARBINARY, b"\x01\x02\x03", UCS2_LE, 5, True)
    add("start_4_of_3", VARBINARY, b"\x01\x02\x03", BINARY, 8, start=4)
    add("start_5_of_3", VARBINARY, b"\x01\x02\x03", BINARY, 8, start=5)
    add("chop_binary", VARBINARY, b"\x41\x20\x20", BINARY, 8, chop=True)
    add("chop_ascii", VARBINARY, b"\x41\x20\x20", ASCII, 8, chop=True)
    add("briscstruct_ucs2be", BRISCSTRUCT, b"\x01\x02\x03", UCS2_BE, 8, True)
    add("briscstruct_ucs2le", BRISCSTRUCT, b"\x01\x02\x03", UCS2_LE, 8, True)
    for host in (BINARY, ASCII, UTF8, CESU8, UCS2_BE, UCS2_LE, UCS4_BE, UCS4_LE):
        outcome = binary_outcome(VARBINARY, b"\xff", True, host, 8, True)
        add_row(result, f"null_{HOST_NAMES[host]}", VARBINARY, b"\xff", True, host, 8, 8,
                outcome, True)

    result.group("lengths", "every hexadecimal width at buffer lengths from 0 past the text, "
                 "with and without terminator")
    data = bytes([0x00, 0x7F, 0x80, 0xFF, 0x5A])
    for host, (width, _) in HEX_HOSTS.items():
        full = 2 * width * len(data)
        for length in sorted({0, 1, width, 2 * width - 1, 2 * width, 2 * width + width,
                              full - 1, full, full + width, full + 2 * width, full + 7}):
            for terminate in (False, True):
                add(f"{HOST_NAMES[host]}_{length}{'_z' if terminate else ''}", VARBINARY, data,
                    host, length, terminate)
    for length in (0, 1, 4, 5, 6, 9):
        add(f"binary_{length}", VARBINARY, data, BINARY, length, True)

    result.group("type_codes", "every binary type code reaches the same converter")
    for type_code in (BINARY_TYPE, VARBINARY, BSTRING, ST_GEOMETRY, ST_POINT, BRISCSTRUCT):
        for host in (BINARY, ASCII):
            add(f"type_{type_code}_{HOST_NAMES[host]}", type_code, b"\xde\xad", host, 8, True)

    result.group("headers", "value length headers 246 and 247, a bad header (error 33), a "
                 "value without header")
    long_value = bytes(range(256)) * 2
    add("header_246_binary", VARBINARY, long_value, BINARY, 600)
    add("header_246_ascii", VARBINARY, long_value[:300], ASCII, 700, True)
    value = bytes([247]) + (3).to_bytes(4, "little") + b"\x01\x02\x03"
    add_row(result, "header_247_ascii", VARBINARY, value, True, ASCII, 8, 8,
            binary_outcome(VARBINARY, value, True, ASCII, 8))
    for lead in (248, 251, 254):
        value = bytes([lead]) + b"\x01\x02"
        add_row(result, f"header_{lead}_error", VARBINARY, value, True, BINARY, 8, 8,
                binary_outcome(VARBINARY, value, True, BINARY, 8))
    add("no_header_ascii", VARBINARY, b"\x12\x34", ASCII, 8, True, has_header=False)

    result.group("start_and_chop", "start offsets count bytes; CHOPBLANKS drops trailing 0x20 "
                 "bytes of binary data too")
    data = b"\x20\x41\x20\x42\x20\x20"
    for start in range(0, 9):
        for host in (BINARY, ASCII, UCS2_BE):
            for chop in (False, True):
                add(f"start_{start}_{HOST_NAMES[host]}{'_chop' if chop else ''}", VARBINARY,
                    data, host, 16, False, chop, start)
    return result


if __name__ == "__main__":
    sys.exit(main(HERE, [table()]))
