#!/usr/bin/python3
"""Writes the reference tables of the translators' tests from Python's codecs:

* cesu8_rows.inc: host text of every character host encoding and its CESU-8
  form. Host bytes come from the codecs latin-1 (ASCII host type), utf-8,
  utf-16-be/-le (UCS-2), utf-32-be/-le (UCS-4), all with surrogatepass; the
  CESU-8 form is every UTF-16 code unit of utf-16-be encoded alone by
  utf-8 with surrogatepass.
* hex_text_rows.inc: hexadecimal text in every character host encoding and
  the bytes it spells by bytes.fromhex (an odd digit count is read with a
  leading 0), or no bytes when the text is not optional whitespace, digits
  of string.hexdigits, optional whitespace; the upper-case text of the bytes
  by bytes.hex().

Run from anywhere: /usr/bin/python3 cesu8_and_hex_tables.py [--check]
"""

import os
import string
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Table, main  # noqa: E402

GENERATOR = "cesu8_and_hex_tables.py"

# ORVEX_HostType and the codec of each character host type.
HOSTS = [
    (2, "ascii", "latin-1"),
    (4, "utf8", "utf-8"),
    (20, "ucs2_be", "utf-16-be"),
    (21, "ucs2_le", "utf-16-le"),
    (41, "ucs4_be", "utf-32-be"),
    (42, "ucs4_le", "utf-32-le"),
    (37, "cesu8", None),
]


def cesu8(text: str) -> bytes:
    units = text.encode("utf-16-be", "surrogatepass")
    out = bytearray()
    for i in range(0, len(units), 2):
        out += chr(int.from_bytes(units[i:i + 2], "big")).encode("utf-8", "surrogatepass")
    return bytes(out)


def host_bytes(codec, text: str):
    """The host bytes of text, or None when the host cannot hold it."""
    if codec is None:
        return cesu8(text)
    try:
        return text.encode(codec, "surrogatepass")
    except UnicodeEncodeError:
        return None


SAMPLES = [
    ("empty", ""),
    ("ascii_letter", "A"),
    ("ascii_top", "\x7f"),
    ("nul", "a\x00b"),
    ("latin1", "\xe9"),
    ("latin1_top", "\xff"),
    ("two_byte_top", "\u07ff"),
    ("three_byte_first", "\u0800"),
    ("euro", "\u20ac"),
    ("bmp_top", "\uffff"),
    ("lone_high_surrogate", "\ud800"),
    ("lone_low_surrogate", "\udfff"),
    ("supplementary_first", "\U00010000"),
    ("emoji", "\U0001f600"),
    ("supplementary_top", "\U0010ffff"),
    ("mixed", "caf\xe9 \u20ac \U0001f600!"),
    ("blanks", "ab  "),
    ("long_ascii", "x" * 300),
    ("long_mixed", "\xe9\u20ac\U0001f600" * 40),
    # Runs of 7-bit characters around eight bytes before, between and after
    # others (the converter copies such runs eight bytes a step).
    ("run_7_then_euro", "abcdefg\u20ac"),
    ("run_8_then_latin1", "abcdefgh\xe9"),
    ("run_9_then_emoji", "abcdefghi\U0001f600"),
    ("run_16_latin1_run_3", "0123456789abcdef\xe9xyz"),
    ("latin1_then_run_17", "\xe9" + "0123456789abcdefg"),
    ("run_8_top_then_80", "abcdefg\x7f\x80"),
    ("run_24", "x" * 24),
]


def cesu8_table() -> Table:
    table = Table("cesu8_rows.inc", GENERATOR,
                  ["Character host text and its CESU-8 form (codecs with surrogatepass)."],
                  ["group", "id", "host_type", "host", "cesu8"])
    for host_type, name, codec in HOSTS:
        table.group(name, f"host type {host_type}")
        for sample_id, text in SAMPLES:
            data = host_bytes(codec, text)
            if data is None:
                continue
            table.row(sample_id, host_type, data, cesu8(text))
    return table


HEX_TEXTS = [
    ("empty", ""),
    ("blanks_only", "   "),
    ("one_byte", "00"),
    ("mixed_case", "0aFf"),
    ("surrounded", "  0aFf \t"),
    ("all_whitespace_kinds", "\t\n\x0b\x0c\r 12 \t\n\x0b\x0c\r"),
    ("odd", "abc"),
    ("odd_one", "f"),
    ("every_digit", "0123456789abcdefABCDEF"),
    ("long", "".join(f"{i:02x}" for i in range(256))),
    ("prefix_0x", "0x1F"),
    ("inner_blank", "12 34"),
    ("bad_digit", "1G"),
    ("nul_digit", "12\x0034"),
    ("non_ascii_digit", "\xe91"),
    ("fullwidth_digit", "\uff11\uff12"),
    ("leading_blanks_bad", "  zz"),
]


def hex_bytes_of(text: str):
    ws = " \t\n\x0b\x0c\r"
    stripped = text.strip(ws)
    if any(c in ws for c in stripped) or any(c not in string.hexdigits for c in stripped):
        return None
    digits = stripped if len(stripped) % 2 == 0 else "0" + stripped
    return bytes.fromhex(digits)


def hex_table() -> Table:
    table = Table("hex_text_rows.inc", GENERATOR,
                  ["Hexadecimal text and its bytes (bytes.fromhex; upper-case text by "
                   "bytes.hex); valid false: the text is refused."],
                  ["group", "id", "host_type", "text", "valid", "bytes", "upper"])
    for host_type, name, codec in HOSTS:
        table.group(name, f"host type {host_type}")
        for text_id, text in HEX_TEXTS:
            data = host_bytes(codec, text)
            if data is None:
                continue
            value = hex_bytes_of(text)
            table.row(text_id, host_type, data, value is not None, value or b"",
                      (value or b"").hex().upper())
    return table


if __name__ == "__main__":
    sys.exit(main(HERE, [cesu8_table(), hex_table()]))
