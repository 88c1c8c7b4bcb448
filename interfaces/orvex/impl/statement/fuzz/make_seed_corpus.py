"""Writes the seed corpus of result_set_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

The seeds are query replies laid out as docs/wire-protocol.md describes
them ("Column values", "Result sets"): RESULTSETMETADATA descriptors of 24
bytes with their name area, a RESULTSETID, RESULTSET rows with a value and
the NULL form of each column type, FETCH replies after the first rows,
several results of a procedure call, the metadata extension area; and
copies with one thing broken (a name offset past the name area, a name
length past the part, no column or a huge column count, an unknown type
code, a field past the part, a row cut short, fewer fields than columns),
so that the fuzzer starts at the edges of the reader. Each is written in
the input layout of testing/reply_fuzz_input.h.
"""

import hashlib
import os
import struct
import sys

RESULTSET, RESULTSETID, RESULTSETMETADATA, STATEMENT_CONTEXT = 5, 13, 48, 39
LAST, NEXT, FIRST, ROW_NOT_FOUND, CLOSED = 0x01, 0x02, 0x04, 0x08, 0x10
NO_NAME = 0xFFFFFFFF


def length_header(n):
    if n <= 245:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xf6" + struct.pack("<H", n)
    return b"\xf7" + struct.pack("<I", n)


def text(value):
    data = value.encode("utf-8")
    return length_header(len(data)) + data


def flagged(fmt, value):
    return b"\x01" + struct.pack(fmt, value)


def decimal128(coefficient, exponent):
    """Binary integer decimal: the biased exponent above a 113-bit
    coefficient that fits the short form."""
    high = ((exponent + 6176) << 49) | (coefficient >> 64)
    return struct.pack("<QQ", coefficient & ((1 << 64) - 1), high)


def old_date(year, month, day):
    return struct.pack("<I", year | 0x8000 | (month - 1) << 16 | day << 24)


def old_time(hour, minute, millis):
    return struct.pack("<I", hour | 0x80 | minute << 8 | millis << 16)


# type code, descriptor length, fraction, [values], NULL form
TYPES = [
    (1, 3, 0, [flagged("<B", 7), flagged("<B", 255)], b"\x00"),
    (2, 5, 0, [flagged("<h", -32768), flagged("<h", 1234)], b"\x00"),
    (3, 10, 0, [flagged("<i", -1), flagged("<i", 2147483647)], b"\x00"),
    (4, 19, 0, [flagged("<q", -(1 << 63)), flagged("<q", 42)], b"\x00"),
    (81, 18, 3, [b"\x01" + struct.pack("<q", 123456)], b"\x00"),
    (82, 28, 4, [b"\x01" + struct.pack("<Qi", 99, -1)], b"\x00"),
    (76, 38, 5, [b"\x01" + struct.pack("<Qq", 1, 0)], b"\x00"),
    (5, 34, 32767, [decimal128(12345, -2), decimal128(0, 0)],
     struct.pack("<QQ", 0, 0x7000000000000000)),
    (6, 0, 0, [struct.pack("<f", 1.5)], b"\xff" * 4),
    (7, 0, 0, [struct.pack("<d", -2.25), struct.pack("<d", 1e300)], b"\xff" * 8),
    (28, 0, 0, [b"\x00", b"\x02"], b"\x01"),
    (63, 0, 0, [struct.pack("<I", 738000), struct.pack("<I", 0)], struct.pack("<I", 3652062)),
    (64, 0, 0, [struct.pack("<I", 1), struct.pack("<I", 86400)], struct.pack("<I", 86402)),
    (61, 0, 0, [struct.pack("<q", 638000000000000001)], struct.pack("<q", 3155380704000000001)),
    (62, 0, 0, [struct.pack("<q", 63800000001)], struct.pack("<q", 315538070401)),
    (14, 0, 0, [struct.pack("<I", 738000)], struct.pack("<I", 3652062)),
    (15, 0, 0, [struct.pack("<I", 3600)], struct.pack("<I", 86402)),
    (16, 0, 0, [old_date(2024, 2, 29) + old_time(23, 59, 59999)], b"\x00" * 8),
    (8, 10, 0, [text("abc       ")], b"\xff"),
    (9, 20, 0, [text("Ada"), text("")], b"\xff"),
    (11, 20, 0, [text("\u00e9t\u00e9"), b"\x06\xed\xa0\xbd\xed\xb8\x80"], b"\xff"),
    (29, 300, 0, [text("x" * 300)], b"\xff"),
    (52, 20, 0, [text("short text")], b"\xff"),
    (55, 10, 0, [b"\x04\x8a123", b"\x04\x00abc", b"\x00"], b"\xff"),
    (12, 4, 0, [b"\x04\x01\x02\x03\x04"], b"\xff"),
    (13, 16, 0, [b"\x03\xde\xad\x00", b"\x00"], b"\xff"),
    (33, 8, 0, [b"\x02\x00\x01"], b"\xff"),
    (74, 100, 0, [b"\x05\x01\x01\x00\x00\x00"], b"\xff"),
]


def metadata(columns, extension=None):
    """RESULTSETMETADATA data: the descriptors, the extension area (one
    flag byte per column, 16 bytes after a flag with bit 0), the names."""
    descriptors, names = b"", b""

    def name(value):
        nonlocal names
        if value is None:
            return NO_NAME
        at = len(names)
        names += text(value)
        return at

    for i, (code, length, fraction) in enumerate(columns):
        offsets = [name("T"), name("S"), name("C%d" % (i + 1)), name(None if i % 2 else "L")]
        descriptors += struct.pack("<BBhi4I", 0x01, code, fraction, length, *offsets)
    if extension is not None:
        for flag in extension:
            descriptors += bytes([flag]) + (b"\x00" * 16 if flag & 1 else b"")
    return descriptors + names


def part(kind, data, arguments, attributes=0):
    return struct.pack("<BBiH", kind, attributes, arguments, len(data)) + data


def next_reply():
    return part(0, b"", 0, 0xFF)


def seed(function_code, settings, parts):
    return struct.pack("<bB", function_code, settings) + b"".join(parts)


def query(columns, rows, count, attributes=LAST | FIRST, settings=0, extension=None,
          result_id=1):
    return [part(RESULTSETMETADATA, metadata(columns, extension), len(columns)),
            part(RESULTSETID, struct.pack("<Q", result_id), 1),
            part(RESULTSET, rows, count, attributes)]


def seeds():
    everything = [(code, length, fraction) for code, length, fraction, _, _ in TYPES]
    for code, length, fraction, values, null in TYPES:
        rows = b"".join(values) + null
        for settings in (0, 2, 8):
            yield seed(5, settings, query([(code, length, fraction)], rows, len(values) + 1))
    # One row of every type, then a NULL of every type, fetched in two parts.
    first = b"".join(values[0] for _, _, _, values, _ in TYPES)
    nulls = b"".join(null for _, _, _, _, null in TYPES)
    yield seed(5, 0, query(everything, first, 1, FIRST | NEXT) +
               [next_reply(), part(RESULTSET, nulls, 1, LAST | CLOSED)])
    yield seed(5, 4, query(everything, first + nulls, 2, FIRST | LAST))
    # INTEGER, BIGINT, VARCHAR(20), VARBINARY(16): a few FETCHes of rows.
    four = [(3, 10, 0), (4, 19, 0), (9, 20, 0), (13, 16, 0)]

    def row(i):
        return (flagged("<i", i) + flagged("<q", i * 1000003) + text("row %d" % i) +
                length_header(16) + bytes(range(i % 16, i % 16 + 16)))

    chunk = lambda a, b: b"".join(row(i) for i in range(a, b))  # noqa: E731
    yield seed(5, 0, query(four, chunk(0, 4), 4, FIRST | NEXT) +
               [next_reply(), part(RESULTSET, chunk(4, 12), 8, NEXT),
                part(STATEMENT_CONTEXT, b"\x02\x04" + struct.pack("<q", 5), 1),
                next_reply(), part(RESULTSET, chunk(12, 14), 2, LAST | CLOSED)])
    yield seed(5, 0, query(four, b"", 0, ROW_NOT_FOUND))
    # The extension area: a plain column and a flagged one.
    yield seed(5, 1, query([(3, 10, 0), (13, 16, 0)], flagged("<i", 1) + b"\x02ab", 1,
                           extension=[0, 1]))
    yield seed(5, 1, query([(3, 10, 0)], flagged("<i", 1), 1, extension=[0]))
    # A procedure call with two results.
    yield seed(9, 0, query([(9, 20, 0)], text("first"), 1) +
               query([(3, 10, 0)], flagged("<i", 2) + b"\x00", 2, result_id=2))
    # Broken metadata and rows.
    good = metadata(four)
    for at, value in ((16, 0x7F), (8, len(good)), (20, 0xFFFFFFFE), (1, 99), (1, 0x89), (1, 27)):
        broken = bytearray(good)
        if at == 1:
            broken[1] = value
        else:
            broken[at:at + 4] = struct.pack("<I", value)
        yield seed(5, 0, [part(RESULTSETMETADATA, bytes(broken), 4),
                          part(RESULTSETID, struct.pack("<Q", 1), 1),
                          part(RESULTSET, chunk(0, 2), 2, LAST)])
    long_name = bytearray(good)
    long_name[len(good) - 3] = 200  # the last name's length past the part
    for data, count in ((bytes(long_name), 4), (good, 0), (good, 1 << 30), (good[:40], 4),
                        (good, -1)):
        yield seed(5, 0, [part(RESULTSETMETADATA, data, count),
                          part(RESULTSETID, struct.pack("<Q", 1), 1),
                          part(RESULTSET, chunk(0, 2), 2, LAST)])
    rows = chunk(0, 3)
    for data, count in ((rows[:-5], 3), (rows[:len(row(0)) + 3], 2), (rows, 5),
                        (flagged("<i", 1) + flagged("<q", 2), 1), (b"\x01\x01\x00\x00\x00\xf7" +
                                                                   b"\xff" * 4, 1),
                        (rows, 1 << 24)):
        yield seed(5, 0, query(four, data, count))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    written = set()
    for data in seeds():
        written.add(data)
    for data in written:
        with open(os.path.join(argv[1], hashlib.sha1(data).hexdigest()), "wb") as out:
            out.write(data)
    print("seed corpus: %d inputs in %s" % (len(written), argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
