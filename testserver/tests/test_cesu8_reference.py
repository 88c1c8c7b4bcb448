"""The CESU-8 reference (Python's codecs) against the bit layout of CESU-8
and the cases the client's conversion is known by."""

import pytest

from calder_testserver.cesu8_reference import (HOST_ENCODINGS, cesu8, cesu8_of_host,
                                               character_boundaries, encode_host, host_encoding,
                                               text_of_cesu8)


def by_bit_layout(c: int) -> bytes:
    """CESU-8 of one code point from its bit layout (a code point above
    U+FFFF as the 3-byte forms of its two surrogates)."""
    if c < 0x80:
        return bytes([c])
    if c < 0x800:
        return bytes([0xC0 | c >> 6, 0x80 | c & 0x3F])
    if c < 0x10000:
        return bytes([0xE0 | c >> 12, 0x80 | c >> 6 & 0x3F, 0x80 | c & 0x3F])
    return bytes([0xED, 0xA0 | ((c >> 16) - 1) & 0x0F, 0x80 | c >> 10 & 0x3F,
                  0xED, 0xB0 | c >> 6 & 0x0F, 0x80 | c & 0x3F])


SAMPLE_CODE_POINTS = sorted(set(
    list(range(0, 0x110000, 0x35)) +
    [0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF,
     0x10000, 0x1F600, 0x10FFFF]))


def test_reference_follows_the_bit_layout():
    for c in SAMPLE_CODE_POINTS:
        assert cesu8(chr(c)) == by_bit_layout(c), hex(c)


@pytest.mark.parametrize("encoding, host", [
    ("UCS4BE", "0001f600"), ("UCS4LE", "00f60100"), ("UTF8", "f09f9880"),
    ("UCS2BE", "d83dde00"), ("UCS2LE", "3dd800de"), ("CESU8", "eda0bdedb880"),
])
def test_supplementary_character_becomes_its_surrogate_pair(encoding, host):
    assert cesu8_of_host(bytes.fromhex(host), encoding).hex() == "eda0bdedb880"


@pytest.mark.parametrize("encoding, host, value", [
    ("ASCII", "636166e9", "636166c3a9"),  # an 8-bit byte is a Latin-1 character
    ("UTF8", "eda080", "eda080"),  # a UTF-8 encoded surrogate passes by value
    ("UCS2LE", "00d8", "eda080"),  # a lone surrogate unit too
    ("CESU8", "ff80", "ff80"),  # CESU-8 input is copied, never checked
])
def test_host_values(encoding, host, value):
    assert cesu8_of_host(bytes.fromhex(host), encoding).hex() == value


@pytest.mark.parametrize("encoding, host", [
    ("UTF8", "616280"), ("UTF8", "e282"), ("UCS2BE", "004100"), ("UCS4LE", "410000"),
])
def test_host_bytes_without_a_reference(encoding, host):
    with pytest.raises(UnicodeDecodeError):
        cesu8_of_host(bytes.fromhex(host), encoding)


def test_cesu8_reads_back_into_its_text():
    text = "a\xe9\u20ac\U0001f600\ud800z"
    assert text_of_cesu8(cesu8(text)) == text
    with pytest.raises(UnicodeDecodeError):
        text_of_cesu8(bytes.fromhex("f09f9880"))


@pytest.mark.parametrize("encoding", HOST_ENCODINGS)
def test_every_boundary_splits_into_pieces_of_the_same_value(encoding):
    text = "a\xe9\u20ac\U0001f600z"
    if encoding == "ASCII":
        text = "a\xe9\xffz"
    host = encode_host(text, encoding)
    whole = cesu8(text)
    boundaries = character_boundaries(text, encoding)
    assert boundaries and all(0 < b < len(host) for b in boundaries)
    for at in boundaries:
        assert cesu8_of_host(host[:at], encoding) + cesu8_of_host(host[at:], encoding) == whole
    for at in set(range(1, len(host))) - set(boundaries):
        with pytest.raises(UnicodeDecodeError):
            cesu8_of_host(host[:at], encoding)


@pytest.mark.parametrize("name, encoding", [
    ("ucs2le", "UCS2LE"), ("4", "UTF8"), ("37", "CESU8"), ("41", "UCS4BE"), ("2", "ASCII")])
def test_host_encoding_names(name, encoding):
    assert host_encoding(name) == encoding


@pytest.mark.parametrize("name", ["UTF16", "1", "0", ""])
def test_unknown_host_encodings(name):
    with pytest.raises(ValueError):
        host_encoding(name)


def test_ascii_holds_latin1_only():
    with pytest.raises(UnicodeEncodeError):
        encode_host("\u0100", "ASCII")
