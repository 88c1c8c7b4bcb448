import struct

import pytest

from calder_testserver.protocol import (Option, Part, PartKind, ProtocolError, TypeCode,
                                        decode_multiline_options, decode_options,
                                        encode_option, multiline_options_part, option_value,
                                        options_part)

ONE_OF_EACH = [
    (Option(1, TypeCode.TINYINT, 200), b"\x01\x01\xc8"),
    (Option(2, TypeCode.INT, -2), b"\x02\x03\xfe\xff\xff\xff"),
    (Option(3, TypeCode.BIGINT, 2**40), b"\x03\x04" + (2**40).to_bytes(8, "little")),
    (Option(4, TypeCode.DOUBLE, 0.5), b"\x04\x07" + struct.pack("<d", 0.5)),
    (Option(5, TypeCode.BOOLEAN, True), b"\x05\x1c\x01"),
    (Option(6, TypeCode.STRING, b"abc"), b"\x06\x1d\x03\x00abc"),
    (Option(7, TypeCode.NSTRING, b""), b"\x07\x1e\x00\x00"),
    (Option(200, TypeCode.BSTRING, b"\0\1"), b"\xc8\x21\x02\x00\x00\x01"),
]


def test_option_bytes_and_round_trip():
    part = options_part(PartKind.CONNECTOPTIONS, [o for o, _ in ONE_OF_EACH])
    assert part.data == b"".join(b for _, b in ONE_OF_EACH)
    assert part.argument_count == len(ONE_OF_EACH)
    assert decode_options(part) == [o for o, _ in ONE_OF_EACH]
    assert option_value(decode_options(part), 6) == b"abc"
    assert option_value(decode_options(part), 99, -1) == -1


def test_boolean_reads_any_non_zero_byte_as_true():
    assert decode_options(Part(PartKind.TRANSACTION_FLAGS, b"\x01\x1c\x02", 1)) == [
        Option(1, TypeCode.BOOLEAN, True)]


def test_multiline_options_round_trip():
    lines = [[Option(1, TypeCode.STRING, b"host"), Option(2, TypeCode.INT, 30015)], [],
             [Option(3, TypeCode.BOOLEAN, False)]]
    part = multiline_options_part(PartKind.TOPOLOGY_INFORMATION, lines)
    assert part.argument_count == 3
    assert part.data[:2] == b"\x02\x00" and part.data[16:18] == b"\x00\x00"
    assert decode_multiline_options(part) == lines


@pytest.mark.parametrize("multi_line, data, count, message", [
    (False, b"\x01\x02\x00", 1, "type code 2"),
    (False, b"\x01\x22\x00", 1, "type code 34"),
    (False, b"\x01\x00", 1, "type code 0"),
    (False, b"\x01\x1d\xff\xff", 1, "negative length -1"),
    (False, b"\x01\x1d\x04\x00abc", 1, "needs 4 bytes, 3 remain"),
    (False, b"\x01\x03\x00\x00\x00", 1, "needs 4 bytes, 3 remain"),
    (False, b"\x01\x1c\x01", 2, "option id needs 1 bytes, 0 remain"),
    (False, b"\x01\x1c\x01\x02\x1c\x00", 1, "3 bytes follow the 1 options"),
    (True, b"\x01\x00\x01\x1e\x00\x00", 1, "type code 30, which no multi-line"),
    (True, b"\xff\xff", 1, "negative option count"),
    (True, b"\x02\x00\x01\x1c\x01", 1, "option id needs 1 bytes"),
    (True, b"\x00\x00\x00", 1, "1 bytes follow the 1 lines"),
])
def test_malformed_options(multi_line, data, count, message):
    decode = decode_multiline_options if multi_line else decode_options
    with pytest.raises(ProtocolError, match=message):
        decode(Part(PartKind.CONNECTOPTIONS, data, count))


@pytest.mark.parametrize("option, multi_line, message", [
    (Option(1, TypeCode.STRING, b"x" * 32768), False, "32768 bytes exceed 32767"),
    (Option(1, TypeCode.STRING, "text"), False, "takes bytes"),
    (Option(1, TypeCode.NSTRING, b""), True, "NSTRING is not allowed"),
    (Option(1, TypeCode.INT, 2**31), False, "does not fit"),
    (Option(1, TypeCode.BOOLEAN, 1), False, "takes a bool"),
    (Option(1, 2, 0), False, "cannot be an option type"),
    (Option(256, TypeCode.INT, 0), False, "option 256 id"),
])
def test_encoder_refuses_values_options_cannot_carry(option, multi_line, message):
    with pytest.raises(ValueError, match=message):
        encode_option(option, multi_line)
