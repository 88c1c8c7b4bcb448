"""Fixed key material for the tests, and a settings file that holds it."""

import os

from ..key_material import FIELD_SIZES, KeyMaterial

# Arbitrary fixed values: every test that writes and reads a store uses them.
FIXED = KeyMaterial(
    default_key_form=bytes.fromhex("3A91C4E07B25D86F1E4C9A70B3F25D8861A7E3094C2BF5D1"),
    default_key_decipher=bytes.fromhex("5C2E9B417AD3066F8E1B74C2A9D05E37"),
    checksum_scramble_value=bytes.fromhex("D4176BA23E90C85F"),
    checksum_scramble_key=bytes.fromhex("2B7E151628AED2A6"),
    checksum_key_value=bytes.fromhex("00112233445566778899AABBCCDDEEFF"),
)


def other() -> KeyMaterial:
    """Fresh random material, unlike FIXED in every value."""
    return KeyMaterial(**{name: os.urandom(size) for name, size in FIELD_SIZES.items()})


def settings_text(material: KeyMaterial = FIXED) -> str:
    return "".join(f"{name}={getattr(material, name).hex()}\n" for name in FIELD_SIZES)


def write_settings(path, material: KeyMaterial = FIXED) -> str:
    with open(path, "w", encoding="ascii") as f:
        f.write(settings_text(material))
    os.chmod(path, 0o600)
    return str(path)
