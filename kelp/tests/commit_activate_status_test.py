#!/usr/bin/python3
"""kelp commit, activate and status as a user runs them against the test
server's repository: output and exit code, the workspace files and the
status file afterwards, what the repository holds, and the errors.

The workspace is prepared here as a checkout leaves it (settings
directory, config and status files, one metadata file per object), with
the content hash computed by Python's hashlib, independently of kelp.

Usage: commit_activate_status_test.py KELP [TestClass[.test_method]...]
"""

import hashlib
import json
import os
import random
import struct
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import repository_session  # noqa: E402
from repository_session import OUTSIDE, USER, RepositorySession  # noqa: E402

KELP = None
# The kelp program with the crash switches, built with the tests.
STOPPABLE = os.environ.get("KELP_STOPPABLE", "")
SETTINGS = "._SYS_KELP_settings"
WORKSPACE = "ws"
STAMP = "2026-01-01 10:00:00.0000000"
TIP = ('Call:\n\t* "kelp resolve --local|--base|--remote|--mergetool|-m" for\n'
       '\t  (non-)interactive conflict resolution, or\n'
       '\t* "kelp push --local|--base|--remote|--mergetool|-m", or\n'
       '\t* "kelp checkout --force|-f" to overwrite your local changes.\n')
INSUFFICIENT = 'kelp: Insufficient commandline arguments. See "kelp help".\n'


def content_hash(data: bytes) -> str:
    """The status file's hash text: SHA-1 as five big-endian words in decimal."""
    return ".".join(str(w) for w in struct.unpack(">5I", hashlib.sha1(data).digest()))


def statistics(*counts) -> str:
    """The closing statistics lines of (label, count) pairs."""
    return "".join(f"{label:<29}: {count}\n" for label, count in counts)


class Workspace:
    """The workspace "ws" below the session's directory, written as a
    checkout leaves it."""

    def __init__(self, session: RepositorySession, tracked=(), name: str = WORKSPACE):
        self.session = session
        self.name = name
        self.top = os.path.join(session.workspace, name)
        self.settings = os.path.join(self.top, SETTINGS)
        for sub in ("", "SYS", "diff", "base", "logs"):
            os.makedirs(os.path.join(self.settings, sub), mode=0o700, exist_ok=True)
        self.records = {}
        self.conflicts = []
        self.write_json(".kelpConfig", {
            "name": name, "hostname": session.host, "user": USER, "database": "",
            "key": "", "client_format_version": "0001.0001.0000",
            "trackedPackages": list(tracked)})
        self.save_status()

    def write_json(self, name: str, value) -> None:
        with open(os.path.join(self.settings, name), "w", encoding="utf-8") as out:
            json.dump(value, out)

    def save_status(self) -> None:
        self.write_json(".kelpStatus", {
            "name": self.name, "conflicts": self.conflicts,
            "filenames": [{"filename": f, "sha1value": h, "timest": "", "baseversion": str(b)}
                          for f, (h, b) in sorted(self.records.items())]})

    def path(self, relative: str) -> str:
        return os.path.join(self.top, relative)

    def write(self, relative: str, content: bytes) -> None:
        os.makedirs(os.path.dirname(self.path(relative)), exist_ok=True)
        with open(self.path(relative), "wb") as out:
            out.write(content)

    def meta_path(self, relative: str) -> str:
        return os.path.join(self.settings, "SYS", relative + ".kelpMeta")

    def check_out(self, relative: str, version: int) -> bytes:
        """The active version of the object of the file, as a checkout
        writes it: file, record and metadata file."""
        package = os.path.dirname(relative).replace("/", ".")
        content = self.session.repository.active_content(package, os.path.basename(relative))
        self.write(relative, content)
        self.records[relative] = (content_hash(content), version)
        self.write_meta(relative, {"version_id": str(version), "type": "1",
                                   "activated_at": STAMP, "activated_by": USER},
                        {"versionType": "1"})
        return content

    def write_meta(self, relative: str, metadata: dict, version: dict) -> None:
        os.makedirs(os.path.dirname(self.meta_path(relative)), exist_ok=True)
        with open(self.meta_path(relative), "w") as out:
            json.dump({"metadata": metadata, "version": version}, out)

    def status_file(self) -> dict:
        """{file: (hash, base version)} and the conflicts, as kelp left them."""
        with open(os.path.join(self.settings, ".kelpStatus"), encoding="utf-8") as text:
            status = json.load(text)
        return ({r["filename"]: (r["sha1value"], int(r["baseversion"]))
                 for r in status["filenames"]}, status["conflicts"])

    def meta(self, relative: str):
        try:
            with open(self.meta_path(relative)) as text:
                return json.load(text)
        except FileNotFoundError:
            return None

    def run(self, *args, env=None, cwd=None):
        return self.session.run(list(args), cwd=cwd or self.top, env=env)


class RepositoryTest(unittest.TestCase):
    CONTENT = False  # the standard fixtures in the repository, or only calder.work

    def setUp(self):
        why = repository_session.missing()
        if why:
            self.skipTest(why)
        self.session = RepositorySession(KELP, content=self.CONTENT).__enter__()
        self.addCleanup(self.session.__exit__, None, None, None)
        self.repository = self.session.repository
        if not self.CONTENT:
            self.repository.add_package("calder")
            self.repository.add_package("calder.work")

    def assertRun(self, result, code, out, err=""):
        self.assertEqual(result, (code, out, err))


class CommitTest(RepositoryTest):
    def prepared(self):
        r = self.repository
        for name, content in (("a.txt", b"one\n"), ("b.bin", b"\x00\x01"), ("gone.txt", b"x\n"),
                              ("kept.txt", b"kept\n")):
            r.add_object("calder.work", name, content)
        r.add_object("calder.work", "a.txt", b"two\n")  # a.txt has version 2
        ws = Workspace(self.session, tracked=["calder"])
        ws.check_out("calder/work/a.txt", 2)
        for name in ("b.bin", "gone.txt", "kept.txt"):
            ws.check_out("calder/work/" + name, 1)
        ws.save_status()
        return ws

    def test_every_kind_of_change_in_its_order(self):
        ws = self.prepared()
        ws.write("calder/work/a.txt", b"three\n")
        ws.write("calder/work/b.bin", b"\xff\x00\xfe")
        os.remove(ws.path("calder/work/gone.txt"))
        ws.write("calder/work/new.txt", b"new\n")
        ws.write("calder/work/sub/deep.txt", b"deep\n")
        result = ws.run("commit", "-v")
        self.assertRun(result, 0,
                       "Created package: calder.work.sub\n"
                       'Committed file: "calder/work/new.txt"\n'
                       'Committed file: "calder/work/sub/deep.txt"\n'
                       'Committed file: "calder/work/a.txt"\n'
                       'Committed file: "calder/work/b.bin"\n'
                       'Committed file deletion: "calder/work/gone.txt"\n'
                       + statistics(("Created packages", 1), ("Committed files", 5)))
        self.assertIn("calder.work.sub", self.repository.packages())
        self.assertEqual(self.repository.inactive_objects(workspace=WORKSPACE), {
            ("calder.work", "a.txt"): b"three\n", ("calder.work", "b.bin"): b"\xff\x00\xfe",
            ("calder.work", "gone.txt"): None, ("calder.work", "new.txt"): b"new\n",
            ("calder.work.sub", "deep.txt"): b"deep\n"})
        records, conflicts = ws.status_file()
        # The base version of a written file is the version it was written on.
        self.assertEqual(records, {
            "calder/work/a.txt": (content_hash(b"three\n"), 2),
            "calder/work/b.bin": (content_hash(b"\xff\x00\xfe"), 1),
            "calder/work/kept.txt": (content_hash(b"kept\n"), 1),
            "calder/work/new.txt": (content_hash(b"new\n"), 0),
            "calder/work/sub/deep.txt": (content_hash(b"deep\n"), 0)})
        self.assertEqual(conflicts, [])
        for name in ("a.txt", "new.txt", "gone.txt"):
            meta = ws.meta("calder/work/" + name)
            self.assertEqual((meta["metadata"]["type"], meta["version"]["versionType"],
                              meta["version"]["workspace"]), ("2", "2", WORKSPACE), name)
        self.assertEqual(ws.meta("calder/work/gone.txt")["metadata"]["is_deletion"], "true")
        self.assertEqual(ws.meta("calder/work/kept.txt")["metadata"]["type"], "1")
        # Nothing is left to commit, and status agrees.
        self.assertRun(ws.run("commit"), 0, "Nothing to commit.\n")
        code, out, _ = ws.run("status")
        self.assertEqual((code, "Changed files" in out, "New local files" in out),
                         (0, False, False))

    def test_selections(self):
        ws = self.prepared()
        ws.write("calder/work/a.txt", b"three\n")
        ws.write("calder/work/kept.txt", b"changed\n")
        cases = [  # arguments, files committed (in order)
            (["commit", "object", "calder/work/kept.txt"], ["kept.txt"]),
            (["commit", "calder/work/a.txt", "calder/work/"], ["a.txt"]),
            (["commit", "calder/work/kept.txt"], []),
        ]
        for args, committed in cases:
            with self.subTest(args=args):
                code, out, err = ws.run(*args, "-v")
                self.assertEqual((code, err), (0, ""))
                lines = [line for line in out.splitlines() if line.startswith("Committed file:")]
                self.assertEqual(lines, [f'Committed file: "calder/work/{n}"' for n in committed])
                if not committed:
                    self.assertEqual(out, "Nothing to commit.\n")

    def test_a_file_with_an_inactive_version_is_reverted_before_it_is_written(self):
        ws = self.prepared()
        self.repository.add_inactive("calder.work", "a.txt", b"older\n", workspace=WORKSPACE)
        ws.write("calder/work/a.txt", b"three\n")
        code, out, err = ws.run("commit", "object", "calder/work/a.txt", "--jsonRequest")
        self.assertEqual((code, err), (0, ""))
        requests = [(r.get("action"), r.get("what")) for r in json_requests(out)]
        self.assertEqual(requests[-2:], [("delete", "revertObjects"), ("write", "object")])
        self.assertEqual(self.repository.inactive_objects(workspace=WORKSPACE),
                         {("calder.work", "a.txt"): b"three\n"})

    def test_deletions_by_what_the_repository_holds(self):
        r = self.repository
        ws = self.prepared()
        # Only inactive in the repository: the deletion reverts it.
        r.add_inactive("calder.work", "fresh.txt", b"fresh\n", workspace=WORKSPACE)
        ws.write("calder/work/fresh.txt", b"fresh\n")
        ws.records["calder/work/fresh.txt"] = (content_hash(b"fresh\n"), 0)
        ws.write_meta("calder/work/fresh.txt", {"version_id": "1", "type": "2",
                                                 "last_changed_at": STAMP, "is_deletion": "false"},
                      {"versionType": "2", "owner": USER, "workspace": WORKSPACE})
        # Never in the repository: only the local records go.
        ws.write("calder/work/never.txt", b"never\n")
        ws.records["calder/work/never.txt"] = (content_hash(b"never\n"), 0)
        ws.save_status()
        for name in ("fresh.txt", "never.txt"):
            os.remove(ws.path("calder/work/" + name))
        self.assertRun(ws.run("commit"), 0,
                       "Committed file deletion (but no inactive object created as the object is"
                       ' actively deleted): "calder/work/never.txt"\n'
                       + statistics(("Reverted objects", 1), ("Committed files", 1)))
        self.assertEqual(r.inactive_objects(workspace=WORKSPACE), {})
        self.assertEqual((ws.meta("calder/work/fresh.txt"), ws.meta("calder/work/never.txt")),
                         (None, None))
        records, _ = ws.status_file()
        self.assertNotIn("calder/work/fresh.txt", records)
        self.assertNotIn("calder/work/never.txt", records)

    def test_conflicts_stop_the_commit_except_in_a_resolving_push(self):
        ws = self.prepared()
        ws.write("calder/work/a.txt", b"three\n")
        ws.conflicts = ["calder/work/a.txt"]
        ws.save_status()
        # The message ends with a line end, and the program adds its own.
        failure = ("Commit failed. At least one of the files to be committed is conflicted.\n\n"
                   + TIP + "\n")
        self.assertRun(ws.run("commit"), 1, "", failure)
        self.assertEqual(self.repository.inactive_objects(workspace=WORKSPACE), {})
        # A push that resolves leaves the conflicts to the resolution: its
        # commit and activation neither fail nor say anything of them.
        code, out, err = ws.run("push", "--local")
        self.assertNotIn("Commit failed", out + err)
        self.assertNotIn("Activate failed", out + err)

    def test_a_network_failure_in_the_middle_keeps_the_status_file_true(self):
        ws = self.prepared()
        for name in ("a.txt", "b.bin", "kept.txt"):
            ws.write("calder/work/" + name, b"changed " + name.encode())
        ws.save_status()
        # The calls of a commit of three modified files: connect (2), the
        # object types, then per file the inactive-version query and the
        # write. The connection drops at the second file's write.
        self.session.restart(["--repository-fault", "close@5"])
        code, out, err = ws.run("commit", "-v")
        self.assertEqual((code, out.splitlines()[0]), (1, 'Committed file: "calder/work/a.txt"'))
        self.assertNotEqual(err, "")
        records, _ = ws.status_file()
        self.assertEqual(records["calder/work/a.txt"], (content_hash(b"changed a.txt"), 2))
        self.assertEqual(records["calder/work/b.bin"], (content_hash(b"\x00\x01"), 1))
        # status shows what is still to commit; a second commit does it.
        self.session.restart([])
        code, out, _ = ws.run("status")
        self.assertIn("\nChanged files:\n\tcalder/work/b.bin (base #1)\n"
                      "\tcalder/work/kept.txt (base #1)\n", out)
        self.assertNotIn("a.txt", out)
        self.assertEqual(ws.run("commit")[0], 0)
        self.assertEqual(len(self.repository.inactive_objects(workspace=WORKSPACE)), 3)


    def test_a_commit_killed_in_the_middle_leaves_a_workspace_to_commit_again(self):
        count = 300
        files = {f"f{i:03d}.txt": b"version one of %d\n" % i for i in range(count)}
        for name, content in files.items():
            self.repository.add_object("calder.work", name, content)
        ws = Workspace(self.session, tracked=["calder.work"])
        for name in files:
            ws.check_out("calder/work/" + name, 1)
        ws.save_status()
        changed = {name: b"version two of " + name.encode() for name in files}
        for name, content in changed.items():
            ws.write("calder/work/" + name, content)
        # Killed once some of the files are written, at a point chosen anew.
        at = random.Random().randint(1, count - 50)
        run = self.session.start(["commit"], cwd=ws.top)
        deadline = time.monotonic() + 60
        while (len(self.repository.inactive_objects(workspace=WORKSPACE)) < at
               and run.poll() is None and time.monotonic() < deadline):
            time.sleep(0.005)
        run.kill()
        run.communicate()
        self.assertLess(len(self.repository.inactive_objects(workspace=WORKSPACE)), count, at)
        # Every file kelp wrote is whole.
        for name in files:
            meta = ws.meta("calder/work/" + name)
            self.assertIn(meta["metadata"]["type"], ("1", "2"))
        records, _ = ws.status_file()
        # Each file is recorded with the content on disk or shows as changed.
        code, out, _ = ws.run("status")
        self.assertEqual(code, 0)
        for name, content in changed.items():
            shown = "\tcalder/work/%s (base #1)\n" % name in out
            self.assertNotEqual(records["calder/work/" + name][0] == content_hash(content), shown,
                                name)
        # The run that ended left its lock file; once it is removed, a
        # commit writes what is left and the workspace agrees with the
        # repository.
        os.remove(os.path.join(ws.settings, ".lock"))
        self.assertEqual(ws.run("commit")[0], 0)
        self.assertEqual(self.repository.inactive_objects(workspace=WORKSPACE),
                         {("calder.work", n): c for n, c in changed.items()})
        records, _ = ws.status_file()
        self.assertEqual(records, {"calder/work/" + n: (content_hash(c), 1)
                                   for n, c in changed.items()})
        self.assertRun(ws.run("commit"), 0, "Nothing to commit.\n")


UNSETTLED = ("\nPerhaps committed by an interrupted commit (the next commit or checkOut records"
             " those the repository holds):\n")


def status_sections(out: str) -> dict:
    """{heading: [file, ...]} of a status output, the details after a file
    name left out."""
    sections, current = {}, None
    for line in out.splitlines():
        if line.startswith("\t") and current is not None:
            sections[current].append(line[1:].split(" (")[0])
        elif line.endswith(":") or line.endswith("holds):"):
            current = line
            sections[current] = []
        else:
            current = None
    return sections


class CommitCrashTest(RepositoryTest):
    """A commit killed, or stopped by a full disk, at each change of a file
    it makes; then kelp as the user runs it next. A file the repository
    accepted counts as committed (never committed again, never a conflict);
    any other is committed by the next commit."""

    FILES = {"a.txt": b"new a\n", "b.bin": b"\x00new b"}
    # Files the commit deletes, by whether the repository holds them as
    # active objects ("active") or only as the user's inactive versions
    # ("inactive", whose deletion reverts them).
    DELETED = {}

    def setUp(self):
        super().setUp()
        if not STOPPABLE:
            self.skipTest("KELP_STOPPABLE names no kelp_stoppable")
        for name in self.FILES:
            self.repository.add_object("calder.work", name, b"old " + name.encode())
        for name, kind in self.DELETED.items():
            if kind == "active":
                self.repository.add_object("calder.work", name, b"old " + name.encode())

    def workspace(self, name: str) -> Workspace:
        """A workspace with the files checked out, then changed or deleted."""
        ws = Workspace(self.session, tracked=["calder.work"], name=name)
        for name in self.FILES:
            ws.check_out("calder/work/" + name, 1)
        for name, kind in self.DELETED.items():
            relative = "calder/work/" + name
            if kind == "active":
                ws.check_out(relative, 1)
                continue
            content = b"only inactive " + name.encode()
            self.repository.add_inactive("calder.work", name, content, workspace=ws.name)
            ws.write(relative, content)
            ws.records[relative] = (content_hash(content), 0)
            ws.write_meta(relative, {"version_id": "1", "type": "2", "last_changed_at": STAMP,
                                     "is_deletion": "false"},
                          {"versionType": "2", "owner": USER, "workspace": ws.name})
        ws.save_status()
        for name, content in self.FILES.items():
            ws.write("calder/work/" + name, content)
        for name in self.DELETED:
            os.remove(ws.path("calder/work/" + name))
        return ws

    def stoppable(self, ws: Workspace, **switches):
        saved, self.session.kelp = self.session.kelp, STOPPABLE
        try:
            return ws.run("commit", env={k: str(v) for k, v in switches.items()})
        finally:
            self.session.kelp = saved

    def steps(self) -> int:
        """The changes of files a commit of both makes. The first run of a
        session also makes the user's own files (below HOME and TMPDIR),
        which later runs find: it is not counted."""
        steps = os.path.join(self.session.root, "steps")
        for name in ("primed", "counted"):
            code, _, _ = self.stoppable(self.workspace(name), KELP_TEST_WRITE_STEPS_FILE=steps)
            self.assertEqual(code, 0)
        with open(steps) as text:
            return int(text.read())

    def mine(self) -> dict:
        """The user's inactive versions once everything is committed."""
        mine = {("calder.work", n): c for n, c in self.FILES.items()}
        mine.update({("calder.work", n): None for n, k in self.DELETED.items() if k == "active"})
        return mine

    def accepted(self, ws: Workspace) -> set:
        """The names of the files whose change or deletion the repository
        holds as the commit sent it."""
        held = self.repository.inactive_objects(workspace=ws.name)
        return {n for n in (*self.FILES, *self.DELETED)
                if (("calder.work", n) not in held) == (self.DELETED.get(n) == "inactive")
                and held.get(("calder.work", n)) == self.mine().get(("calder.work", n))}

    def check_status_agrees(self, ws: Workspace, accepted: set) -> None:
        """status, which cannot ask the repository, shows every file the
        repository holds but the workspace has not recorded as sent by the
        interrupted commit, not as a plain change only."""
        code, out, err = ws.run("status")
        self.assertEqual((code, err), (0, ""), out)
        sections = status_sections(out)
        shown = set(sections.get("Changed files:", []) + sections.get("Deleted files:", [])
                    + sections.get("New local files:", []))
        unsettled = set(sections.get(UNSETTLED.strip("\n"), []))
        for name in accepted:
            if "calder/work/" + name in shown:
                self.assertIn("calder/work/" + name, unsettled, out)
        self.assertLessEqual(unsettled, shown, out)

    def check_recovered(self, ws: Workspace, accepted: set, first: str) -> None:
        """After the failed commit: `first` (checkOut or commit) settles it,
        a commit writes what is left, and the workspace agrees with the
        repository."""
        self.check_status_agrees(ws, accepted)
        lock = os.path.join(ws.settings, ".lock")
        if os.path.exists(lock):
            os.remove(lock)  # stale, as the user is told
        if first == "checkOut":
            code, out, err = ws.run("checkOut", "package", "calder.work", "--noTrack")
            self.assertEqual((code, err), (0, ""), out)
            self.assertNotIn("Conflicted files", out)
            self.assertEqual(ws.status_file()[1], [])
        code, out, err = ws.run("commit", "-v")
        self.assertEqual((code, err), (0, ""), out)
        for name in self.FILES:
            # A version the repository holds already is never sent again.
            committed = f'Committed file: "calder/work/{name}"' in out
            self.assertEqual(committed, name not in accepted, (name, out))
        for name, kind in self.DELETED.items():
            line = (f'Committed file deletion: "calder/work/{name}"' if kind == "active" else
                    f'There is no active version. Reverted inactive object: "calder/work/{name}"')
            self.assertEqual(line in out, name not in accepted, (name, out))
        self.assertEqual(self.repository.inactive_objects(workspace=ws.name), self.mine())
        records, conflicts = ws.status_file()
        self.assertEqual(conflicts, [])
        self.assertEqual(records, {"calder/work/" + n: (content_hash(c), 1)
                                   for n, c in self.FILES.items()})
        for name, kind in self.DELETED.items():
            meta = ws.meta("calder/work/" + name)
            if kind == "inactive":
                self.assertIsNone(meta, name)
            else:
                self.assertEqual(meta["metadata"]["is_deletion"], "true", name)
        self.assertRun(ws.run("commit"), 0, "Nothing to commit.\n")
        code, out, _ = ws.run("status", "--fast")
        self.assertEqual((code, "Changed files" in out or "Deleted files" in out), (0, False), out)
        self.assertNotIn(UNSETTLED, out)
        self.assertFalse(os.path.exists(os.path.join(ws.settings, ".kelpCommit.journal")))

    def test_a_commit_killed_at_any_step(self):
        steps = self.steps()
        self.assertGreater(steps, 8)
        for step in range(1, steps + 1):
            for first in ("commit", "checkOut"):
                with self.subTest(step=step, first=first):
                    ws = self.workspace(f"k{step}{first}")
                    code, _, _ = self.stoppable(ws, KELP_TEST_STOP_AT_WRITE_STEP=step)
                    self.assertEqual(code, -9)
                    self.check_recovered(ws, self.accepted(ws), first)

    def test_a_commit_on_a_full_disk(self):
        steps = self.steps()
        for step in range(1, steps + 1):
            for first in ("checkOut", "commit"):
                with self.subTest(step=step, first=first):
                    ws = self.workspace(f"f{step}{first}")
                    code, _, err = self.stoppable(ws, KELP_TEST_FULL_DISK_AT_WRITE_STEP=step)
                    # Past the last write (a rename, the unlocking) nothing fails.
                    self.assertIn(code, (0, 1))
                    if code == 1:
                        self.assertIn("System error code: 28", err)
                    # Space again.
                    self.check_recovered(ws, self.accepted(ws), first)


class CommitOfDeletionsCrashTest(CommitCrashTest):
    """The same for a commit that changes one file and deletes two: one the
    repository holds as an active object (its name not ASCII), one only as
    the user's inactive version."""

    FILES = {"a.txt": b"new a\n"}
    DELETED = {"weg-größe.txt": "active", "fresh.txt": "inactive"}


def json_requests(out: str) -> list:
    """The requests kelp echoed with --jsonRequest."""
    found, decoder = [], json.JSONDecoder()
    at = 0
    while (at := out.find('{"', at)) >= 0:
        try:
            value, end = decoder.raw_decode(out, at)
        except ValueError:
            at += 1
            continue
        if isinstance(value, dict) and "action" in value:
            found.append(value)
        at = end
    return found


class ActivateTest(RepositoryTest):
    def committed(self):
        """A workspace with a.txt (version 1) changed and committed."""
        self.repository.add_object("calder.work", "a.txt", b"one\n")
        self.repository.add_object("calder.work", "b.txt", b"bee\n")
        ws = Workspace(self.session, tracked=["calder.work"])
        ws.check_out("calder/work/a.txt", 1)
        ws.check_out("calder/work/b.txt", 1)
        ws.save_status()
        ws.write("calder/work/a.txt", b"two\n")
        self.assertEqual(ws.run("commit")[0], 0)
        return ws

    def test_activation_refreshes_metadata_and_base_versions(self):
        ws = self.committed()
        code, out, err = ws.run("activate", "-v", "--noCheckOut")
        self.assertEqual((code, err), (0, ""))
        # The summary of the check results (shown with verbose), then the lines of success.
        self.assertTrue(out.startswith("-activate\nACTIVATION SUMMARY, timestamp: "), out)
        self.assertTrue(out.endswith(
            "\n1 objects activated, 0 errors\n"
            "Successfully activated objects with activation ID 1.\n"
            "Retrieving meta data of activated objects...\n"
            "Successfully retrieved meta data of activated objects.\n"
            + statistics(("Activated objects", 1))), out)
        self.assertEqual(self.repository.active_content("calder.work", "a.txt"), b"two\n")
        self.assertEqual(self.repository.inactive_objects(workspace=WORKSPACE), {})
        records, _ = ws.status_file()
        self.assertEqual(records["calder/work/a.txt"], (content_hash(b"two\n"), 2))
        meta = ws.meta("calder/work/a.txt")
        self.assertEqual((meta["metadata"]["type"], meta["metadata"]["version_id"]), ("1", "2"))
        self.assertRun(ws.run("activate"), 0, "Nothing to activate.\n")

    def test_a_network_failure_in_the_metadata_refresh(self):
        ws = self.committed()
        ws.write("calder/work/b.txt", b"bee two\n")
        self.assertEqual(ws.run("commit")[0], 0)
        # The calls: the two listings of calder.work, the tracking status,
        # the activation, then one metadata read per object; the second
        # read finds no connection.
        self.session.restart(["--repository-fault", "close@6"])
        code, out, err = ws.run("activate", "--noCheckOut")
        self.assertEqual((code, out), (1, ""))  # no check results: the command ended first
        self.assertNotEqual(err, "")
        self.assertEqual(self.repository.inactive_objects(workspace=WORKSPACE), {})
        self.assertEqual(self.repository.active_content("calder.work", "b.txt"), b"bee two\n")
        records, _ = ws.status_file()
        self.assertEqual((records["calder/work/a.txt"][1], records["calder/work/b.txt"][1]),
                         (2, 1))
        self.assertEqual(ws.meta("calder/work/a.txt")["metadata"]["type"], "1")
        self.assertEqual(ws.meta("calder/work/b.txt")["metadata"]["type"], "2")

    def test_check_only_mode_changes_nothing(self):
        ws = self.committed()
        before = ws.meta("calder/work/a.txt")
        code, out, err = ws.run("activate", "-v", "--activationMode=5", "--noCheckOut")
        self.assertEqual((code, err), (0, ""))
        self.assertIn("Successfully checked objects with activation ID", out)
        self.assertNotIn("Retrieving meta data", out)
        self.assertEqual(ws.meta("calder/work/a.txt"), before)
        self.assertEqual(list(self.repository.inactive_objects(workspace=WORKSPACE)),
                         [("calder.work", "a.txt")])

    def test_a_conflict_is_listed_and_counted(self):
        ws = self.committed()
        self.repository.add_object("calder.work", "a.txt", b"theirs\n")  # version 2 meanwhile
        code, out, err = ws.run("activate", "--noCheckOut")
        self.assertEqual(code, 1)
        self.assertTrue(err.startswith("Failed to activate objects with activation ID . Error "
                                       "40130: "), err)
        self.assertIn("/ws/calder/work/a.txt: code 40129: ", out)
        self.assertIn("Activation conflicts:\n\tcalder/work/a.txt\n\nCall:\n\t* \"kelp checkout\"."
                      "\n\n", out)
        self.assertTrue(out.endswith("Activation conflicts         : 1\n"), out)
        self.assertEqual(list(self.repository.inactive_objects(workspace=WORKSPACE)),
                         [("calder.work", "a.txt")])

    def test_conflicted_files_are_not_activated(self):
        ws = self.committed()
        ws.conflicts = ["calder/work/a.txt"]
        records, _ = ws.status_file()
        ws.records = {f: v for f, v in records.items()}
        ws.save_status()
        self.assertRun(ws.run("activate", "--noCheckOut"), 1, "",
                       "Activate failed. At least one of the files to be activated is "
                       "conflicted.\n\n" + TIP + "\n")

    def test_the_log_file_holds_all_results(self):
        ws = self.committed()
        code, out, err = ws.run("activate", "--log", "--noCheckOut")
        self.assertEqual((code, err), (0, ""))
        first = out.splitlines()[0]
        self.assertTrue(first.startswith('Activation log file: "'), out)
        log_file = first[len('Activation log file: "'):-1]
        self.assertEqual(os.path.dirname(log_file), os.path.join(ws.settings, "logs"))
        with open(log_file) as log:
            text = log.read()
        self.assertIn("ACTIVATION SUMMARY", text)
        self.assertIn("Successfully activated objects with activation ID 1.\n", text)
        self.assertTrue(text.endswith("Successfully retrieved meta data of activated objects.\n"))



class TrackedActivationTest(RepositoryTest):
    """The standard fixtures: calder.demo/readme.txt (version 2) is an entry
    of the open change CALDER//1, whose contributor is DEVELOPER."""
    CONTENT = True

    def test_the_one_change_of_the_objects(self):
        ws = Workspace(self.session, tracked=["calder.demo"])
        ws.check_out("calder/demo/readme.txt", 2)
        ws.save_status()
        mine = ("calder.demo", "readme.txt")
        activated = statistics(("Activated objects", 1))
        cases = [  # arguments, tracking, output, still inactive
            (["--getAffectedChanges"], True, "CALDER//1\n", True),
            (["--changeId=CALDER//2"], True, None, True),  # released: refused
            ([], True, 'Change: "CALDER//1"\n' + activated, False),
            # Without tracking the changes are not looked at.
            (["--getAffectedChanges"], False, activated, False),
        ]
        for number, (args, tracking, out, inactive) in enumerate(cases):
            with self.subTest(args=args, tracking=tracking):
                ws.write("calder/demo/readme.txt", b"changed %d\n" % number)
                self.assertEqual(ws.run("commit")[0], 0)
                self.repository.set_change_tracking(tracking)
                code, got, err = ws.run("activate", "--noCheckOut", "object",
                                        "calder/demo/readme.txt", *args)
                if out is None:
                    self.assertEqual(code, 1)
                    self.assertTrue(err.startswith("Failed to activate objects with activation "
                                                   "ID . Error 40103: "), err)
                else:
                    self.assertEqual((code, got, err), (0, out, ""))
                self.assertEqual(mine in self.repository.inactive_objects(workspace=WORKSPACE),
                                 inactive)


class StatusTest(RepositoryTest):
    def test_a_workspace_without_tracked_packages(self):
        ws = Workspace(self.session)
        self.assertRun(ws.run("status"), 0,
                       f"Workspace: {WORKSPACE}\nHost: {self.session.host}\nUser: {USER}\n"
                       "Client format version: 1.1.0\nNo packages tracked.\n"
                       'Call "kelp help track" for help.\n')

    def test_a_read_only_workspace(self):
        # The workspace on a read-only mount of its own (a mount namespace
        # of this run): status works without its command log; a commit,
        # which must write, fails.
        self.repository.add_object("calder.work", "a.txt", b"one\n")
        ws = Workspace(self.session, tracked=["calder.work"])
        ws.check_out("calder/work/a.txt", 1)
        ws.save_status()
        ws.write("calder/work/a.txt", b"changed\n")
        script = ('mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" && cd "$1" && '
                  'touch ._SYS_KELP_settings/probe 2>/dev/null && exit 99; shift; exec "$@"')
        results = {}
        for command in ("status", "commit"):
            done = subprocess.run(
                ["unshare", "--mount", "sh", "-c", script, "sh", ws.top, KELP, command],
                env=self.session.environment(), capture_output=True, timeout=120)
            if done.returncode not in (0, 1) or b"mount:" in done.stderr:
                self.skipTest("no read-only mount here: " + done.stderr.decode()[:200])
            results[command] = (done.returncode, done.stdout.decode(), done.stderr.decode())
        code, out, err = results["status"]
        self.assertEqual((code, err), (0, ""))
        self.assertIn("\tcalder/work/a.txt (base #1)\n", out)
        code, _, err = results["commit"]
        self.assertEqual(code, 1)
        self.assertIn("System error code: 30", err)  # EROFS

    def test_sections_and_lines(self):
        r = self.repository
        for name in ("a.txt", "b.txt", "c.txt"):
            r.add_object("calder.work", name, name.encode())
        ws = Workspace(self.session, tracked=["calder.work"])
        for name in ("a.txt", "b.txt", "c.txt"):
            ws.check_out("calder/work/" + name, 1)
        ws.conflicts = ["calder/work/c.txt"]
        ws.save_status()
        ws.write("calder/work/a.txt", b"changed\n")
        os.remove(ws.path("calder/work/b.txt"))
        ws.write("calder/work/new.txt", b"new\n")
        head = (f"Workspace: {WORKSPACE}\nHost: {self.session.host}\nUser: {USER}\n"
                "Client format version: 1.1.0\nTracked packages:\n\tcalder.work\n")
        body = ("\nChanged files:\n\tcalder/work/a.txt (base #1)\n"
                "\nDeleted files:\n\tcalder/work/b.txt (base #1)\n"
                f"\nConflicts:\n\tcalder/work/c.txt (base #1, activated #1 by {USER} on {STAMP})\n"
                "\nNew local files:\n\tcalder/work/new.txt\n")
        self.assertRun(ws.run("status"), 0, head + body + "\n" + TIP)
        self.assertRun(ws.run("status", "--noTips"), 0, head + body)
        # From a directory below the workspace, names are relative to it.
        self.assertRun(ws.run("status", "package", "calder.work", "--noTips",
                              cwd=ws.path("calder")), 0, body.replace("calder/work/", "work/"))
        # Only exactly "yes" is the advanced mode: every section, no details, no tip.
        conflict = ("\nConflicts:\n\tcalder/work/c.txt "
                    f"(base #1, activated #1 by {USER} on {STAMP})\n")
        for value, out in [("yes", "\nChanged files:\n\nDeleted files:\n"
                                   "\nConflicts:\n\tcalder/work/c.txt\n\nNew local files:\n"),
                           ("YES", conflict + "\n" + TIP), ("1", conflict + "\n" + TIP)]:
            with self.subTest(KELP_ADVANCED=value):
                self.assertRun(ws.run("status", "object", "calder/work/c.txt",
                                      env={"KELP_ADVANCED": value}), 0, out)

    def test_conflict_lines_by_metadata(self):
        ws = Workspace(self.session, tracked=["calder.work"])
        cases = [  # file, base version, metadata, line
            ("c0.txt", 0, {"version_id": "1", "type": "1", "activated_at": STAMP,
                           "activated_by": USER}, "\tcalder/work/c0.txt\n"),
            ("c1.txt", 3, {"version_id": "4", "type": "1", "activated_at": STAMP,
                           "activated_by": "OTHER"},
             f"\tcalder/work/c1.txt (base #3, activated #4 by OTHER on {STAMP})\n"),
            ("c2.txt", 3, {"version_id": "4", "type": "2", "last_changed_at": STAMP,
                           "is_deletion": "false"},
             f"\tcalder/work/c2.txt (base #3, committed #4 on {STAMP})\n"),
            ("c3.txt", 3, {"version_id": "2", "type": "3", "activated_at": STAMP,
                           "activated_by": USER, "is_deletion": "false"},
             f"\tcalder/work/c3.txt (base #3, activated (historical) #2 by {USER} on {STAMP})\n"),
        ]
        for name, base, metadata, _ in cases:
            ws.write("calder/work/" + name, b"mine\n")
            ws.records["calder/work/" + name] = (content_hash(b"mine\n"), base)
            ws.conflicts.append("calder/work/" + name)
            ws.write_meta("calder/work/" + name, metadata, {"versionType": "1"})
        ws.save_status()
        self.assertRun(ws.run("status", "package", "calder.work", "--noTips"), 0,
                       "\nConflicts:\n" + "".join(line for *_, line in cases))
        # With trace, the tip goes to the trace log too; the file sections do not.
        self.assertEqual(ws.run("status", "package", "calder.work", "--trace")[0], 0)
        with open(os.path.join(ws.settings, "logs", "commands.trace")) as trace:
            traced = trace.read()
        self.assertIn("\n" + TIP, traced)
        self.assertNotIn("Conflicts:", traced)

    def test_inactive_objects(self):
        r = self.repository
        r.add_object("calder.work", "a.txt", b"a")
        r.add_inactive("calder.work", "a.txt", b"mine", workspace=WORKSPACE)
        r.add_inactive("calder.work", "n.txt", b"new", workspace=WORKSPACE, on_version=0)
        r.add_inactive("calder.work", "a.txt", b"other", workspace="other")
        ws = Workspace(self.session, tracked=["calder.work"])
        self.assertRun(ws.run("status", "inactiveObjects", "--inactiveObjects"), 0,
                       "\nInactive Objects:\n\tcalder/work/a.txt (base #1)\n"
                       "\tcalder/work/n.txt (new)\n")



class ErrorsTest(RepositoryTest):
    def test_no_workspace_a_locked_one_and_a_package_that_does_not_exist(self):
        ws = Workspace(self.session, tracked=["calder.work"])
        outside = os.path.join(self.session.workspace, "elsewhere")
        os.mkdir(outside)
        no_config = (1, "", "Failed to open workspace config file.\n" + OUTSIDE)
        locked = "Workspace already locked by other process"
        cases = [  # arguments, in the workspace, locked by another run, result (None: refused)
            (["commit"], False, False, no_config),
            (["activate"], False, False, no_config),
            (["status"], False, False, no_config),
            (["status", "ws"], False, False, no_config),
            (["commit", "package", "calder.none"], True, False, (0, "Nothing to commit.\n", "")),
            (["activate", "package", "calder.none"], True, False,
             (0, "Nothing to activate.\n", "")),
            (["status", "package", "calder.none"], True, False, (0, "", "")),
            (["commit"], True, True, None),
            (["activate"], True, True, None),
            # status takes no lock.
            (["status", "package", "calder.none"], True, True, (0, "", "")),
        ]
        import fcntl
        for args, inside, held, result in cases:
            with self.subTest(args=args, inside=inside, held=held):
                if held:  # another run holds the lock
                    with open(os.path.join(ws.settings, ".lock"), "w") as lock:
                        fcntl.flock(lock, fcntl.LOCK_EX)
                        got = ws.run(*args)
                    os.remove(os.path.join(ws.settings, ".lock"))
                else:
                    got = ws.run(*args, cwd=None if inside else outside)
                if result is None:
                    self.assertEqual(got[:2], (1, ""))
                    self.assertTrue(got[2].startswith(locked), got)
                else:
                    self.assertEqual(got, result)
        self.assertEqual(self.repository.inactive_objects(), {})
        # Outside a workspace, with KELP_ADVANCED "yes", status says nothing.
        self.assertEqual(self.session.run(["status"], cwd=outside, env={"KELP_ADVANCED": "yes"}),
                         (0, "", ""))


def main():
    global KELP
    KELP = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
