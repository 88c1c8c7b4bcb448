"""The text lines of the command line: profiles, records, key and lock files.

Values are percent-encoded: a byte from 0x21 to 0x7E other than "%" stands
for itself, every other byte is "%XX" (upper-case hexadecimal).

    profile:  KEY env=ENV database=DATABASE user=USER password=PASSWORD
    record:   offset=O length=R key=K deleted=D plain=P raw=A time=T user=U
              host=H checksum=ok|bad kind=N keyused=1|2|- text=VALUE
    key file: key=HEX type=1 time=T user=U host=H    (or "default")
    lock:     lock kind=K user=U host=H time=T since=S live=yes|no  (or "none")

A field whose record is absent is left out of a profile line; a secret that
is not to be shown is the bare field name.
"""

from .profiles import FIELD_NAMES, Profile


def encode(value: bytes) -> str:
    return "".join(chr(b) if 0x21 <= b <= 0x7E and b != 0x25 else f"%{b:02X}" for b in value)


def decode(text: str) -> bytes:
    out = bytearray()
    i = 0
    while i < len(text):
        if text[i] == "%":
            digits = text[i + 1:i + 3]
            if len(digits) != 2 or not all(c in "0123456789ABCDEFabcdef" for c in digits):
                raise ValueError(f"bad percent escape at {i} in {text!r}")
            out.append(int(digits, 16))
            i += 3
        else:
            if not 0x21 <= ord(text[i]) <= 0x7E:
                raise ValueError(f"character {text[i]!r} must be percent-encoded")
            out.append(ord(text[i]))
            i += 1
    return bytes(out)


def format_profile(profile: Profile, show_secrets: bool) -> str:
    words = [profile.key]
    for name in FIELD_NAMES:
        value = getattr(profile, name)
        if value is None:
            continue
        if name == "password" and not show_secrets:
            words.append(name)
        else:
            words.append(f"{name}={encode(value)}")
    return " ".join(words)


def parse_profile(line: str) -> Profile:
    """A profile line as format_profile writes it with secrets shown."""
    words = line.split()
    if not words:
        raise ValueError("empty profile line")
    profile = Profile(words[0])
    for word in words[1:]:
        name, equals, value = word.partition("=")
        if name not in FIELD_NAMES or not equals:
            raise ValueError(f"profile field {word!r} is not NAME=VALUE with NAME one of "
                             f"{', '.join(FIELD_NAMES)}")
        if getattr(profile, name) is not None:
            raise ValueError(f"profile field {name} given twice")
        setattr(profile, name, decode(value))
    return profile


def fields(pairs) -> str:
    """NAME=VALUE words; a value of None gives the bare name."""
    return " ".join(name if value is None else f"{name}={value}" for name, value in pairs)
