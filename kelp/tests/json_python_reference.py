"""Python's json module beside the tool's JSON reader: every row of
kelp/json/testdata/parse_cases.tsv says what json.loads does with its text
(same: it reads the value kelp reads, other: another value, error: it
refuses). Python's value is written the way json::write writes (names in
byte order, numbers cut to 32 bits, null as nothing, the same escapes) and
compared with kelp's rendering in the row; kelp's own reading of the rows
is checked in kelp/json/json_test.cpp.

Usage: json_python_reference.py TABLE"""
import json
import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from case_table import rows  # noqa: E402

TABLE = None


def escaped(text):
    """json::writeString of a string's UTF-8 bytes."""
    shortcuts = {0x22: b'\\"', 0x5C: b'\\\\', 0x2F: b'\\/', 0x08: b'\\b', 0x09: b'\\t',
                 0x0A: b'\\n', 0x0C: b'\\f', 0x0D: b'\\r'}
    out = bytearray()
    for byte in text.encode('utf-8', 'surrogatepass'):
        if byte in shortcuts:
            out += shortcuts[byte]
        elif byte < 0x20 or byte == 0x7F:
            out += b'\\u%04x' % byte
        else:
            out.append(byte)
    return bytes(out)


def rendering(value):
    """json::write of the value Python read."""
    if value is None:
        return b''
    if value is True:
        return b'true'
    if value is False:
        return b'false'
    if isinstance(value, (int, float)):
        if isinstance(value, float) and not math.isfinite(value):
            return b'-2147483648'
        cut = int(value)
        return b'%d' % (cut if -2147483648 <= cut <= 2147483647 else -2147483648)
    if isinstance(value, str):
        return b'"' + escaped(value) + b'"'
    if isinstance(value, list):
        return b'[' + b','.join(rendering(v) for v in value) + b']'
    members = sorted(value.items(), key=lambda item: item[0].encode('utf-8', 'surrogatepass'))
    return b'{' + b','.join(b'"' + escaped(k) + b'":' + rendering(v) for k, v in members) + b'}'


def python_outcome(text, kelp_rendering):
    try:
        value = json.loads(text)
    except (ValueError, UnicodeDecodeError):
        return b'error'
    if isinstance(value, dict) and rendering(value) == kelp_rendering:
        return b'same'
    return b'other'


class PythonReference(unittest.TestCase):
    def test_table(self):
        checked = 0
        for number, fields in rows(TABLE):
            text, _, kelp_rendering, python, _ = fields
            checked += 1
            with self.subTest(line=number, text=text):
                self.assertEqual(python_outcome(text, kelp_rendering), python)
        self.assertGreater(checked, 40)


if __name__ == '__main__':
    TABLE = sys.argv.pop(1)
    unittest.main()
