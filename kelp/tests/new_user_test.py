#!/usr/bin/python3
"""kelp as a new user tries it, against the test server's repository: the
hint after a failed single sign-on, misspelt commands and names that name
nothing, a merge tool that cannot start and a question left unanswered, the
system's text after a system error code, Ctrl-C and SIGTERM in the middle of
a checkout and at the password prompt, and the progress display.

Where a terminal matters the run gets a pseudo-terminal of its own (its
controlling terminal, so that Ctrl-C typed there reaches it as SIGINT);
elsewhere standard error is a pipe and must stay as the commands specify.

Usage: new_user_test.py KELP [TestClass[.test_method]...]
"""

import fcntl
import os
import pty
import re
import select
import signal
import subprocess
import sys
import termios
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import repository_session  # noqa: E402
from repository_session import OUTSIDE, SessionTestCase  # noqa: E402

SETTINGS = "._SYS_KELP_settings"
MANY = "calder.many"
PROGRESS = re.compile(rb"\r(Reading|Checking out): (\d+) of (\d+) objects\x1b\[K")


class Terminal:
    """kelp started on a pseudo-terminal of its own; everything it writes
    to the terminal (standard output and error) is collected in `screen`."""

    def __init__(self, session, args, env=None):
        environment = session.environment()
        for key, value in (env or {}).items():
            if value is None:
                environment.pop(key, None)
            else:
                environment[key] = value
        self.pid, self.master = pty.fork()
        if self.pid == 0:  # the child: kelp in the workspace
            try:
                os.chdir(session.workspace)
                os.execve(session.kelp, ["kelp", *args], environment)
            finally:
                os._exit(127)
        self.screen = b""
        self.status = None

    def read_until(self, pattern: bytes, bound: float = 60) -> bool:
        """Collects output until the screen holds the pattern (a regular
        expression), kelp ends, or the bound passes; whether it was found."""
        deadline = time.monotonic() + bound
        while not re.search(pattern, self.screen):
            left = deadline - time.monotonic()
            if left <= 0 or not self._read(left):
                return re.search(pattern, self.screen) is not None
        return True

    def _read(self, timeout: float) -> bool:
        ready, _, _ = select.select([self.master], [], [], min(timeout, 1.0))
        if not ready:
            return True
        try:
            data = os.read(self.master, 4096)
        except OSError:  # the child's side closed
            return False
        if not data:
            return False
        self.screen += data
        return True

    def echo(self) -> bool:
        """Whether the terminal echoes what is typed (its settings are those
        of kelp's side)."""
        return bool(termios.tcgetattr(self.master)[3] & termios.ECHO)

    def type(self, data: bytes) -> None:
        os.write(self.master, data)

    def wait(self, bound: float = 60) -> int:
        """kelp's exit code (-N for a signal N), its output read to the end."""
        deadline = time.monotonic() + bound
        while self.status is None and time.monotonic() < deadline:
            self._read(0.2)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = os.waitstatus_to_exitcode(status)
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            raise AssertionError("kelp did not end: %r" % self.screen[-400:])
        while self._read(0.1) and select.select([self.master], [], [], 0)[0]:
            pass
        return self.status

    def close(self) -> None:
        os.close(self.master)


class NewUserTest(SessionTestCase):
    def lock(self) -> str:
        return os.path.join(self.session.workspace, SETTINGS, ".lock")

    def many(self, count: int) -> dict:
        return self.repository.add_generated_package(MANY, count, smallest=64, largest=128)

    def on_disk(self) -> dict:
        return self.session.files(os.path.join(self.session.workspace, "calder", "many")) \
            if os.path.isdir(os.path.join(self.session.workspace, "calder", "many")) else {}

    def start_checkout(self):
        """kelp's checkout of the generated package started, returned once
        the package directory holds something (or kelp ended)."""
        process = self.session.start(["checkout", "package", MANY, "--noBulkRead", "--noTrack"])
        directory = os.path.join(self.session.workspace, "calder", "many")
        deadline = time.monotonic() + 60
        while process.poll() is None and time.monotonic() < deadline:
            if os.path.isdir(directory) and len(os.listdir(directory)) >= 1:
                break
            time.sleep(0.002)
        return process

    def assert_usable_after_a_stop(self, files: dict) -> None:
        """No lock left, every file on disk whole, and the next command runs."""
        self.assertFalse(os.path.exists(self.lock()))
        for name, content in self.on_disk().items():
            self.assertEqual(content, files[name].replace(b"\n", b"\r\n"), name)
        code, out, err = self.kelp("status", "package", MANY)
        self.assertEqual((code, err), (0, ""), out)


class SignOnTest(NewUserTest):
    def test_without_a_password_the_ways_to_give_one_follow(self):
        hint = ("No password was given, so single sign-on was tried. Give the password in the "
                "environment variable KELP_PASSWD, type it at a prompt with --stdIn, or log on "
                "with a profile key (--key=KEY, made with \"wyduserstore\").\n")
        code, out, err = self.kelp("checkout", env={"KELP_PASSWD": None})
        self.assertEqual(code, 1, out)
        self.assertTrue(err.startswith("Connecting to the database failed: "), err)
        self.assertTrue(err.endswith('Verify your host ("%s"), user ("DEVELOPER"), and password '
                                     '(<empty password>).\n' % self.session.host + hint), err)
        # With a password, wrong or not, no such hint.
        code, out, err = self.kelp("checkout", env={"KELP_PASSWD": "wrong"})
        self.assertEqual(code, 1, out)
        self.assertNotIn("single sign-on", err)


class NamesTest(NewUserTest):
    """A misspelt command or object type, and a path that names no file of
    the workspace, fail with the word; the right names still work."""

    def test_misspelt_words_and_names_of_nothing_fail(self):
        parse = 'kelp: Could not parse commandline arguments: See "kelp help".\n'
        cases = [  # arguments, standard error
            (["stauts"], parse + 'Unknown command "stauts".\n'),
            (["checkout", "pakage", "calder.demo"],
             'kelp: "pakage" names no file of the workspace and no object of the repository.\n'),
            (["checkout", "object", "calder/demo/nosuch.txt"],
             'kelp: "calder/demo/nosuch.txt" names no file of the workspace and no object of '
             'the repository.\n'),
            (["commit", "nosuch/file.txt"],
             'kelp: "nosuch/file.txt" names no file of the workspace.\n'),
            (["commit", "object", "calder/demo/nosuch.txt"],
             'kelp: "calder/demo/nosuch.txt" names no file of the workspace.\n'),
            (["commit", "calder"],
             'kelp: "calder" names no file of the workspace.\n'
             'A package is named by its directory with a final "/".\n'),
        ]
        os.makedirs(os.path.join(self.session.workspace, "calder"), exist_ok=True)
        for args, err in cases:
            with self.subTest(args=args):
                code, out, got = self.kelp(*args)
                self.assertEqual((code, got), (1, err), out)
                self.assertNotIn("Nothing to", out)
                self.assertFalse(os.path.exists(self.lock()))
        # Names of the repository and of the workspace pass.
        self.repository.add_package("calder.named")
        self.repository.add_object("calder.named", "one.txt", b"one\n")
        code, out, err = self.kelp("checkout", "calder/named/one.txt")
        self.assertEqual((code, err), (0, ""), out)
        self.assertIn("Created files", out)
        with open(os.path.join(self.session.workspace, "calder", "named", "one.txt"), "ab") as f:
            f.write(b"two\r\n")
        code, out, err = self.kelp("commit", "calder/named/one.txt")
        self.assertEqual((code, err), (0, ""), out)
        self.assertIn("Committed files", out)


class SystemErrorTest(NewUserTest):
    workspace = False

    def test_the_number_is_followed_by_the_text_and_the_path(self):
        missing = os.path.join(self.session.root, "no such dir")
        code, out, err = self.kelp("import", os.path.join(missing, "du.tgz"), cwd=self.session.root)
        self.assertEqual(code, 1, out)
        self.assertIn('. System error code: 2 (No such file or directory: "%s")\n' % missing, err)
        code, out, err = self.kelp("create", "workSpace", os.path.join(missing, "ws"),
                                   cwd=self.session.root)
        self.assertEqual(code, 1, out)
        self.assertIn('. System error code: 2 (No such file or directory: "%s")\n' % missing, err)


class OutsideAWorkspaceTest(NewUserTest):
    """Outside a workspace (a new user's first command, in an empty HOME),
    every command that needs one says, after its message, that the
    directory is in none and how to make one; the advice works."""
    workspace = False

    def test_every_command_that_needs_a_workspace_says_how_to_make_one(self):
        config = "Failed to open workspace config file.\n"
        status = "Failed to open workspace status file.\n"
        self.assertEqual(os.listdir(self.session.home), [])
        cases = [  # arguments, the message before the line
            (["status"], config),
            (["status", "workSpace"], config),
            (["status", "package", "calder.demo"], status),
            (["track", "calder.demo"], config),
            (["list", "trackedPackages"], config),
            (["discard"], config),
            (["resolve", "--local"], config),
            (["mergetool"], config),
            # After the logon.
            (["checkout", "package", "calder.demo"], config),
            (["checkout", "package", "calder.demo", "--noTrack"], status),
            (["commit"], config),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertEqual(self.kelp(*args), (1, "", message + OUTSIDE))
        # Below KELP_ROOT the line names it.
        elsewhere = self.path("roots")
        os.mkdir(elsewhere)
        self.assertEqual(self.kelp("status", env={"KELP_ROOT": elsewhere}),
                         (1, "", config + OUTSIDE.replace(
                             "workspace:", 'workspace below KELP_ROOT ("%s"):' % elsewhere)))
        # On a terminal, the same two lines.
        run = Terminal(self.session, ["status"])
        self.assertEqual(run.wait(), 1, run.screen)
        run.close()
        self.assertEqual(run.screen, (config + OUTSIDE).replace("\n", "\r\n").encode())
        # As the line says: made, and status works in it.
        code, out, err = self.session.create_workspace()
        self.assertEqual((code, err), (0, ""), out)
        code, out, err = self.kelp("status")
        self.assertEqual((code, err), (0, ""), out)
        self.assertIn("No packages tracked.\n", out)


class StopTest(NewUserTest):
    """Ctrl-C and SIGTERM: the file being written finished, the lock
    released, the terminal put back, exit code 128 + the signal."""

    COUNT = 400

    def test_ctrl_c_in_a_checkout_on_a_terminal(self):
        files = self.many(self.COUNT)
        run = Terminal(self.session, ["checkout", "package", MANY, "--noBulkRead"])
        # The progress shows (rewritten in place) before the work is done.
        self.assertTrue(run.read_until(rb"\r(Reading|Checking out): [1-9]\d* of %d objects"
                                       % self.COUNT), run.screen[-400:])
        run.type(b"\x03")
        self.assertEqual(run.wait(), 130, run.screen[-400:])
        run.close()
        self.assertIn(b"\r\x1b[KInterrupted.\r\n", run.screen)
        self.assertLess(len(self.on_disk()), self.COUNT)
        self.assert_usable_after_a_stop(files)

    def test_sigterm_in_a_checkout(self):
        files = self.many(self.COUNT)
        process = self.start_checkout()
        process.send_signal(signal.SIGTERM)
        out, err = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 143, err)
        # Standard error is a pipe: no progress in it.
        self.assertEqual(err, b"Terminated.\n")
        self.assert_usable_after_a_stop(files)

    def test_a_stop_at_the_password_prompt_puts_the_echo_back(self):
        cases = [  # how the stop comes, exit code, message
            (lambda run: run.type(b"\x03"), 130, b"Interrupted.\r\n"),
            (lambda run: os.kill(run.pid, signal.SIGTERM), 143, b"Terminated.\r\n"),
        ]
        for stop, code, message in cases:
            with self.subTest(code=code):
                run = Terminal(self.session, ["checkout", "--stdIn"], env={"KELP_PASSWD": None})
                self.assertTrue(run.echo())
                self.assertTrue(run.read_until(rb"Password: "), run.screen)
                self.assertFalse(run.echo())
                self.assertTrue(os.path.exists(self.lock()))
                stop(run)
                self.assertEqual(run.wait(), code, run.screen)
                # The terminal as it was, the message on a line of its own.
                self.assertTrue(run.echo())
                run.close()
                self.assertIn(b"Password: \r\n" + message, run.screen)
                self.assertFalse(os.path.exists(self.lock()))

    def test_a_kill_leaves_the_lock_as_it_always_did(self):
        self.many(self.COUNT)
        process = self.start_checkout()
        killed = process.pid
        process.send_signal(signal.SIGKILL)
        process.communicate(timeout=60)
        self.assertEqual(process.returncode, -signal.SIGKILL)
        self.assertTrue(os.path.exists(self.lock()))
        # status says whose lock it is, and how to remove it; on a pipe
        # and on a terminal alike.
        left = ("\nWorkspace lock left by a process that has ended (name: %s, id: %d): commands "
                "that change the workspace fail until it is removed.\nRemove it with: rm '%s'\n"
                % ("kelp", killed, self.lock()))
        code, out, err = self.kelp("status")
        self.assertEqual((code, err), (0, ""), out)
        self.assertTrue(out.endswith(left), out)
        run = Terminal(self.session, ["status"])
        self.assertEqual(run.wait(), 0, run.screen)
        run.close()
        self.assertTrue(run.screen.endswith(left.replace("\n", "\r\n").encode()), run.screen)
        # The advice, typed into a shell, removes it, and the workspace is
        # usable again.
        subprocess.run(left.rstrip("\n").rsplit("Remove it with: ", 1)[1], shell=True,
                       check=True)
        self.assertFalse(os.path.exists(self.lock()))
        code, out, err = self.kelp("status")
        self.assertEqual((code, err), (0, ""), out)
        self.assertNotIn("lock", out)
        code, out, err = self.kelp("checkout", "package", MANY)
        self.assertEqual((code, err), (0, ""), out)

    def test_status_names_a_running_holder_of_the_lock(self):
        # A run that holds the lock, for as long as the test keeps it: a
        # lock is a file locked with flock while its holder runs.
        with open(self.lock(), "w") as held:
            held.write("name: other, id: %d" % os.getpid())
            held.flush()
            fcntl.flock(held, fcntl.LOCK_EX)
            code, out, err = self.kelp("status")
            self.assertEqual((code, err), (0, ""), out)
            self.assertTrue(out.endswith(
                "No packages tracked.\nCall \"kelp help track\" for help.\n\nWorkspace "
                "locked by a running process (name: other, id: %d): commands that change the "
                "workspace fail until it ends.\n" % os.getpid()), out)
            # Where the status lists packages only, and in the advanced
            # mode, nothing is said.
            self.assertEqual(self.kelp("status", "package", "calder.demo"), (0, "", ""))
            code, out, _ = self.kelp("status", env={"KELP_ADVANCED": "yes"})
            self.assertNotIn("lock", out)
        os.remove(self.lock())

    def test_the_command_that_removes_a_lock_left_behind_is_one_for_the_shell(self):
        # A workspace whose path holds a quote, a blank, a dollar sign and
        # letters beyond ASCII; its lock left by a run that has ended.
        directory = self.path("it's $HOME grüße")
        code, out, err = self.session.create_workspace(directory)
        self.assertEqual((code, err), (0, ""), out)
        lock = os.path.join(directory, SETTINGS, ".lock")
        with open(lock, "w") as left:
            left.write("name: kelp, id: 1")
        code, out, err = self.kelp("status", cwd=directory)
        self.assertEqual((code, err), (0, ""), out)
        command = out.rstrip("\n").rsplit("\nRemove it with: ", 1)[1]
        subprocess.run(["sh", "-c", command], check=True)
        self.assertFalse(os.path.exists(lock))
        self.assertTrue(os.path.isdir(directory))


class ProgressTest(NewUserTest):
    COUNT = 300

    def test_progress_on_a_terminal_only(self):
        self.many(self.COUNT)
        run = Terminal(self.session, ["checkout", "package", MANY])
        self.assertEqual(run.wait(), 0, run.screen[-400:])
        run.close()
        shown = PROGRESS.findall(run.screen)
        self.assertTrue(shown, run.screen[-400:])
        self.assertIn((b"Checking out", b"%d" % self.COUNT, b"%d" % self.COUNT), shown)
        # Counts only grow within an operation, and the line is erased at
        # its end: the statistics start on a clean line.
        for what in (b"Reading", b"Checking out"):
            counts = [int(done) for w, done, _ in shown if w == what]
            self.assertEqual(counts, sorted(counts))
        self.assertTrue(run.screen.endswith(
            b" of %d objects\x1b[K\r\x1b[KTracked packages             : 1\r\n"
            b"Created directories          : 2\r\nCreated files                : %d\r\n"
            % (self.COUNT, self.COUNT)), run.screen[-300:])
        # Not on a terminal: standard error stays empty.
        code, out, err = self.kelp("checkout", "package", MANY, "--force")
        self.assertEqual((code, err), (0, ""), out)


# A progress line of any operation, and the erasure of the line.
ANY_PROGRESS = re.compile(rb"\r([A-Z][a-z]+(?: [a-z]+)*): (\d+) of (\d+) ([a-z]+)\x1b\[K")
ERASE = b"\r\x1b[K"


def as_piped(screen: bytes) -> str:
    """The screen as standard output and error would have held it on a
    pipe: the progress lines and their erasures taken out, the terminal's
    line ends back as the program wrote them."""
    return ANY_PROGRESS.sub(b"", screen).replace(ERASE, b"").replace(b"\r\n", b"\n").decode()


class ProgressOfEveryOperationTest(NewUserTest):
    """The operations that take one request per object, or one long request,
    show their line on a terminal, always erased before anything else is
    written there, and change nothing of their output where standard error
    is a pipe."""

    COUNT = 40

    def on_terminal(self, *args) -> tuple:
        """kelp with args on a terminal: (exit code, its progress lines as
        (what, done, total, unit), the screen as a pipe would have held it)."""
        run = Terminal(self.session, list(args))
        code = run.wait()
        run.close()
        # Rewritten in place: after a progress line comes the next one or
        # its erasure, never other output (a line end, which the terminal
        # writes as CR LF, included).
        for line in ANY_PROGRESS.finditer(run.screen):
            rest = run.screen[line.end():]
            self.assertTrue(rest.startswith(b"\r") and not rest.startswith(b"\r\n"),
                            run.screen[line.start():line.end() + 40])
        shown = [(w.decode(), int(d), int(t), u.decode())
                 for w, d, t, u in ANY_PROGRESS.findall(run.screen)]
        return code, shown, as_piped(run.screen)

    def test_activation_listings_status_export_and_import(self):
        files = self.many(self.COUNT)
        names = ["calder/many/" + name for name in sorted(files)]
        self.assertEqual(self.kelp("checkout", "package", MANY)[0], 0)
        for name in names:
            with open(os.path.join(self.session.workspace, name), "ab") as out:
                out.write(b"changed\n")
        # Committing (as before), then the inactive objects of status.
        code, shown, _ = self.on_terminal("commit")
        self.assertEqual(code, 0)
        self.assertIn(("Committing", self.COUNT, self.COUNT, "objects"), shown)
        piped = self.kelp("status", "inactiveObjects", "--inactiveObjects")
        self.assertEqual(piped[::2], (0, ""))
        code, shown, screen = self.on_terminal("status", "inactiveObjects", "--inactiveObjects")
        self.assertEqual((code, screen), (0, piped[1]))
        self.assertIn(("Listing inactive objects", self.COUNT, self.COUNT, "objects"), shown)
        # The activation's refresh of the metadata, one request per object.
        code, shown, screen = self.on_terminal("activate", "package", MANY, "--noCheckOut")
        self.assertEqual(code, 0, screen)
        self.assertEqual(shown[0], ("Retrieving meta data", 1, self.COUNT, "objects"))
        self.assertEqual(shown[-1], ("Retrieving meta data", self.COUNT, self.COUNT, "objects"))
        self.assertEqual(screen, "Activated objects            : %d\n" % self.COUNT)
        # The history of many objects: each object's lines after the line
        # was erased, the whole as on a pipe.
        piped = self.kelp("list", "history", *names)
        self.assertEqual(piped[::2], (0, ""))
        code, shown, screen = self.on_terminal("list", "history", *names)
        self.assertEqual((code, screen), (0, piped[1]))
        self.assertEqual(shown[0], ("Listing history", 0, self.COUNT, "objects"))
        # One long request: shown while the archive is on its way.
        piped = self.kelp("export", "calder-demo", "piped.arc")
        self.assertEqual(piped[::2], (0, ""))
        code, shown, screen = self.on_terminal("export", "calder-demo", "shown.arc")
        self.assertEqual((code, screen), (0, piped[1].replace("piped.arc", "shown.arc")))
        self.assertEqual(shown, [("Exporting", 0, 1, "archives")])
        with open(os.path.join(self.session.workspace, "piped.arc"), "rb") as one, \
                open(os.path.join(self.session.workspace, "shown.arc"), "rb") as other:
            self.assertEqual(len(one.read()), len(other.read()))
        # The languages' archive likewise, and its import file by file.
        piped = self.kelp("export", "languages", "calder-demo", "", "la.arc", "de")
        self.assertEqual(piped[::2], (0, ""))
        code, shown, screen = self.on_terminal("export", "languages", "calder-demo", "", "la.arc",
                                               "de")
        self.assertEqual((code, screen, shown), (0, piped[1], [("Exporting", 0, 1, "archives")]))
        piped = self.kelp("import", "languages", "la.arc")
        self.assertEqual(piped[::2], (0, ""))
        code, shown, screen = self.on_terminal("import", "languages", "la.arc")
        self.assertEqual((code, screen), (0, piped[1]))
        self.assertEqual(shown, [("Importing", 0, 1, "files"), ("Importing", 1, 1, "files")])
        # Imports: in one call, and file by file.
        for args, lines in [((), [("Importing", 0, 2, "files")]),
                            (("--noMultiImport",), [("Importing", 0, 2, "files"),
                                                     ("Importing", 2, 2, "files")])]:
            with self.subTest(args=args):
                piped = self.kelp("import", "piped.arc", "shown.arc", *args)
                self.assertEqual(piped[::2], (0, ""))
                code, shown, screen = self.on_terminal("import", "piped.arc", "shown.arc", *args)
                self.assertEqual(code, 0, screen)
                self.assertEqual([line for line in shown if line not in lines[1:2]][:1],
                                 lines[:1])
                self.assertEqual(shown[-1], lines[-1])
                # The activation IDs differ from run to run.
                self.assertEqual(re.sub(r"Activation ID {11}: \d+", "", screen),
                                 re.sub(r"Activation ID {11}: \d+", "", piped[1]))

    def test_ctrl_c_between_the_objects_of_a_listing(self):
        files = self.many(400)
        self.assertEqual(self.kelp("checkout", "package", MANY)[0], 0)
        names = ["calder/many/" + name for name in sorted(files)]
        run = Terminal(self.session, ["list", "history", *names])
        self.assertTrue(run.read_until(rb"\rListing history: [1-9]\d* of 400 objects"),
                        run.screen[-400:])
        run.type(b"\x03")
        self.assertEqual(run.wait(), 130, run.screen[-400:])
        run.close()
        # The message on a line of its own, the line erased before it when
        # it was shown; the listing stopped before its end.
        self.assertRegex(run.screen, rb"(\n|\r\x1b\[K)Interrupted\.\r\n$")
        self.assertLess(run.screen.count(b"Historic versions:"), 400)


def main():
    SessionTestCase.KELP = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
