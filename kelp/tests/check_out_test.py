#!/usr/bin/python3
"""kelp checkOut as a user runs it against the test server's repository:
output and exit code, the workspace files, metadata files and status file
afterwards, and the errors (no workspace, a locked workspace, a package that
does not exist, a conflict, the connection lost in the middle). The content
hashes are computed by Python's hashlib, independently of kelp.

The kill test stops kelp with SIGKILL at seeded moments of a checkout of
1,000 files (when a seeded number of them is on disk), runs `kelp status`
and then finds every file as it was or as the repository has it, and the
status file recording each file as the disk holds it. Large attachments,
which kelp stages in the settings directory as the reply is read, are
checked out within 1.5 times their size in memory over a small checkout,
killed at each change of a file an update makes (inside the staging writes
too), and refused without a trace when the reply is short, cut, or holds
a text that is no UTF-8, or when the disk fills while one is staged.

Usage: check_out_test.py KELP [TestClass[.test_method]...]
"""

import fcntl
import hashlib
import json
import os
import random
import re
import shutil
import signal
import struct
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import repository_session  # noqa: E402
from repository_session import OUTSIDE, RepositorySession  # noqa: E402

KELP = None
# The kelp program with the crash switches, built with the tests.
STOPPABLE = os.environ.get("KELP_STOPPABLE", "")
SETTINGS = "._SYS_KELP_settings"
TIP = ('Call:\n\t* "kelp resolve --local|--base|--remote|--mergetool|-m" for\n'
       '\t  (non-)interactive conflict resolution, or\n'
       '\t* "kelp push --local|--base|--remote|--mergetool|-m", or\n'
       '\t* "kelp checkout --force|-f" to overwrite your local changes.\n')
DUMMY_CHANGE = b"tHE_hAsH_vAlUe_oF_tHiS_sTrInG_rEpReSeNtS_a_dUmMy_cHaNgE"


def content_hash(data: bytes) -> str:
    """The status file's hash text: SHA-1 as five big-endian words in decimal."""
    return ".".join(str(w) for w in struct.unpack(">5I", hashlib.sha1(data).digest()))


def statistics(*counts) -> str:
    return "".join(f"{label:<29}: {count}\n" for label, count in counts)


def checked_out(file_name: str, content: bytes) -> bytes:
    """The content as a checkout writes it: text with CR LF line ends (no
    lineEnd option), a properties file in Latin-1, a binary one as it is."""
    if file_name.endswith((".png", ".bin")):
        return content
    if file_name.endswith(".properties"):
        content = content.decode("utf-8").encode("latin-1")
    return content.replace(b"\n", b"\r\n")


def sanitized(program: str) -> bool:
    """Whether the program was built with the address sanitizer."""
    with open(program, "rb") as binary:
        return b"__asan_init" in binary.read()


def read(path: str) -> bytes | None:
    try:
        with open(path, "rb") as data:
            return data.read()
    except FileNotFoundError:
        return None


class Workspace:
    """An empty workspace "ws" in the session's directory, laid out as
    creating one leaves it."""

    def __init__(self, session: RepositorySession, name: str = "ws"):
        self.session = session
        self.top = os.path.join(session.workspace, name)
        self.settings = os.path.join(self.top, SETTINGS)
        for sub in ("", "SYS", "diff", "base", "logs"):
            os.makedirs(os.path.join(self.settings, sub), mode=0o700, exist_ok=True)
        self._write(".kelpConfig", {"name": name, "trackedPackages": []})
        self._write(".kelpStatus", {"name": name, "filenames": [], "conflicts": []})

    def _write(self, name, value):
        with open(os.path.join(self.settings, name), "w", encoding="utf-8") as out:
            json.dump(value, out)

    def kelp(self, *args, **options):
        return self.session.run(list(args), cwd=self.top, **options)

    def file(self, relative: str) -> bytes | None:
        return read(os.path.join(self.top, relative))

    def side(self, kind: str, relative: str) -> bytes | None:
        """The SYS (metadata, ".kelpMeta" appended), diff or base file."""
        return read(os.path.join(self.settings, kind, relative + (".kelpMeta" if kind == "SYS"
                                                                   else "")))

    def meta(self, relative: str) -> dict:
        return json.loads(self.side("SYS", relative))

    def status(self) -> tuple[dict, list]:
        """({file: (hash, base version)}, conflicts) of the status file."""
        with open(os.path.join(self.settings, ".kelpStatus"), encoding="utf-8") as text:
            status = json.load(text)
        return ({r["filename"]: (r["sha1value"], int(r["baseversion"]))
                 for r in status["filenames"]}, sorted(status["conflicts"]))

    def files(self, relative: str) -> dict[str, bytes]:
        """{name: content} of the files directly in the directory."""
        top = os.path.join(self.top, relative)
        return {e.name: read(e.path) for e in os.scandir(top) if e.is_file()}


class CheckOutTest(unittest.TestCase):
    def setUp(self):
        reason = repository_session.missing()
        if reason:
            self.skipTest(reason)

    def test_a_package_checked_out_updated_deleted_and_in_conflict(self):
        with RepositorySession(KELP) as session:
            ws = Workspace(session)
            repository = session.repository
            demo = {"big.txt", "readme.txt", "settings.json", "texts.properties"}
            code, out, err = ws.kelp("checkout", "package", "calder.demo", "--noTrack", "-v")
            self.assertEqual((code, err), (0, ""))
            names = ["calder/demo/big.txt", "calder/demo/grüße/größe.txt", "calder/demo/readme.txt",
                     "calder/demo/settings.json", "calder/demo/texts.properties"]
            self.assertEqual(out, "-checkout\n" + "".join(f'Created file: "{n}"\n' for n in names)
                             + statistics(("Created directories", 3), ("Created files", 5)))
            records, conflicts = ws.status()
            self.assertEqual(conflicts, [])
            for name in names:
                package, _, file_name = name.rpartition("/")
                package = package.replace("/", ".")
                expected = checked_out(file_name, repository.active_content(package, file_name))
                version = repository.active_version(package, file_name)
                with self.subTest(name):
                    self.assertEqual(ws.file(name), expected)
                    self.assertEqual(records[name], (content_hash(expected), version))
                    self.assertEqual((ws.meta(name)["metadata"]["version_id"],
                                      ws.meta(name)["metadata"]["type"]), (str(version), "1"))

            # Agreeing with the repository: nothing to do.
            self.assertEqual(ws.kelp("checkout", "package", "calder.demo", "--noTrack"),
                             (0, "Nothing to check out.\n", ""))

            # The repository moves on: one update, one deletion, and a new
            # version of a file changed here, which becomes a conflict.
            repository.add_object("calder.demo", "readme.txt", b"Hello, third\n")
            repository.delete_object("calder.demo", "settings.json")
            repository.add_object("calder.demo", "texts.properties", "greeting=Hallo\n")
            base = ws.file("calder/demo/texts.properties")
            with open(os.path.join(ws.top, "calder/demo/texts.properties"), "wb") as mine:
                mine.write(b"greeting=mine\n")
            code, out, err = ws.kelp("checkout", "package", "calder.demo", "--noTrack", "-v")
            self.assertEqual((code, err), (0, ""))
            self.assertEqual(out, "-checkout\n"
                             'Creating conflict for file: "calder/demo/texts.properties" '
                             "(file locally modified)\n"
                             'Updated file: "calder/demo/readme.txt"\n'
                             'Deleted file: "calder/demo/settings.json"\n'
                             'Adding conflicted file: "calder/demo/texts.properties"\n' + TIP + "\n"
                             + statistics(("Deleted files", 1), ("Updated files", 1),
                                          ("Conflicted files", 1)))
            self.assertEqual(ws.file("calder/demo/readme.txt"), b"Hello, third\r\n")
            self.assertIsNone(ws.file("calder/demo/settings.json"))
            self.assertIsNone(ws.side("SYS", "calder/demo/settings.json"))
            conflict = "calder/demo/texts.properties"
            self.assertEqual(ws.file(conflict), b"greeting=mine\n")
            self.assertEqual(ws.side("diff", conflict), b"greeting=Hallo\r\n")
            self.assertEqual(ws.side("base", conflict), base)
            self.assertEqual(ws.meta(conflict)["metadata"]["version_id"], "2")
            records, conflicts = ws.status()
            self.assertEqual(conflicts, [conflict])
            self.assertNotIn("calder/demo/settings.json", records)
            self.assertEqual(records[conflict], (content_hash(DUMMY_CHANGE), 1))
            self.assertEqual(records["calder/demo/readme.txt"][1], 3)

            # A conflicted scope is refused, before anything is written.
            before = session.files(ws.top)
            self.assertEqual(ws.kelp("checkout", "package", "calder.demo", "--noTrack"), (
                1, "", "Checkout failed. At least one of the files to be checked out is "
                       "conflicted.\n\n" + TIP + "\n"))
            self.assertEqual({k: v for k, v in session.files(ws.top).items() if "logs" not in k},
                             {k: v for k, v in before.items() if "logs" not in k})

            # Forced: the repository's version, the conflict resolved.
            code, out, err = ws.kelp("checkout", "object", conflict, "--force", "-v")
            self.assertEqual((code, err), (0, ""))
            self.assertEqual(out, f'-checkout\nUpdated file: "{conflict}"\nResolved file: "{conflict}"\n'
                             + statistics(("Resolved files", 1), ("Updated files", 1)))
            self.assertEqual(ws.file(conflict), b"greeting=Hallo\r\n")
            self.assertIsNone(ws.side("diff", conflict))
            self.assertIsNone(ws.side("base", conflict))
            self.assertEqual(ws.status(), ({**records, conflict: (
                content_hash(b"greeting=Hallo\r\n"), 2)}, []))

    def test_historical_versions(self):
        with RepositorySession(KELP) as session:
            ws = Workspace(session)
            readme = "calder/demo/readme.txt"
            self.assertEqual(ws.kelp("checkout", "object", readme)[0], 0)
            self.assertEqual(ws.file(readme), b"Hello, world\r\n")
            # Version 1 of the one object in scope: no reference object needed.
            code, out, err = ws.kelp("checkout", "object", readme, "--historicalVersion=1", "-v")
            self.assertEqual((code, err), (0, ""))
            self.assertEqual(out, f'-checkout\nHistorical timestamp for version #1 of object "{readme}": '
                             '2025-03-01 10:00:00.0000000\n'
                             f'Updated file: "{readme}"\n' + statistics(("Updated files", 1)))
            self.assertEqual(ws.file(readme), b"Hello\r\n")
            self.assertEqual(ws.status()[0][readme], (content_hash(b"Hello\r\n"), 1))
            for args, error in [
                    (["object", readme, "--hV=abc"], "Historical version must be a positive integer"),
                    (["object", readme, "--hV=9"],
                     f'Could not find historical timestamp for version #9 of object "{readme}"'),
                    (["objects", readme, "calder/demo/big.txt", "--hV=1", "--noTrack"],
                     "Supply a historical object (--historicalObject|--histObj|--hO=).")]:
                with self.subTest(args):
                    self.assertEqual(ws.kelp("checkout", *args), (1, "", error + "\n"))
            self.assertEqual(ws.file(readme), b"Hello\r\n")

    def test_a_repository_package_directory_never_leaves_the_workspace(self):
        # A sub package the repository lists whose directory would lie
        # beside the workspace: the checkout refuses it and makes nothing
        # outside.
        with RepositorySession(KELP) as session:
            ws = Workspace(session)
            session.repository.add_package("p1")
            session.repository.add_package('p1."..".".."."outside"')
            code, out, err = ws.kelp("checkout", "package", "p1", "--noTrack")
            self.assertEqual((code, out), (1, ""))
            self.assertEqual(err, 'The directory of package "p1."..".".."."outside"" would leave '
                                  'the workspace.\n')
            self.assertFalse(os.path.exists(os.path.join(session.workspace, "outside")))
            self.assertFalse(os.path.exists(os.path.join(ws.top, "..", "outside")))

    def test_nothing_leaves_the_workspace_through_a_link(self):
        # A package directory, the settings directory, or a directory two
        # levels down that is a link to a directory outside: kelp refuses
        # the run and neither reads, writes nor deletes anything there.
        with RepositorySession(KELP) as session:
            refusal = 'Refused to follow the symbolic link "{}" inside the workspace.\n'
            cases = [  # workspace, the link below it, the command
                ("ws1", "calder", ["checkout", "package", "calder.tools", "--noTrack"]),
                ("ws2", "calder/tools", ["checkout", "package", "calder.tools", "--noTrack"]),
                ("ws3", SETTINGS, ["status"]),
                ("ws3", SETTINGS, ["commit"]),
                ("ws3", SETTINGS, ["checkout", "package", "calder.tools", "--noTrack"]),
            ]
            inactive = session.repository.inactive_objects()
            workspaces = {}
            for name, link, args in cases:
                with self.subTest(name=name, args=args):
                    if name not in workspaces:
                        workspaces[name] = Workspace(session, name)
                    ws = workspaces[name]
                    outside = os.path.join(session.root, "outside-" + name)
                    if not os.path.islink(os.path.join(ws.top, link)):
                        self.assertEqual(
                            ws.kelp("checkout", "package", "calder.tools", "--noTrack")[0], 0)
                        ws._write(".kelpConfig", {"name": name, "trackedPackages": ["calder"]})
                        with open(os.path.join(ws.top, "calder/tools/new.txt"), "wb") as new:
                            new.write(b"to commit\n")
                        os.rename(os.path.join(ws.top, link), outside)
                        os.symlink(outside, os.path.join(ws.top, link))
                    before = session.files(outside)
                    code, out, err = ws.kelp(*args)
                    self.assertEqual((code, out, err),
                                     (1, "", refusal.format(os.path.join(ws.top, link))))
                    self.assertEqual(session.files(outside), before)
            self.assertEqual(session.repository.inactive_objects(), inactive)

    def test_check_out_tracks_only_packages_it_can_check_out(self):
        with RepositorySession(KELP) as session:
            ws = Workspace(session)
            ws._write(".kelpConfig", {"name": "ws", "client_format_version": "0001.0001.0000",
                                      "trackedPackages": []})
            config = os.path.join(ws.settings, ".kelpConfig")

            def tracked():
                with open(config, encoding="utf-8") as text:
                    return json.load(text)["trackedPackages"]

            long_name = "p" * 131000
            cases = [  # package argument, result
                ('".."', (1, "", 'The directory of package "".."" would leave the '
                                 'workspace.\n')),
                ('a."."', (1, "", 'The directory of package "a."."" would leave the '
                                  'workspace.\n')),
                ("no.such.package", (1, "", 'Package "no.such.package" does not exist in the '
                                            'repository.\n')),
                (long_name, None),
            ]
            for package, result in cases:
                with self.subTest(package=package[:20]):
                    code, out, err = ws.kelp("checkout", "package", package)
                    if result is None:
                        self.assertEqual((code, out), (1, ""))
                        self.assertNotEqual(err, "")
                    else:
                        self.assertEqual((code, out, err), result)
                    self.assertEqual(tracked(), [])
                    # Nothing tracked: status and commit go on working.
                    self.assertEqual(ws.kelp("status")[0], 0)
                    self.assertEqual(ws.kelp("commit")[0], 0)
            # A package the repository knows is tracked and checked out.
            code, out, err = ws.kelp("checkout", "package", "calder.tools")
            self.assertEqual((code, err), (0, ""))
            self.assertEqual(tracked(), ["calder.tools"])

    def test_errors(self):
        with RepositorySession(KELP) as session:
            ws = Workspace(session)
            repository = session.repository
            # A package that does not exist: no directory, nothing to do.
            self.assertEqual(ws.kelp("checkout", "packages", "no.such.package"),
                             (0, "Nothing to check out.\n", ""))
            self.assertFalse(os.path.exists(os.path.join(ws.top, "no")))
            # Outside a workspace.
            code, out, err = session.run(["checkout", "package", "calder.demo", "--noTrack"],
                                         cwd=session.tmp)
            self.assertEqual((code, out, err), (1, "", "Failed to open workspace status file.\n" + OUTSIDE))
            # A workspace that another process holds.
            with open(os.path.join(ws.settings, ".lock"), "w") as lock:
                lock.write("name: other, id: 1")
                lock.flush()
                fcntl.flock(lock, fcntl.LOCK_EX)
                code, out, err = ws.kelp("checkout", "package", "calder.demo", "--noTrack")
                os.unlink(lock.name)
            self.assertEqual((code, out), (1, ""))
            self.assertTrue(err.startswith(
                "Workspace already locked by other process (name: other, id: 1)"), err)
            self.assertEqual(ws.status(), ({}, []))

            self.assertEqual(ws.kelp("checkout", "package", "calder.tools", "--noTrack")[0], 0)
            checked_out = session.files(ws.top)
            repository.add_object("calder.tools", "logo.png", b"\x89PNG\r\n\x1a\nsecond")
            repository.add_object("calder.tools", "new.txt", b"new\n")
            # The connection lost at each repository call of the checkout in
            # turn: kelp fails, and the workspace is as it was; afterwards the
            # checkout completes.
            for call in range(1, 12):
                session.restart(["--repository-fault", f"close@{call}"])
                code, out, err = ws.kelp("checkout", "package", "calder.tools", "--noTrack")
                if code == 0:
                    break
                with self.subTest(call=call):
                    self.assertEqual(out, "")
                    self.assertNotEqual(err, "")
                    self.assertEqual(
                        {k: v for k, v in session.files(ws.top).items() if "logs" not in k},
                        {k: v for k, v in checked_out.items() if "logs" not in k})
                    self.assertFalse(os.path.exists(os.path.join(ws.settings, ".lock")))
            self.assertGreater(call, 3)
            self.assertEqual(ws.file("calder/tools/logo.png"), b"\x89PNG\r\n\x1a\nsecond")
            self.assertEqual(ws.file("calder/tools/new.txt"), b"new\r\n")


def stoppable_run(session, cwd: str, args, **env):
    """kelp_stoppable (KELP_STOPPABLE) with these arguments and switches
    (KELP_TEST_...), as session.run runs kelp."""
    saved, session.kelp = session.kelp, STOPPABLE
    try:
        return session.run(list(args), cwd=cwd, env={k: str(v) for k, v in env.items()})
    finally:
        session.kelp = saved


def write_steps(session, cwd: str, args) -> int:
    """How many changes of files a normal run of the command makes."""
    steps = os.path.join(session.root, "steps")
    code, out, err = stoppable_run(session, cwd, args, KELP_TEST_WRITE_STEPS_FILE=steps)
    if code != 0:
        raise AssertionError((code, out, err))
    with open(steps) as text:
        return int(text.read())


class StoppableTestCase(unittest.TestCase):
    """A test that runs kelp_stoppable against the test server."""

    def setUp(self):
        reason = repository_session.missing()
        if reason:
            self.skipTest(reason)
        if not STOPPABLE:
            self.skipTest("KELP_STOPPABLE names no kelp_stoppable")


class ResolveKillTest(StoppableTestCase):
    """A resolution killed at each change of a file it makes, then the same
    resolution again: every conflicted file ends as the chosen copy, and
    none is deleted that the copy does not delete."""

    def test_a_killed_resolution_is_whole_or_undone(self):
        with RepositorySession(KELP) as session:
            ws = Workspace(session)
            repository = session.repository
            self.assertEqual(ws.kelp("checkout", "package", "calder.demo", "--noTrack")[0], 0)
            # Two conflicts: a new remote version, and a remote deletion.
            for name in ("readme.txt", "settings.json"):
                with open(os.path.join(ws.top, "calder/demo", name), "wb") as mine:
                    mine.write(b"mine\n")
            repository.add_object("calder.demo", "readme.txt", b"theirs\n")
            repository.delete_object("calder.demo", "settings.json")
            self.assertEqual(ws.kelp("checkout", "package", "calder.demo", "--noTrack")[0], 0)
            conflicts = ["calder/demo/readme.txt", "calder/demo/settings.json"]
            self.assertEqual(ws.status()[1], conflicts)
            snapshot = os.path.join(session.root, "snapshot")
            shutil.copytree(ws.top, snapshot, symlinks=True)

            def restore():
                shutil.rmtree(ws.top)
                shutil.copytree(snapshot, ws.top, symlinks=True)

            args = ("resolve", "package", "calder.demo")
            for mode, copy in (("--remote", "diff"), ("--base", "base")):
                restore()
                chosen = {n: ws.side(copy, n) for n in conflicts}
                if copy == "diff":
                    self.assertEqual(chosen["calder/demo/readme.txt"], b"theirs\r\n")
                steps = write_steps(session, ws.top, args + (mode,))
                self.assertGreater(steps, 4)
                for step in range(1, steps + 1):
                    with self.subTest(mode=mode, step=step):
                        restore()
                        code, _, _ = stoppable_run(session, ws.top, args + (mode,),
                                                   KELP_TEST_STOP_AT_WRITE_STEP=step)
                        self.assertEqual(code, -signal.SIGKILL)
                        lock = os.path.join(ws.settings, ".lock")
                        if os.path.exists(lock):
                            os.unlink(lock)  # stale, as the user is told
                        code, out, err = ws.kelp(*args, mode)
                        self.assertEqual((code, err), (0, ""), out)
                        for name in conflicts:
                            content = chosen[name]
                            if content is not None and content.startswith(b"__deleted__"):
                                content = None
                            self.assertEqual(ws.file(name), content, name)
                        records, left = ws.status()
                        self.assertEqual(left, [])
                        self.assertEqual(records["calder/demo/readme.txt"][1],
                                         int(ws.meta("calder/demo/readme.txt")["metadata"]
                                             ["version_id"]))
                        self.assertFalse(os.path.exists(
                            os.path.join(ws.settings, ".kelpStatus.journal")))


class LargeCheckOutTest(unittest.TestCase):
    """The peak memory of checkouts of many objects and of a large one, over
    that of a checkout of a few small objects, each in a process of its own."""

    def setUp(self):
        reason = repository_session.missing()
        if reason:
            self.skipTest(reason)

    def checked_out_peak(self, session, package: str) -> tuple[int, Workspace]:
        """The peak resident bytes of checking out the package into a new
        workspace named for it, and the workspace."""
        ws = Workspace(session, package.replace(".", "_"))
        code, _, _, peak, err = session.peak_of_run(["checkOut", "package", package, "--noTrack"],
                                                    cwd=ws.top, timeout=1800)
        self.assertEqual((code, err), (0, b""))
        return peak, ws

    def test_many_objects_are_held_close_to_their_size(self):
        # 20,000 objects of 1-2 bytes: one "find objects" reply of 20,000
        # entries (some 280 bytes each) and one bulk read of them. Each is
        # held as its fields once, shared by the maps and lists of the
        # checkout, the replies are read one element at a time and the
        # status journal is written as it is made: 2.6 KB an object over a
        # checkout of 4 objects in the Debug build, 4.0 KB with the address
        # sanitizer (its red zones around every allocation), the replies'
        # bytes included. Before, every list and map held a copy of every
        # object, the bulk read was parsed whole and the journal made whole
        # in memory: 12.7 KB an object.
        count = 20_000
        per_object = 5120 if sanitized(KELP) else 3072
        with RepositorySession(KELP, content=False, lifetime=1800) as session:
            session.repository.add_generated_package("calder.few", 4, smallest=1, largest=2)
            files = session.repository.add_generated_package("calder.many", count, smallest=1,
                                                             largest=2)
            small, _ = self.checked_out_peak(session, "calder.few")
            large, ws = self.checked_out_peak(session, "calder.many")
            self.assertLess(large - small, count * per_object,
                            "peak %d MiB, %d MiB checking out 4 objects"
                            % (large >> 20, small >> 20))
            records, conflicts = ws.status()
            self.assertEqual((len(records), conflicts), (count, []))
            for name in ("file00000.txt", "file12345.txt", "file19999.txt"):
                content = checked_out(name, files[name])
                self.assertEqual(ws.file("calder/many/" + name), content)
                self.assertEqual(records["calder/many/" + name][0], content_hash(content))

    def test_a_large_attachment_is_held_once(self):
        # A 64 MiB object over a checkout of one of 256 bytes: the library
        # holds the reply once, and kelp stages the attachment into a file of
        # its own as it reads it from there, so that it never holds it too:
        # 0.97x its size in the Debug build, about 1.1x with the address
        # sanitizer. Before, the reply was copied whole out of the
        # statement and its parts out of that copy: 1.96x.
        size = 64 * MIB
        content = bytes(range(256)) * (size // 256)
        with RepositorySession(KELP, content=False, lifetime=1800) as session:
            session.repository.add_package("calder.small")
            session.repository.add_object("calder.small", "small.bin", bytes(range(256)))
            session.repository.add_package("calder.huge")
            session.repository.add_object("calder.huge", "huge.bin", content)
            small, _ = self.checked_out_peak(session, "calder.small")
            large, ws = self.checked_out_peak(session, "calder.huge")
            self.assertLess(large - small, size * 3 // 2,
                            "peak %d MiB, %d MiB checking out 256 bytes"
                            % (large >> 20, small >> 20))
            self.assertTrue(ws.file("calder/huge/huge.bin") == content)
            records, _ = ws.status()
            self.assertEqual(records["calder/huge/huge.bin"][0], content_hash(content))
            self.assertEqual(staged_left(ws), [])


MIB = 1 << 20


def large_contents(version: int) -> dict[str, bytes]:
    """The files of the package calder.large at `version` as the repository
    holds them: a binary file of three staging pieces and a bit, a text file
    and a properties file of two pieces (its UTF-8 with a character on both
    sides of the first piece's end), each staged as it is read, and a small
    text file kept in memory."""
    noise = random.Random(version)
    return {
        "größe.bin": noise.randbytes(3 * MIB + 17),
        "large.txt": b"".join(b"line %07d of version %d\n" % (i, version)
                              for i in range(2 * MIB // 24)),
        "large.properties": ("x" * (MIB - 1) + "\u00e9" * 1000 + f"\nversion={version}\n"
                             ).encode(),
        "small.txt": f"small, version {version}\n".encode(),
    }


def staged_left(ws) -> list[str]:
    """The files left in the workspace's staging directory, none when it is
    gone."""
    directory = os.path.join(ws.settings, "staging")
    return sorted(os.listdir(directory)) if os.path.isdir(directory) else []


def without_logs(files: dict) -> dict:
    return {k: v for k, v in files.items() if "logs" not in k}


class LargeAttachmentTest(unittest.TestCase):
    """Large attachments checked out, and the replies and disks that fail
    them: nothing is left half-written in place or behind in the staging
    directory."""

    PACKAGE = "calder.large"

    def setUp(self):
        reason = repository_session.missing()
        if reason:
            self.skipTest(reason)

    def filled(self, session, version: int = 1) -> dict[str, bytes]:
        if version == 1:
            session.repository.add_package(self.PACKAGE)
        files = large_contents(version)
        for name, content in files.items():
            session.repository.add_object(self.PACKAGE, name, content)
        return files

    def check_checked_out(self, ws, files: dict) -> None:
        records, conflicts = ws.status()
        self.assertEqual(conflicts, [])
        for name, content in files.items():
            written = checked_out(name, content)
            self.assertEqual(ws.file("calder/large/" + name), written, name)
            self.assertEqual(records["calder/large/" + name][0], content_hash(written), name)
        self.assertEqual(staged_left(ws), [])

    def test_large_attachments_are_checked_out_and_updated(self):
        with RepositorySession(KELP, content=False) as session:
            first = self.filled(session)
            ws = Workspace(session)
            code, out, err = ws.kelp("checkout", "package", self.PACKAGE, "--noTrack")
            self.assertEqual((code, err), (0, ""), out)
            self.check_checked_out(ws, first)
            # A new version of each over the files in place, and one in
            # conflict: its remote side staged into the diff file.
            second = self.filled(session, 2)
            with open(os.path.join(ws.top, "calder/large/large.txt"), "ab") as mine:
                mine.write(b"mine\n")
            code, out, err = ws.kelp("checkout", "package", self.PACKAGE, "--noTrack")
            self.assertEqual((code, err), (0, ""), out)
            self.assertEqual(ws.status()[1], ["calder/large/large.txt"])
            self.assertEqual(ws.side("diff", "calder/large/large.txt"),
                             checked_out("large.txt", second["large.txt"]))
            self.assertEqual(ws.side("base", "calder/large/large.txt"),
                             checked_out("large.txt", first["large.txt"]))
            del second["large.txt"]
            records, _ = ws.status()
            for name, content in second.items():
                self.assertEqual(ws.file("calder/large/" + name), checked_out(name, content))
            self.assertEqual(staged_left(ws), [])

    def test_a_short_or_cut_reply_leaves_the_workspace_as_it_was(self):
        with RepositorySession(KELP, content=False) as session:
            files = self.filled(session)
            # Each call of a first checkout in turn answered with a frame cut
            # inside the large binary attachment (a whole value that announces
            # more than it holds: calls of shorter replies are answered in
            # full), or with its reply cut on the wire and the connection
            # closed (a shorter reply is sent whole, the connection closed
            # after it).
            for kind in ("short", "cut"):
                failures = 0
                for call in range(1, 10):
                    ws = Workspace(session, f"ws_{kind}_{call}")
                    before = without_logs(session.files(ws.top))
                    session.restart(["--repository-fault", f"{kind}:{MIB + 100}@{call}"])
                    code, out, err = ws.kelp("checkout", "package", self.PACKAGE, "--noTrack")
                    with self.subTest(kind=kind, call=call):
                        if code == 0:
                            self.check_checked_out(ws, files)
                            continue
                        failures += 1
                        if kind == "short":
                            self.assertIn("Invalid attachment length", err)
                        self.assertEqual(without_logs(session.files(ws.top)), before)
                        self.assertEqual(staged_left(ws), [])
                # short: the bulk read alone; cut: it and the calls before it.
                self.assertGreater(failures, 0, kind)

    def test_a_text_that_is_no_utf8_and_a_full_disk_write_nothing(self):
        if not STOPPABLE:
            self.skipTest("KELP_STOPPABLE names no kelp_stoppable")
        with RepositorySession(KELP, content=False) as session:
            first = self.filled(session)
            ws = Workspace(session)
            self.assertEqual(ws.kelp("checkout", "package", self.PACKAGE, "--noTrack")[0], 0)
            before = without_logs(session.files(ws.top))
            # A properties file of the repository whose UTF-8 breaks after
            # two staging pieces.
            session.repository.add_object(self.PACKAGE, "large.properties",
                                          b"y" * (2 * MIB) + b"\xe2\x82\xac\n")
            session.repository.add_object(self.PACKAGE, "small.txt", b"changed\n")
            code, out, err = ws.kelp("checkout", "package", self.PACKAGE, "--noTrack")
            self.assertEqual(code, 1)
            self.assertIn('Could not convert CDATA of object {"package":"calder.large",'
                          '"name":"large","suffix":"properties"} from UTF-8 to Latin-1', err)
            self.assertEqual(without_logs(session.files(ws.top)), before)
            self.assertEqual(staged_left(ws), [])
            # The disk full at each of the first changes of files, those of
            # the staging among them.
            session.repository.add_object(self.PACKAGE, "large.properties", "good\n")
            for step in range(1, 9):
                code, out, err = stoppable_run(session, ws.top, ("checkout", "package",
                                                                 self.PACKAGE, "--noTrack"),
                                               KELP_TEST_FULL_DISK_AT_WRITE_STEP=step)
                with self.subTest(step=step):
                    self.assertEqual(code, 1, out)
                    self.assertIn("No space left on device", err)
                    self.assertEqual(without_logs(session.files(ws.top)), before)
                    self.assertEqual(staged_left(ws), [])
            del first


class LargeAttachmentKillTest(StoppableTestCase):
    """An update of large attachments killed at each change of a file it
    makes, the writes of the staged files included: every file then holds
    its old content or its new one, `kelp status` finds the status file as
    the disk is, and nothing is left staged or beside the files."""

    PACKAGE = "calder.large"

    def test_a_killed_update_keeps_every_file_old_or_new(self):
        with RepositorySession(KELP, content=False) as session:
            session.repository.add_package(self.PACKAGE)
            old = {n: checked_out(n, c) for n, c in large_contents(1).items()}
            for name, content in large_contents(1).items():
                session.repository.add_object(self.PACKAGE, name, content)
            ws = Workspace(session)
            args = ("checkout", "package", self.PACKAGE, "--noTrack")
            self.assertEqual(ws.kelp(*args)[0], 0)
            snapshot = os.path.join(session.root, "snapshot")
            shutil.copytree(ws.top, snapshot, symlinks=True)
            new = {n: checked_out(n, c) for n, c in large_contents(2).items()}
            for name, content in large_contents(2).items():
                session.repository.add_object(self.PACKAGE, name, content)

            def restore():
                shutil.rmtree(ws.top)
                shutil.copytree(snapshot, ws.top, symlinks=True)

            restore()
            steps = write_steps(session, ws.top, args)
            self.assertGreater(steps, 12)
            for step in range(1, steps + 1):
                with self.subTest(step=step):
                    restore()
                    code, _, _ = stoppable_run(session, ws.top, args,
                                               KELP_TEST_STOP_AT_WRITE_STEP=step)
                    self.assertEqual(code, -signal.SIGKILL)
                    lock = os.path.join(ws.settings, ".lock")
                    if os.path.exists(lock):
                        os.unlink(lock)  # stale, as the user is told
                    code, out, err = ws.kelp("status", "package", self.PACKAGE)
                    self.assertEqual((code, err), (0, ""), out)
                    records, conflicts = ws.status()
                    self.assertEqual(conflicts, [])
                    on_disk = ws.files("calder/large")
                    self.assertEqual(sorted(on_disk), sorted(new))  # nothing beside them
                    for name, content in on_disk.items():
                        self.assertIn(content, (old[name], new[name]), name)
                        self.assertEqual(records["calder/large/" + name][0],
                                         content_hash(content), name)
                    self.assertEqual(staged_left(ws), [])
                    self.assertFalse(os.path.exists(
                        os.path.join(ws.settings, ".kelpStatus.journal")))
            # Killed last at the final change, the next checkout completes.
            code, out, err = ws.kelp(*args)
            self.assertEqual((code, err), (0, ""), out)
            self.assertEqual(ws.files("calder/large"), new)


class KillTest(unittest.TestCase):
    """SIGKILL at seeded moments of a checkout of 1,000 files."""

    COUNT = 1000
    PACKAGE = "calder.many"
    NAME = re.compile(r"file\d{5}\.txt$")

    def setUp(self):
        reason = repository_session.missing()
        if reason:
            self.skipTest(reason)

    def on_disk(self, ws) -> dict[str, bytes]:
        directory = os.path.join(ws.top, "calder", "many")
        if not os.path.isdir(directory):
            return {}
        return {n: c for n, c in ws.files("calder/many").items() if self.NAME.match(n)}

    def kill_at(self, ws, session, files_written: int) -> None:
        """Starts the checkout and kills kelp once files_written of the
        files are on disk (or it ended)."""
        process = session.start(["checkout", "package", self.PACKAGE, "--noTrack"], cwd=ws.top)
        directory = os.path.join(ws.top, "calder", "many")
        deadline = time.monotonic() + 60
        while process.poll() is None and time.monotonic() < deadline:
            if os.path.isdir(directory) and sum(
                    1 for e in os.scandir(directory) if self.NAME.match(e.name)) >= files_written:
                break
            time.sleep(0.002)
        process.send_signal(signal.SIGKILL)
        process.communicate(timeout=30)
        # Killed in the middle, never after kelp was done.
        self.assertEqual(process.returncode, -signal.SIGKILL)

    def check(self, ws, session, before: dict, after: dict) -> None:
        """Every file as it was or as the repository has it; `kelp status`
        finds nothing changed and the status file records the disk."""
        lock = os.path.join(ws.settings, ".lock")
        if os.path.exists(lock):
            os.unlink(lock)  # stale: as the user is told
        code, out, err = ws.kelp("status", "package", self.PACKAGE)
        self.assertEqual((code, err), (0, ""), out)
        disk = self.on_disk(ws)
        for name, content in disk.items():
            self.assertIn(content, (before.get(name), after[name]), name)
        # No file of the killed run's besides (its temporary files are gone).
        directory = os.path.join(ws.top, "calder", "many")
        if os.path.isdir(directory):
            self.assertEqual(sorted(os.listdir(directory)), sorted(disk))
        records, conflicts = ws.status()
        self.assertEqual(conflicts, [])
        recorded = {n.rpartition("/")[2]: r for n, r in records.items()}
        self.assertEqual(sorted(recorded), sorted(disk))
        for name, content in disk.items():
            self.assertEqual(recorded[name][0], content_hash(content), name)
        self.assertFalse(os.path.exists(os.path.join(ws.settings, ".kelpStatus.journal")))

    def test_killed_checkouts_leave_a_consistent_workspace(self):
        with RepositorySession(KELP, content=False) as session:
            generated = session.repository.add_generated_package(self.PACKAGE, self.COUNT, seed=3)
            first = {n: checked_out(n, c) for n, c in generated.items()}
            ws = Workspace(session)
            seeds = random.Random(37)
            # The first checkout, then an update of every file.
            for before, after, update in ((), first, False), (first, None, True):
                if update:
                    after = {}
                    for name in sorted(generated):
                        content = generated[name] + b"second version\n"
                        session.repository.add_object(self.PACKAGE, name, content)
                        after[name] = checked_out(name, content)
                before = dict(before)
                for _ in range(2):
                    self.kill_at(ws, session, seeds.randrange(1, self.COUNT))
                    self.check(ws, session, before, after)
                code, out, err = ws.kelp("checkout", "package", self.PACKAGE, "--noTrack")
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(self.on_disk(ws), after)
                self.check_complete(ws, after)

    def check_complete(self, ws, after):
        records, conflicts = ws.status()
        self.assertEqual(len(records), self.COUNT)
        self.assertEqual(conflicts, [])
        for name, content in after.items():
            self.assertEqual(records["calder/many/" + name][0], content_hash(content))


def main():
    global KELP
    KELP = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
