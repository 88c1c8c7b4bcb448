"""PARAMETERS part fields: the codec against fields written byte by byte."""

import pytest

from calder_testserver.protocol import Part, PartKind, ProtocolError
from calder_testserver.protocol.parameter_fields import (ParameterField, decode_parameter_fields,
                                                         decode_parameters_part,
                                                         encode_parameter_field, length_header)


def pattern(n: int) -> bytes:
    return bytes(i % 251 for i in range(n))


# type code, value, long form, the header expected in front of the value
FIELDS = [
    ("string", 29, b"abc", False, "1d03"),
    ("empty string", 29, b"", False, "1d00"),
    ("one-byte header at 245", 13, pattern(245), False, "0df5"),
    ("three-byte header at 246", 13, pattern(246), False, "0df6f600"),
    ("three-byte header at 65535", 13, pattern(65535), False, "0df6ffff"),
    ("five-byte header at 65536", 13, pattern(65536), False, "0df700000100"),
    ("long form of a short value", 29, b"abc", True, "1df703000000"),
    ("long form of an empty value", 12, b"", True, "0cf700000000"),
    ("encrypted value", 90, pattern(17), False, "5a11"),
    ("SMALLINT -2", 2, b"\xfe\xff", False, "02"),
    ("BIGINT 1", 4, (1).to_bytes(8, "little"), False, "04"),
    ("DECIMAL", 5, pattern(16), False, "05"),
    ("BOOLEAN", 28, b"\x01", False, "1c"),
    ("FIXED12", 82, pattern(12), False, "52"),
    ("TINYINT NULL", 1, None, False, "81"),
    ("STRING NULL", 29, None, False, "9d"),
    ("VARBINARY NULL", 13, None, False, "8d"),
    ("FIXED16 NULL", 76, None, False, "cc"),
]


@pytest.mark.parametrize("type_code, value, long_form, header",
                         [f[1:] for f in FIELDS], ids=[f[0] for f in FIELDS])
def test_field_forms(type_code, value, long_form, header):
    field = bytes.fromhex(header) + (value or b"")
    assert encode_parameter_field(type_code, value, long_form) == field
    decoded = decode_parameter_fields(field)
    assert decoded == [ParameterField(type_code | (0x80 if value is None else 0), value,
                                      len(bytes.fromhex(header)))]


def test_fields_follow_one_another_without_gaps():
    data = bytes.fromhex("1d026162" "9d" "0201ff" "0df700000000" "0d0111")
    assert [(f.type_code, f.value) for f in decode_parameter_fields(data)] == [
        (29, b"ab"), (157, None), (2, b"\x01\xff"), (13, b""), (13, b"\x11")]


@pytest.mark.parametrize("data, message", [
    ("1d", "length header of type code 29 needs 1"),
    ("1df8", "invalid length header byte 248"),
    ("1dff", "invalid length header byte 255"),  # NULL is the type code, not the header
    ("1df60a00" + "00" * 10, "length 10 in the 3-byte header form"),
    ("1df601", "uint16 length needs 2"),
    ("1df700000080", "2\\*\\*31 or more"),
    ("1d05616263", "5 bytes of the value needs 5 bytes, 3 remain"),
    ("03010203", "value of type code 3 needs 4 bytes, 3 remain"),
    ("b4", "type code 180 is the NULL form of no type"),  # SHORTTEXT has none
    ("1d0161" "ca", "type code 202 is the NULL form of no type"),
])
def test_malformed_fields(data, message):
    with pytest.raises(ProtocolError, match=message):
        decode_parameter_fields(bytes.fromhex(data))


@pytest.mark.parametrize("type_code, value, long_form, message", [
    (3, b"\x01", False, "holds 4 bytes, not 1"),
    (52, None, False, "no NULL form"),
    (129, b"", False, "carries no value"),
    (256, b"", False, "not a byte"),
])
def test_values_a_field_cannot_carry(type_code, value, long_form, message):
    with pytest.raises(ValueError, match=message):
        encode_parameter_field(type_code, value, long_form)


def test_length_header_limit():
    assert length_header(0x7FFFFFFF) == bytes.fromhex("f7ffffff7f")
    with pytest.raises(ValueError):
        length_header(0x80000000)


def parameters_part(argument_count: int) -> Part:
    row = bytes.fromhex("1d0161" "8d")
    return Part(PartKind.PARAMETERS, row * 2, argument_count)


def test_rows_of_a_parameters_part():
    rows = decode_parameters_part(parameters_part(2), 2)
    assert [[(f.type_code, f.value) for f in row] for row in rows] == [
        [(29, b"a"), (141, None)]] * 2


@pytest.mark.parametrize("part, per_row, message", [
    (parameters_part(3), 2, "4 fields are not 3 rows of 2"),
    (parameters_part(2), 3, "4 fields are not 2 rows of 3"),
    (Part(PartKind.PARAMETERS, b"\x1d\x02a", 1), 1, "needs 2 bytes, 1 remain"),
    (Part(PartKind.COMMAND, b"\x1d\x00", 1), 1, "is not PARAMETERS"),
])
def test_parameters_part_refused(part, per_row, message):
    with pytest.raises(ProtocolError, match=message):
        decode_parameters_part(part, per_row)
