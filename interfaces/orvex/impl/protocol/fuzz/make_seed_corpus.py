"""Writes the seed corpus of packet_read_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

The seeds are packets built by the test server's codec, an implementation of
the protocol independent of the client library: the samples of
testing/codec_bridge.py (replies and a request with every kind of content),
option parts of every type, and copies of them with one header field broken
(lengths too small, too large, negative, misaligned; counts out of range) or
cut short, so that the fuzzer starts at the edges of the frame; and the test
server's catalogue of named replies, valid and broken (ERROR entries cut
short, transaction flags, statement contexts, missing pad bytes), as they
stand.
"""

import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "testserver"))
sys.path.insert(0, os.path.join(HERE, "..", "testing"))

import calder_testserver.protocol as p  # noqa: E402
import codec_bridge  # noqa: E402

MAX_SEED = 4096
BROKEN_FIELDS = [
    ("varpart_length", [0, 23, 24, -1, 1 << 20]),
    ("segment[0].length", [0, 23, 24, 39, 40, -1, -(1 << 31), (1 << 31) - 1]),
    ("segment_count", [0, 2, 65535]),
    ("segment[0].part_count", [0, 2, 32767, 32768, 65535]),
    ("segment[0].part[0].buffer_length", [-1, 0, 1, 7, 9, 1 << 16, (1 << 31) - 1]),
    ("segment[0].part[0].argument_count", [-1, 0, 32767]),
    ("segment[0].part[0].big_argument_count", [-1, 32767, 1 << 30]),
]


def packets():
    for name, request, packet in codec_bridge.samples():
        data = p.encode_request(packet) if request else p.encode_reply(packet)
        yield name, data
    types = [p.Option(10 + i, t, v) for i, (t, v) in enumerate([
        (p.TypeCode.TINYINT, 1), (p.TypeCode.INT, 2), (p.TypeCode.BIGINT, 3),
        (p.TypeCode.DOUBLE, 4.0), (p.TypeCode.BOOLEAN, False), (p.TypeCode.STRING, b"s"),
        (p.TypeCode.BSTRING, b"b")])]
    yield "lines", p.encode_reply(p.Packet([p.ReplySegment(2, [
        p.multiline_options_part(p.PartKind.SQL_REPLY_OPTIONS, [types, types[:2]]),
        p.options_part(p.PartKind.STATEMENT_CONTEXT, types),
        p.client_info_part([(b"K", b"V" * 300), (b"N", None)], p.PartKind.SESSION_VARIABLE),
    ])]))


def broken(data):
    for path, values in BROKEN_FIELDS:
        for value in values:
            try:
                yield p.patch_field(data, path, value)
            except ValueError:
                pass  # the packet has no such field, or the value does not fit
    for cut in (31, 32, 55, len(data) - 1, len(data) - 7):
        if 0 <= cut < len(data):
            yield data[:cut]


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    seeds = set()
    for _, data in packets():
        for seed in [data, *broken(data)]:
            if len(seed) <= MAX_SEED:
                seeds.add(seed)
    for data in p.catalogue().values():
        if len(data) <= MAX_SEED:
            seeds.add(data)
    for seed in seeds:
        name = hashlib.sha1(seed).hexdigest()
        with open(os.path.join(argv[1], name), "wb") as out:
            out.write(seed)
    print("seed corpus: %d packets in %s" % (len(seeds), argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
