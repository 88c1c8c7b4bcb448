"""The reference's command line as the C++ tests call it: a separate process,
its standard output and error, and its exit code."""

import os
import socket
import subprocess
import sys

import pytest

from calder_testserver.securestore import lock_file, settings
from calder_testserver.securestore.testing.key_material import FIXED, write_settings

TESTSERVER = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(*args, home, stdin=None, **variables):
    env = {k: v for k, v in os.environ.items() if not k.startswith("WYD_")}
    env.update(HOME=str(home), PYTHONDONTWRITEBYTECODE="1", **variables)
    return subprocess.run([sys.executable, "-m", "calder_testserver.securestore", *args],
                          input=stdin, capture_output=True, text=True, cwd=TESTSERVER, env=env,
                          timeout=60)


@pytest.fixture
def home(tmp_path):
    (tmp_path / ".calder").mkdir(mode=0o700)
    write_settings(tmp_path / ".calder" / "securestore.settings")
    (tmp_path / "store").mkdir(mode=0o700)
    return tmp_path


def ok(result, stdout=None):
    assert (result.returncode, result.stderr) == (0, ""), result
    if stdout is not None:
        assert result.stdout == stdout
    return result.stdout


LINES = ["ALPHA env=host:30015 database=DB1 user=SYSTEM password=s%20cret%25",
         "BETA env=h%C3%A4st:1 user= password=%00%FF",
         "GAMMA env=x user=u"]


def test_write_then_dump_round_trips_every_byte_and_hides_passwords(home):
    store = str(home / "store")
    ok(run("write", store, *reversed(LINES), "--time", "1700000000", home=home))
    ok(run("--show-secrets", "dump", store, home=home), "".join(f"{line}\n" for line in LINES))
    ok(run("dump", store, home=home), "ALPHA env=host:30015 database=DB1 user=SYSTEM password\n"
                                      "BETA env=h%C3%A4st:1 user= password\n"
                                      "GAMMA env=x user=u\n")


def test_write_reads_profile_lines_from_standard_input(home):
    store = str(home / "store")
    ok(run("write", store, home=home, stdin="\n".join(LINES) + "\n"))
    assert ok(run("--show-secrets", "dump", store, home=home)).splitlines() == LINES


def test_append_replaces_fields_and_keeps_the_others(home):
    store = str(home / "store")
    ok(run("write", store, LINES[0], home=home))
    ok(run("write", "--append", store, "alpha user=OTHER", home=home))
    ok(run("--show-secrets", "dump", store, home=home),
       "ALPHA env=host:30015 database=DB1 user=OTHER password=s%20cret%25\n")
    ok(run("write", store, "DELTA env=e user=u", home=home))
    ok(run("dump", store, home=home), "DELTA env=e user=u\n")


def test_records_lines(home):
    store = str(home / "store")
    ok(run("write", store, "K env=e user=u password=p", "--time", "1700000000", "--user",
           "alice", "--host", "build%20host", "--key",
           "0123456789ABCDEFFEDCBA987654321089ABCDEF01234567", home=home))
    ok(run("write", "--append", store, "K user=v", "--time", "1700000001", "--user", "alice",
           "--host", "h", home=home))
    common = "raw=0 time=1700000000 user=alice host=build%20host checksum=ok"
    ok(run("records", store, home=home),
       f"offset=0 length=177 key=WYD/K/DB_CON_ENV deleted=0 plain=1 {common} kind=1 keyused=- "
       "text=e\n"
       f"offset=177 length=177 key=WYD/K/DB_USER deleted=1 plain=1 {common} kind=1 keyused=- "
       "text=u\n"
       f"offset=354 length=304 key=WYD/K/DB_PASSWORD deleted=0 plain=0 {common} kind=2 keyused=1 "
       "text\n"
       "offset=658 length=177 key=WYD/K/DB_USER deleted=0 plain=1 raw=0 time=1700000001 "
       "user=alice host=h checksum=ok kind=1 keyused=- text=v\n")
    assert "keyused=1 text=p\n" in ok(run("--show-secrets", "records", store, home=home))


def test_flip_fails_the_dump_and_flipping_back_restores_it(home):
    store = str(home / "store")
    ok(run("write", store, LINES[0], home=home))
    data = str(home / "store" / "KVLT_WYD.DAT")
    last = os.path.getsize(data) - 1
    first = ok(run("flip", data, "-1", "0x80", home=home))
    old, new = first.removeprefix(f"{last}: ").strip().split(" -> ")
    result = run("dump", store, home=home)
    assert (result.returncode, result.stdout, result.stderr) == (
        1, "", "securestore: -6: Checksum over data header and payload incorrect\n")
    assert "checksum=bad kind=6" in ok(run("records", store, home=home))
    ok(run("flip", data, str(last), "0x80", home=home), f"{last}: {new} -> {old}\n")
    ok(run("dump", store, home=home))


def test_extra_keys_are_tried_after_the_key_file_and_the_default_key(home):
    store = str(home / "store")
    old_key = "11" * 24
    ok(run("write", store, "K password=p", "--key", old_key, home=home))
    ok(run("key", store, "--set", "22" * 24, home=home))
    result = run("dump", store, home=home)
    assert result.returncode == 1 and result.stderr.startswith(
        "securestore: -5: Record \"WYD/K/DB_PASSWORD\" was inserted with an encryption key")
    ok(run("--show-secrets", "--extra-key", "33" * 24, "--extra-key", old_key, "dump", store,
           home=home), "K password=p\n")
    assert "kind=2 keyused=3 text\n" in ok(run("--extra-key", old_key, "records", store,
                                                home=home))
    assert "kind=5 keyused=-\n" in ok(run("records", store, home=home))


def test_store_directory_of_this_platform(home):
    host = socket.gethostname()
    uid = os.getuid()
    ok(run("path", home=home), f"{home}/.calder/.wyd/{host}/S-1-22-1-{uid}\n")
    ok(run("path", home=home, WYD_USE_IDENT="my-ident.1"),
       f"{home}/.calder/.wyd/my-ident.1/S-1-22-1-{uid}\n")
    ok(run("path", home=home, WYD_USE_IDENT="not valid"),
       f"{home}/.calder/.wyd/{host}/S-1-22-1-{uid}\n")
    ok(run("path", home=home, WYD_USE_STORE_PATH="/some/dir"), "/some/dir\n")
    ok(run("path", home=home, WYD_USE_STORE_PATH="", WYD_USE_IDENT="X"),
       f"{home}/.calder/.wyd/X/S-1-22-1-{uid}\n")
    both = run("path", home=home, WYD_USE_STORE_PATH="/some/dir", WYD_USE_IDENT="X")
    assert (both.returncode, both.stderr) == (
        1, "securestore: Both the environment variable WYD_USE_STORE_PATH: /some/dir and the "
           "environment variable WYD_USE_IDENT: X cannot be set together.\n")
    ok(run("path", "--no-ident", home=home, WYD_USE_STORE_PATH="/some/dir", WYD_USE_IDENT="X"),
       "/some/dir\n")


def test_flip_reports_the_byte_and_refuses_offsets_outside_the_file(home):
    path = home / "f"
    path.write_bytes(b"\x10\x20")
    ok(run("flip", str(path), "1", home=home), "1: 0x20 -> 0x21\n")
    assert path.read_bytes() == b"\x10\x21"
    result = run("flip", str(path), "2", home=home)
    assert result.returncode == 1 and "outside the 2 bytes" in result.stderr


def test_key_command(home):
    store = str(home / "store")
    ok(run("key", store, home=home), "default\n")
    ok(run("key", store, "--set", "00" * 23 + "01", "--time", "5", "--user", "u", "--host", "h",
           home=home), "key=" + "00" * 23 + "01 type=1 time=5 user=u host=h\n")
    ok(run("key", store, "--set", "default", home=home), "default\n")
    assert not (home / "store" / "KVLT_WYD.KEY").exists()
    (home / "store" / "KVLT_WYD.KEY").write_bytes(b"0123456789")
    result = run("key", store, home=home)
    assert (result.returncode, result.stderr) == (
        1, f"securestore: -6: Key file \"{store}/KVLT_WYD.KEY\" has content that is shorter than "
           "the expected length\n")


def test_lock_command_reads_writes_and_holds(home):
    store = str(home / "store")
    ok(run("lock", store, home=home), "none\n")
    ok(run("lock", store, "--write", "--time", "0", "--user", "u", "--host", "h", home=home),
       "lock kind=update user=u host=h time=0 since=1970-01-01%20%2000:00:00%20%20UTC live=no\n")
    os.unlink(home / "store" / "KVLT_WYD.LCK")
    env = dict(os.environ, HOME=str(home))
    holder = subprocess.Popen([sys.executable, "-m", "calder_testserver.securestore", "lock",
                               store, "--hold", "--kind", "read"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True, cwd=TESTSERVER, env=env)
    try:
        assert holder.stdout.readline() == "held\n"
        line = ok(run("lock", store, home=home))
        assert line.startswith("lock kind=read ") and line.endswith(" live=yes\n")
    finally:
        holder.stdin.close()
        assert holder.wait(timeout=30) == 0
    assert not (home / "store" / "KVLT_WYD.LCK").exists()


def test_settings_file_is_found_under_home_and_created_on_request(tmp_path):
    path = tmp_path / ".calder" / "securestore.settings"
    result = run("settings", home=tmp_path)
    assert result.returncode == 1 and "no key-material settings file" in result.stderr
    ok(run("settings", "--create", home=tmp_path), f"created {path}\n")
    assert os.stat(path).st_mode & 0o777 == 0o600
    assert os.stat(path.parent).st_mode & 0o777 == 0o700
    ok(run("settings", "--create", home=tmp_path), f"exists {path}\n")
    ok(run("settings", home=tmp_path), f"{path}\n")
    store = tmp_path / "store"
    store.mkdir()
    ok(run("write", str(store), LINES[2], home=tmp_path))
    ok(run("dump", str(store), home=tmp_path), LINES[2] + "\n")
    other = tmp_path / "other.settings"
    write_settings(other, FIXED)
    result = run("--settings", str(other), "dump", str(store), home=tmp_path)
    assert result.returncode == 1 and "Checksum over data header" in result.stderr


@pytest.mark.parametrize("args", [[], ["nonsense"], ["dump"], ["write", "d", "K bad=1"],
                                  ["write", "d", "K user=a b"]])
def test_command_line_errors(home, args):
    result = run(*args, home=home)
    assert result.returncode in (1, 2) and result.stderr


def test_store_errors_exit_1_with_the_layer_code_and_message(home):
    store = str(home / "store")
    result = run("write", store, "K" * 49 + " env=e user=u password=p", home=home)
    assert (result.returncode, result.stderr) == (
        1, f"securestore: -1: Record key \"WYD/{'K' * 49}/DB_PASSWORD\" is longer than the "
           "permitted length of 64 characters\n")
    assert not (home / "store" / "KVLT_WYD.DAT").exists()
    result = run("put", store, "WYD/K/DB_PASSWORD", "p" * 129, home=home)
    assert result.returncode == 1 and result.stderr.startswith("securestore: 2: ")
    ok(run("put", store, "WYD/K/DB_USER", "u", "--plain", home=home))
    ok(run("delete", store, "WYD/K/DB_USER", home=home))
    result = run("delete", store, "WYD/K/DB_USER", home=home)
    assert (result.returncode, result.stderr) == (
        1, "securestore: 1: Record with key \"WYD/K/DB_USER\" not found in secure storage\n")


GOOD_SETTINGS = settings.format_material(FIXED)
VALUE_LINE = f"checksum_key_value={FIXED.checksum_key_value.hex().upper()}\n"


@pytest.mark.parametrize("text", [
    GOOD_SETTINGS + VALUE_LINE,
    GOOD_SETTINGS.replace(VALUE_LINE, ""),
    GOOD_SETTINGS.replace(VALUE_LINE, "checksum_key_value=00\n"),
    GOOD_SETTINGS.replace(VALUE_LINE, VALUE_LINE[:-2] + "g\n"),
    GOOD_SETTINGS.replace(VALUE_LINE, VALUE_LINE.replace("=", " = ")),
    GOOD_SETTINGS + "other_value=00\n"],
    ids=["repeated", "missing", "short", "not hexadecimal", "blanks", "unknown name"])
def test_settings_files_out_of_format_are_refused(text):
    with pytest.raises(settings.SettingsError):
        settings.parse(text)


def test_settings_skip_comments_and_empty_lines_and_take_either_case():
    assert settings.parse("# comment\n\n" + GOOD_SETTINGS.lower()) == FIXED
