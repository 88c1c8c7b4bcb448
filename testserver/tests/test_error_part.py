import pytest

from calder_testserver.protocol import (ErrorEntry, ErrorLevel, Packet, Part, PartKind,
                                        ProtocolError, SegmentKind, TransactionFlag,
                                        decode_error_part, decode_reply,
                                        decode_transaction_flags, encode_reply,
                                        error_entry_size, error_part, error_segment,
                                        transaction_flags_part)
from layout import put


def test_entry_layout_and_size():
    assert [error_entry_size(n) for n in (0, 5, 6, 13, 14)] == [24, 24, 32, 32, 40]
    data = error_part([ErrorEntry(259, "abcdef", ErrorLevel.ERROR, 17, "42S02")]).data
    expected = bytearray(32)
    put(expected, 0, 4, 259)
    put(expected, 4, 4, 17)
    put(expected, 8, 4, 6)
    expected[12] = 1
    expected[13:24] = b"42S02abcdef"
    assert data == bytes(expected)


def test_error_reply_round_trip():
    entries = [ErrorEntry(-10709, "Connection failed ✗", ErrorLevel.RELEASES_CONNECTION),
               ErrorEntry(2, b"", ErrorLevel.WARNING, 0, b"01000"),
               ErrorEntry(7, b"x" * 300, position=-1)]
    reply = encode_reply(Packet([error_segment(entries, function_code=3)]))
    segment = decode_reply(reply).segments[0]
    assert segment.kind == SegmentKind.ERROR and segment.function_code == 3
    part = segment.find(PartKind.ERROR)
    assert part.argument_count == 3
    assert len(part.data) == sum(error_entry_size(len(e.text)) for e in entries)
    assert decode_error_part(part) == entries
    assert entries[0].text == "Connection failed ✗".encode()


def _entry_part(text_length, data_length, count=1):
    data = bytearray(data_length)
    put(data, 8, 4, text_length)
    return Part(PartKind.ERROR, bytes(data), count)


@pytest.mark.parametrize("part, message", [
    (_entry_part(-1, 24), "negative text length"),
    (_entry_part(7, 24), "text of error entry 1 needs 7 bytes, 6 remain"),
    (_entry_part(6, 24), "padding of error entry 1 needs"),
    (_entry_part(0, 24, count=2), "header of error entry 2"),
    (_entry_part(0, 32), "8 bytes follow its 1 entries"),
    (Part(PartKind.ERROR, bytes(23) + b"\1", 1), "padding of error entry 1 is not zero"),
])
def test_malformed_error_part(part, message):
    with pytest.raises(ProtocolError, match=message):
        decode_error_part(part)


def test_encoder_refuses_a_bad_sql_state():
    for state in (b"4200", b"\0AAAA"):
        with pytest.raises(ValueError):
            error_part([ErrorEntry(1, "x", sql_state=state)])


def test_transaction_flags():
    part = transaction_flags_part({TransactionFlag.COMMITTED: True,
                                   TransactionFlag.NEW_ISOLATION_LEVEL: 2,
                                   TransactionFlag.DDL_COMMIT_MODE: False})
    assert part.kind == PartKind.TRANSACTION_FLAGS and part.argument_count == 3
    assert part.data == b"\x01\x1c\x01" + b"\x02\x03\x02\0\0\0" + b"\x03\x1c\x00"
    assert decode_transaction_flags(part) == {1: True, 2: 2, 3: False}
    twice = Part(PartKind.TRANSACTION_FLAGS, b"\x02\x03\x01\0\0\0\x02\x03\x03\0\0\0", 2)
    assert decode_transaction_flags(twice) == {TransactionFlag.NEW_ISOLATION_LEVEL: 1}
    with pytest.raises(ValueError, match="takes a bool"):
        transaction_flags_part({TransactionFlag.ROLLED_BACK: 1})
