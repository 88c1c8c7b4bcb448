"""Connection profiles: four records of the store per profile key.

A profile key holds letters, digits, "-", "." and "_" and is stored in upper
case; its records are "WYD/" KEY "/" NAME:

| field | record name | stored as | required |
|---|---|---|---|
| env | DB_CON_ENV | plain text | yes |
| database | DB_DATABASE_NAME | plain text | no |
| user | DB_USER | plain text | yes |
| password | DB_PASSWORD | enciphered | yes |
"""

import os
from dataclasses import dataclass

from .errors import NOT_FOUND, StoreError
from .store import Store
from .writer_info import WriterInfo

PREFIX = b"WYD/"
FIELDS = (("env", b"DB_CON_ENV", True), ("database", b"DB_DATABASE_NAME", True),
          ("user", b"DB_USER", True), ("password", b"DB_PASSWORD", False))
FIELD_NAMES = tuple(name for name, _, _ in FIELDS)
_KEY_CHARACTERS = set("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._")


@dataclass
class Profile:
    key: str
    env: bytes | None = None
    database: bytes | None = None
    user: bytes | None = None
    password: bytes | None = None


def normalize_key(key: str) -> str:
    """The key in upper case; ValueError on a character outside letters,
    digits, "-", "." and "_" (only ASCII letters are folded)."""
    folded = "".join(c.upper() if "a" <= c <= "z" else c for c in key)
    bad = [c for c in folded if c not in _KEY_CHARACTERS]
    if bad or not folded:
        raise ValueError(f"invalid profile key {key!r}")
    return folded


def record_key(profile_key: str, record_name: bytes) -> bytes:
    return PREFIX + profile_key.encode("ascii") + b"/" + record_name


def profile_keys(store: Store) -> list[bytes]:
    """The profile keys that have at least one active profile record, in
    byte order (keys as found in the files)."""
    names = {record_name for _, record_name, _ in FIELDS}
    keys = set()
    for record in store.records():
        key = record.key
        if record.deleted == 1 or not key.startswith(PREFIX) or b"/" not in key[len(PREFIX):]:
            continue
        middle, _, name = key[len(PREFIX):].rpartition(b"/")
        if middle and name in names:
            keys.add(middle)
    return sorted(keys)


def read_profile(store: Store, key: bytes) -> Profile:
    profile = Profile(key.decode("latin-1"))
    for field, record_name, _ in FIELDS:
        try:
            setattr(profile, field, store.get(PREFIX + key + b"/" + record_name).text)
        except StoreError as error:
            if error.code != NOT_FOUND:
                raise
    return profile


def read_profiles(store: Store) -> list[Profile]:
    return [read_profile(store, key) for key in profile_keys(store)]


def write_profile(store: Store, profile: Profile, writer: WriterInfo | None = None,
                  limits: bool = True, random_bytes=os.urandom) -> None:
    """Puts each present field's record (absent fields are left alone)."""
    key = normalize_key(profile.key)
    for field, record_name, plaintext in FIELDS:
        value = getattr(profile, field)
        if value is not None:
            store.put(record_key(key, record_name), value, plaintext, writer, limits,
                      random_bytes)
