"""The store's key material: the installation settings that every program
reading or writing the same store files shares.

- default_key_enciphered (24 bytes) and default_key_deciphering_key (16 bytes, KA | KB):
  the default key is default_key_enciphered deciphered with two-key triple-DES
  CBC under default_key_deciphering_key;
- checksum_scrambling_value and checksum_scrambling_key (8 bytes each): the DES
  key that turns checksum_key_value into the record checksum's HMAC key;
- checksum_key_value (16 bytes).
"""

from dataclasses import dataclass, fields

FIELD_SIZES = {
    "default_key_enciphered": 24,
    "default_key_deciphering_key": 16,
    "checksum_scrambling_value": 8,
    "checksum_scrambling_key": 8,
    "checksum_key_value": 16,
}


@dataclass(frozen=True)
class KeyMaterial:
    default_key_enciphered: bytes
    default_key_deciphering_key: bytes
    checksum_scrambling_value: bytes
    checksum_scrambling_key: bytes
    checksum_key_value: bytes

    def __post_init__(self):
        for field in fields(self):
            value = getattr(self, field.name)
            if len(value) != FIELD_SIZES[field.name]:
                raise ValueError(f"{field.name} has {len(value)} bytes instead of "
                                 f"{FIELD_SIZES[field.name]}")
