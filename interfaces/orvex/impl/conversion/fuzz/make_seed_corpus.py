"""Writes the seed corpus of conversion_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

One seed per pair of the dispatch matrix that the library converts, each
with a value of its family (texts for the number, date and decimal parsers,
CESU-8 with a surrogate pair, packed-decimal words, integers at their
limits, REAL and DOUBLE values at the limits of every host width, NaN,
infinities, subnormals and NULL, binary bytes), in the input layout of
testing/conversion_fuzz_input.h, so that the fuzzer starts inside every
converter.
"""

import struct
from seed_corpus import write_seeds

CHARACTER = [8, 9, 10, 11, 29, 30, 35, 52]
BINARY = [12, 13, 33, 74, 75, 49]
INTEGER = {1: 1, 2: 2, 3: 4, 4: 8}
TEXTS = [b"12.5", b" -42 ", b"1e39", b"2020-02-29 10:00:00.5", b"24:00:00", b"2020-01-01",
         b"\xed\xa0\xbd\xed\xb8\x80ab  ", b"\xc3\xa9\xe2\x82\xac", b"0.000", b"1E-6176"]
HOSTS = list(range(0, 44))
FLOATING = [0.0, -0.0, -0.5, 0.1, 255.5, 2.0**31, 2.0**63, -2.0**63, 2.0**64, 1e15, 1.5e-20,
            5e-324, 1e39, 1.7976931348623157e308, float("inf"), float("nan")]


def seed(type_code, host, flags, buffer_length, start, indicator, precision, scale, value,
         version=4):
    """The fuzz input of one call; `version` is byte 3 (the data format
    version and the date text options)."""
    return (bytes([type_code, host + 1, flags, version]) + struct.pack("<H", buffer_length) +
            bytes([start, indicator, precision, scale]) + value)


def seeds():
    for code in CHARACTER + [55]:
        for host in HOSTS:
            for text in TEXTS:
                value = (b"\x85" + text) if code == 55 else text
                yield seed(code, host, 1, 32, 0, 1, 9, 2, value)
    for code in BINARY:
        for host in HOSTS:
            yield seed(code, host, 1, 9, 2, 0, 0, 0, b"\x01\xab\x20\x20")
    for code, size in INTEGER.items():
        limit = 1 << (8 * size - 1)
        for host in HOSTS:
            for v in (0, -1, limit - 1, -limit if size > 1 else 255):
                raw = (v % (1 << (8 * size))).to_bytes(size, "little")
                yield seed(code, host, 0, 24, 0, 1, 19, 3, b"\x01" + raw)
    # The date and time columns at their edges (first and last day, NULL
    # markers, the empty value, a day far outside the calendar), the field
    # forms and BOOLEAN, in every option of the date texts.
    dated = {63: (4, [1, 577737, 577738, 3652061, 3652062, 0, -1]),
             64: (4, [1, 86400, 86401, 86402, 0]),
             61: (8, [1, 3155380704000000000, 3155380704000000001, 0, -(1 << 63)]),
             62: (8, [1, 315538070400, 315538070401, 0, (1 << 63) - 1])}
    fields = {14: [b"\xe4\x87\x00\x0f", b"\xff\xff\xff\xff"],
              15: [b"\x8d\x05\x39\x30", b"\xff\xff\xff\xff"],
              16: [b"\xe4\x87\x00\x0f\x8d\x05\x39\x30", b"\x00" * 8],
              28: [b"\x00", b"\x01", b"\x02", b"\x07"]}
    for options in (0x04, 0x24, 0x44, 0x84, 0x64):  # data format 4 with the date options
        for code, (width, values) in dated.items():
            for v in values:
                raw = (v % (1 << (8 * width))).to_bytes(width, "little")
                for host in HOSTS:
                    yield seed(code, host, 1, 14, 0, 0, 0, 0, raw, options)
        for code, values in fields.items():
            for raw in values:
                for host in HOSTS:
                    yield seed(code, host, 1, 23, 0, 0, 0, 0, raw, options)
    for code, fmt in ((6, "<f"), (7, "<d")):
        for host in HOSTS:
            for x in FLOATING:
                try:
                    raw = struct.pack(fmt, x)
                except OverflowError:
                    continue
                yield seed(code, host, 4, 24, 0, 1, 15, 3, raw)
            yield seed(code, host, 4, 24, 0, 1, 15, 3, b"\xff" * struct.calcsize(fmt))
    # DECIMAL: decimal128 values (BID, low word first) with a floating and a
    # fixed scale; the NULL and infinity markers.
    decimals = [(12345, 6176 - 2, 0), (1, 6176 + 6000, 0), (10**34 - 1, 0, 1), (0, 6176 + 3, 1),
                (5, 6176 - 70, 0), (0, 0x1800, 0), (0, 0x3800, 0)]
    for host in HOSTS:
        for coefficient, field, sign in decimals:
            high = (sign << 63) | (field << 49) | (coefficient >> 64)
            raw = struct.pack("<QQ", coefficient & (2**64 - 1), high)
            for scale in (255, 4):
                yield seed(5, host, 0, 40, 0, 1, 18, scale, raw)
    # FIXED8, FIXED12, FIXED16: the flag byte and the value at its limits,
    # at scales 0, 2, 38 and 39.
    for code, size in ((81, 8), (82, 12), (76, 16)):
        limit = 1 << (8 * size - 1)
        for host in HOSTS:
            for v in (0, -1, limit - 1, -limit, 12345):
                raw = (v % (1 << (8 * size))).to_bytes(size, "little")
                for scale in (0, 2, 38, 39):
                    yield seed(code, host, 0, 48, 0, 1, 18, scale, b"\x01" + raw)
    yield seed(45, 2, 8 | 32, 0, 0, 0, 0, 0, b"")


def main():
    write_seeds(seeds())


if __name__ == "__main__":
    main()
