"""LOB values in their units against Python's codecs: CESU-8 cut between
characters, the chunks a READLOB gets, the offsets a FINDLOB finds and the
descriptor's first bytes."""

import pytest

from calder_testserver.cesu8_reference import cesu8
from calder_testserver.lob_values import (INCLUDED_BYTES, LobValue, complete_prefix,
                                          whole_characters)

BLOB, CLOB, NCLOB = 27, 25, 26
TEXT = "a\u00e9\u20ac\U0001F600z"  # 1, 2, 3 and 6 (two surrogates) bytes


def test_cutting_cesu8_between_characters():
    data = cesu8(TEXT)
    boundaries = [0, 1, 3, 6, 12, 13]  # a surrogate pair stays whole
    for limit in range(len(data) + 1):
        assert whole_characters(data, limit) == max(b for b in boundaries if b <= limit)
    for end in range(len(data) + 1):
        prefix = complete_prefix(data[:end])
        assert prefix == max(b for b in boundaries if b <= end)
        data[:prefix].decode("utf-8", "surrogatepass")


def test_nclob_units_are_utf16_code_units():
    value = LobValue.of(NCLOB, TEXT)
    assert value.length == len(TEXT.encode("utf-16-le")) // 2 == 6
    assert value.chunk(1, 6) == (cesu8(TEXT), True)
    assert value.chunk(4, 1) == (cesu8("\U0001F600")[:3], False)  # the high surrogate alone
    assert value.chunk(5, 100) == (cesu8("\U0001F600")[3:] + b"z", True)
    assert value.chunk(7, 1) == (b"", True)
    assert [value.find(cesu8(p), s) for p, s in [("z", 0), ("\u20ac", 0), ("a", 1),
                                                 ("\U0001F600", 3), ("\U0001F600", 4)]] == [
        5, 2, -1, 3, -1]


@pytest.mark.parametrize("kind, value, data", [
    (BLOB, b"\x00\xff" * 600, b"\x00\xff" * 600),
    (CLOB, "x" * 2000, b"x" * 2000),  # a CLOB counts bytes
])
def test_bytes_and_clob_units(kind, value, data):
    lob = LobValue.of(kind, value)
    assert lob.length == len(data)
    assert lob.chunk(1000, 5) == (data[999:1004], False)
    assert lob.find(data[500:503], 1) == data.find(data[500:503], 1)
    descriptor = lob.descriptor(9)
    assert (descriptor.options, descriptor.data) == (0x02, data[:INCLUDED_BYTES])


def test_a_descriptor_includes_whole_characters_only():
    text = "\u20ac" * 341 + "\U0001F600"  # 1,023 bytes, then a pair of 6
    descriptor = LobValue.of(NCLOB, text).descriptor(1)
    assert (descriptor.options, len(descriptor.data), descriptor.char_length) == (
        0x02, 1023, 343)
    assert LobValue.of(NCLOB, "").descriptor(1).options == 0x06
    for kind, wrong in [(BLOB, "text"), (CLOB, b"bytes"), (NCLOB, 5)]:
        with pytest.raises(ValueError):
            LobValue.of(kind, wrong)
