"""The installation's key-material settings file, read as the store's
documentation describes it.

Provisional reading until that page lands: one "NAME=HEX" line per value,
with the names of KeyMaterial's fields; blank lines and lines starting with
"#" are skipped.
"""

import os

from .key_material import FIELD_SIZES, KeyMaterial


def default_path() -> str:
    return os.path.join(os.path.expanduser("~"), ".calder", "securestore.keys")


def parse(text: str) -> KeyMaterial:
    values = {}
    for number, line in enumerate(text.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        name, equals, value = line.partition("=")
        name = name.strip()
        if not equals or name not in FIELD_SIZES:
            raise ValueError(f"line {number}: not NAME=HEX with a known name")
        values[name] = bytes.fromhex(value.strip())
    missing = [name for name in FIELD_SIZES if name not in values]
    if missing:
        raise ValueError(f"missing {', '.join(missing)}")
    return KeyMaterial(**values)


def load(path: str | None = None) -> KeyMaterial:
    with open(path or default_path(), encoding="ascii") as f:
        return parse(f.read())
