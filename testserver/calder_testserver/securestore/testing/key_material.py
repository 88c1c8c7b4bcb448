"""Fixed key material for the tests, and a settings file that holds it."""

import os

from ..key_material import FIELD_SIZES, KeyMaterial
from ..settings import format_material

# Arbitrary fixed values: every test that writes and reads a store uses them.
FIXED = KeyMaterial(
    default_key_enciphered=bytes.fromhex("3A91C4E07B25D86F1E4C9A70B3F25D8861A7E3094C2BF5D1"),
    default_key_deciphering_key=bytes.fromhex("5C2E9B417AD3066F8E1B74C2A9D05E37"),
    checksum_scrambling_value=bytes.fromhex("D4176BA23E90C85F"),
    checksum_scrambling_key=bytes.fromhex("2B7E151628AED2A6"),
    checksum_key_value=bytes.fromhex("00112233445566778899AABBCCDDEEFF"),
)


def other() -> KeyMaterial:
    """Fresh random material, unlike FIXED in every value."""
    return KeyMaterial(**{name: os.urandom(size) for name, size in FIELD_SIZES.items()})


def write_settings(path, material: KeyMaterial = FIXED) -> str:
    """Writes an owner-only settings file holding the material."""
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="ascii") as f:
        f.write(format_material(material))
    return str(path)
