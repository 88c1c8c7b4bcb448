#!/usr/bin/python3
"""Writes the string output converter's tables: character and ALPHANUM
column values (CESU-8 on the wire, made with Python's utf-16-be and utf-8
codecs with surrogatepass) into raw bytes and text of every encoding
(string_text_rows.inc), their text into integers, DOUBLE, FLOAT, NUMERIC,
DECFLOAT and DECIMAL (string_number_rows.inc), and into DATE, TIME and
TIMESTAMP (string_datetime_rows.inc). Encoded text comes from Python's codecs,
numbers from int, float and struct, decimal values from Python's decimal and
the independent BID/DPD codec; truncation, terminators, indicators and error
indexes follow the library's rules for this converter. Where those rules
leave a case open, the case is left out (README.md lists them).

Run from anywhere: /usr/bin/python3 string_output_tables.py [--check]
"""

import decimal
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from converter_rows import (ALPHANUM, ASCII, BINARY, CESU8, CHAR, DATA_TRUNC, DATE,  # noqa: E402
                            DECFLOAT_IBM, DECFLOAT_INTEL, DECIMAL, DOUBLE, FLOAT, HOST_NAMES,
                            INDICATOR_PRESET, INT1, INT2, INT4, INT8, NCHAR, NO_DATA_FOUND,
                            NSTRING, NUMERIC, NVARCHAR, OK, OVERFLOW, SHORTTEXT, STRING, TIME,
                            TIMESTAMP, UCS2_BE, UCS2_LE, UCS4_BE, UCS4_LE, UINT1, UINT2, UINT4,
                            UINT8, UTF8, VARCHAR1, VARCHAR2, ConversionError, Outcome, add_row,
                            converter_table, length_header)
from calder_testserver import decimal_rules as rules  # noqa: E402
from calder_testserver.cpp_table import main  # noqa: E402
from calder_testserver.decimal_encoding import (DECIMAL64, DECIMAL128,  # noqa: E402
                                                encode_bid, encode_dpd,
                                                fields_from_decimal, to_memory)

GENERATOR = "string_output_tables.py"
TEXT_HOSTS = [BINARY, ASCII, UTF8, CESU8, UCS2_BE, UCS2_LE, UCS4_BE, UCS4_LE]
BLANKS = " \t\n\v\f\r"


class Ambiguous(Exception):
    """A case the library's rules leave open: no row."""


def cesu8(text: str) -> bytes:
    units = text.encode("utf-16-be", "surrogatepass")
    return b"".join(chr(int.from_bytes(units[i:i + 2], "big")).encode("utf-8", "surrogatepass")
                    for i in range(0, len(units), 2))


def sequence_length(lead: int) -> int:
    for limit, length in ((0x80, 1), (0xC0, 0), (0xE0, 2), (0xF0, 3), (0xF8, 4), (0xFC, 5)):
        if lead < limit:
            return length
    return 6


def decode_sequence(data: bytes) -> int:
    if len(data) == 1:
        return data[0]
    value = data[0] & (0x7F >> len(data))
    for b in data[1:]:
        value = (value << 6) | (b & 0x3F)
    return value


def characters(data: bytes):
    """(code point, bytes) of well-formed CESU-8 data, a surrogate pair as one
    character; ConversionError 33 for malformed data."""
    out, pos = [], 0
    while pos < len(data):
        n = sequence_length(data[pos])
        if n == 0 or pos + n > len(data):
            raise ConversionError(33)
        cp = decode_sequence(data[pos:pos + n])
        if 0xDC00 <= cp <= 0xDFFF:
            raise ConversionError(33)
        if 0xD800 <= cp <= 0xDBFF:
            nxt = pos + n
            if nxt >= len(data) or not 0xE0 <= data[nxt] <= 0xEF or nxt + 3 > len(data):
                raise ConversionError(33)
            low = decode_sequence(data[nxt:nxt + 3])
            if not 0xDC00 <= low <= 0xDFFF:
                raise ConversionError(33)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00)
            n += 3
        out.append((cp, data[pos:pos + n]))
        pos += n
    return out


def skip_to_start(data: bytes, start: int):
    if start < 2:
        return data
    if start - 1 >= len(data):
        return None
    pos = passed = 0
    while passed < start - 1 and pos < len(data):
        n = sequence_length(data[pos])
        if n == 0 or pos + n > len(data):
            raise ConversionError(33)
        pos += n
        passed += 1
    if passed < start - 1:
        return None
    return data[pos:]


def to_ascii(data, length, terminate, outcome):
    out = bytearray()
    count = pos = 0
    while pos < len(data) and len(out) < length and data[pos] < 0x80:
        out.append(data[pos])
        count += 1
        pos += 1
    if pos < len(data) and len(out) >= length:
        # The buffer filled in the plain phase: the rest is measured byte by byte.
        rest = data[pos:]
        if any(b >= 0x80 for b in rest):
            # Measured byte by byte or by characters: the library leaves it open.
            outcome.check_indicator = False
        count += len(rest)
    else:
        for cp, _ in characters(data[pos:]):
            if len(out) < length:
                if cp > 255:
                    raise ConversionError(33)
                out.append(cp)
            count += 1
    outcome.write(0, out)
    outcome.indicator = count
    if terminate:
        if length == 0:
            outcome.result = DATA_TRUNC
        elif len(out) < length and count == len(out):
            outcome.write(len(out), b"\0")
        else:
            outcome.write(length - 1, b"\0")
            outcome.result = DATA_TRUNC
    elif count > len(out):
        outcome.result = DATA_TRUNC


def to_ucs2(data, length, terminate, big_endian, outcome):
    written = pos = 0
    stopped = False
    while True:
        if length - written < 2:
            stopped = True
            break
        if pos == len(data):
            break
        if terminate and length - written in (2, 3):
            stopped = True
            break
        n = sequence_length(data[pos])
        if n == 0 or n >= 4 or pos + n > len(data):
            raise ConversionError(33)
        unit = decode_sequence(data[pos:pos + n])
        outcome.write(written, unit.to_bytes(2, "big" if big_endian else "little"))
        written += 2
        pos += n
    rest = 0
    truncated = stopped and pos < len(data)
    if truncated:
        while pos < len(data):
            n = sequence_length(data[pos])
            if n == 0 or pos + n > len(data):
                raise ConversionError(33)
            if n >= 4:
                raise Ambiguous("four-byte sequence in the counted rest")
            rest += 1
            pos += n
    if not data and length < 2 and not terminate:
        raise Ambiguous("empty value into a buffer below one unit, without terminator")
    outcome.indicator = written + 2 * rest
    if terminate and length >= 2:
        outcome.write(written, b"\0\0")
    outcome.result = DATA_TRUNC if truncated or (terminate and length < 2) else OK


def to_utf8(data, length, terminate, outcome):
    if terminate and length == 0:
        outcome.result = DATA_TRUNC
        outcome.check_indicator = False
        return
    room = length - 1 if terminate else length
    written, total, writing = 0, 0, True
    for cp, _ in characters(data):
        encoded = chr(cp).encode("utf-8")
        if writing and written + len(encoded) <= room:
            outcome.write(written, encoded)
            written += len(encoded)
        else:
            writing = False
        total += len(encoded)
    outcome.indicator = total
    if terminate:
        outcome.write(written, b"\0")
    outcome.result = OK if writing else DATA_TRUNC


def to_cesu8_or_ucs4(data, length, terminate, host, outcome):
    chars = characters(data)
    unit = 1 if host == CESU8 else 4
    if terminate and length < unit:
        raise ConversionError(33)
    room = length - (unit if terminate else 0)
    written = i = 0
    while i < len(chars):
        cp, raw = chars[i]
        piece = raw if host == CESU8 else cp.to_bytes(4, "big" if host == UCS4_BE else "little")
        if written + len(piece) > room:
            if host == CESU8 and len(raw) == 6 and room - written >= 3:
                raise Ambiguous("surrogate pair cut between its halves")
            break
        outcome.write(written, piece)
        written += len(piece)
        i += 1
    if terminate:
        if not chars and length == unit:
            raise Ambiguous("empty value into a buffer of exactly the terminator")
        outcome.write(written, bytes(unit))
    outcome.result = DATA_TRUNC if i < len(chars) else OK
    outcome.indicator = len(data) if host == CESU8 else 4 * len(chars)


def to_binary(data, length, outcome):
    outcome.write(0, data[:length])
    outcome.indicator = len(data)
    outcome.result = DATA_TRUNC if len(data) > length else OK


def alphanum_text(payload: bytes) -> bytes:
    prefix, rest = payload[0], payload[1:]
    if prefix & 0x80:
        width = prefix & 0x7F
        if len(rest) > width:
            raise Ambiguous("numeric ALPHANUM longer than its field")
        return b"0" * (width - len(rest)) + rest
    return rest


def text_outcome(type_code, value, has_header, host, length, terminate=False, chop=False,
                 start=0, size=None):
    """Runs the character converter's rules: an Outcome (Ambiguous: no row)."""
    outcome = Outcome(length if size is None else size)
    try:
        if value[:1] == b"\xff":
            outcome.indicator = -1
            return outcome
        data = read_header(value) if has_header else value
        if type_code == ALPHANUM:
            data = alphanum_text(data)
        data = skip_to_start(data, start)
        if data is None:
            outcome.result = NO_DATA_FOUND
            return outcome
        if chop:
            data = data.rstrip(b" ")
        if host == BINARY:
            to_binary(data, length, outcome)
        elif host in (ASCII, UTF8, CESU8) and type_code == ALPHANUM:
            to_ascii(data, length, terminate, outcome)
        elif host == ASCII:
            to_ascii(data, length, terminate, outcome)
        elif host == UTF8:
            to_utf8(data, length, terminate, outcome)
        elif host in (UCS2_BE, UCS2_LE):
            to_ucs2(data, length, terminate, host == UCS2_BE, outcome)
        else:
            to_cesu8_or_ucs4(data, length, terminate, host, outcome)
    except ConversionError as failure:
        return Outcome(outcome.buffer.__len__()).fail(failure.error, failure.result,
                                                      failure.text)
    return outcome


def read_header(value: bytes) -> bytes:
    lead = value[0]
    if lead <= 245:
        return value[1:1 + lead]
    if lead == 246:
        return value[3:3 + int.from_bytes(value[1:3], "little")]
    if lead == 247:
        return value[5:5 + int.from_bytes(value[1:5], "little")]
    raise ConversionError(33)


SAMPLES = [
    ("empty", ""), ("abc", "abc"), ("latin1", "caf\u00e9 \u00ff\u0080"),
    ("euro_last", "ab\u20ac"), ("euro_only", "\u20ac"), ("two_byte_edges", "\u0080\u07ff"),
    ("three_byte_edges", "\u0800\uffff"), ("supplementary", "a\U0001F600b"),
    ("supplementary_only", "\U0001F600"), ("last_code_point", "\U0010FFFF"),
    ("mixed", "Gr\u00fc\u00dfe, \u4e16\u754c!"),
]


def text_table():
    table = converter_table("string_text_rows.inc", GENERATOR, [
        "String output converter, character columns (CESU-8 on the wire) and ALPHANUM,",
        "into BINARY, ASCII (Latin-1), UTF8, CESU8, UCS2 BE/LE and UCS4 BE/LE.",
    ])

    def add(row_id, type_code, text_bytes, host, length, terminate=False, chop=False, start=0,
            has_header=True, size=None):
        value = length_header(text_bytes) if has_header else text_bytes
        try:
            outcome = text_outcome(type_code, value, has_header, host, length, terminate, chop,
                                   start, size)
        except Ambiguous:
            return
        add_row(table, row_id, type_code, value, has_header, host, length,
                length if size is None else size, outcome, terminate, chop, start)

    table.group("encodings", "sample texts into every text host type, buffer lengths from 0 "
                "past the full\ntext, with and without terminator")
    for sample, text in SAMPLES:
        data = cesu8(text)
        for host in TEXT_HOSTS:
            full = {BINARY: len(data), ASCII: len(text), UTF8: len(text.encode("utf-8")),
                    CESU8: len(data), UCS2_BE: len(text.encode("utf-16-be")),
                    UCS2_LE: len(text.encode("utf-16-be")),
                    UCS4_BE: 4 * len(text), UCS4_LE: 4 * len(text)}[host]
            for length in sorted({0, 1, 2, 3, 4, 5, 7, full - 1, full, full + 1, full + 2,
                                  full + 4, full + 9} - {-1}):
                for terminate in ((False,) if host == BINARY else (False, True)):
                    add(f"{sample}_to_{HOST_NAMES[host]}_{length}{'_z' if terminate else ''}",
                        NVARCHAR, data, host, length, terminate)

    table.group("edge_cases", "the string converter's text edge cases")
    abc = cesu8("abc")
    add("abc_ascii_3_z", NVARCHAR, abc, ASCII, 3, True)
    add("abc_ascii_3", NVARCHAR, abc, ASCII, 3)
    add("e_acute_ascii", NVARCHAR, cesu8("\u00e9"), ASCII, 4)
    add("euro_ascii_error", NVARCHAR, cesu8("\u20ac"), ASCII, 4)
    add("ab_euro_ascii_2", NVARCHAR, cesu8("ab\u20ac"), ASCII, 2)
    for host in (UTF8, UCS2_LE, UCS4_LE):
        add(f"supplementary_{HOST_NAMES[host]}", NVARCHAR, cesu8("\U0001F600"), host, 16)
    add("start_3_ascii", NVARCHAR, cesu8("abcde"), ASCII, 8, start=3)
    add("start_6_no_data", NVARCHAR, cesu8("abcde"), ASCII, 8, start=6)
    add("start_1_whole", NVARCHAR, cesu8("abcde"), ASCII, 8, start=1)
    for host in TEXT_HOSTS:
        add(f"chop_ab_blanks_{HOST_NAMES[host]}", NVARCHAR, cesu8("ab  "), host, 16, chop=True)
    add("alphanum_numeric_00042", ALPHANUM, b"\x85" + b"42", ASCII, 8)
    add("alphanum_text_ab", ALPHANUM, b"\x05" + b"ab", ASCII, 8)
    add("cesu8_0_z_error", NVARCHAR, abc, CESU8, 0, True)
    for length in (0, 1, 2, 3):
        add(f"ucs4_{length}_z_error", NVARCHAR, abc, UCS4_LE, length, True)
    add("ucs4_4_z_terminator_only", NVARCHAR, abc, UCS4_LE, 4, True)

    table.group("start_position", "piecewise reads: each sequence one position (each half of "
                "a surrogate pair),\nNO_DATA_FOUND behind the end, an exact end converts an "
                "empty rest")
    for sample, text in [("abcde", "abcde"), ("latin1", "\u00e9t\u00e9"),
                         ("supplementary", "a\U0001F600b")]:
        data = cesu8(text)
        for start in range(0, len(data) + 2):
            for host in (ASCII, UTF8, UCS2_LE, UCS4_BE, BINARY, CESU8):
                add(f"{sample}_start_{start}_{HOST_NAMES[host]}", NVARCHAR, data, host, 16,
                    start=start)
    add("start_inside_sequence_error", NVARCHAR, b"a\x80b", ASCII, 8, start=3)

    table.group("chop_blanks", "CHOPBLANKS drops trailing blanks before conversion; the "
                "indicator counts the rest")
    for sample, text in [("blanks_only", "   "), ("inner_blanks", " a b  "),
                         ("latin1_blanks", "\u00e9  "), ("supplementary_blanks", "\U0001F600 ")]:
        for host in TEXT_HOSTS:
            for length in (0, 2, 16):
                for terminate in (False, True):
                    add(f"{sample}_chop_{HOST_NAMES[host]}_{length}{'_z' if terminate else ''}",
                        NVARCHAR, cesu8(text), host, length, terminate, chop=True)

    table.group("malformed", "malformed CESU-8: error 33 from every decoding converter; a "
                "UTF8 buffer of length 0\nwith terminator is cut before a byte is decoded")
    for sample, data in [("continuation_lead", b"a\x80b"), ("cut_sequence", b"ab\xe2\x82"),
                         ("lone_low_surrogate", b"a\xed\xb0\x80"),
                         ("lone_high_surrogate", b"a\xed\xa0\x80b"),
                         ("high_surrogate_at_end", b"a\xed\xa0\x80"),
                         ("high_then_non_surrogate", b"\xed\xa0\x80\xe2\x82\xac")]:
        for host in (UTF8, CESU8, UCS4_BE, UCS4_LE):
            add(f"{sample}_{HOST_NAMES[host]}", NVARCHAR, data, host, 16)
        add(f"{sample}_{HOST_NAMES[UTF8]}_0_z", NVARCHAR, data, UTF8, 0, True)
        if sample in ("continuation_lead", "cut_sequence"):
            for host in (UCS2_BE, UCS2_LE):
                add(f"{sample}_{HOST_NAMES[host]}", NVARCHAR, data, host, 16)
    add("four_byte_sequence_ucs2", NVARCHAR, "a\U0001F600".encode("utf-8"), UCS2_LE, 16)

    table.group("headers", "value length headers: one byte, 246 with 16 bits, 247 with 32 "
                "bits, 255 NULL,\n248-254 error 33; without a header the length comes from "
                "the value")
    long_text = cesu8("x" * 298 + "\u00e9")  # 300 bytes: header F6 2C 01
    assert length_header(long_text)[:3] == b"\xf6\x2c\x01"
    for host in (ASCII, UCS2_BE):
        add(f"header_246_{HOST_NAMES[host]}", NVARCHAR, long_text, host, 700)
    value = bytes([247]) + len(abc).to_bytes(4, "little") + abc
    outcome = text_outcome(NVARCHAR, value, True, UTF8, 8)
    add_row(table, "header_247_utf8", NVARCHAR, value, True, UTF8, 8, 8, outcome)
    for lead in (248, 250, 254):
        value = bytes([lead]) + abc
        add_row(table, f"header_{lead}_error", NVARCHAR, value, True, ASCII, 8, 8,
                text_outcome(NVARCHAR, value, True, ASCII, 8))
    for host in TEXT_HOSTS:
        outcome = text_outcome(NVARCHAR, b"\xff", True, host, 8)
        add_row(table, f"null_{HOST_NAMES[host]}", NVARCHAR, b"\xff", True, host, 8, 8, outcome,
                terminate=True)
        add_row(table, f"null_without_header_{HOST_NAMES[host]}", NVARCHAR, b"\xff\x41", False,
                host, 8, 8, text_outcome(NVARCHAR, b"\xff\x41", False, host, 8), terminate=True)
        add(f"no_header_{HOST_NAMES[host]}", NVARCHAR, cesu8("h\u00e9"), host, 8,
            has_header=False)

    table.group("type_codes", "every character type code reaches the same converter")
    for type_code in (CHAR, VARCHAR1, NCHAR, NVARCHAR, STRING, NSTRING, VARCHAR2, SHORTTEXT):
        for host in (ASCII, UTF8, UCS2_LE):
            add(f"type_{type_code}_{HOST_NAMES[host]}", type_code, cesu8("t\u00e9"), host, 8)

    table.group("alphanum", "ALPHANUM: prefix bit 7 set pads the digits with 0 to the field "
                "length;\nASCII, UTF8 and CESU8 all receive Latin-1")
    for sample, payload in [("numeric_5", b"\x85" + b"42"), ("numeric_full", b"\x83" + b"123"),
                            ("numeric_empty", b"\x84"), ("numeric_zero_width", b"\x80"),
                            ("text", b"\x05" + b"ab"),
                            ("text_latin1", b"\x05" + cesu8("\u00e9t\u00e9")),
                            ("text_euro", b"\x05" + cesu8("\u20ac"))]:
        for host in (ASCII, UTF8, CESU8, UCS2_BE, UCS2_LE, UCS4_BE, UCS4_LE):
            for length, terminate in ((16, True), (3, False), (3, True)):
                add(f"alphanum_{sample}_{HOST_NAMES[host]}_{length}{'_z' if terminate else ''}",
                    ALPHANUM, payload, host, length, terminate)
        add(f"alphanum_{sample}_start_2", ALPHANUM, payload, ASCII, 16, start=2)
    return table


# Numbers from text ------------------------------------------------------------

INTEGER_RANGES = {UINT1: (0, 255, 1), INT1: (-128, 127, 1), UINT2: (0, 65535, 2),
                  INT2: (-32768, 32767, 2), INT4: (-2**31, 2**31 - 1, 4),
                  UINT4: (0, 2**32 - 1, 4), UINT8: (0, 2**64 - 1, 8), INT8: (-2**63, 2**63 - 1, 8)}
INTEGER_PREFIX = re.compile(r"[+-]?\d+")
FLOAT_PREFIX = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")


def trim(text: str) -> str:
    return text.strip(BLANKS)


def integer_value(text, host):
    low, high, size = INTEGER_RANGES[host]
    t = trim(text)
    if len(t) > 63:
        raise ConversionError(12)
    if t == "":
        return 0, size
    unsigned64 = host in (UINT4, UINT8)
    if unsigned64 and t.startswith("-"):
        raise ConversionError(10, OVERFLOW, t)
    match = INTEGER_PREFIX.match(t)
    if not match:
        raise ConversionError(12)
    value = int(match.group())
    parser_low, parser_high = (0, 2**64 - 1) if unsigned64 else \
        (-2**63, 2**63 - 1) if host == INT8 else (-2**31, 2**31 - 1)
    if not parser_low <= value <= parser_high:
        raise ConversionError(10, OVERFLOW, t)
    if not low <= value <= high:
        raise ConversionError(10, OVERFLOW, t)
    if match.end() != len(t):
        raise ConversionError(12)
    return value, size


def float_value(text, host):
    t = trim(text)
    if len(t) > 63:
        raise ConversionError(12)
    if t == "":
        value = 0.0
    else:
        match = FLOAT_PREFIX.match(t)
        if not match:
            raise ConversionError(12)
        exact = decimal.Decimal(match.group())
        if exact != 0 and abs(exact) < decimal.Decimal("2.2250738585072014e-308"):
            raise Ambiguous("underflow: whether the parser reports a range error")
        value = float(match.group())
        if value in (float("inf"), float("-inf")):
            raise ConversionError(10, OVERFLOW, t)
        if match.end() != len(t):
            raise ConversionError(12)
    if host == DOUBLE:
        return struct.pack("<d", value)
    if abs(value) > 3.4028234663852886e38:
        raise ConversionError(10, OVERFLOW, "unknown")
    return struct.pack("<f", value)


def numeric_value(text):
    t = trim(text)
    if len(t) > 63:
        raise ConversionError(12)
    if t == "":
        return rules.numeric_struct(38, 0, 1, 0)
    code, data = rules.numeric_struct_from_string(t)
    if code == rules.NOT_OK:
        raise ConversionError(12)
    if code == rules.OVERFLOW:
        raise ConversionError(10, OVERFLOW, t)
    return data


def decfloat_value(text, host, length):
    t = trim(text)
    if len(t) > 63:
        raise ConversionError(12)
    code, value = rules.from_string(t)
    if code == rules.NOT_OK:
        raise ConversionError(12)
    if code == rules.OVERFLOW:
        raise ConversionError(10, OVERFLOW, t)
    if length == 8:
        context = DECIMAL64.context()
        narrow = context.create_decimal(rules.to_decimal(value))
        if context.flags[decimal.Overflow]:
            raise ConversionError(10, OVERFLOW, "unknown")
        fields = fields_from_decimal(narrow)
        bits = encode_bid(DECIMAL64, fields) if host == DECFLOAT_INTEL else \
            encode_dpd(DECIMAL64, fields)
        return to_memory(DECIMAL64, bits)
    if length < 16:
        raise ConversionError(43)
    bits = encode_bid(DECIMAL128, value) if host == DECFLOAT_INTEL else \
        encode_dpd(DECIMAL128, value)
    return to_memory(DECIMAL128, bits)


def decimal_digits(text):
    """(digits, exponent, negative) of a DECIMAL text."""
    t = trim(text)
    if len(t) > 512:
        raise ConversionError(12)
    i, negative = 0, False
    if t[:1] in ("+", "-"):
        negative, i = t[0] == "-", 1
    digits, exponent, point, leading = [], 0, False, True
    in_exponent, exponent_text = False, ""
    while i < len(t):
        c = t[i]
        if in_exponent:
            if c in "+-" and exponent_text == "":
                exponent_text = c
            elif c.isdigit():
                exponent_text += c
            else:
                raise ConversionError(12)
        elif c == ".":
            if point:
                raise ConversionError(12)
            point = True
        elif c in "Ee":
            in_exponent = True
        elif c in "0123456789":
            if leading and c == "0":
                if point:
                    exponent -= 1
            else:
                leading = False
                digits.append(c)
                if not point:
                    exponent += 1
        else:
            raise ConversionError(12)
        i += 1
    if in_exponent:
        if exponent_text in ("", "+", "-"):
            raise Ambiguous("exponent without digits")
        exponent += int(exponent_text)
    if not digits:
        if negative:
            raise Ambiguous("negative zero's sign nibble")
        return "", 0, False
    return "".join(digits), exponent, negative


def number_outcome(text, host, length, size, indicator_in=INDICATOR_PRESET):
    outcome = Outcome(size, indicator_in)
    try:
        if host in INTEGER_RANGES:
            value, width = integer_value(text, host)
            outcome.write(0, (value % 2**(8 * width)).to_bytes(width, "little"))
            outcome.indicator = width
        elif host in (DOUBLE, FLOAT):
            data = float_value(text, host)
            outcome.write(0, data)
            outcome.indicator = len(data)
        elif host == NUMERIC:
            outcome.write(0, numeric_value(text))
            outcome.indicator = 19
        elif host in (DECFLOAT_INTEL, DECFLOAT_IBM):
            data = decfloat_value(text, host, length)
            outcome.write(0, data)
            outcome.indicator = len(data)
        else:
            if (length >> 16) & 0xFFFF == 0x4000:
                word, byte_length = length, None
            elif (indicator_in >> 16) & 0xFFFF == 0x4000:
                word, byte_length = indicator_in, length
            else:
                raise ConversionError(28)
            precision, scale = (word >> 8) & 0xFF, word & 0xFF
            need = (precision + 2) // 2
            if byte_length is None:
                byte_length = need
            elif byte_length < need:
                raise ConversionError(33)
            digits, exponent, negative = decimal_digits(text)
            state, data, overflow_text = rules.packed_field(digits, exponent, negative,
                                                            precision, scale, byte_length)
            if state == "overflow":
                raise ConversionError(11, OVERFLOW, overflow_text)
            outcome.write(0, data)
            outcome.indicator = need
            outcome.result = DATA_TRUNC if state == "trunc" else OK
    except ConversionError as failure:
        return Outcome(size, indicator_in).fail(failure.error, failure.result, failure.text)
    return outcome


def number_table():
    table = converter_table("string_number_rows.inc", GENERATOR, [
        "String output converter: NVARCHAR text into UINT1..INT8, DOUBLE, FLOAT, NUMERIC,",
        "DECFLOAT(INTEL/IBM) and DECIMAL. Integers by Python's int, floating point by",
        "Python's float and struct (correctly rounded), decimals by Python's decimal.",
    ])

    def add(row_id, text, host, length, size=None, indicator_in=INDICATOR_PRESET):
        size = length if size is None else size
        try:
            outcome = number_outcome(text, host, length, size, indicator_in)
        except Ambiguous:
            return
        add_row(table, row_id, NVARCHAR, length_header(cesu8(text)), True, host, length, size,
                outcome, indicator_in=indicator_in)

    table.group("edge_cases", "the string converter's number edge cases")
    add("int2_blanks_42", " \t42 \r\n", INT2, 2)
    add("int2_empty", "", INT2, 2)
    add("int2_inner_blank", "4 2", INT2, 2)
    add("int2_70000", "70000", INT2, 2)
    add("uint1_300x", "300x", UINT1, 1)
    add("uint4_minus_zero", "-0", UINT4, 4)
    add("float_minus_1e39", "-1e39", FLOAT, 4)
    add("float_1e39", "1e39", FLOAT, 4)
    add("decimal_12.5", "12.5", DECIMAL, 0x40000501, 3)
    add("decimal_12.55", "12.55", DECIMAL, 0x40000501, 3)
    add("decimal_12.50", "12.50", DECIMAL, 0x40000501, 3)
    add("decfloat_intel_12", "1.5", DECFLOAT_INTEL, 12)

    table.group("integers", "each integer host type at its boundaries, signs, blanks, "
                "parser range and trailing text")
    for host, (low, high, size) in INTEGER_RANGES.items():
        texts = [str(low), str(high), str(low - 1), str(high + 1), "0", "+7", "-7", "007",
                 " 12 ", "", "x", "-", "12a", "1.5", "99999999999999999999999",
                 f"{high + 1}x", "1" * 64, "\t" + "9" * 10 + "\t", "0x10"]
        for n, text in enumerate(texts):
            add(f"{HOST_NAMES[host]}_{n:02d}", text, host, size)

    table.group("floating_point", "DOUBLE and FLOAT: correctly rounded, overflow error 10, "
                "FLOAT above its largest value\nerror 10 with the text unknown")
    texts = ["0", "-0", "1.5", "0.1", "-2.5e-3", ".5", "5.", "+1.5", "1e308", "1.7976931348623157e308",
             "1.7976931348623159e308", "1e309", "-1e309", "3.4028234663852886e38",
             "3.4028235e38", "3.40282357e38", "1e-30", "1.0000000596046448", "16777217",
             "123456789012345678901234567890", "1e", "1e+", "abc", ".", "1.2.3", " 2.5 ",
             "2.5x", "", "1" * 64, "-1e-300"]
    for host, size in ((DOUBLE, 8), (FLOAT, 4)):
        for n, text in enumerate(texts):
            add(f"{HOST_NAMES[host]}_{n:02d}", text, host, size)

    table.group("numeric", "NUMERIC: the numeric text parser, precision 38; error 12 for "
                "bad text, 10 beyond 38 integer digits")
    for n, text in enumerate(["", "0", "-12.50", "1.5", "  7  ", "9" * 38, "9" * 39,
                              "1" * 20 + "." + "2" * 25, "1e5", "abc", "0.000", "-0",
                              "12345678901234567890.123"]):
        add(f"numeric_{n:02d}", text, NUMERIC, 19)

    table.group("decfloat", "DECFLOAT: 8 bytes decimal64 (rounded half even; error 10 "
                "beyond its range),\n16 or more bytes decimal128, other lengths error 43")
    for n, text in enumerate(["1.5", "-0.0", "0", "1E6111", "1E-6176",
                              "12345678901234567890", "9999999999999999.5", "1E385", "1E400",
                              "1." + "3" * 40, "1" * 35, "abc", "", "  42  ", "1E6112"]):
        for host in (DECFLOAT_INTEL, DECFLOAT_IBM):
            for length in (8, 16, 20):
                add(f"{HOST_NAMES[host]}_{n:02d}_{length}", text, host, length)
    for length in (0, 4, 15):
        add(f"decfloat_ibm_length_{length}", "1.5", DECFLOAT_IBM, length)

    table.group("decimal", "DECIMAL: digits placed by precision and scale, DATA_TRUNC when "
                "fraction digits\nare dropped (also zeros), error 11 beyond P - S integer "
                "places, error 12 for bad text")
    texts = ["12.5", "-12.5", "0.005", "000123", "1.5E2", "1.5e-1", "123E-2", "0", "", "+7",
             "99999", "100000", "1234.5", "0.0", "1..2", "1.2E3.4", "1E2E3", "1-2", "abc",
             "12.5 ", "  -0.1", "00.00100"]
    for precision, scale in ((5, 1), (6, 0), (10, 4), (3, 3)):
        word = 0x40000000 | (precision << 8) | scale
        for n, text in enumerate(texts):
            add(f"decimal_{precision}_{scale}_{n:02d}", text, DECIMAL, word,
                (precision + 2) // 2)
    add("decimal_indicator_form", "12.5", DECIMAL, 8, 8, 0x40000501)
    add("decimal_indicator_short", "12.5", DECIMAL, 2, 2, 0x40000501)
    add("decimal_no_form", "12.5", DECIMAL, 8, 8)
    add("decimal_text_513", "1" * 513, DECIMAL, 0x40000501, 3)
    return table


# Dates and times from text ----------------------------------------------------

def scan_number(text, pos, width):
    """scanf %<width>hd at pos: (value, new pos) or None."""
    while pos < len(text) and text[pos] in BLANKS:
        pos += 1
    start, used = pos, 0
    if pos < len(text) and text[pos] in "+-" and used < width:
        pos += 1
        used += 1
    digit_start = pos
    while pos < len(text) and text[pos].isdigit() and used < width:
        pos += 1
        used += 1
    if pos == digit_start:
        return None
    return int(text[start:pos]), pos


def scan(text, pattern):
    """scanf with %Nhd fields, literal characters and blanks (any white space)."""
    values, pos, i = [], 0, 0
    while i < len(pattern):
        c = pattern[i]
        if c == "%":
            width = int(pattern[i + 1])
            got = scan_number(text, pos, width)
            if got is None:
                return values
            values.append(got[0])
            pos = got[1]
            i += 4
        elif c == " ":
            while pos < len(text) and text[pos] in BLANKS:
                pos += 1
            i += 1
        else:
            if pos >= len(text) or text[pos] != c:
                return values
            pos += 1
            i += 1
    return values


def month_days(year, month):
    if month == 2:
        return 29 if year % 4 == 0 and (year % 100 != 0 or year % 400 == 0) else 28
    return 30 if month in (4, 6, 9, 11) else 31


def date_valid(year, month, day):
    return year >= 0 and 1 <= month <= 12 and 1 <= day <= month_days(year, month)


def datetime_outcome(text, host):
    size = 16 if host == TIMESTAMP else 6
    outcome = Outcome(size)
    error = {DATE: 15, TIME: 19, TIMESTAMP: 23}[host]
    t = trim(text)
    if len(t) > 63:
        return outcome.fail(error)
    if host == DATE:
        values = scan(t, "%4hd-%2hd-%2hd")
        if len(values) < 3 or not date_valid(*values):
            return outcome.fail(error)
        data = struct.pack("<hHH", *values)
    elif host == TIME:
        values = scan(t, "%2hd:%2hd:%2hd")
        if len(values) < 3:
            return outcome.fail(error)
        h, m, s = values
        if not ((0 <= h <= 23 and 0 <= m <= 59 and 0 <= s <= 59) or (h, m, s) == (24, 0, 0) or
                (h, m, s) == (23, 59, 60)):
            return outcome.fail(error)
        data = struct.pack("<HHH", *values)
    else:
        head, point, fraction_text = t.partition(".")
        values = scan(head, "%4hd-%2hd-%2hd %2hd:%2hd:%2hd")
        if len(values) < 6:
            return outcome.fail(error)
        fraction = 0
        if point:
            if fraction_text == "" or fraction_text[0] in BLANKS + "+-" or \
                    fraction_text.isdigit() and len(fraction_text) > 9:
                raise Ambiguous("empty, signed or longer than nine digits")
            if not fraction_text.isdigit():
                return outcome.fail(error)  # the number does not use up the part
            fraction = int(fraction_text) * 10**(9 - len(fraction_text))
        year, month, day, h, m, s = values
        if not date_valid(year, month, day) or not (
                (0 <= h <= 23 and 0 <= m <= 59 and 0 <= s <= 59) or (h, m, s) == (23, 59, 60)):
            return outcome.fail(error)
        data = struct.pack("<hHHHHHI", *values, fraction)
    outcome.write(0, data)
    outcome.indicator = size
    return outcome


def datetime_table():
    table = converter_table("string_datetime_rows.inc", GENERATOR, [
        "String output converter: NVARCHAR text into DATE (year int16, month, day uint16),",
        "TIME (hour, minute, second uint16) and TIMESTAMP (year int16, month, day, hour,",
        "minute, second uint16, fraction uint32 ns); little-endian.",
    ])

    def add(row_id, text, host):
        try:
            outcome = datetime_outcome(text, host)
        except Ambiguous:
            return
        size = 16 if host == TIMESTAMP else 6
        add_row(table, row_id, NVARCHAR, length_header(cesu8(text)), True, host, size, size,
                outcome)

    table.group("edge_cases", "the string converter's date and time edge cases")
    add("date_2020_02_29", "2020-02-29", DATE)
    add("date_2019_02_29", "2019-02-29", DATE)
    add("time_24_00_00", "24:00:00", TIME)
    add("time_24_00_01", "24:00:01", TIME)
    add("timestamp_fraction_5", "2020-01-01 10:00:00.5", TIMESTAMP)
    table.group("date", "DATE: scanf %4hd-%2hd-%2hd, Gregorian leap years, error 15")
    for n, text in enumerate(["2000-02-29", "1900-02-29", "2024-12-31", "2024-13-01",
                              "2024-00-10", "2024-04-31", "2024-04-30", "0-1-1", "9999-12-31",
                              " 2024-1-5 ", "2024- 1- 5", "2024-01-05xyz", "2024-01", "2024",
                              "", "20240-01-01", "-2024-01-01", "2024/01/05", "2024-01-00",
                              "2024-01-05 10:00:00", "x" * 64]):
        add(f"date_{n:02d}", text, DATE)
    table.group("time", "TIME: scanf %2hd:%2hd:%2hd; 0-23 with 0-59, 24:00:00 and 23:59:60, "
                "error 19")
    for n, text in enumerate(["00:00:00", "23:59:59", "23:59:60", "22:59:60", "24:00:00",
                              "24:01:00", "12:60:00", "12:00:60", "1:2:3", "12:30", "",
                              "12:30:45.5", " 08:15:00 ", "-1:00:00", "12-30-45", "99:00:00"]):
        add(f"time_{n:02d}", text, TIME)
    table.group("timestamp", "TIMESTAMP: date and time (any white space between, also none), "
                "fraction scaled\nto nanoseconds; 24:00:00 is invalid, 23:59:60 valid; error 23")
    for n, text in enumerate(["2024-06-30 23:59:59", "2024-06-30 23:59:60", "2024-06-30 24:00:00",
                              "2024-06-30 12:00:00.123456789", "2024-06-30 12:00:00.000001",
                              "2024-06-3012:00:00", "2024-06-30\t 12:00:00", "2024-06-30",
                              "2024-06-30T12:00:00", "2024-02-30 00:00:00",
                              "2024-06-30 12:00:00.12a", "2024-06-30 12:00:00.5x",
                              "0000-01-01 00:00:00", "2024-06-30 12:60:00",
                              "2024-06-30 12:00:00.999999999"]):
        add(f"timestamp_{n:02d}", text, TIMESTAMP)
    return table


if __name__ == "__main__":
    sys.exit(main(HERE, [text_table(), number_table(), datetime_table()]))
