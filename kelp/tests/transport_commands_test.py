#!/usr/bin/python3
"""kelp's create, delete, export and import commands as a user runs them
against the test server's repository (repository_session.py): output and
exit code, the repository and the files afterwards, and the errors.

Usage: transport_commands_test.py KELP [TestClass[.test_method]...]
"""

import fcntl
import glob
import json
import os
import re
import sqlite3
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import repository_session  # noqa: E402

LOGS = os.path.join("._SYS_KELP_settings", "logs")


class SessionTest(repository_session.SessionTestCase):
    """Each test with a server, a repository of the standard fixtures and,
    unless `workspace` is False, a workspace created in it
    (repository_session.SessionTestCase)."""

    def set_fact(self, key, value):
        with sqlite3.connect(self.repository.path) as db:
            db.execute("UPDATE facts SET value = ? WHERE key = ?", (value, key))

    def calls(self):
        """How many repository requests the server received since it started."""
        return len([e for e in self.session.events("call")
                    if e.get("procedure") == "SYS.REPOSITORY_REST"])


class CreateTest(SessionTest):
    workspace = False

    def test_workspace_checked_against_the_repository(self):
        # DEVELOPER's repository workspace "full" holds an inactive object.
        self.repository.add_inactive("sandbox", "a.txt", b"mine\n", workspace="full")
        message = ('Error: The workspace "full" is not empty in the Repository (1 inactive '
                   'object(s) already exist).\nCall "kelp create workspace" with the "-f" '
                   'option to create the workspace anyway, or choose a new name for it.\n')
        for name, extra, env, created in [
                ("empty", [], {}, True),
                ("full", [], {}, False),
                ("full", ["-f"], {}, True),
                ("full", [], {"KELP_ADVANCED": "YES"}, False),
                ("full", [], {"KELP_ADVANCED": "yes "}, False)]:
            with self.subTest(name=name, extra=extra, env=env):
                directory = self.path(name)
                code, out, err = self.kelp("create", "workSpace", directory, *extra,
                                           cwd=self.session.root, env=env)
                if created:
                    self.assertEqual((code, err), (0, ""))
                    self.assertEqual(out, 'Created workspace "%s" in directory: "%s".\n'
                                     % (name, directory))
                    self.assertTrue(os.path.isdir(os.path.join(directory,
                                                               "._SYS_KELP_settings")))
                    os.system("rm -rf '%s'" % directory)
                else:
                    self.assertEqual((code, out, err), (1, "", message))
                    self.assertFalse(os.path.exists(directory))
        # In advanced mode the current directory becomes the workspace; a
        # directory that was there stays when the creation is refused.
        directory = self.path("full")
        os.mkdir(directory)
        code, out, err = self.kelp("create", "workSpace", directory, cwd=directory)
        self.assertEqual((code, err), (1, message))
        self.assertEqual(os.listdir(directory), [])
        code, out, err = self.kelp("create", "workSpace", directory, cwd=directory,
                                   env={"KELP_ADVANCED": "yes"})
        self.assertEqual((code, err), (0, ""), out)

    def test_changes_contributors_and_delivery_units(self):
        # Created changes are reported whatever verbose says; the others
        # only with it, and the statistics count them all.
        for args, out in [
                (["change", "d1", "d2"],
                 'Created change: "CALDER//3"\nCreated change: "CALDER//4"\n'
                 "Created changes              : 2\n"),
                (["contributor", "1", "someone"], "Created contributors         : 1\n"),
                (["contributor", "calder//1", "other", "-v"],
                 'Created contributor: "OTHER" for change "CALDER//1"\n'
                 "Created contributors         : 1\n"),
                (["deliveryUnit", "my-du", "second-du", "-v", "--vendor=v.example"],
                 'Created delivery unit: "MY_DU" (vendor: "v.example")\n'
                 'Created delivery unit: "SECOND_DU" (vendor: "v.example")\n'
                 "Created delivery units       : 2\n"),
                (["deliveryUnit", "third"], "Created delivery units       : 1\n")]:
            with self.subTest(args=args):
                self.assertEqual(self.kelp("create", *args), (0, out, ""))
        # An existing one: the names before it stay created and counted, the
        # ones after it are not tried.
        code, out, err = self.kelp("create", "deliveryUnit", "fourth", "my-du", "fifth", "-v",
                                   "--vendor=v.example")
        self.assertEqual((code, out), (1, 'Created delivery unit: "FOURTH" (vendor: '
                                          '"v.example")\n'))
        self.assertTrue(err.startswith("Failed to create delivery unit (40141): "), err)
        with sqlite3.connect(self.repository.path) as db:
            units = [r[0] for r in db.execute("SELECT name FROM delivery_units ORDER BY name")]
        self.assertEqual(units, ["CALDER_DEMO", "FOURTH", "MY_DU", "SECOND_DU", "THIRD"])

    def test_packages_and_their_directories(self):
        # Outside a workspace only the repository gets them.
        self.assertEqual(self.kelp("create", "package", "sandbox.out", cwd=self.session.root),
                         (0, "Created packages             : 1\n", ""))
        self.assertIn("sandbox.out", self.repository.packages())
        self.assertEqual(self.session.create_workspace()[0], 0)
        code, out, err = self.kelp("create", "packages", "p1", "p1.sub", "-v",
                                   "--description=made here")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, 'Created package: "p1"\nCreated package: "p1.sub"\n'
                              "Created packages             : 2\n")
        self.assertTrue(os.path.isdir(os.path.join(self.session.workspace, "p1", "sub")))
        # A refused package: the ones created before it stay, but no
        # directory is made at all.
        code, out, err = self.kelp("create", "package", "p2", "sandbox", "p3")
        self.assertEqual((code, out), (1, ""))
        self.assertTrue(err.startswith("Failed to create package sandbox (40121): "), err)
        self.assertIn("p2", self.repository.packages())
        self.assertNotIn("p3", self.repository.packages())
        self.assertFalse(os.path.exists(os.path.join(self.session.workspace, "p2")))

    def test_a_package_directory_never_leaves_the_workspace(self):
        self.assertEqual(self.session.create_workspace()[0], 0)
        before = self.repository.packages()
        for package in ['a.".."', 'a."..".".."', '"."']:
            with self.subTest(package=package):
                code, out, err = self.kelp("create", "package", "ok", package)
                self.assertEqual((code, out), (1, ""))
                self.assertEqual(err, 'The directory of package "%s" would leave the '
                                      'workspace.\n' % package)
        self.assertEqual(self.repository.packages(), before)
        self.assertEqual(sorted(d for d in os.listdir(self.session.root)
                                if os.path.isdir(self.path(d))), ["home", "tmp", "workspace"])


class DeleteTest(SessionTest):
    def test_packages_go_with_their_sub_packages_and_directories(self):
        for package in ("p1", "p1.a", "p1.b", "p1.a.x"):
            self.repository.add_package(package)
            self.session.write_file(os.path.join(*package.split("."), "f.txt"), "x")
        self.session.write_file("keep/k.txt", "kept")
        code, out, err = self.kelp("delete", "package", "p1", "p1.a", "-v")
        self.assertEqual((code, err), (0, ""), out)
        self.assertEqual(out, 'Deleted package: "p1.b"\nDeleted package: "p1.a.x"\n'
                              'Deleted package: "p1.a"\nDeleted package: "p1"\n'
                              "Deleted packages             : 4\n")
        self.assertFalse(os.path.exists(os.path.join(self.session.workspace, "p1")))
        self.assertEqual(self.session.files(), {
            os.path.join("keep", "k.txt"): b"kept",
            **{k: v for k, v in self.session.files().items() if k.startswith("._SYS")}})
        self.assertFalse(any(p.startswith("p1") for p in self.repository.packages()))

    def test_packages_not_there_and_not_recursive(self):
        for package in ("p1", "p1.sub", "p2"):
            self.repository.add_package(package)
        for args, out in [
                (["nothing", "--noRecursive"], "No package to delete.\n"),
                (["p2", "nothing", "p2", "--noRecursive", "-v"],
                 'Deleted package: "p2"\nDeleted packages             : 1\n')]:
            with self.subTest(args=args):
                self.assertEqual(self.kelp("delete", "package", *args), (0, out, ""))
        self.assertEqual(self.repository.packages()[-2:], ["p1.sub", "sandbox"])

    def test_the_repository_deletes_recursively_when_forced(self):
        # Outside a workspace; from API version 16 on the repository
        # deletes sub packages and objects itself.
        code, out, err = self.kelp("delete", "package", "calder.demo", "-f", "-v",
                                   cwd=self.session.root)
        self.assertEqual((code, err), (0, ""), out)
        self.assertEqual(out, 'Deleted package: "calder.demo" (recursively)\n'
                              "Deleted packages             : 1\n")
        self.assertFalse(any(p.startswith("calder.demo") for p in self.repository.packages()))

    def test_without_the_repository_recursion_the_files_go_first(self):
        # Below API version 16, or when asked, the repository deletes no
        # package with its objects: a forced deletion checks the packages
        # out, deletes every file on disk below them (an ignored one too),
        # pushes those deletions and then deletes the packages.
        self.session.write_file(".kelpignore", '{"exclude": [".*\\\\.tmp"]}')
        for i, (server, extra) in enumerate([([], ["--noDeletePackageRecursively"]),
                                             (["--repository-api-version", "15"], [])]):
            with self.subTest(server=server, extra=extra):
                self.session.restart(server)
                top, sub, near = f"d{i}", f"d{i}.sub", f"d{i}0"
                for package in (top, sub, near):
                    self.repository.add_package(package)
                    self.repository.add_object(package, "a.txt", package)
                self.assertEqual(self.kelp("checkOut", "packages", top, near)[0], 0)
                self.session.write_file(f"d{i}/a.txt", "changed here")
                self.session.write_file(f"d{i}/sub/notes.tmp", "ignored")
                code, out, err = self.kelp("delete", "package", top, "-f", "-v", *extra)
                self.assertEqual((code, err), (0, ""), out)
                self.assertEqual([line for line in out.split("\n") if line.startswith("-")],
                                 ["-track", "-checkout", "-commit", "-activate", "-resolve",
                                  "-commit", "-delete", "-discard", "-untrack"])
                self.assertIn(f'Committed file deletion: "d{i}/a.txt"\n'
                              f'Committed file deletion: "d{i}/sub/a.txt"\n', out)
                self.assertIn(f'-delete\nDeleted package: "{sub}"\nDeleted package: "{top}"\n',
                              out)
                self.assertFalse(os.path.exists(os.path.join(self.session.workspace, top)))
                self.assertEqual(self.session.files()[os.path.join(near, "a.txt")],
                                 near.encode())
                self.assertEqual(self.repository.active_content(top, "a.txt"), None)
                self.assertEqual([p for p in self.repository.packages() if p.startswith("d")],
                                 [f"d{j}0" for j in range(i + 1)])

    def test_a_repository_package_directory_never_leaves_the_workspace(self):
        # A sub package the repository lists whose directory would be the
        # workspace's parent: nothing is deleted, neither in the repository
        # nor on disk.
        self.repository.add_package("p1")
        self.repository.add_package('p1."..".".."')
        victim = self.path("victim.txt")
        with open(victim, "w") as out:
            out.write("not the workspace's\n")
        code, out, err = self.kelp("delete", "package", "p1")
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, 'The directory of package "p1."..".".."" would leave the '
                              'workspace.\n')
        self.assertTrue(os.path.exists(victim))
        self.assertIn("p1", self.repository.packages())
        # Typed for a forced deletion that deletes the files first, it is
        # refused before a file is looked at; the directory it names, where
        # nothing counts as created, stays.
        victims = self.path("victims")
        os.mkdir(victims)
        for name, content in [("v.txt", "not the workspace's\n"),
                              (".kelpignore", '{"exclude": [".*"]}')]:
            with open(os.path.join(victims, name), "w") as out:
                out.write(content)
        package = 'p1.".."."..".victims'
        code, out, err = self.kelp("delete", "package", package, "-f",
                                   "--noDeletePackageRecursively")
        self.assertEqual((code, err), (1, 'The directory of package "%s" would leave the '
                                          'workspace.\n' % package))
        self.assertEqual(sorted(os.listdir(victims)), [".kelpignore", "v.txt"])

    def test_a_locked_workspace(self):
        lock = os.path.join(self.session.workspace, "._SYS_KELP_settings", ".lock")
        with open(lock, "w") as held:
            fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
            code, out, err = self.kelp("delete", "package", "sandbox")
        self.assertEqual(code, 1)
        self.assertTrue(err.startswith("Workspace already locked by other process"), err)
        self.assertIn("sandbox", self.repository.packages())

    def test_delivery_units_stop_at_the_first_missing_one(self):
        self.repository.add_delivery_unit("A_DU")
        self.repository.add_delivery_unit("B_DU")
        for args, code, out, err in [
                (["none", "a-du"], 1, "", "Delivery unit NONE calder.example does not exist.\n"),
                (["a-du", "none", "b-du", "-v"], 1,
                 'Deleted delivery unit: "A_DU" (vendor: "calder.example")\n',
                 "Delivery unit NONE calder.example does not exist.\n"),
                (["b_du", "--vendor=calder.example"], 0, "Deleted delivery units       : 1\n",
                 "")]:
            with self.subTest(args=args):
                self.assertEqual(self.kelp("delete", "deliveryUnit", *args), (code, out, err))
        with sqlite3.connect(self.repository.path) as db:
            units = [r[0] for r in db.execute("SELECT name FROM delivery_units")]
        self.assertEqual(units, ["CALDER_DEMO"])

    def test_changes_contributors_and_inactive_workspaces(self):
        self.repository.add_inactive("sandbox", "a.txt", "theirs", owner="SOMEONE",
                                     workspace="their ws")
        self.repository.add_inactive("sandbox", "b.txt", "mine", workspace="mine")
        self.assertEqual(self.kelp("create", "change", "to go")[0], 0)
        for args, code, out in [
                (["contributor", "1", "developer", "-v"], 0,
                 'Deleted contributor: "DEVELOPER" from change "CALDER//1"\n'
                 "Deleted contributors         : 1\n"),
                (["change", "3", "-v"], 0,
                 'Deleted change: "CALDER//3"\nDeleted changes              : 1\n'),
                (["inactiveWorkSpace", "mine", "__empty__", "-v"], 0,
                 'Deleted inactive workspace: "mine" of user "DEVELOPER"\n'
                 'Deleted inactive workspace: "__empty__" of user "DEVELOPER"\n'
                 "Deleted inactive workspaces  : 2\n"),
                (["allInactiveWorkSpaces", "SOMEONE", "DEVELOPER", "-v"], 0,
                 'Deleted inactive workspace: "their ws" of user "SOMEONE"\n'
                 'Deleted inactive workspace: "ws one" of user "DEVELOPER"\n'
                 "Deleted inactive workspaces  : 2\n")]:
            with self.subTest(args=args):
                self.assertEqual(self.kelp("delete", *args), (code, out, ""))
        self.assertEqual(self.repository.inactive_objects(), {})
        self.assertEqual(self.repository.inactive_objects("SOMEONE"), {})
        # A change in use cannot go; the message is the repository's.
        code, out, err = self.kelp("delete", "change", "2", "1")
        self.assertEqual(code, 1)
        self.assertTrue(err.startswith("Failed to delete change. Change id: CALDER//2"), err)


class ExportTest(SessionTest):
    def export(self, *args, **options):
        return self.kelp("export", *args, **options)

    def log_files(self, directory):
        return sorted(glob.glob(os.path.join(directory, "export_*.log")))

    def test_a_delivery_unit_into_the_named_file(self):
        archive = os.path.join(self.session.workspace, "du.arc")
        with open(archive, "wb") as old:
            old.write(b"an older and much longer content " * 1000)
        head = ("\n--> File                : du.arc (%d bytes)\nDelivery Unit           : "
                "CALDER_DEMO\nVendor                  : calder.example\n")
        code, out, err = self.export("calder-demo", "du.arc")
        self.assertEqual((code, err), (0, ""))
        with open(archive, "rb") as data:
            content = data.read()
        self.assertEqual(out, head % len(content) + "\nExport successful.\n")
        written = json.loads(content)
        self.assertEqual(written["header"]["deliveryUnit"]["name"], "CALDER_DEMO")
        self.assertEqual(sorted(o["name"] for o in written["objects"]),
                         ["big", "größe", "logo", "old", "readme", "settings", "texts"])
        # The summary only with verbose, between the blank line and the end.
        code, out, err = self.export("calder-demo", "", "du.arc", "-v")
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.startswith(head % len(content) + "\nDelivery Unit:\n"), out)
        self.assertTrue(out.endswith("Deleted objects:\nObject                  : old.txt\n"
                                     "Package                 : calder.tools\n\n\n"
                                     "Export successful.\n"), out)
        self.assertEqual(self.log_files(os.path.join(self.session.workspace, LOGS)), [])

    def test_option_lines_and_log_files(self):
        logs = os.path.join(self.session.workspace, LOGS)
        for args, lines, base in [
                (["--dUCheck=2", "--exportVersion=1", "--alias=anon"],
                 "DU Check                : 2\nExport version          : 1\n"
                 "Alias                   : anon\n", "export_delivery_unit_CALDER_DEMO"),
                (["--from=2025-01-01 00:00:00.0000000"], "",
                 "export_delivery_unit_patch_CALDER_DEMO")]:
            with self.subTest(args=args):
                code, out, err = self.export("calder-demo", "du.arc", "--log", *args)
                self.assertEqual((code, err), (0, ""))
                match = re.fullmatch(r"\n--> File {16}: du\.arc \((\d+) bytes\)\n"
                                     r"Delivery Unit {11}: CALDER_DEMO\n"
                                     r"Vendor {18}: calder\.example\n" + re.escape(lines) +
                                     r"\nExport successful\.\nExport log file: \"(.*)\"\n", out)
                self.assertIsNotNone(match, out)
                log = match.group(2)
                self.assertEqual(os.path.dirname(log), logs)
                self.assertRegex(os.path.basename(log),
                                 "^" + re.escape(base) + r"_calder\.example_\d+\.log$")
                with open(log) as text:
                    logged = text.read()
                # The log holds the summary that standard output lacks.
                self.assertTrue(logged.startswith(out[:out.index("\nExport successful")]))
                self.assertIn("\nDelivery Unit:\n", logged)
                self.assertTrue(logged.endswith("Export successful.\n"), logged)
                os.remove(log)

    def test_languages(self):
        code, out, err = self.export("languages", "calder-demo", "", "la.arc", "de", "fr",
                                     "--alias=anon", "--log", cwd=self.session.root)
        self.assertEqual((code, err), (0, ""))
        size = os.path.getsize(self.path("la.arc"))
        match = re.fullmatch(
            "\n--> File      : la.arc \\(%d bytes\\)\nDelivery Unit : CALDER_DEMO\n"
            "Vendor        : calder.example\nAlias         : anon\n\nExport successful.\n"
            'Export log file: "(.*)"\n' % size, out)
        self.assertIsNotNone(match, out)
        # Outside a workspace the log goes to the temporary directory.
        self.assertEqual(os.path.dirname(match.group(1)),
                         os.path.join(self.session.tmp, "kelptmp-%d" % os.getuid()))
        self.assertRegex(os.path.basename(match.group(1)),
                         r"^export_languages_CALDER_DEMO_calder\.example_\d+\.log$")
        with open(self.path("la.arc"), "rb") as data:
            self.assertEqual(json.loads(data.read())["header"]["languages"], ["de", "fr"])

    def test_failures_write_no_archive(self):
        archive = os.path.join(self.session.workspace, "du.arc")
        with open(archive, "wb") as old:
            old.write(b"kept")
        for args, server, message in [
                (["none", "du.arc"], [], "Failed to export delivery unit (40140): "),
                (["languages", "none", "", "du.arc", "de"], [],
                 "Failed to export languages (40140): "),
                (["calder-demo", "du.arc", "--exportVersion=1"],
                 ["--repository-api-version", "11"],
                 "Failed to set export version (Repository API version 12 required; you have "
                 "version 11).\n"),
                # The connection drops at the export request.
                (["calder-demo", "du.arc"], ["--repository-fault", "close@2"], "")]:
            with self.subTest(args=args, server=server):
                self.session.restart(server)
                code, out, err = self.export(*args)
                self.assertEqual((code, out), (1, ""), err)
                self.assertTrue(err.startswith(message), err)
                self.assertNotIn("Export successful", err)
                with open(archive, "rb") as data:
                    self.assertEqual(data.read(), b"kept")
        # The export version is refused before anything is asked.
        self.session.restart(["--repository-api-version", "11"])
        self.export("calder-demo", "du.arc", "--exportVersion=1")
        self.assertEqual(self.calls(), 0)

    def test_a_log_file_name_from_the_repository_stays_in_the_logs(self):
        # The content vendor, which the repository names, holds separators.
        vendor = "../../../x\\y"
        self.set_fact("content_vendor", vendor)
        self.repository.add_delivery_unit("ESCAPE", vendor=vendor)
        code, out, err = self.export("escape", "du.arc", "--log")
        self.assertEqual((code, err), (0, ""), out)
        logs = os.path.join(self.session.workspace, LOGS)
        written = self.log_files(logs)
        self.assertEqual(len(written), 1, out)
        self.assertRegex(os.path.basename(written[0]),
                         r"^export_delivery_unit_ESCAPE_\.\._\.\._\.\._x_y_\d+\.log$")
        self.assertIn('Export log file: "%s"' % written[0], out)
        everywhere = [os.path.join(d, f) for d, _, files in os.walk(self.session.root)
                      for f in files if f.startswith("export_")]
        self.assertEqual(everywhere, written)


class ImportTest(SessionTest):
    def setUp(self):
        super().setUp()
        for args in (["calder-demo", "du.arc"], ["languages", "calder-demo", "", "la.arc", "de"]):
            self.assertEqual(self.kelp("export", *args)[0], 0)
        self.write("bad.arc", b"no archive")

    def write(self, name, content):
        with open(os.path.join(self.session.workspace, name), "wb") as out:
            out.write(content)

    def size(self, name):
        return os.path.getsize(os.path.join(self.session.workspace, name))

    def options_block(self, options=("1", "1", "0", "0", "0"), activation=r"\d+"):
        labels = ("Force Remove", "Auto Activate", "Activation mode", "Only test import",
                  "Determine Xrefs")
        return "".join("%-24s: %s\n" % (label, re.escape(value))
                       for label, value in zip(labels, options)) + \
            "--\nActivation ID           : %s\n--\n" % activation

    def test_one_archive(self):
        code, out, err = self.kelp("import", "du.arc", "--onlyTestImport=1",
                                   "--activationMode=4")
        self.assertEqual((code, err), (0, ""))
        expected = (re.escape("\n--> File                : du.arc (%d bytes)\n"
                              "Workspace               : workspace\n" % self.size("du.arc")) +
                    self.options_block(("1", "1", "4", "1", "0")) +
                    "Revert count            : 0\nImport count            : 6\n"
                    "Activate count          : 6\nDelete count            : 0\n"
                    "Change ID               : \n--\n"
                    "Export type             : 1 \\(delivery unit\\)\n(.|\n)*"
                    "Delivery Unit           : CALDER_DEMO\n(.|\n)*"
                    "\nImport successful.\n")
        self.assertRegex(out, "^" + expected + "$")
        # Only tested: the repository keeps nothing.
        self.assertEqual(self.repository.inactive_objects(workspace="workspace"), {})

    def test_several_archives_in_one_call_or_one_by_one(self):
        self.assertEqual(self.kelp("export", "calder-demo", "second.arc")[0], 0)
        for args, server, calls, successes in [
                ([], [], 1, 1),
                (["--noMultiImport"], [], 2, 2),
                ([], ["--repository-api-version", "none"], 2, 2)]:
            with self.subTest(args=args, server=server):
                self.session.restart(server)
                code, out, err = self.kelp("import", "du.arc", "second.arc", *args)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out.count("\nImport successful.\n"), successes)
                self.assertEqual(out.count("Force Remove            : "), calls)
                self.assertEqual(self.calls(), calls)
                files = re.findall(r"--> File {16}: (\S+) \((\d+) bytes\)", out)
                self.assertEqual(files, [("du.arc", str(self.size("du.arc"))),
                                         ("second.arc", str(self.size("second.arc")))])
        # In one call: the option block and the counts once, then each file
        # with its header.
        self.session.restart()
        code, out, err = self.kelp("import", "du.arc", "second.arc")
        self.assertRegex(out, "^" + re.escape("\nWorkspace               : workspace\n") +
                         self.options_block() +
                         "Revert count            : 0\nImport count            : 12\n"
                         "Activate count          : 6\nDelete count            : 0\n"
                         "\n--> File {16}: du\\.arc \\(\\d+ bytes\\)\nExport type  (.|\n)*"
                         "\n--> File {16}: second\\.arc \\(\\d+ bytes\\)\nExport type  (.|\n)*"
                         "\nImport successful\\.\n$")

    def test_a_refused_archive_sets_the_exit_code_and_the_next_goes_on(self):
        code, out, err = self.kelp("import", "bad.arc", "la.arc", "du.arc", "--noMultiImport")
        self.assertEqual(code, 1)
        self.assertRegex(err, "^\nImport failed \\(40150\\): bad\\.arc: not an archive of this "
                              "repository .*: bad\\.arc\n\nImport failed \\(40001\\): la\\.arc "
                              "holds language texts: la\\.arc\n$")
        self.assertEqual(out.count("\nImport successful.\n"), 1)
        self.assertIn("--> File                : du.arc", out)
        self.assertNotIn("bad.arc", out)
        # Together they fail together, once.
        code, out, err = self.kelp("import", "du.arc", "bad.arc")
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err.count("Import failed (40150)"), 1)

    def test_check_results_and_the_log_file(self):
        logs = os.path.join(self.session.workspace, LOGS)
        summary = "ACTIVATION SUMMARY"
        for args in ([], ["-v"]):
            with self.subTest(args=args):
                code, out, err = self.kelp("import", "du.arc", "--log", *args)
                self.assertEqual((code, err), (0, ""))
                # The summary result (severity 4) on standard output only
                # with verbose, in the log file always.
                self.assertEqual(summary in out, bool(args), out)
                log = re.search(r'Import log file: "(.*)"\n$', out).group(1)
                self.assertEqual(os.path.dirname(log), logs)
                self.assertRegex(os.path.basename(log), r"^import_file_\d+\.log$")
                with open(log) as text:
                    logged = text.read()
                self.assertIn(summary, logged)
                self.assertTrue(logged.endswith("\nImport successful.\n"))
                os.remove(log)
        # A failed import still writes its log, with the failure line.
        code, out, err = self.kelp("import", "bad.arc", "--log")
        self.assertEqual(code, 1)
        log = re.fullmatch(r'Import log file: "(.*)"\n', out).group(1)
        with open(log) as text:
            self.assertEqual(text.read(), err)

    def test_languages(self):
        code, out, err = self.kelp("import", "languages", "la.arc", "du.arc", cwd=None)
        self.assertEqual(code, 1)
        self.assertRegex(err, "^\nImport failed \\(40001\\): du\\.arc holds no language texts")
        self.assertRegex(out, "^" + re.escape(
            "\n--> File                : la.arc (%d bytes)\nWorkspace               : "
            "workspace\nOnly test import        : 0\nText count              : 0\n"
            "Import count            : 0\nPackage text count      : 0\n--\n"
            "Export type             : 4 (language transport)\n" % self.size("la.arc")) +
            "(.|\n)*\nImport successful\\.\n$")

    def test_outside_a_workspace_and_in_the_empty_workspace(self):
        for directory, name in [(self.session.root, ""), ("__empty__", "")]:
            with self.subTest(directory=directory):
                if directory == "__empty__":
                    self.assertEqual(self.session.create_workspace(
                        self.path("__empty__"))[0], 0)
                    directory = self.path("__empty__")
                code, out, err = self.kelp(
                    "import", os.path.join(self.session.workspace, "du.arc"), "--log",
                    cwd=directory)
                self.assertEqual((code, err), (0, ""))
                self.assertIn("\nWorkspace               : \n", out)
        self.assertEqual(len(glob.glob(os.path.join(
            self.session.tmp, "kelptmp-%d" % os.getuid(), "import_file_*.log"))), 1)

    def test_unreadable_archives_and_a_network_failure_in_the_middle(self):
        for args, server, failure in [
                (["missing.arc"], [], "Failed to open file"),
                (["du.arc", "missing.arc"], [], "Failed to open file"),
                # The second of two one-by-one imports loses its connection.
                (["du.arc", "du.arc", "--noMultiImport"], ["--repository-fault", "close@2"],
                 "")]:
            with self.subTest(args=args, server=server):
                self.session.restart(server)
                code, out, err = self.kelp("import", *args)
                self.assertEqual(code, 1)
                self.assertTrue(err.startswith(failure), err)
                self.assertNotIn("Import failed", err)
                successes = 1 if server else 0
                self.assertEqual(out.count("\nImport successful.\n"), successes, out)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    repository_session.SessionTestCase.KELP = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
