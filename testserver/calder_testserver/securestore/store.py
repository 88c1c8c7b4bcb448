"""A store directory: its file names and record operations on its files.

The files of system name S are KVLT_S.DAT (data), KVLT_S.KEY (key),
KVLT_S.LCK (lock) and the backups KVLT_S.DA_ and KVLT_S.KE_ that an
interrupted rewrite leaves; writes refuse to run while a backup exists.
Files this module writes are replaced whole (written beside, then renamed)
and created owner-only.
"""

import os

from . import data_file, key_file
from .errors import DAMAGED, StoreError
from .key_material import KeyMaterial
from .writer_info import WriterInfo, current


class Store:
    def __init__(self, directory: str, material: KeyMaterial, system: str = "WYD",
                 extra_keys=()):
        self.directory = directory
        self.material = material
        self.extra_keys = list(extra_keys)  # tried after the key file's and the default key
        base = os.path.join(directory, f"KVLT_{system}")
        self.data_path = base + ".DAT"
        self.data_backup_path = base + ".DA_"
        self.lock_path = base + ".LCK"
        self.key_path = base + ".KEY"
        self.key_backup_path = base + ".KE_"

    # Reading.

    def data(self) -> bytes:
        """The data file's bytes; empty when there is none."""
        return _read(self.data_path) or b""

    def key_content(self) -> bytes | None:
        return _read(self.key_path)

    def store_key(self) -> bytes:
        return key_file.parse(self.key_content(), self.key_path)

    def records(self):
        return data_file.scan(self.data())

    def get(self, key: bytes) -> data_file.Found:
        return data_file.get_record(self.data(), key, self.store_key(), self.material,
                                    self.extra_keys)

    # Writing.

    def check_backups(self) -> None:
        for backup, original, kind in ((self.data_backup_path, self.data_path, "data"),
                                       (self.key_backup_path, self.key_path, "key")):
            if os.path.exists(backup):
                raise StoreError(DAMAGED, _backup_message(backup, original, kind))

    def put(self, key: bytes, text: bytes, plaintext: bool, writer: WriterInfo | None = None,
            limits: bool = True, random_bytes=os.urandom) -> None:
        self.check_backups()
        data = data_file.put_record(self.data(), key, text, plaintext, self.store_key(),
                                    self.material, writer or current(), random_bytes, limits)
        self.write_data(data)

    def delete(self, key: bytes) -> None:
        self.check_backups()
        self.write_data(data_file.delete_record(self.data(), key))

    def write_data(self, data: bytes) -> None:
        _replace(self.data_path, data)

    def set_key(self, key: bytes, writer: WriterInfo | None = None) -> None:
        """Writes a key file with the key; the default-key marker removes it."""
        if key == bytes(24):
            if os.path.exists(self.key_path):
                os.unlink(self.key_path)
            return
        _replace(self.key_path, key_file.build(key, writer or current()))


def _read(path: str) -> bytes | None:
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def _replace(path: str, content: bytes) -> None:
    temporary = path + ".storeref-new"
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_CLOEXEC, 0o600)
    try:
        view = memoryview(content)
        while view:
            view = view[os.write(fd, view):]
        os.fsync(fd)
    finally:
        os.close(fd)
    os.replace(temporary, path)


def _backup_message(backup: str, original: str, kind: str) -> str:
    return (f"The {kind} file backup at location \"{backup}\" exists. This indicates that a "
            "previous conversion process terminated incompletely and the current data file "
            "might be corrupt. Review the current status of the secure storage with the "
            "\"list\" command. If necessary, restore the backup by renaming it to "
            f"\"{original}\" and check again. When you have the correct file restored as "
            f"{kind} file, delete the backup file manually.")
