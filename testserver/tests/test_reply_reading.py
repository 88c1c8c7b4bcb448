import random
import struct

import pytest

from calder_testserver.protocol import (ErrorEntry, ErrorLevel, Option, Packet, Part, PartKind,
                                        ReadPart, ReplySegment, TypeCode, catalogue,
                                        decode_reply, encode_reply, error_part,
                                        evaluate_transaction_flags, heap_copy,
                                        read_error_entries, read_reply,
                                        read_statement_sequence_info, validate_reply)
from calder_testserver.protocol import options_part as _options_part
from layout import packet_header, part_header, put, segment_header


def reply(*segments: bytes, varpart_length=None, varpart_size=None, count=None) -> bytes:
    body = b"".join(segments)
    length = len(body) if varpart_length is None else varpart_length
    header = packet_header(1, 2, length, length if varpart_size is None else varpart_size,
                           len(segments) if count is None else count)
    return bytes(header + body)


def segment(*parts: bytes, length=None, kind=2, function=5, count=None) -> bytes:
    body = b"".join(parts)
    return bytes(segment_header(24 + len(body) if length is None else length, 0,
                                len(parts) if count is None else count, 1, kind, 0,
                                function & 0xFF, function >> 8) + body)


def part(kind: int, data: bytes, count=1, length=None, pad=True) -> bytes:
    head = part_header(kind, len(data) if length is None else length, 0, count)
    padding = bytes(-len(data) % 8) if pad else b""
    return bytes(head + data + padding)


ROWS = part(5, bytes(range(13)))  # 16 + 13 + 3 pad bytes


@pytest.mark.parametrize("data, valid", [
    (bytes(31), False),
    (reply(), True),
    (bytes(packet_header(0, 0, 1000, 1000, 0)) + bytes(999), False),
    (reply(segment(ROWS)), True),
    (reply(segment(ROWS))[:-3], False),  # the varpart length tells 3 bytes more
    (reply(segment(ROWS), count=2), False),  # 48 bytes of headers in 56
    (reply(segment(ROWS, count=32768)), False),
    (reply(segment(ROWS, count=32767)), False),  # parts run out of bytes
    (reply(segment(ROWS, length=23)), False),
    (reply(segment(ROWS, length=-1)), False),
    (reply(segment(ROWS, length=24 + 32 + 7)), True),  # last segment: up to 7 past the end
    (reply(segment(ROWS, length=24 + 32 + 8)), False),
    (reply(segment(part(5, b"x" * 8, length=-8))), False),
    (reply(segment(part(5, b"x" * 8, length=9))), False),
])
def test_validation(data, valid):
    assert validate_reply(bytearray(data)) is valid


def test_the_last_part_may_lack_up_to_7_pad_bytes_and_nothing_else():
    present = reply(segment(part(41, b"abc")))  # 5 pad bytes
    shorter = bytearray(present[:-5])
    put(shorter, 12, 4, len(shorter) - 32, signed=False)
    assert validate_reply(shorter)
    assert struct.unpack_from("<i", shorter, 32)[0] == len(shorter) - 32  # cut
    assert struct.unpack_from("<i", shorter, 32 + 24 + 12)[0] == 3  # bytes after the header
    assert read_reply(bytes(shorter)).segments[0].parts[0].data == b"abc"

    eight_short = bytearray(reply(segment(part(41, b"abcdefghi")))[:-8])  # 9 + 7 pad bytes
    put(eight_short, 12, 4, len(eight_short) - 32, signed=False)
    assert not validate_reply(eight_short)

    not_last = reply(segment(part(41, b"abc", pad=False), part(12, b"")))
    not_last = bytearray(not_last)
    put(not_last, 32, 4, 24 + 16 + 8 + 16)
    assert not validate_reply(not_last)


def test_validation_normalises_sizes_and_segment_lengths():
    data = bytearray(reply(segment(part(48, bytes(24)), part(5, b"r" * 5), length=24),
                           segment(part(12, b"\1\0\0\0")), varpart_size=0))
    put(data, 32 + 24 + 12, 4, -5)  # a buffer size the client overwrites
    second = 32 + 24 + 40 + 24
    put(data, second + 4, 4, 999)  # offsets are not read
    assert validate_reply(data)
    assert struct.unpack_from("<I", data, 16)[0] == len(data) - 32
    assert struct.unpack_from("<i", data, 32)[0] == 24 + 40 + 24  # raised to its parts
    sizes = [struct.unpack_from("<i", data, at + 12)[0] for at in (56, 96, second + 24)]
    assert sizes == [len(data) - at - 16 for at in (56, 96, second + 24)]


def test_a_segment_longer_than_its_parts_is_refused_when_the_excess_was_not_received():
    first = segment(part(12, b"\1\0\0\0"), length=24 + 24 + 64)
    assert not validate_reply(bytearray(reply(first, segment())))
    assert validate_reply(bytearray(reply(first, bytes(64), segment(), count=2)))


def test_segments_must_lie_within_the_varpart_length():
    two = reply(segment(ROWS), segment(function=11))
    assert [s.function_code for s in read_reply(two).segments] == [5, 11]
    for short in (1, 8, 24, len(two) - 32 - 16):
        cut = bytearray(two)
        put(cut, 12, 4, len(two) - 32 - short, signed=False)
        assert read_reply(bytes(cut)) is None, short


def test_no_reading_looks_past_the_bytes_received():
    """Truncations and byte flips of every catalogued reply: the reading
    either refuses them or reads only bytes that are there."""
    rng = random.Random(6105)
    for data in catalogue().values():
        variants = [data[:k] for k in range(0, len(data), max(1, len(data) // 40))]
        for _ in range(30):
            flipped = bytearray(data)
            for _ in range(rng.randint(1, 4)):
                flipped[rng.randrange(len(data))] = rng.randrange(256) if len(data) else 0
            variants.append(bytes(flipped))
        for variant in variants:
            read = read_reply(variant)
            for s in read.segments if read else []:
                for p in s.parts:
                    if p.kind == PartKind.ERROR:
                        read_error_entries(p)
                    evaluate_transaction_flags(p)
                    read_statement_sequence_info(p)


def test_a_valid_reply_reads_as_its_strict_decoding():
    for data in catalogue().values():
        try:
            strict = decode_reply(data)
        except ValueError:
            continue
        read = read_reply(data)
        assert [(s.kind, s.function_code) for s in read.segments] == [
            (s.kind, s.function_code) for s in strict.segments]
        assert [[(p.kind, p.attributes, p.argument_count, p.data) for p in s.parts]
                for s in read.segments] == [
            [(p.kind, p.attributes, p.argument_count, p.data) for p in s.parts]
            for s in strict.segments]


def _read_part(kind, data, count):
    return ReadPart(kind, 0, count, len(data), len(data), bytes(16), data)


def _as_read(p: Part) -> ReadPart:
    return _read_part(p.kind, p.data, p.argument_count)


def test_error_entries_are_read_until_the_count_or_the_end_of_the_part():
    entries = [ErrorEntry(1347, "warn", ErrorLevel.WARNING, sql_state="01000"),
               ErrorEntry(301, "unique", ErrorLevel.ERROR, 7, "23000"),
               ErrorEntry(-10807, "down", ErrorLevel.RELEASES_CONNECTION)]
    part_ = error_part(entries)
    assert read_error_entries(_as_read(part_)).entries == entries
    assert read_error_entries(_read_part(6, part_.data, 9)).entries == entries
    assert read_error_entries(_read_part(6, part_.data, 2)).entries == entries[:2]
    assert read_error_entries(_read_part(6, part_.data, 0)).entries == []


@pytest.mark.parametrize("count, text_length, data_length, entries, stop", [
    (1, 100, 40, 0, 1),  # the only entry's text runs past the part
    (1, -1, 40, 0, 1),
    (1, 4, 17, 0, 1),  # not even the header
    (2, 22, 40, 1, None),  # the text ends exactly at the end: read
    (2, 23, 40, 0, 1),
])
def test_an_entry_reaching_past_its_part_is_not_read(count, text_length, data_length,
                                                     entries, stop):
    data = bytearray(data_length)
    if data_length >= 12:
        put(data, 8, 4, text_length)
    reading = read_error_entries(_read_part(6, bytes(data), count))
    assert (len(reading.entries), reading.stop) == (entries, stop)


def flags(*options, count=None):
    p = _options_part(PartKind.TRANSACTION_FLAGS, list(options))
    return _read_part(p.kind, p.data, p.argument_count if count is None else count)


def B(flag_id, value=True):
    return Option(flag_id, TypeCode.BOOLEAN, value)


@pytest.mark.parametrize("part_, result, ddl", [
    (flags(), 0, None),
    (flags(B(1), B(4)), 7, None),
    (flags(B(0), B(4), B(6)), 5, None),
    (flags(B(3, False)), 0, False),
    (flags(B(3)), 0, True),
    (flags(B(0)), 4, None),
    (flags(B(0), B(5)), 8, None),
    (flags(B(0), B(5, False)), 4, None),
    (flags(B(1)), 3, None),
    (flags(B(1), B(5)), 6, None),
    (flags(B(4)), 1, None),
    (flags(B(5)), 2, None),
    (flags(B(6)), 5, None),
    (flags(B(0), B(1), B(4)), 7, None),
    (flags(B(2, True), B(5)), 2, None),
    (flags(Option(2, TypeCode.INT, 3), B(4)), 1, None),
    (flags(B(1, False), B(4, False), B(5, False)), 0, None),
    (flags(B(0), B(4), count=1), 4, None),  # the count ends the search
])
def test_transaction_flags(part_, result, ddl):
    reading = evaluate_transaction_flags(part_)
    assert (reading.result, reading.ddl_autocommit) == (result, ddl)


def test_a_flag_whose_value_byte_lies_past_the_part_is_false():
    assert evaluate_transaction_flags(_read_part(64, b"\x04\x1c", 1)).result == 0
    assert evaluate_transaction_flags(_read_part(64, b"\x03\x1c", 1)).ddl_autocommit is False


@pytest.mark.parametrize("options, data, info", [
    ([Option(1, TypeCode.BSTRING, b"seq")], None, b"seq"),
    ([Option(2, TypeCode.BIGINT, 5), Option(1, TypeCode.BSTRING, b""),
      Option(1, TypeCode.BSTRING, b"second")], None, b"second"),
    ([Option(2, TypeCode.BIGINT, 5)], None, None),
    ([], None, None),
    (None, b"\x01\x21\x09\x00abc", None),  # the 9 bytes run past the part
])
def test_statement_sequence_info(options, data, info):
    if data is None:
        p = _options_part(PartKind.STATEMENT_CONTEXT, options)
        data, count = p.data, p.argument_count
    else:
        count = 1
    assert read_statement_sequence_info(_read_part(39, data, count)) == info


def test_a_heap_copy_holds_the_validated_header_and_the_data():
    data = encode_reply(Packet([ReplySegment(5, [Part(PartKind.RESULTSET, bytes(100), 4),
                                                 Part(PartKind.ROWSAFFECTED, b"", 0)])]))
    rows = read_reply(data).segments[0].parts[0]
    copy = heap_copy(rows)
    assert len(copy) == 116 and rows.argument_count == 4
    assert struct.unpack_from("<i", copy, 12)[0] == len(data) - 32 - 24 - 16
    assert copy[16:] == bytes(100)
