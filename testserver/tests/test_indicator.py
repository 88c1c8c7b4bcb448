import pytest

from calder_testserver.protocol import ProtocolError, decode_indicated, encode_indicated
from calder_testserver.protocol.wire import Cursor


@pytest.mark.parametrize("length, head", [
    (0, b"\x00"), (245, b"\xf5"), (246, b"\xf6\xf6\x00"), (65535, b"\xf6\xff\xff"),
    (65536, b"\xf7\x00\x00\x01\x00")])
def test_indicator_forms(length, head):
    value = bytes(range(256)) * (length // 256) + bytes(range(length % 256))
    encoded = encode_indicated(value)
    assert encoded == head + value
    cursor = Cursor(encoded + b"tail")
    assert decode_indicated(cursor) == value
    assert cursor.pos == len(encoded)


def test_null_is_one_byte_and_no_value():
    assert encode_indicated(None) == b"\xff"
    cursor = Cursor(b"\xff\x05")
    assert decode_indicated(cursor) is None and cursor.pos == 1


@pytest.mark.parametrize("data, message", [
    (b"\xfa", "invalid length indicator 250"),
    (b"\xf8", "invalid length indicator 248"),
    (b"", "length indicator .* needs 1"),
    (b"\x03ab", "needs 3 bytes, 2 remain"),
    (b"\xf6\x01", "uint16 length"),
    (b"\xf7\x00\x00\x00\x80", "negative length"),
    (b"\xf7\x10\x00\x00\x00" + bytes(15), "needs 16 bytes, 15 remain"),
])
def test_malformed_indicator(data, message):
    with pytest.raises(ProtocolError, match=message):
        decode_indicated(Cursor(data))
