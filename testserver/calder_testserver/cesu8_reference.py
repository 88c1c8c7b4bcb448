"""CESU-8 and the client's host encodings, from Python's own codecs only.

CESU-8 is UTF-8 in which a character above U+FFFF is written as its two
UTF-16 surrogates, three bytes each. The reference takes the UTF-16
code units of a text (``utf-16-be`` with ``surrogatepass``, so that lone
surrogates are units too) and writes each unit as the UTF-8 of that single
code point (``utf-8`` with ``surrogatepass``). Nothing here encodes a code
point by hand, so the client's bit-level encoder meets an independent
reference.

Host encodings, by the names the tables and the command line use:

    ASCII   8-bit characters: Latin-1, one byte per code point 0..255
    UTF8    UTF-8 (a lone surrogate as its three-byte form)
    UCS2BE  UCS-2 big-endian: UTF-16 units, surrogates passed as they are
    UCS2LE  UCS-2 little-endian
    UCS4BE  UCS-4 big-endian: one 32-bit unit per code point
    UCS4LE  UCS-4 little-endian
    CESU8   CESU-8 itself (copied to the wire unchanged)
"""

HOST_ENCODINGS = ("ASCII", "UTF8", "UCS2BE", "UCS2LE", "UCS4BE", "UCS4LE", "CESU8")

# The host type number of each encoding on the client's interface.
HOST_TYPE_NUMBERS = {"ASCII": 2, "UTF8": 4, "UCS2BE": 20, "UCS2LE": 21, "UCS4BE": 41,
                     "UCS4LE": 42, "CESU8": 37}

_CODECS = {"ASCII": "latin-1", "UTF8": "utf-8", "UCS2BE": "utf-16-be", "UCS2LE": "utf-16-le",
           "UCS4BE": "utf-32-be", "UCS4LE": "utf-32-le"}

# Size of one unit of the encoding, in bytes: where a value may be split
# into pieces without cutting a unit.
UNIT_SIZES = {"ASCII": 1, "UTF8": 1, "UCS2BE": 2, "UCS2LE": 2, "UCS4BE": 4, "UCS4LE": 4,
              "CESU8": 1}


def host_encoding(name: str) -> str:
    """The canonical name of a host encoding, given its name in any case or
    its host type number; ValueError for anything else."""
    upper = str(name).upper()
    if upper in HOST_ENCODINGS:
        return upper
    for encoding, number in HOST_TYPE_NUMBERS.items():
        if upper == str(number):
            return encoding
    raise ValueError(f"unknown host encoding {name!r}")


def _utf16_units(text: str) -> list[int]:
    data = text.encode("utf-16-be", "surrogatepass")
    return [int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data), 2)]


def cesu8(text: str) -> bytes:
    """The CESU-8 bytes of text."""
    return b"".join(chr(unit).encode("utf-8", "surrogatepass") for unit in _utf16_units(text))


def text_of_cesu8(data: bytes) -> str:
    """The text that CESU-8 bytes spell, surrogate pairs joined; a lone
    surrogate stays a surrogate. UnicodeDecodeError for bytes that are not
    CESU-8 (four-byte sequences included)."""
    units = data.decode("utf-8", "surrogatepass")
    if any(ord(c) > 0xFFFF for c in units):
        raise UnicodeDecodeError("cesu-8", data, 0, len(data), "a four-byte sequence")
    return units.encode("utf-16-be", "surrogatepass").decode("utf-16-be", "surrogatepass")


def code_points(text: str) -> str:
    """The characters of text as U+XXXX, separated by blanks."""
    return " ".join(f"U+{ord(c):04X}" for c in text)


def encode_host(text: str, encoding: str) -> bytes:
    """text in the host encoding; UnicodeEncodeError when it cannot hold it
    (ASCII above U+00FF)."""
    encoding = host_encoding(encoding)
    if encoding == "CESU8":
        return cesu8(text)
    return text.encode(_CODECS[encoding], "surrogatepass")


def decode_host(data: bytes, encoding: str) -> str:
    """The text of host bytes; UnicodeDecodeError for bytes the encoding's
    codec refuses (a partial unit, a malformed UTF-8 sequence)."""
    encoding = host_encoding(encoding)
    if encoding == "CESU8":
        return text_of_cesu8(data)
    return bytes(data).decode(_CODECS[encoding], "surrogatepass")


def cesu8_of_host(data: bytes, encoding: str) -> bytes:
    """The CESU-8 field value of host bytes: CESU-8 input as it is, every
    other encoding through its text."""
    if host_encoding(encoding) == "CESU8":
        return bytes(data)
    return cesu8(decode_host(data, encoding))


def character_boundaries(text: str, encoding: str) -> list[int]:
    """Byte offsets 1..len-1 of text in the host encoding at which it may be
    split into two pieces that convert to the same CESU-8 as the whole: the
    ends of every unit (a UTF-16 unit for UCS-2, so also between the two
    surrogates of a pair), of every character for UTF-8, every byte for the
    8-bit encodings and for CESU-8 (copied unchanged)."""
    encoding = host_encoding(encoding)
    total = len(encode_host(text, encoding))
    if encoding == "UTF8":
        offsets, at = [], 0
        for c in text[:-1]:
            at += len(c.encode("utf-8", "surrogatepass"))
            offsets.append(at)
        return offsets
    step = UNIT_SIZES[encoding]
    return list(range(step, total, step))
