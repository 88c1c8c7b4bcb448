"""Python's re beside the regular-expression engine: every row of
kelp/regexp/testdata/match_cases.tsv that names the reference P is matched
with re.fullmatch on bytes (re.M, so that ^ and $ also match next to a
line feed, as the engine's do) and must give the row's outcome; a compile
error must be an error of re. The engine and std::regex check the same
table in kelp/regexp/regex_differential_test.cpp.

Usage: regexp_python_reference.py TABLE"""
import os
import re
import sys
import unittest
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from case_table import rows  # noqa: E402

TABLE = None


def outcome(pattern, text):
    try:
        with warnings.catch_warnings():
            warnings.simplefilter('error')
            expression = re.compile(pattern, re.M)
    except (re.error, FutureWarning, OverflowError):
        return [b'error']
    match = expression.fullmatch(text)
    if match is None:
        return [b'nomatch']
    return [b'match'] + [g if g is not None else b'(unset)' for g in match.groups()]


class PythonReference(unittest.TestCase):
    def test_table(self):
        checked = 0
        for number, fields in rows(TABLE):
            references, pattern, text, expected = fields[0], fields[1], fields[2], fields[3:]
            if b'P' not in references:
                continue
            checked += 1
            if expected[0].startswith(b'error_'):
                expected = [b'error']
            with self.subTest(line=number, pattern=pattern, text=text):
                self.assertEqual(outcome(pattern, text), expected)
        self.assertGreater(checked, 100)


if __name__ == '__main__':
    TABLE = sys.argv.pop(1)
    unittest.main()
