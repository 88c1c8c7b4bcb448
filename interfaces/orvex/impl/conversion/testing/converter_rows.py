"""The one row format of the output converter tables, shared by the
generators in this folder (see README.md).

Row: {group, id, type_code, value, has_header, host_type, buffer_length,
      buffer_size, terminate, chop_blanks, start_position, indicator_in,
      result, error, error_text, indicator, buffer}

- value: the wire bytes at DatabaseValue.value (hex, memory order); when
  has_header is false, DatabaseValue.length is their count.
- buffer_length: HostVariable's buffer length (for DECIMAL it may be the
  0x4000PPSS word); buffer_size: the bytes the test allocates, filled with
  FILL (0xEE) before the call.
- indicator_in: the value the length indicator holds before the call
  (INDICATOR_PRESET, -999, unless a row needs another one).
- result: what convertDatabaseToHostValue returns, or, when error is not 0,
  the return code of the OutputConversionException (1 NOT_OK, 3 OVERFLOW);
  error: the runtime error index the exception carries (0: none);
  error_text: the exception's value text (nullptr: not checked).
- indicator: the indicator after the call (NOT_CHECKED = INT64_MIN: not
  checked); buffer: the whole buffer_size bytes after the call (nullptr: not
  checked); bytes the converter must not write are FILL.
No connection item is given (no type code remapping); the options not listed
are 0.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Table  # noqa: E402

FILL = 0xEE
INDICATOR_PRESET = -999
NOT_CHECKED = -2**63
OK, NOT_OK, DATA_TRUNC, OVERFLOW, NO_DATA_FOUND = 0, 1, 2, 3, 100

COLUMNS = ["group", "id", "type_code", "value", "has_header", "host_type", "buffer_length",
           "buffer_size", "terminate", "chop_blanks", "start_position", "indicator_in",
           "result", "error", "error_text", "indicator", "buffer"]

# Host types (ORVEX_HostType).
BINARY, ASCII, UTF8 = 1, 2, 4
UINT1, INT1, UINT2, INT2, UINT4, INT4, UINT8, INT8 = range(5, 13)
DOUBLE, FLOAT, DATE, TIME, TIMESTAMP, NUMERIC = 13, 14, 15, 16, 17, 18
UCS2_BE, UCS2_LE, DECIMAL, PACKED_8_3, PACKED_15_3 = 20, 21, 29, 30, 31
ASCII_7BIT, DECFLOAT_IBM, CESU8, UCS4_BE, UCS4_LE, DECFLOAT_INTEL = 33, 34, 37, 41, 42, 43
INTEGER_HOSTS = {UINT1: (1, False), INT1: (1, True), UINT2: (2, False), INT2: (2, True),
                 UINT4: (4, False), INT4: (4, True), UINT8: (8, False), INT8: (8, True)}
HOST_NAMES = {BINARY: "binary", ASCII: "ascii", UTF8: "utf8", UINT1: "uint1", INT1: "int1",
              UINT2: "uint2", INT2: "int2", UINT4: "uint4", INT4: "int4", UINT8: "uint8",
              INT8: "int8", DOUBLE: "double", FLOAT: "float", DATE: "date", TIME: "time",
              TIMESTAMP: "timestamp", NUMERIC: "numeric", UCS2_BE: "ucs2be", UCS2_LE: "ucs2le",
              DECIMAL: "decimal", PACKED_8_3: "packed8_3", PACKED_15_3: "packed15_3",
              ASCII_7BIT: "ascii7bit", DECFLOAT_IBM: "decfloat_ibm", CESU8: "cesu8",
              UCS4_BE: "ucs4be", UCS4_LE: "ucs4le", DECFLOAT_INTEL: "decfloat_intel"}

# Type codes (ORVEX_SQLType).
TINYINT, SMALLINT, INT, BIGINT = 1, 2, 3, 4
CHAR, VARCHAR1, NCHAR, NVARCHAR = 8, 9, 10, 11
BINARY_TYPE, VARBINARY, BSTRING, STRING, NSTRING = 12, 13, 33, 29, 30
VARCHAR2, SHORTTEXT, ALPHANUM, BRISCSTRUCT = 35, 52, 55, 49
ST_GEOMETRY, ST_POINT = 74, 75

FORMAT_NOTE = [
    "Row format and conventions: interfaces/orvex/impl/conversion/testing/README.md.",
    "value: wire bytes (hex); buffer_size bytes are filled with 0xEE before the call;",
    "indicator_in is the indicator's value before the call; result is the return value,",
    "or the exception's return code when error (the runtime error index) is not 0;",
    "error_text: the exception's value text; indicator INT64_MIN and buffer nullptr:",
    "not checked. No connection item; unlisted options are 0.",
]


def converter_table(file_name, generator, description):
    return Table(file_name, generator, description + FORMAT_NOTE, COLUMNS)


class Outcome:
    """What one conversion must leave behind."""

    def __init__(self, size, indicator_in=INDICATOR_PRESET):
        self.buffer = bytearray([FILL] * size)
        self.indicator = indicator_in
        self.result = OK
        self.error = 0
        self.error_text = None
        self.check_buffer = True
        self.check_indicator = True

    def write(self, offset, data):
        # A converter writes only inside the buffer length the application gave.
        if offset < 0 or offset + len(data) > len(self.buffer):
            raise ValueError(f"write of {len(data)} bytes at {offset} passes a buffer of "
                             f"{len(self.buffer)}")
        self.buffer[offset:offset + len(data)] = data

    def fail(self, error, result=NOT_OK, text=None, check_output=False):
        self.error, self.result, self.error_text = error, result, text
        self.check_buffer = self.check_buffer and check_output
        self.check_indicator = self.check_indicator and check_output
        return self


class ConversionError(Exception):
    def __init__(self, error, result=NOT_OK, text=None):
        super().__init__(error)
        self.error, self.result, self.text = error, result, text


def add_row(table, row_id, type_code, value, has_header, host_type, buffer_length, buffer_size,
            outcome, terminate=False, chop_blanks=False, start_position=0,
            indicator_in=INDICATOR_PRESET):
    table.row(row_id, type_code, bytes(value), has_header, host_type, buffer_length, buffer_size,
              terminate, chop_blanks, start_position, indicator_in, outcome.result,
              outcome.error, outcome.error_text,
              outcome.indicator if outcome.check_indicator else NOT_CHECKED,
              bytes(outcome.buffer) if outcome.check_buffer else None)


def length_header(data: bytes) -> bytes:
    n = len(data)
    if n <= 245:
        return bytes([n]) + data
    if n <= 0xFFFF:
        return bytes([246]) + n.to_bytes(2, "little") + data
    return bytes([247]) + n.to_bytes(4, "little") + data


def deliver_text(text: str, unit: int, big_endian: bool, buffer_length: int, terminate: bool,
                 outcome: Outcome) -> None:
    """deliverText / deliverTextUCS2 / deliverTextUCS4 of an ASCII text."""
    n = len(text)
    copied = 0
    if buffer_length >= unit:
        room = buffer_length // unit - (1 if terminate else 0)
        copied = min(n, room)
        for i, c in enumerate(text[:copied]):
            outcome.write(i * unit, ord(c).to_bytes(unit, "big" if big_endian else "little"))
        if terminate:
            outcome.write(copied * unit, bytes(unit))
    outcome.indicator = n * unit
    outcome.result = DATA_TRUNC if copied < n else OK


TEXT_UNITS = {ASCII: (1, False), UTF8: (1, False), CESU8: (1, False), ASCII_7BIT: (1, False),
              UCS2_BE: (2, True), UCS2_LE: (2, False), UCS4_BE: (4, True), UCS4_LE: (4, False)}
