"""The converter rules of the table generators agree with Python's codecs
wherever the whole value fits: what they cut or refuse is then the only part
that comes from the library's own rules."""

import glob
import os
import struct
import sys

import pytest

from calder_testserver.cpp_table import read_rows

TESTING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "interfaces",
                       "orvex", "impl", "conversion", "testing")
sys.path.insert(0, TESTING)

import binary_output_tables as binary  # noqa: E402
import converter_rows as rows  # noqa: E402
import integer_output_tables as integers  # noqa: E402
import string_output_tables as strings  # noqa: E402

CODECS = {rows.UTF8: "utf-8", rows.UCS2_BE: "utf-16-be", rows.UCS2_LE: "utf-16-le",
          rows.UCS4_BE: "utf-32-be", rows.UCS4_LE: "utf-32-le"}


def python_bytes(text, host):
    if host == rows.CESU8:
        return strings.cesu8(text)
    if host == rows.ASCII:
        return text.encode("latin-1")
    return text.encode(CODECS[host])


WHOLE_VALUES = [(sample, text, host) for sample, text in strings.SAMPLES
                for host in (rows.UTF8, rows.CESU8, rows.UCS2_BE, rows.UCS2_LE, rows.UCS4_BE,
                             rows.UCS4_LE, rows.ASCII)
                if host != rows.ASCII or all(ord(c) <= 255 for c in text)]


@pytest.mark.parametrize("sample, text, host", WHOLE_VALUES)
def test_whole_values_are_python_codec_output(sample, text, host):
    expected = python_bytes(text, host)
    size = len(expected) + 8
    value = rows.length_header(strings.cesu8(text))
    outcome = strings.text_outcome(rows.NVARCHAR, value, True, host, size, terminate=True)
    unit = rows.TEXT_UNITS[host][0]
    assert outcome.error == 0 and outcome.result == rows.OK
    assert bytes(outcome.buffer[:len(expected) + unit]) == expected + bytes(unit)
    assert outcome.indicator == (len(text) if host == rows.ASCII else len(expected))


def test_cesu8_writes_surrogate_pairs_as_two_three_byte_sequences():
    assert strings.cesu8("\U0001F600") == bytes.fromhex("EDA0BDEDB880")
    assert strings.characters(strings.cesu8("a\U0001F600")) == [
        (0x61, b"a"), (0x1F600, bytes.fromhex("EDA0BDEDB880"))]


@pytest.mark.parametrize("value", [0, -1, 255, -2**63, 2**63 - 1, 65535])
@pytest.mark.parametrize("host", [rows.ASCII, rows.UCS2_LE, rows.UCS4_BE])
def test_integer_text_is_python_str(value, host):
    expected = str(value).encode("ascii" if host == rows.ASCII else CODECS[host])
    outcome = integers.integer_outcome(rows.BIGINT, value, host, 128, 128)
    assert bytes(outcome.buffer[:len(expected)]) == expected
    assert outcome.indicator == len(expected) and outcome.result == rows.OK


@pytest.mark.parametrize("host", [rows.ASCII, rows.UCS2_BE, rows.UCS4_LE])
def test_hexadecimal_text_is_python_hex(host):
    data = bytes(range(0, 256, 7))
    value = rows.length_header(data)
    outcome = binary.binary_outcome(rows.VARBINARY, value, True, host, 1024)
    codec = {rows.ASCII: "ascii", rows.UCS2_BE: "utf-16-be", rows.UCS4_LE: "utf-32-le"}[host]
    expected = data.hex().upper().encode(codec)
    assert bytes(outcome.buffer[:len(expected)]) == expected
    assert outcome.indicator == len(expected)


@pytest.mark.parametrize("text", ["0.1", "-2.5e-3", "1e308", "16777217"])
def test_text_to_double_and_float_is_python_float(text):
    double = strings.number_outcome(text, rows.DOUBLE, 8, 8)
    assert bytes(double.buffer) == struct.pack("<d", float(text))
    single = strings.number_outcome(text, rows.FLOAT, 4, 4)
    if abs(float(text)) > 3.4028234663852886e38:
        assert single.error == 10
    else:
        assert bytes(single.buffer) == struct.pack("<f", float(text))


CONVERTER_TABLES = sorted(glob.glob(os.path.join(TESTING, "*_output_rows.inc")) +
                          glob.glob(os.path.join(TESTING, "string_*_rows.inc")))


@pytest.mark.parametrize("path", CONVERTER_TABLES, ids=os.path.basename)
def test_no_row_expects_a_write_outside_the_buffer(path):
    checked = 0
    for row in read_rows(path):
        if row["buffer"] is not None:
            assert len(row["buffer"]) == 2 * row["buffer_size"], row["id"]
            checked += 1
    assert checked
