#!/usr/bin/python3
"""Writes dispatch_rows.inc (every type code 0..90 against every host type
0..45: does convertDatabaseToHostValue refuse the pair with runtime error
69?) and dispatch_remap_rows.inc (the type code a column is read as, by the
connection's data format version). The matrix is written out here from the
dispatcher's table, independently of the C++ one.

Run from anywhere: /usr/bin/python3 dispatch_tables.py [--check]
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "testserver"))

from calder_testserver.cpp_table import Table, main  # noqa: E402

GENERATOR = "dispatch_tables.py"
TEXT = {2, 4, 37}
INTS = set(range(5, 13))
INT_HOSTS = TEXT | INTS | {13, 14, 18, 20, 21, 29, 34, 41, 42, 43}
BIGINT_HOSTS = INT_HOSTS | {30, 31}
MATRIX = {}
for code in (1, 2, 3, 28):
    MATRIX[code] = INT_HOSTS
for code in (4, 5, 76, 81, 82):
    MATRIX[code] = BIGINT_HOSTS
for code in (6, 7):
    MATRIX[code] = INT_HOSTS | {30}
for code in (8, 9, 10, 11, 29, 30, 35, 52):
    MATRIX[code] = {1, 2, 4} | INTS | {13, 14, 15, 16, 17, 18, 20, 21, 29, 34, 37, 41, 42, 43}
for code in (12, 13, 33, 74, 75):
    MATRIX[code] = {1, 2, 4, 37, 20, 21, 41, 42}
for code in (14, 15, 16):
    MATRIX[code] = TEXT | {15, 16, 17, 20, 21, 41, 42}
MATRIX[45] = {2, 20, 21}  # TABLE: accepted, but refused by its converter (error 69 too)
MATRIX[49] = {1, 2, 20, 21}
MATRIX[55] = TEXT | {20, 21, 41, 42}
for code in (61, 62, 63, 64):
    MATRIX[code] = TEXT | {33} | INTS | {15, 16, 17, 20, 21, 41, 42}
HOST_TYPES = range(0, 46)
TYPE_CODES = range(0, 91)


def dispatch_table():
    table = Table("dispatch_rows.inc", GENERATOR, [
        "convertDatabaseToHostValue(type_code, value, host_type, ...) without connection",
        "item: refused is true when the call throws OutputConversionException with runtime",
        "error 69 (NOT_OK) before any value byte is read, whatever the value; false when",
        "the pair reaches a converter (which may still fail in its own ways, but not with",
        "69). TABLE (45) pairs are accepted by the matrix and refused by the TABLE",
        "converter (no business-suite SQL mode without connection item): refused.",
    ], ["group", "id", "type_code", "host_type", "refused"])
    for group, comment, codes in [
            ("listed", "type codes the matrix lists, against every host type", sorted(MATRIX)),
            ("unlisted", "type codes the matrix does not list: every host type refused",
             [c for c in TYPE_CODES if c not in MATRIX])]:
        table.group(group, comment)
        for code in codes:
            for host in HOST_TYPES:
                refused = code == 45 or host not in MATRIX.get(code, set())
                table.row(f"type_{code}_host_{host}", code, host, refused)
    return table


def remap_table():
    table = Table("dispatch_remap_rows.inc", GENERATOR, [
        "The type code the dispatcher reads a column as: with a connection item, ALPHANUM",
        "(55) is NVARCHAR (11) at data format version 3 and lower, DATE (14) is DAYDATE",
        "(63) and TIME (15) SECONDTIME (64) at version 3 and higher; without one nothing",
        "changes. A test can check it through the converter that runs (for example",
        "DAYDATE accepts host type 33, DATE does not; NVARCHAR accepts BINARY, ALPHANUM",
        "does not).",
    ], ["group", "id", "type_code", "has_connection", "data_format_version", "read_as"])
    table.group("remap", "every version from 0 to 9 for the remapped codes and TIMESTAMP")
    for code in (55, 14, 15, 16, 11, 3):
        for version in range(0, 10):
            read_as = code
            if code == 55 and version <= 3:
                read_as = 11
            if code == 14 and version >= 3:
                read_as = 63
            if code == 15 and version >= 3:
                read_as = 64
            table.row(f"type_{code}_version_{version}", code, True, version, read_as)
        table.row(f"type_{code}_no_connection", code, False, 3, code)
    return table


if __name__ == "__main__":
    sys.exit(main(HERE, [dispatch_table(), remap_table()]))
