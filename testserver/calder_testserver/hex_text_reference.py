"""Hexadecimal text as the client takes it for a binary parameter, decoded
by Python's ``bytes.fromhex`` and written by ``bytes.hex``.

The client's rule for the text (after the host length, which drops trailing
U+0020 characters):

- leading and trailing whitespace (U+0009..U+000D and U+0020) is skipped;
- what lies between is one run of digits: whitespace inside it is refused
  (``bytes.fromhex`` would take it between pairs, the client does not);
- an odd number of digits stands for a leading 0 digit;
- a digit is one of 0-9, a-f, A-F; ``bytes.fromhex`` refuses anything else,
  a zero character and digits outside ASCII included.

A refused text gives runtime error 36, whose message quotes the text from
its first non-whitespace character to its end.
"""

from dataclasses import dataclass

from .cesu8_reference import decode_host, host_encoding

WHITESPACE = "\t\n\v\f\r "


@dataclass(frozen=True)
class HexTextResult:
    """value: the decoded bytes, or None when the text is refused; quoted:
    the text the refusal's message quotes (None when accepted)."""
    value: bytes | None
    quoted: str | None = None


def hex_text_characters(data: bytes, encoding: str) -> str:
    """The characters of host bytes as the hexadecimal decoding takes them:
    ASCII and CESU-8 byte by byte (every byte one character 0..255), the
    others by their encoding; UnicodeDecodeError when the codec refuses
    the bytes."""
    if host_encoding(encoding) in ("ASCII", "CESU8"):
        return bytes(data).decode("latin-1")
    return decode_host(data, encoding)


def host_length_text(text: str) -> str:
    """The text the client decodes: trailing blanks (U+0020 only) dropped."""
    return text.rstrip(" ")


def decode_hex_text(text: str) -> HexTextResult:
    """The bytes the hexadecimal text spells, or its refusal."""
    text = host_length_text(text)
    rest = text.lstrip(WHITESPACE)
    digits = rest.rstrip(WHITESPACE)
    refused = HexTextResult(None, rest)
    if any(c in WHITESPACE for c in digits):
        return refused
    if len(digits) % 2:
        digits = "0" + digits
    try:
        return HexTextResult(bytes.fromhex(digits))
    except ValueError:
        return refused


def hex_of_bytes(value: bytes) -> str:
    """The upper-case hexadecimal text of bytes (two digits a byte), as the
    client quotes a binary value in a message."""
    return bytes(value).hex().upper()
