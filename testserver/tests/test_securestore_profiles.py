"""Store directories and profiles: the file names, the backup rule, the
profile records and the key rules of the profile layer."""

import os

import pytest

from calder_testserver.securestore import key_file, profiles
from calder_testserver.securestore.errors import DAMAGED, StoreError
from calder_testserver.securestore.profiles import Profile
from calder_testserver.securestore.store import Store
from calder_testserver.securestore.testing.key_material import FIXED
from calder_testserver.securestore.writer_info import WriterInfo

WRITER = WriterInfo(1700000000, b"alice", b"build-host")


@pytest.fixture
def store(tmp_path):
    return Store(str(tmp_path), FIXED)


def test_file_names(tmp_path):
    names = Store(str(tmp_path), FIXED, "ABC")
    assert [os.path.basename(p) for p in (
        names.data_path, names.data_backup_path, names.lock_path, names.key_path,
        names.key_backup_path)] == ["KVLT_ABC.DAT", "KVLT_ABC.DA_", "KVLT_ABC.LCK",
                                    "KVLT_ABC.KEY", "KVLT_ABC.KE_"]


@pytest.mark.parametrize("key, normalized", [
    ("myKey_1", "MYKEY_1"), ("A-b.c_9", "A-B.C_9"), ("X", "X")])
def test_profile_keys_are_upper_cased(key, normalized):
    assert profiles.normalize_key(key) == normalized


@pytest.mark.parametrize("key", ["my key", "a/b", "", "\u00e4", "K\u0131"])
def test_profile_keys_outside_the_permitted_characters_are_refused(key):
    with pytest.raises(ValueError):
        profiles.normalize_key(key)


def test_a_profile_is_four_records_and_reads_back(store):
    profiles.write_profile(store, Profile("myKey_1", b"host:30015", b"DB1", b"SYSTEM", b"pw"),
                           WRITER)
    assert [r.key for r in store.records()] == [
        b"WYD/MYKEY_1/DB_CON_ENV", b"WYD/MYKEY_1/DB_DATABASE_NAME", b"WYD/MYKEY_1/DB_USER",
        b"WYD/MYKEY_1/DB_PASSWORD"]
    assert [r.plaintext for r in store.records()] == [1, 1, 1, 0]
    assert profiles.read_profiles(store) == [
        Profile("MYKEY_1", b"host:30015", b"DB1", b"SYSTEM", b"pw")]
    assert os.stat(store.data_path).st_mode & 0o777 == 0o600


def test_absent_records_stay_absent(store):
    profiles.write_profile(store, Profile("B", b"e", None, b"u", b"p"), WRITER)
    profiles.write_profile(store, Profile("A", b"e", None, b"u", None), WRITER)
    assert profiles.read_profiles(store) == [Profile("A", b"e", None, b"u", None),
                                             Profile("B", b"e", None, b"u", b"p")]


@pytest.mark.parametrize("key_length, database, fits", [
    (48, None, True), (49, None, False), (43, b"D", True), (44, b"D", False)])
def test_profile_key_lengths_follow_from_the_record_key_limit(store, key_length, database, fits):
    profile = Profile("K" * key_length, b"e", database, b"u", b"p")
    if fits:
        profiles.write_profile(store, profile, WRITER)
        assert profiles.read_profiles(store)[0].database == database
    else:
        with pytest.raises(StoreError):
            profiles.write_profile(store, profile, WRITER)


def test_other_records_are_not_profiles(store):
    store.put(b"TRACE/SETTINGS", b"x", True, WRITER)
    store.put(b"WYD/K/OTHER", b"x", True, WRITER)
    assert profiles.read_profiles(store) == []


def test_a_deleted_profile_is_gone(store):
    profiles.write_profile(store, Profile("K", b"e", None, b"u", b"p"), WRITER)
    for _, name, _ in profiles.FIELDS[:1] + profiles.FIELDS[2:]:
        store.delete(profiles.record_key("K", name))
    assert profiles.read_profiles(store) == []
    assert [r.deleted for r in store.records()] == [1, 1, 1]


@pytest.mark.parametrize("backup, kind", [("data_backup_path", "data"), ("key_backup_path", "key")])
def test_a_backup_refuses_writes_and_not_reads(store, backup, kind):
    profiles.write_profile(store, Profile("K", b"e", None, b"u", b"p"), WRITER)
    backup_path = getattr(store, backup)
    original = store.data_path if kind == "data" else store.key_path
    open(backup_path, "wb").close()
    for write in (lambda: store.put(b"WYD/K/DB_USER", b"v", True, WRITER),
                  lambda: store.delete(b"WYD/K/DB_USER")):
        with pytest.raises(StoreError) as error:
            write()
        assert error.value.code == DAMAGED
        assert error.value.message.startswith(
            f"The {kind} file backup at location \"{backup_path}\" exists.")
        assert f"renaming it to \"{original}\"" in error.value.message
        assert error.value.message.endswith(
            f"When you have the correct file restored as {kind} file, delete the backup file "
            "manually.")
    assert profiles.read_profiles(store)[0].user == b"u"


def test_a_key_file_replaced_later_still_reads_default_key_records(store):
    profiles.write_profile(store, Profile("OLD", b"e", None, b"u", b"old"), WRITER)
    store.set_key(bytes(range(24)), WRITER)
    profiles.write_profile(store, Profile("NEW", b"e", None, b"u", b"new"), WRITER)
    assert key_file.parse(open(store.key_path, "rb").read()) == bytes(range(24))
    assert [store.get(profiles.record_key(k, b"DB_PASSWORD")).key_used
            for k in ("OLD", "NEW")] == [2, 1]
    store.set_key(bytes(reversed(range(24))), WRITER)
    with pytest.raises(StoreError) as error:
        profiles.read_profiles(store)
    assert error.value.code == -5 and "\"WYD/NEW/DB_PASSWORD\"" in error.value.message
    store.set_key(bytes(24))
    assert not os.path.exists(store.key_path)
