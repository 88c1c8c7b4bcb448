#!/usr/bin/env python3
"""The test server's value length header codec (calder_testserver.protocol.
indicator), an independent reading of the wire protocol, for the tests of
value_length_header.h. Reads a file of commands, one a line, and prints one
line for each:
  encode N      the header the codec writes for a value of N bytes (hex)
  encode null   the header of NULL (hex)
  decode HEX    ("-": no bytes) what the codec reads from those bytes as a whole field:
                "value N", "null" or "fail" (a header or value that runs
                past the bytes, or a reserved or negative header)
  length_header_reference.py COMMAND_FILE"""
import sys

from calder_testserver.protocol.indicator import decode_indicated, encode_indicated
from calder_testserver.protocol.wire import Cursor, ProtocolError


def encode(argument: str) -> str:
    if argument == "null":
        return encode_indicated(None).hex().upper()
    n = int(argument)
    field = encode_indicated(bytes(n))
    return field[: len(field) - n].hex().upper()


def decode(data: bytes) -> str:
    try:
        value = decode_indicated(Cursor(data))
    except ProtocolError:
        return "fail"
    return "null" if value is None else f"value {len(value)}"


def main() -> None:
    with open(sys.argv[1], encoding="ascii") as commands:
        for line in commands:
            verb, argument = line.split()
            if verb == "encode":
                print(encode(argument))
            else:
                print(decode(bytes.fromhex("" if argument == "-" else argument)))


if __name__ == "__main__":
    main()
