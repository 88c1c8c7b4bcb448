"""The expected PARAMETERS part field of a host value, and the fields that
bytes decode to: the reference the client's translator tests call.

    python3 -m calder_testserver.parameter_fields encode TYPE HOST [HEX] [--long]
    python3 -m calder_testserver.parameter_fields decode HEX
    python3 -m calder_testserver.parameter_fields batch

encode: TYPE is the field's type code (decimal); HOST the host type of the
value: BINARY (1), ASCII (2), UTF8 (4), UCS2BE (20), UCS2LE (21), CESU8 (37),
UCS4BE (41), UCS4LE (42), by name in any case or by number, or NULL (no HEX);
HEX the host bytes (empty for an empty value; "-": read from standard
input, for every HEX here). --long asks for the 5-byte
length header. It prints the field as lower-case hex and a line feed.
  - character type codes (CHAR 8, VARCHAR1 9, NCHAR 10, NVARCHAR 11, STRING
    29, NSTRING 30, VARCHAR2 35, SHORTTEXT 52, ALPHANUM 55) take character
    host data, converted to CESU-8 (cesu8_reference);
  - binary type codes (BINARY 12, VARBINARY 13, BSTRING 33, ST_GEOMETRY 74,
    ST_POINT 75) take BINARY data as it is, or character data as
    hexadecimal text (hex_text_reference);
  - every other type code takes BINARY data, of the type's size when it is
    fixed-length.
When the reference refuses the value it prints one line "error KIND: text"
and exits with 1. KIND is hex (the hexadecimal text is refused: runtime
error 36 on the client), host (the host bytes are not valid in their
encoding; the reference has no answer), type (the type code does not take
that host type, or has no NULL form) or length (a fixed-length value of another size, or a value
of 2**31 bytes or more).

decode: HEX holds whole fields; one line per field, tab-separated: type
code, header length (1, 2, 4 or 6, type code included), value length (-1
for NULL), value as lower-case hex, and for a character type code's value
its text as code points ("U+0061 U+1F600", a surrogate pair joined), or
"not-cesu8" when the bytes are not CESU-8 (empty for other fields). Bytes that are not whole fields print
one line "error: text" and exit with 1.

batch: each line of standard input is an encode or decode command line
(words separated by blanks, '' an empty HEX; HEX not "-"); prints what that command prints, then the line
"exit N" with its exit status; exits 0 at the end of the input. One process
for many fields.

Exit status 2 for a bad command line.
"""

import argparse
import sys

from . import cesu8_reference
from .hex_text_reference import decode_hex_text, hex_text_characters
from .protocol.errors import ProtocolError
from .protocol.parameter_fields import (NULLABLE_TYPE_CODES, ParameterField,
                                        decode_parameter_fields, encode_parameter_field,
                                        is_null_type_code)

CHARACTER_TYPE_CODES = frozenset({8, 9, 10, 11, 29, 30, 35, 52, 55})
BINARY_TYPE_CODES = frozenset({12, 13, 33, 74, 75})
BINARY_HOST = "BINARY"
NULL_HOST = "NULL"


class Refusal(Exception):
    """The reference gives no field for the value; kind says why."""

    def __init__(self, kind: str, text: str):
        super().__init__(f"{kind}: {text}")
        self.kind = kind


def host_type(name: str) -> str:
    """BINARY, NULL or a host encoding of cesu8_reference."""
    upper = str(name).upper()
    if upper in (BINARY_HOST, "1"):
        return BINARY_HOST
    if upper == NULL_HOST:
        return NULL_HOST
    return cesu8_reference.host_encoding(upper)


def field_value(type_code: int, host: str, data: bytes) -> bytes:
    """The bytes the field of type_code carries for host data."""
    if type_code in CHARACTER_TYPE_CODES:
        if host == BINARY_HOST:
            raise Refusal("type", f"type code {type_code} takes character host data here")
        try:
            return cesu8_reference.cesu8_of_host(data, host)
        except UnicodeError as e:
            raise Refusal("host", f"not {host} text: {e}") from None
    if host == BINARY_HOST:
        return bytes(data)
    if type_code not in BINARY_TYPE_CODES:
        raise Refusal("type", f"type code {type_code} takes BINARY host data")
    try:
        text = hex_text_characters(data, host)
    except UnicodeError as e:
        raise Refusal("host", f"not {host} text: {e}") from None
    decoded = decode_hex_text(text)
    if decoded.value is None:
        raise Refusal("hex", f"invalid hexadecimal text {decoded.quoted!r}")
    return decoded.value


def expected_field(type_code: int, host: str, data: bytes = b"",
                   long_form: bool = False) -> bytes:
    """The whole field (type code, header, value) of a host value."""
    host = host_type(host)
    if not 0 <= type_code <= 0xFF:
        raise Refusal("type", f"type code {type_code} is not a byte")
    if host == NULL_HOST and type_code not in NULLABLE_TYPE_CODES:
        raise Refusal("type", f"type code {type_code} has no NULL form")
    if host != NULL_HOST and is_null_type_code(type_code):
        raise Refusal("type", f"the NULL type code {type_code} carries no value")
    value = None if host == NULL_HOST else field_value(type_code, host, data)
    try:
        return encode_parameter_field(type_code, value, long_form)
    except ValueError as e:
        raise Refusal("length", str(e)) from None


def _text_column(field: ParameterField) -> str:
    if field.value is None or field.type_code not in CHARACTER_TYPE_CODES:
        return ""
    try:
        return cesu8_reference.code_points(cesu8_reference.text_of_cesu8(field.value))
    except UnicodeDecodeError:
        return "not-cesu8"


def decoded_lines(data: bytes) -> list[str]:
    """The decode command's output lines for whole fields."""
    return [f"{f.type_code}\t{f.header_length}\t{-1 if f.value is None else len(f.value)}\t"
            f"{'' if f.value is None else f.value.hex()}\t{_text_column(f)}"
            for f in decode_parameter_fields(data)]


def _hex_argument(text: str) -> bytes:
    # "-": the hex is standard input (a value of 64 KiB or more is longer
    # than one command-line argument may be).
    if text == "-":
        text = sys.stdin.read()
    try:
        return bytes.fromhex(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not hexadecimal bytes: {text!r}") from None


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog="python3 -m calder_testserver.parameter_fields",
                                     description="PARAMETERS part fields of host values")
    commands = parser.add_subparsers(dest="command", required=True)
    encode = commands.add_parser("encode", help="the field of a host value")
    encode.add_argument("type_code", type=int)
    encode.add_argument("host")
    encode.add_argument("data", nargs="?", type=_hex_argument, default=None)
    encode.add_argument("--long", action="store_true", help="the 5-byte length header")
    decode = commands.add_parser("decode", help="the fields of bytes")
    decode.add_argument("data", type=_hex_argument)
    commands.add_parser("batch", help="one encode or decode command line a line of standard input")
    return parser


def _batch(parser: argparse.ArgumentParser) -> int:
    """Runs each line of standard input as the words of an encode or decode
    command line, printing its output and then "exit N", N its status."""
    for line in sys.stdin:
        words = ["" if w in ("''", '""') else w for w in line.split()]
        if not words:
            continue
        if words[0] not in ("encode", "decode") or "-" in words:
            print(f"{parser.prog}: a batch line is an encode or decode command line "
                  "without '-'", file=sys.stderr)
            status = 2
        else:
            try:
                status = main(words)
            except SystemExit as e:
                status = e.code if isinstance(e.code, int) else 2
        print(f"exit {status}", flush=True)
    return 0


def main(argv: list[str] | None = None) -> int:
    parser = _parser()
    args = parser.parse_args(argv)
    if args.command == "batch":
        return _batch(parser)
    if args.command == "decode":
        try:
            lines = decoded_lines(args.data)
        except ProtocolError as e:
            print(f"error: {e}")
            return 1
        for line in lines:
            print(line)
        return 0
    try:
        host = host_type(args.host)
    except ValueError as e:
        parser.error(str(e))
    if (host == NULL_HOST) != (args.data is None):
        parser.error("NULL takes no HEX; every other host type takes one")
    try:
        field = expected_field(args.type_code, host, args.data or b"", args.long)
    except Refusal as e:
        print(f"error {e}")
        return 1
    print(field.hex())
    return 0


if __name__ == "__main__":
    sys.exit(main())
