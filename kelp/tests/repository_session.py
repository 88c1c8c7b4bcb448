"""kelp as a user runs it against the test server's repository.

A RepositorySession starts the test server (testserver/) with its
repository in a file of a temporary directory and the user DEVELOPER (a
password of its own, which reaches kelp through the environment, never a
command line), and runs the kelp program there with an argument vector:

    with RepositorySession(kelp_path) as session:
        session.repository.add_package("calder.work")
        session.repository.add_object("calder.work", "a.txt", b"one\\n")
        files = session.repository.add_generated_package("calder.many", 1000)
        code, out, err = session.run(["checkOut", "package", "calder.work"])
        session.workspace       # the directory kelp runs in (empty at first)
        session.home            # HOME of every run

`repository` is the fixture API (testserver/calder_testserver/repository/
filling.py): packages, objects, inactive versions of any user's workspace,
and what the repository holds after a command. `restart(options)` starts the
server again on the same repository, e.g. with a fault switch
("--repository-fault", "close@3"). Bounded: the server starts within 20 s,
lives at most `lifetime` seconds, and ends with the session (its standard
input closed, then SIGTERM, then SIGKILL after 5 s); a run of kelp ends
within its timeout. kelp's standard input is closed unless `input` is given.

Missing Python packages of the server make `missing()` say why; a test
skips then.
"""

import json
import os
import secrets
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TESTSERVER = os.environ.get("CALDER_TESTSERVER_DIR") or os.path.normpath(
    os.path.join(HERE, "..", "..", "testserver"))
if TESTSERVER not in sys.path:
    sys.path.insert(0, TESTSERVER)

START_BOUND = 20.0
STOP_BOUND = 5.0
USER = "DEVELOPER"
# The line that follows "Failed to open workspace config file." (or status
# file) where kelp runs outside a workspace.
OUTSIDE = ('The current directory is not in a kelp workspace: make one with "kelp create '
           'workSpace DIR" (see "kelp help create workSpace"), or change to a directory inside '
           'one.\n')


def missing() -> str:
    """Why the server cannot run here, or ""."""
    if not os.path.isfile(os.path.join(TESTSERVER, "calder_testserver", "repository",
                                       "filling.py")):
        return f"the test server's repository is not in {TESTSERVER}"
    try:
        import lz4.block  # noqa: F401  (the server's compression)
    except ImportError:
        return "python3-lz4 is not installed (scripts/setup)"
    return ""


def _server_environment() -> dict:
    base = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    return dict(base, PYTHONPATH=TESTSERVER, PYTHONDONTWRITEBYTECODE="1")


# Runs the command of its arguments and prints its exit code, the lines of
# its output, its wall seconds and its peak resident size in KiB. It runs in
# a small process of its own: a program started by a large process would
# count that process's size as its own from the start.
PEAK_OF_RUN = """import resource, subprocess, sys, time
start = time.monotonic()
run = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE)
lines = sum(block.count(b"\\n") for block in iter(lambda: run.stdout.read(1 << 16), b""))
code = run.wait()
print(code, lines, time.monotonic() - start,
      resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
"""


class RepositorySession:
    def __init__(self, kelp: str, content: bool = True, server_options=(), lifetime: float = 300,
                 users=(USER,)):
        """content: the standard fixtures in the repository (False: only
        the object types); users: the server's users, each with a password
        of its own (password(user))."""
        self.kelp = kelp
        self._content = content
        self._options = list(server_options)
        self._lifetime = lifetime
        self._users = [u.upper() for u in users]
        self._passwords = {u: secrets.token_hex(12) for u in self._users}
        self._process = None
        self._runs = 0
        self.port = 0

    # ------------------------------------------------------------ lifetime

    def __enter__(self):
        self._directory = tempfile.TemporaryDirectory(prefix="kelp-repository-")
        self.root = self._directory.name
        self.home = os.path.join(self.root, "home")
        self.workspace = os.path.join(self.root, "workspace")
        self.tmp = os.path.join(self.root, "tmp")
        for directory in (self.home, self.workspace, self.tmp):
            os.mkdir(directory)
        try:
            self._make_users()
            from calder_testserver.repository.filling import RepositoryFile
            self.repository = RepositoryFile(os.path.join(self.root, "repository.sqlite"),
                                             self._content)
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        self._stop()
        repository = getattr(self, "repository", None)
        if repository is not None:
            repository.close()
        self._directory.cleanup()
        return False

    def _make_users(self) -> None:
        from calder_testserver.cesu8_reference import cesu8
        from calder_testserver.user_store import UserStore
        store = UserStore.open(os.path.join(self.root, "users.sqlite"))
        try:
            for user, password in self._passwords.items():
                store.add_user(user, "SCRAMSHA256", cesu8(password), None, None)
        finally:
            store.close()

    def _start(self) -> None:
        run, self._runs = self._runs, self._runs + 1
        port_file = os.path.join(self.root, f"port-{run}")
        self.log = os.path.join(self.root, f"server-{run}.jsonl")
        self._output = open(os.path.join(self.root, f"server-{run}.out"), "wb")
        self._process = subprocess.Popen(
            [sys.executable, "-m", "calder_testserver.serve",
             "--user-db", os.path.join(self.root, "users.sqlite"),
             "--repository-db", self.repository.path, "--port-file", port_file,
             "--log", self.log, "--lifetime", str(self._lifetime), "--exit-on-stdin-eof",
             *self._options],
            stdin=subprocess.PIPE, stdout=self._output, stderr=subprocess.STDOUT,
            env=_server_environment(), cwd=self.root)
        deadline = time.monotonic() + START_BOUND
        while time.monotonic() < deadline:
            try:
                with open(port_file) as text:
                    self.port = int(text.read())
                return
            except (OSError, ValueError):
                pass
            if self._process.poll() is not None:
                break
            time.sleep(0.01)
        self._stop()
        raise RuntimeError(f"the test server did not start within {START_BOUND} s:\n"
                           + self.server_output())

    def _stop(self) -> None:
        process, self._process = self._process, None
        if process is None:
            return
        if process.stdin:
            process.stdin.close()
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(STOP_BOUND)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self._output.close()

    def restart(self, server_options=()) -> None:
        """The server again, on the same repository, with these switches."""
        self._stop()
        self._options = list(server_options)
        self._start()

    # ------------------------------------------------------------ kelp

    @property
    def host(self) -> str:
        return f"127.0.0.1:{self.port}"

    def password(self, user: str = USER) -> str:
        return self._passwords[user.upper()]

    def environment(self, user: str = USER, logon: bool = True) -> dict:
        """kelp's environment: none of the caller's KELP_ variables or
        Kerberos tickets, HOME and TMPDIR of the session, and the logon parameters (host, user and
        password) unless logon is False."""
        env = {k: v for k, v in os.environ.items() if not k.startswith("KELP_")}
        env.update(HOME=self.home, TMPDIR=self.tmp, LC_ALL="C.UTF-8",
                   KRB5CCNAME=f"FILE:{self.tmp}/krb5cc")  # none of the caller's tickets
        if logon:
            env.update(KELP_HOST=self.host, KELP_USER=user, KELP_PASSWD=self.password(user))
        return env

    def run(self, args, cwd: str | None = None, env: dict | None = None, user: str = USER,
            logon: bool = True, input: bytes | None = None, timeout: float = 120,
            decode: bool = True):
        """kelp with these arguments in the workspace directory (or cwd);
        env adds to (None values remove from) the session's environment.
        (exit code, standard output, standard error) as texts (as bytes
        unless decode)."""
        environment = self.environment(user, logon)
        for key, value in (env or {}).items():
            if value is None:
                environment.pop(key, None)
            else:
                environment[key] = value
        done = subprocess.run(["kelp", *args], executable=self.kelp, env=environment,
                              cwd=cwd or self.workspace, input=input,
                              stdin=subprocess.DEVNULL if input is None else None,
                              capture_output=True, timeout=timeout)
        if not decode:
            return done.returncode, done.stdout, done.stderr
        return (done.returncode, done.stdout.decode("utf-8", "replace"),
                done.stderr.decode("utf-8", "replace"))

    def start(self, args, cwd: str | None = None, user: str = USER):
        """kelp started, not waited for (a Popen with its output in pipes),
        for a test that stops it in the middle."""
        return subprocess.Popen(["kelp", *args], executable=self.kelp,
                                env=self.environment(user), cwd=cwd or self.workspace,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def peak_of_run(self, args, cwd: str | None = None, timeout: float = 600):
        """(exit code, lines of output, wall seconds, peak resident bytes,
        standard error as bytes) of kelp with these arguments. The address
        sanitizer's quarantine of freed memory is turned off: it would count
        what kelp has let go."""
        options = os.environ.get("ASAN_OPTIONS", "")
        env = dict(self.environment(),
                   ASAN_OPTIONS=(options + ":" if options else "") + "quarantine_size_mb=0")
        done = subprocess.run(["/usr/bin/python3", "-c", PEAK_OF_RUN, self.kelp, *args],
                              env=env, cwd=cwd or self.workspace, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
        code, lines, seconds, kib = done.stdout.split()
        return int(code), int(lines), float(seconds), int(kib) * 1024, done.stderr

    def create_workspace(self, directory: str | None = None):
        """`kelp create workSpace` of the directory (the session's workspace
        directory by default), run in its parent."""
        directory = directory or self.workspace
        return self.run(["create", "workSpace", directory], cwd=os.path.dirname(directory))

    # ------------------------------------------------------------ looking

    def files(self, directory: str | None = None) -> dict[str, bytes]:
        """{path relative to the directory: content} of every file below it
        (the workspace by default)."""
        top = directory or self.workspace
        found = {}
        for base, _, names in os.walk(top):
            for name in names:
                path = os.path.join(base, name)
                with open(path, "rb") as data:
                    found[os.path.relpath(path, top)] = data.read()
        return found

    def write_file(self, relative: str, content: bytes | str) -> str:
        """A file below the workspace (its directories made); its path."""
        path = os.path.join(self.workspace, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(content.encode() if isinstance(content, str) else content)
        return path

    def events(self, event: str | None = None) -> list[dict]:
        """The server's event log of its latest start (of that event)."""
        if not os.path.exists(self.log):
            return []
        with open(self.log) as lines:
            found = [json.loads(line) for line in lines if line.strip()]
        return [e for e in found if event is None or e.get("event") == event]

    def server_output(self) -> str:
        path = self.log[:-len(".jsonl")] + ".out"
        with open(path, "rb") as text:
            return text.read().decode("utf-8", "replace")


class SessionTestCase(unittest.TestCase):
    """A test with a server, a repository of the standard fixtures and,
    unless `workspace` is False, a workspace created in it; KELP is the
    program (set by the suite's main)."""

    KELP = None
    workspace = True

    def setUp(self):
        reason = missing()
        if reason:
            self.skipTest(reason)
        self.session = RepositorySession(self.KELP)
        self.session.__enter__()
        self.addCleanup(self.session.__exit__, None, None, None)
        self.repository = self.session.repository
        if self.workspace:
            code, out, err = self.session.create_workspace()
            self.assertEqual((code, err), (0, ""), out)

    def kelp(self, *args, **options):
        """(exit code, standard output, standard error) of kelp with these arguments."""
        return self.session.run(list(args), **options)

    def path(self, *parts) -> str:
        return os.path.join(self.session.root, *parts)

    def trace_log(self) -> str:
        """The workspace's trace log (runs with trace), empty before the first."""
        path = os.path.join(self.session.workspace, "._SYS_KELP_settings", "logs",
                            "commands.trace")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8", errors="replace") as text:
            return text.read()


def json_requests(output: str) -> tuple[list[dict], str]:
    """The requests kelp echoed with --jsonRequest, parsed by Python's json,
    and the output without them."""
    requests, rest = [], []
    lines = iter(output.split("\n"))
    for line in lines:
        if line.startswith("<---------- JSON request: "):
            requests.append(json.loads(next(lines)))
            next(lines)  # the closing line
        else:
            rest.append(line)
    return requests, "\n".join(rest)
