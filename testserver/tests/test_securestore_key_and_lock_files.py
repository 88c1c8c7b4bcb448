"""The key file and the lock file, byte for byte, with the readers' checks."""

import os
import struct
import subprocess
import sys

import pytest

from calder_testserver.securestore import key_file, lock_file
from calder_testserver.securestore.errors import DAMAGED, StoreError
from calder_testserver.securestore.writer_info import WriterInfo

WRITER = WriterInfo(1700000000, b"alice", b"build-host")
KEY = bytes(range(24))


def test_key_file_layout():
    content = key_file.build(KEY, WRITER)
    assert len(content) == 92
    magic, kind, key, time, user, host = struct.unpack(">11sB24sq24s24s", content)
    assert (magic, kind, key, time) == (b"StashBoxKey", 1, KEY, 1700000000)
    assert (user, host) == (b"alice".ljust(24), b"build-host".ljust(24))
    assert key_file.parse(content) == KEY


@pytest.mark.parametrize("content", [None, b""])
def test_no_key_file_and_an_empty_one_mean_the_default_key(content):
    assert key_file.parse(content) == bytes(24)


@pytest.mark.parametrize("content, message", [
    (b"StashBoxKe", "Key file \"K\" has content that is shorter than the expected length"),
    (key_file.build(KEY, WRITER)[:91], "Key file \"K\" has content that is shorter than the "
     "expected length"),
    (key_file.build(KEY, WRITER)[:11] + b"\x02" + key_file.build(KEY, WRITER)[12:],
     "Key file \"K\" has wrong type code")])
def test_malformed_key_files(content, message):
    with pytest.raises(StoreError) as error:
        key_file.parse(content, "K")
    assert (error.value.code, error.value.message) == (DAMAGED, message)


def test_key_file_readers_check_only_the_length_and_the_type_code():
    content = b"NotAKeyFile" + key_file.build(KEY, WRITER)[11:] + b"more"
    assert key_file.parse(content) == KEY


def test_lock_file_layout_and_message():
    content = lock_file.build(WRITER)
    assert len(content) == 70
    magic, kind_code, kind, time = struct.unpack(">12sBBq", content[:22])
    assert (magic, kind_code, kind, time) == (b"StashBoxLock", 1, 1, 1700000000)
    assert content[22:] == b"alice".ljust(24) + b"build-host".ljust(24)
    lock = lock_file.parse(content)
    assert lock.message() == ("Update of the secure storage is locked for update by user "
                              "\"alice\" from host \"build-host\" since "
                              "\"2023-11-14  22:13:20  UTC\"")
    assert lock_file.parse(lock_file.build(WRITER, lock_file.KIND_READ)).kind_word == "read"


@pytest.mark.parametrize("content, message", [
    (lock_file.build(WRITER)[:69], "Lockfile at \"L\" has unexpected length 69 instead of 70"),
    (b"", "Lockfile at \"L\" has unexpected length 0 instead of 70"),
    (b"StashBoxLocK" + lock_file.build(WRITER)[12:], "Lockfile at \"L\" has unexpected content"),
    (lock_file.build(WRITER)[:12] + b"\x02" + lock_file.build(WRITER)[13:],
     "Lockfile at \"L\" has unexpected content")])
def test_malformed_lock_files(content, message):
    with pytest.raises(StoreError) as error:
        lock_file.parse(content, "L")
    assert (error.value.code, error.value.message) == (DAMAGED, message)


def test_a_held_lock_file_has_a_live_holder_and_a_left_one_has_none(tmp_path):
    path = str(tmp_path / "KVLT_WYD.LCK")
    fd = lock_file.create_and_hold(path, WRITER)
    try:
        assert os.stat(path).st_mode & 0o777 == 0o600
        # Another process, not this one, is what the store's programs are.
        probe = ("import sys; from calder_testserver.securestore import lock_file; "
                 "print(lock_file.has_live_holder(sys.argv[1]))")
        run = lambda: subprocess.run([sys.executable, "-c", probe, path], capture_output=True,
                                     text=True, check=True,
                                     cwd=os.path.dirname(os.path.dirname(__file__))).stdout
        assert run() == "True\n"
        with pytest.raises(FileExistsError):
            lock_file.create_and_hold(path, WRITER)
    finally:
        os.close(fd)
    assert run() == "False\n"
    assert lock_file.parse(open(path, "rb").read()).writer == WRITER
