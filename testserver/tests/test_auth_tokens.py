"""The logon token format: its bytes for the length forms, a round trip, and
the tokens a reader refuses."""

import pytest

from calder_testserver.auth_tokens import decode_token, encode_token
from calder_testserver.protocol import ProtocolError


@pytest.mark.parametrize("parameters, token", [
    ([b""], b"\x01\x00\x00"),
    ([b"ab", b"c"], b"\x02\x00\x02ab\x01c"),
    ([b"x" * 245], b"\x01\x00\xf5" + b"x" * 245),
    ([b"x" * 246], b"\x01\x00\xff\x00\xf6" + b"x" * 246),
    ([b"x" * 65535], b"\x01\x00\xff\xff\xff" + b"x" * 65535),
])
def test_bytes_and_round_trip(parameters, token):
    assert encode_token(parameters) == token
    assert decode_token(token) == parameters


@pytest.mark.parametrize("token, expected", [
    (b"\x00\x01\x02ab", [b"ab"]),  # the count in the second byte
    (b"\x01\x00\xf6\x02\x00ab", [b"ab"]),  # little-endian 16-bit length
    (b"\x01\x00\xf7\x01\x00\x00\x00a", [b"a"]),  # little-endian 32-bit length
])
def test_reader_takes_the_other_forms(token, expected):
    assert decode_token(token) == expected


@pytest.mark.parametrize("token, fault", [
    (b"\x01\x00", "2 bytes"),
    (b"\x01\x01\x00", "both bytes"),
    (b"\x01\x00\x03ab", "runs past"),
    (b"\x01\x00\xff\x00", "header runs past"),
    (b"\x01\x00\x00\x00", "more parameters"),
    (b"\x02\x00\x01a", "holds 1 parameters, its count says 2"),
])
def test_reader_refuses(token, fault):
    with pytest.raises(ProtocolError, match=fault):
        decode_token(token)


@pytest.mark.parametrize("parameters", [[], [b""] * 256, [b"x" * 65536]])
def test_writer_refuses(parameters):
    with pytest.raises(ValueError):
        encode_token(parameters)
