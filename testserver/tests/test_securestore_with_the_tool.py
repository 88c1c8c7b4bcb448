"""Store files written by the C++ tool `wyduserstore` and read by the
reference, and the other way round. CTest passes the tool's path in
CALDER_WYDUSERSTORE when the build has the tool; without it these tests skip."""

import os
import subprocess
import sys

import pytest

TOOL = os.environ.get("CALDER_WYDUSERSTORE", "")
TESTSERVER = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

pytestmark = pytest.mark.skipif(not TOOL, reason="CALDER_WYDUSERSTORE names no wyduserstore")


class Home:
    """A fresh home directory: the tool makes its settings file there on first
    use, and both sides find the store directory from it."""

    def __init__(self, path):
        self.path = path
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("WYD_")}
        self.env["HOME"] = str(path)

    def tool(self, *args):
        # -x: no waiting for the data file's time to move on after an update.
        return subprocess.run([TOOL, "-x", *args], capture_output=True, text=True,
                              env=self.env, timeout=120)

    def reference(self, *args, check=True):
        result = subprocess.run([sys.executable, "-m", "calder_testserver.securestore", *args],
                                capture_output=True, text=True, cwd=TESTSERVER,
                                env=dict(self.env, PYTHONDONTWRITEBYTECODE="1"), timeout=120)
        if check:
            assert (result.returncode, result.stderr) == (0, ""), result
        return result

    def store(self) -> str:
        return self.reference("path").stdout.strip()

    def dump(self) -> list[str]:
        return self.reference("--show-secrets", "dump", self.store()).stdout.splitlines()


@pytest.fixture
def home(tmp_path):
    return Home(tmp_path)


def succeeded(result):
    assert result.returncode == 0, result
    return result


def test_profiles_the_tool_writes_read_back_in_the_reference(home):
    succeeded(home.tool("SET", "first", "host:30015@DB1", "SYSTEM", "pass word"))
    succeeded(home.tool("SET", "second", "h:1", "u", "p"))
    succeeded(home.tool("SET", "third", "h:3", "u3", "p3"))
    succeeded(home.tool("SET", "second", "h:2", "u2", "p2"))
    succeeded(home.tool("DELETE", "third"))
    assert home.dump() == ["FIRST env=host:30015 database=DB1 user=SYSTEM password=pass%20word",
                           "SECOND env=h:2 user=u2 password=p2"]
    records = home.reference("records", home.store()).stdout.splitlines()
    assert records and all(" checksum=ok " in line for line in records), records
    key = home.reference("key", home.store()).stdout
    assert key.startswith("key=") and " type=1 " in key


@pytest.mark.parametrize("key", [None, "default", "0123456789ABCDEF" * 3])
def test_the_tool_reads_updates_and_rewrites_a_store_the_reference_wrote(home, key):
    # The reference makes the settings file, so the tool reads its format too.
    home.reference("settings", "--create")
    store = home.store()
    os.makedirs(store, mode=0o700, exist_ok=True)
    lines = ["ALPHA env=a:1 database=ADB user=au password=ap", "BETA env=b:1 user=bu password=bp"]
    home.reference("write", store, *lines, *(["--key", key] if key else []))
    succeeded(home.tool("LIST"))
    succeeded(home.tool("SET", "gamma", "g:1", "gu", "gp"))
    succeeded(home.tool("COMPACT"))
    all_three = lines + ["GAMMA env=g:1 user=gu password=gp"]
    assert home.dump() == all_three
    succeeded(home.tool("CHANGEKEY"))
    assert home.dump() == all_three
    home.reference("write", "--append", store, "ALPHA password=new")
    succeeded(home.tool("COMPACT"))
    assert home.dump() == ["ALPHA env=a:1 database=ADB user=au password=new"] + all_three[1:]


def test_a_flipped_byte_fails_both_readers(home):
    succeeded(home.tool("SET", "k", "e:1", "u", "p"))
    data = os.path.join(home.store(), "KVLT_WYD.DAT")
    home.reference("flip", data, "-1")
    failed = home.tool("LIST")
    assert failed.returncode == 1
    assert "Checksum over data header and payload incorrect" in failed.stdout + failed.stderr
    result = home.reference("dump", home.store(), check=False)
    assert (result.returncode, result.stderr) == (
        1, "securestore: -6: Checksum over data header and payload incorrect\n")


def test_a_stale_lock_the_reference_leaves_does_not_stop_the_tool(home):
    succeeded(home.tool("SET", "k", "e:1", "u", "p"))
    home.reference("lock", "--write", home.store(), "--time", "0")
    succeeded(home.tool("SET", "k", "e:2", "u", "p"))
    assert home.dump() == ["K env=e:2 user=u password=p"]
