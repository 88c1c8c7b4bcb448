"""Writes the reference tables of the client's character and binary
parameter translators as tab-separated files:

    python3 -m calder_testserver.translator_tables OUTDIR

creates OUTDIR when needed and writes into it (then prints their paths):

cesu8.tsv: host text of every code point class in every host encoding and
its CESU-8 (cesu8_reference). Columns:
    group       the code point class
    code_points the characters, as U+XXXX separated by blanks
    encoding    ASCII UTF8 UCS2BE UCS2LE UCS4BE UCS4LE CESU8
    host_hex    the host bytes
    cesu8_hex   the field value
    seven_bit   1 when every character is below U+0080, else 0
    splits      byte offsets, comma-separated, at which the host bytes may
                be split into two pieces whose CESU-8, put one after the
                other, is cesu8_hex (unit ends; character ends for UTF8;
                every byte for ASCII and CESU8); empty when none
A class the encoding cannot hold (ASCII above U+00FF) has no row.

hex_text.tsv: hexadecimal text for a binary parameter (hex_text_reference),
every text in every encoding that holds it. Columns:
    group       accepted or refused, and the rule the row tests
    encoding    as above
    host_hex    the host bytes of the text (its whole length is the value)
    result      ok, or error36 (the text is refused)
    value_hex   ok: the bytes (bytes.hex), empty for an empty value
    value_upper ok: the same as upper-case text (the client's text of a
                binary value in a message)
    quoted_hex  error36: the CESU-8 of the text the message quotes

parameter_field_headers.tsv: the field header of a value of a length
(protocol.parameter_fields). Columns:
    group       the rule
    type_code   the field's type code (a NULL form for NULL rows)
    long_form   1 when the 5-byte length header was asked for
    length      the value's length, -1 for NULL
    header_hex  the type code and length header; the value's bytes follow

Every file starts with the line of its column names. All fields are ASCII.
"""

import os
import sys

from .cesu8_reference import (HOST_ENCODINGS, cesu8, character_boundaries, code_points,
                              encode_host)
from .hex_text_reference import decode_hex_text, hex_of_bytes, hex_text_characters
from .protocol.parameter_fields import FIXED_LENGTHS, encode_parameter_field, null_type_code

CODE_POINT_CLASSES = [
    ("empty", ""),
    ("one-byte", "\x00\x01 A~\x7f"),
    ("two-byte-latin1", "\x80\xa0\xe9\xff"),
    ("two-byte", "\u0100\u03a9\u07ff"),
    ("three-byte", "\u0800\u20ac\ud7ff\ue000\ufffd\uffff"),
    ("lone-high-surrogate", "\ud800\udbff"),
    ("lone-low-surrogate", "\udc00\udfff"),
    ("surrogate-pair-units", "\ud83d\ude00"),
    ("supplementary", "\U00010000\U0001f600\U0010ffff"),
    ("mixed", "a\xe9\u20ac\U0001f600z"),
    ("trailing-blanks", "ab  "),
]

HEX_TEXTS = [
    ("ok-empty", ""),
    ("ok-blanks-only", "   "),
    ("ok-whitespace-only", " \t\n\v\f\r"),
    ("ok-pairs", "0aFf"),
    ("ok-surrounded", "  0aFf \t"),
    ("ok-odd", "abc"),
    ("ok-odd-one", "7"),
    ("ok-odd-five", "12345"),
    ("ok-every-digit", "0123456789abcdefABCDEF"),
    ("ok-trailing-blanks", "00ff  "),
    ("ok-leading-newline", "\n\r1f"),
    ("refused-prefix", "0x1F"),
    ("refused-inner-blank", "12 34"),
    ("refused-inner-tab", "12\t34"),
    ("refused-digit-after-blank", "  12 3  "),
    ("refused-bad-digit", "1G"),
    ("refused-sign", "-1"),
    ("refused-zero-character", "1\x002"),
    ("refused-latin1", "\xe91"),
    ("refused-fullwidth-digit", "\uff11\uff12"),
    ("refused-arabic-digit", "\u0661"),
    ("refused-supplementary", "1\U0001f600"),
    ("refused-no-break-space", "\xa012"),
]

FIELD_LENGTHS = [0, 1, 245, 246, 65535, 65536]


def _hosts(text: str):
    """(encoding, host bytes) of text in every host encoding that holds it."""
    for encoding in HOST_ENCODINGS:
        try:
            yield encoding, encode_host(text, encoding)
        except UnicodeEncodeError:
            pass


def cesu8_rows() -> list[list[str]]:
    rows = []
    for group, text in CODE_POINT_CLASSES:
        value = cesu8(text)
        for encoding, host in _hosts(text):
            rows.append([group, code_points(text), encoding, host.hex(), value.hex(),
                         "1" if all(b < 0x80 for b in value) else "0",
                         ",".join(str(s) for s in character_boundaries(text, encoding))])
    return rows


def hex_text_rows() -> list[list[str]]:
    rows = []
    for group, text in HEX_TEXTS:
        for encoding, host in _hosts(text):
            result = decode_hex_text(hex_text_characters(host, encoding))
            if result.value is not None:
                rows.append([group, encoding, host.hex(), "ok", result.value.hex(),
                             hex_of_bytes(result.value), ""])
            else:
                rows.append([group, encoding, host.hex(), "error36", "", "",
                             cesu8(result.quoted).hex()])
    return rows


def _header(type_code: int, value: bytes | None, long_form: bool = False) -> str:
    field = encode_parameter_field(type_code, value, long_form)
    return field[:len(field) - (0 if value is None else len(value))].hex()


def field_header_rows() -> list[list[str]]:
    rows = []
    for type_code in (29, 13, 12, 33, 90):
        for long_form in (False, True):
            for length in FIELD_LENGTHS:
                rows.append(["variable-length", str(type_code), str(int(long_form)), str(length),
                             _header(type_code, bytes(length), long_form)])
    for type_code, length in sorted(FIXED_LENGTHS.items()):
        rows.append(["fixed-length", str(type_code), "0", str(length),
                     _header(type_code, bytes(length))])
    for type_code in (29, 13, 12, 33, 1, 5):
        rows.append(["null", str(null_type_code(type_code)), "0", "-1", _header(type_code, None)])
    return rows


TABLES = {
    "cesu8.tsv": (["group", "code_points", "encoding", "host_hex", "cesu8_hex", "seven_bit",
                   "splits"], cesu8_rows),
    "hex_text.tsv": (["group", "encoding", "host_hex", "result", "value_hex", "value_upper",
                      "quoted_hex"], hex_text_rows),
    "parameter_field_headers.tsv": (["group", "type_code", "long_form", "length",
                                     "header_hex"], field_header_rows),
}


def write_tables(directory: str) -> list[str]:
    """Writes every table into directory; the paths written."""
    os.makedirs(directory, exist_ok=True)
    paths = []
    for name, (columns, rows) in TABLES.items():
        path = os.path.join(directory, name)
        with open(path + ".tmp", "w", encoding="ascii", newline="\n") as out:
            for row in [columns] + rows():
                out.write("\t".join(row) + "\n")
        os.replace(path + ".tmp", path)
        paths.append(path)
    return paths


def main(argv: list[str] | None = None) -> int:
    argv = sys.argv[1:] if argv is None else argv
    if len(argv) != 1 or argv[0].startswith("-"):
        print("usage: python3 -m calder_testserver.translator_tables OUTDIR", file=sys.stderr)
        return 2
    for path in write_tables(argv[0]):
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
