"""The user database and its command: what is stored (verifiers and ticket
digests, never a password or ticket), the file's permissions, the password
check behind LDAP, and the command's refusals."""

import hashlib
import hmac
import os
import sqlite3
import subprocess
import sys

import pytest

from calder_testserver.testing.processes import PACKAGE_ROOT, environment
from calder_testserver.user_store import UserStore, password_check

SECRET = "geheim-pässword"


def users(*args, env=None):
    return subprocess.run([sys.executable, "-m", "calder_testserver.users", *args],
                          capture_output=True, text=True, timeout=30, cwd=PACKAGE_ROOT,
                          env={**environment(), **(env or {})}, check=False)


def test_add_and_list_store_only_verifiers(tmp_path):
    db = str(tmp_path / "users.sqlite")
    secret = {"PW": SECRET, "TICKET": "eyJsecret-ticket"}
    for args in (["add", "--method", "SCRAMPBKDF2SHA256", "--iterations", "15000",
                  "--salt-hex", "00" * 16],
                 ["add", "--method", "SCRAMSHA256"]):
        done = users(*args, "--db", db, "--user", "U", "--password-env", "PW", env=secret)
        assert done.returncode == 0, done.stderr
    assert users("add-ticket", "--method", "JWT", "--db", db, "--user", "DBU",
                 "--ticket-env", "TICKET", env=secret).returncode == 0
    listing = users("list", "--db", db)
    assert listing.stdout.splitlines() == [
        "user U SCRAMPBKDF2SHA256 salt=16 iterations=15000", "user U SCRAMSHA256 salt=16",
        "ticket JWT DBU"]
    assert os.stat(db).st_mode & 0o777 == 0o600
    raw = open(db, "rb").read()
    assert SECRET.encode() not in raw and b"eyJsecret-ticket" not in raw
    # the stored keys are the key schedule's, computed here independently
    salted = hashlib.pbkdf2_hmac("sha256", SECRET.encode(), bytes(16), 15000, 32)
    stored = hashlib.sha256(hashlib.sha256(salted).digest()).digest()
    server = hmac.new(salted, bytes(16), hashlib.sha256).digest()
    with sqlite3.connect(db) as connection:
        row = connection.execute("SELECT stored_key, server_key FROM verifiers "
                                 "WHERE method = 'SCRAMPBKDF2SHA256'").fetchone()
    assert row == (stored, server)
    store = UserStore.open(db)
    assert store.ticket_user("JWT", b"eyJsecret-ticket") == "DBU"
    assert store.ticket_user("SAML", b"eyJsecret-ticket") is None
    assert password_check(store, "U", SECRET.encode())
    assert not password_check(store, "U", b"other")
    assert not password_check(store, "V", SECRET.encode())


def test_an_existing_database_becomes_owner_only(tmp_path):
    db = tmp_path / "users.sqlite"
    db.write_bytes(b"")
    db.chmod(0o644)
    UserStore.open(str(db)).close()
    assert db.stat().st_mode & 0o777 == 0o600


@pytest.mark.parametrize("args, message", [
    (["add", "--method", "SCRAMSHA256", "--user", "U", "--password-env", "MISSING"],
     "MISSING is not set"),
    (["add", "--method", "SCRAMSHA256", "--user", "U", "--password-env", "PW",
      "--iterations", "5"], "takes no iteration count"),
    (["add", "--method", "SCRAMPBKDF2SHA256", "--user", "U", "--password-env", "PW",
      "--salt-hex", "00" * 17], "SaltLength must be 16"),
    (["add", "--method", "LDAP", "--user", "U", "--password-env", "PW"], "invalid choice"),
])
def test_refusals(tmp_path, args, message):
    done = users(*args, "--db", str(tmp_path / "u.sqlite"), env={"PW": "x"})
    assert done.returncode == 2 and message in done.stderr
