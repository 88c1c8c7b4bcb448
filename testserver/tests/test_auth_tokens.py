"""The logon token format: its bytes for the length forms, a round trip, and
the tokens a reader refuses."""

import pytest

from calder_testserver.auth_tokens import TokenForm, decode_token, encode_token
from calder_testserver.protocol import ProtocolError
from calder_testserver.token_faults import TOKEN_FAULTS, faulty_token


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
    (b"\x01\x00\xf8" + b"x" * 248, [b"x" * 248]),  # 0xF8..0xFE: one-byte lengths
    (b"\x01\x00\xfe" + b"x" * 254, [b"x" * 254]),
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


X300 = b"x" * 300


@pytest.mark.parametrize("form, parameters, token", [
    ("ff", [b"ab"], b"\x01\x00\xff\x00\x02ab"),
    ("f6", [b"ab", X300], b"\x02\x00\xf6\x02\x00ab\xf6\x2c\x01" + X300),
    ("f7", [b""], b"\x01\x00\xf7\x00\x00\x00\x00"),
    ("f7", [X300], b"\x01\x00\xf7\x2c\x01\x00\x00" + X300),
    ("high", [b"y" * 247, b"x" * 248, b"z" * 254, b"w" * 255],
     b"\x04\x00\xff\x00\xf7" + b"y" * 247 + b"\xf8" + b"x" * 248 + b"\xfe" + b"z" * 254
     + b"\xff\x00\xff" + b"w" * 255),
    ("short/second", [b"ab", b""], b"\x00\x02\x02ab\x00"),
    # a nested token is written in the same form, its header counting its bytes
    ("f6/second", [b"A", [b"B"]],
     b"\x00\x02\xf6\x01\x00A\xf6\x06\x00" + b"\x00\x01\xf6\x01\x00B"),
    ("short", [b"X", [b"A"]], b"\x02\x00\x01X\x04\x01\x00\x01A"),
])
def test_writer_forms(form, parameters, token):
    assert encode_token(parameters, TokenForm.parse(form)) == token
    flat = [encode_token(p, TokenForm.parse(form)) if isinstance(p, list) else p
            for p in parameters]
    assert decode_token(token) == flat


@pytest.mark.parametrize("text", ["f9", "short/third", ""])
def test_bad_forms(text):
    with pytest.raises(ValueError):
        TokenForm.parse(text)


NAME, NESTED = b"SCRAMSHA256", [b"s", b"c"]
GOOD = b"\x02\x00\x0bSCRAMSHA256\x06\x02\x00\x01s\x01c"


FAULT_CASES = [
    ("too-short", b"\x01\x00", "2 bytes"),
    ("count-both", b"\x02\x01" + GOOD[2:], "both bytes"),
    ("count-more", b"\x03\x00" + GOOD[2:], "its count says 3"),
    ("trailing-byte", GOOD + b"\x00", "more parameters"),
    ("header-cut", b"\x03\x00" + GOOD[2:] + b"\xff\x01", "header runs past"),
    ("beyond-end", b"\x03\x00" + GOOD[2:] + b"\x05ab", "runs past"),
    ("three-parameters", b"\x03\x00" + GOOD[2:] + b"\x00", None),
    ("wrong-method", b"\x02\x00\x0cNOSUCHMETHOD" + GOOD[14:], None),
    ("nested-extra", b"\x02\x00\x0bSCRAMSHA256\x07\x03\x00\x01s\x01c\x00", None),
    ("nested-broken", b"\x02\x00\x0bSCRAMSHA256\x01\x00", None),
]


@pytest.mark.parametrize("kind, token, refusal", FAULT_CASES)
def test_token_faults(kind, token, refusal):
    assert encode_token([NAME, NESTED]) == GOOD
    assert faulty_token(kind, [NAME, NESTED]) == token
    if refusal is None:
        decode_token(token)  # well-formed: the method's checks refuse it
    else:
        with pytest.raises(ProtocolError, match=refusal):
            decode_token(token)


def test_every_token_fault_is_in_the_table():
    assert [case[0] for case in FAULT_CASES] == list(TOKEN_FAULTS)
