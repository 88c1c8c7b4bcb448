"""The hexadecimal text reference against the cases a binary parameter's
text input is known by."""

import pytest

from calder_testserver.hex_text_reference import (decode_hex_text, hex_of_bytes,
                                                  hex_text_characters)

ACCEPTED = [
    ("  0aFf \t", "0aff"),
    ("abc", "0abc"),  # an odd count: the first digit stands alone
    ("7", "07"),
    ("", ""),
    ("   ", ""),
    ("\t\n\v\f\r ", ""),
    ("0123456789abcdefABCDEF", "0123456789abcdefabcdef"),
    ("00ff   ", "00ff"),
]


@pytest.mark.parametrize("text, value", ACCEPTED)
def test_accepted_texts(text, value):
    result = decode_hex_text(text)
    assert result.value == bytes.fromhex(value) and result.quoted is None


REFUSED = [
    ("0x1F", "0x1F"),
    ("12 34", "12 34"),  # a digit after the whitespace behind the run
    ("1G", "1G"),
    ("  1G", "1G"),  # leading whitespace is not quoted
    ("1G  ", "1G"),  # trailing blanks are dropped with the host length
    ("1G\t", "1G\t"),  # but not other whitespace
    ("1\x002", "1\x002"),
    ("\xe91", "\xe91"),
    ("\uff11", "\uff11"),  # digits outside ASCII are not digits
    ("-1", "-1"),
]


@pytest.mark.parametrize("text, quoted", REFUSED)
def test_refused_texts(text, quoted):
    result = decode_hex_text(text)
    assert result.value is None and result.quoted == quoted


@pytest.mark.parametrize("encoding, host, characters", [
    ("UCS2LE", "41004200", "AB"),
    ("UCS4BE", "00000041", "A"),
    ("UTF8", "c3a931", "\xe91"),
    ("CESU8", "c3a931", "\xc3\xa91"),  # CESU-8 is taken byte by byte
    ("ASCII", "e931", "\xe91"),
])
def test_characters_of_host_text(encoding, host, characters):
    assert hex_text_characters(bytes.fromhex(host), encoding) == characters


def test_upper_case_text_of_bytes():
    assert hex_of_bytes(bytes.fromhex("0102030405")) == "0102030405"
    assert hex_of_bytes(bytes.fromhex("0aff")) == "0AFF"
    assert hex_of_bytes(b"") == ""
