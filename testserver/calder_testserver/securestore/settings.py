"""The installation's key-material settings file, as docs/secure-store.md
describes it.

Location: $HOME/.calder/securestore.settings of the store user ($HOME when
set and not empty, else the user database's home directory).

Format: ASCII lines ending in LF; empty lines and lines beginning with "#"
are skipped; every other line is NAME=HEX without blanks (hexadecimal digits
of either case). Each of the five names of KeyMaterial appears exactly once,
with a value of its size; anything else makes the file invalid.

This module only reads the file, and creates one on request for a fresh
test home, as the store's programs do on first use: owner-only, from the
system random source, written beside its place and linked there.
"""

import os
import pwd

from .key_material import FIELD_SIZES, KeyMaterial

_HEX_DIGITS = set("0123456789abcdefABCDEF")


class SettingsError(ValueError):
    pass


def default_path() -> str:
    home = os.environ.get("HOME") or pwd.getpwuid(os.getuid()).pw_dir
    return os.path.join(home, ".calder", "securestore.settings")


def parse(text: str) -> KeyMaterial:
    values = {}
    for number, line in enumerate(text.split("\n"), 1):
        if not line or line.startswith("#"):
            continue
        name, equals, value = line.partition("=")
        if not equals or name not in FIELD_SIZES:
            raise SettingsError(f"line {number} is not NAME=HEX with a known NAME")
        if name in values:
            raise SettingsError(f"line {number}: {name} is given twice")
        if not value or not set(value) <= _HEX_DIGITS or len(value) != 2 * FIELD_SIZES[name]:
            raise SettingsError(f"line {number}: {name} needs {2 * FIELD_SIZES[name]} "
                                "hexadecimal digits")
        values[name] = bytes.fromhex(value)
    missing = [name for name in FIELD_SIZES if name not in values]
    if missing:
        raise SettingsError(f"missing {', '.join(missing)}")
    return KeyMaterial(**values)


def format_material(material: KeyMaterial) -> str:
    return "".join(f"{name}={getattr(material, name).hex().upper()}\n" for name in FIELD_SIZES)


def load(path: str | None = None) -> KeyMaterial:
    path = path or default_path()
    try:
        with open(path, "rb") as f:
            content = f.read()
    except FileNotFoundError:
        raise SettingsError(f"no key-material settings file at \"{path}\"") from None
    try:
        return parse(content.decode("ascii"))
    except UnicodeDecodeError:
        raise SettingsError(f"\"{path}\" is not ASCII") from None


def create(path: str | None = None) -> bool:
    """Creates the settings file with fresh random values unless one exists;
    True when this call created it."""
    path = path or default_path()
    os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
    material = KeyMaterial(**{name: os.urandom(size) for name, size in FIELD_SIZES.items()})
    temporary = f"{path}.{os.getpid()}.new"
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o600)
    try:
        os.write(fd, format_material(material).encode("ascii"))
        os.fsync(fd)
    finally:
        os.close(fd)
    try:
        os.link(temporary, path)
        return True
    except FileExistsError:
        return False
    finally:
        os.unlink(temporary)
