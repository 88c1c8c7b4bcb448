#!/usr/bin/python3
"""kelp's move, update, merge, release, set, unDeploy, validate and version
commands as a user runs them against the test server's repository
(repository_session.py): output, statistics and exit code, what the
repository holds afterwards, and the errors.

Usage: change_commands_test.py KELP [TestClass[.test_method]...]
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from repository_session import OUTSIDE, SessionTestCase, json_requests  # noqa: E402

README, SETTINGS, BIG = ("calder.demo", "readme.txt"), ("calder.demo", "settings.json"), \
    ("calder.demo", "big.txt")
GROESSE, LOGO = ("calder.demo.grüße", "größe.txt"), ("calder.tools", "logo.png")


class MoveTest(SessionTestCase):

    def setUp(self):
        super().setUp()
        # The source change holds objects of calder.demo, of the package
        # below it and of calder.tools; the target is CALDER//4.
        self.source = self.repository.add_change("source", entries=[README, BIG, GROESSE, LOGO])
        self.target = self.repository.add_change("target")
        self.repository.add_package("calder.demo10")
        self.repository.add_object("calder.demo10", "x.txt", "x")
        self.repository.add_inactive(*BIG, "mine", workspace="workspace")
        self.repository.add_inactive(*SETTINGS, "mine", workspace="workspace")

    def test_the_selections_take_only_entries_of_the_source_change(self):
        for args, moved in [
                (["inactiveObjects"], [BIG]),
                (["object", "calder/demo/readme.txt", "calder/demo/settings.json",
                  "calder/demo/readme.txt"], [README]),
                (["package", "calder.demo"], [BIG, README, GROESSE]),
                (["packages", "calder/demo", "--noRecursive"], [BIG, README]),
                (["package", "calder.demo.grüße", "calder"], [BIG, README, GROESSE, LOGO]),
                (["objects", "calder/tools/", "calder/demo/readme.txt", "calder/tools/logo.png"],
                 [README, LOGO]),
                (["package", "calder.demo1"], [])]:
            with self.subTest(args=args):
                code, out, err = self.kelp("move", args[0], "3", "calder//4", *args[1:], "-v")
                self.assertEqual((code, err), (0, ""))
                lines = ['Moved object: "%s/%s" from change "CALDER//3" to change "CALDER//4"'
                         % (p.replace(".", "/"), f) for p, f in sorted(
                             moved, key=lambda k: "%s.%s" % (k[0], k[1]))]
                self.assertEqual(out, "".join(line + "\n" for line in lines) + (
                    "Moved objects                : %d\n" % len(moved) if moved
                    else "Nothing to move.\n"))
                self.assertEqual(self.repository.change_entries(self.target), sorted(moved))
                # Back for the next case.
                if moved:
                    self.assertEqual(self.kelp("move", "packages", "4", "3", "calder")[0], 0)

    def test_tracked_packages_and_nothing_to_move(self):
        self.assertEqual(self.kelp("move", "trackedPackages", "3", "4"),
                         (0, "Nothing to move.\n", ""))
        self.assertEqual(self.kelp("track", "package", "calder.tools")[0], 0)
        self.assertEqual(self.kelp("move", "3", "4"), (0, "Moved objects                : 1\n", ""))
        self.assertEqual(self.repository.change_entries(self.target), [LOGO])
        self.assertEqual(self.kelp("move", "trackedPackages", "3", "4", "-t"),
                         (0, "Nothing to move.\n", ""))
        self.assertIn("Nothing to move.\n", self.trace_log())
        self.assertEqual(self.kelp("move", "3", "4", cwd=self.session.root),
                         (1, "", "Failed to open workspace config file.\n" + OUTSIDE))

    def test_refusals_move_nothing(self):
        for args, err in [
                (["object", "9", "4", "calder/demo/readme.txt"],
                 "Failed to read changes (40102): no change CALDER//9: CALDER//9\n"),
                # The repository takes released changes no more.
                (["object", "3", "2", "calder/demo/readme.txt"],
                 "Failed to move change entries. Source change id: CALDER//3, target change id: "
                 "CALDER//2 (40103): change CALDER//2 is not open: CALDER//2\n"),
                (["object", "3", "4", "calder/demo/readme.txt", "calder/demo/a:b"],
                 'File: "calder/demo/a:b" does not represent a valid repository object.\n')]:
            with self.subTest(args=args):
                self.assertEqual(self.kelp("move", *args, "-v"), (1, "", err))
        self.assertEqual(self.repository.change_entries(self.source), sorted([
            README, BIG, GROESSE, LOGO]))


class UpdateTest(SessionTestCase):

    def test_changes_and_contributors(self):
        self.assertEqual(self.kelp("update", "change", "1", "calder//1", "--description=Neu"),
                         (0, "Updated changes              : 2\n", ""))
        self.assertEqual(self.repository.change("CALDER//1")["description"], "Neu")
        # Without a description each change's description becomes empty.
        self.assertEqual(self.kelp("update", "change", "1", "-v"), (
            0, 'Updated change: "CALDER//1"\nUpdated changes              : 1\n', ""))
        self.assertEqual(self.repository.change("CALDER//1")["description"], "")
        self.assertEqual(self.kelp("update", "contributor", "1", "developer", "--desc=Grüße",
                                   "-v"), (0, 'Updated contributor: "DEVELOPER" of change: '
                                           '"CALDER//1"\nUpdated contributors         : 1\n', ""))
        self.assertEqual(self.repository.change("CALDER//1")["contributors"]["DEVELOPER"][
            "description"], "Grüße")
        self.assertEqual(self.kelp("update", "change", "1", "9", "--description=x"), (
            1, "", "Failed to edit change description. "
            "Change id: CALDER//9, description: x (40102): no change CALDER//9: CALDER//9\n"))

    def test_delivery_units(self):
        self.repository.add_delivery_unit("SECOND_DU", caption="second")
        code, out, err = self.kelp("update", "deliveryUnit", "calder-demo", "second-du",
                                   "--caption=Neu", "--version=__empty__", "--compath=A-B", "-v")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, 'Updated delivery unit: "CALDER_DEMO" (vendor: "calder.example")\n'
                         'Updated delivery unit: "SECOND_DU" (vendor: "calder.example")\n'
                         "Updated delivery units       : 2\n")
        demo = self.repository.delivery_unit("CALDER_DEMO")
        self.assertEqual((demo["caption"], demo["version"], demo["compath"], demo["version_sp"],
                          demo["responsible"]), ("Neu", "", "A-B", "0", "DEVELOPER"))
        # The vendor only selects the unit.
        self.assertEqual(self.kelp("update", "du", "calder_demo", "nothere", "--vendor=v",
                                   "--caption=x"), (1, "", "Delivery unit CALDER_DEMO v does not "
                                                    "exist.\n"))
        self.assertEqual(self.kelp("update", "du", "second_du", "nothere", "--caption=x"), (
            1, "",
            "Delivery unit NOTHERE calder.example does not exist.\n"))
        self.assertEqual(self.repository.delivery_unit("SECOND_DU")["caption"], "x")

    def test_packages_with_their_sub_packages(self):
        self.repository.add_delivery_unit("OTHER_DU")
        self.repository.add_package("sandbox.inner", description="inner")
        for args, updated, changes in [
                # Given attributes replace, "__empty__" clears, the rest stay.
                (["package", "sandbox", "--description=Neu", "--responsible=__empty__"],
                 ["sandbox", "sandbox.inner"],
                 {"description": "Neu", "responsible": "", "orig_lang": "en"}),
                (["package", "sandbox", "--noRecursive", "--description=Nur"], ["sandbox"],
                 {"description": "Nur"}),
                # A delivery unit without a vendor takes the content vendor.
                (["packages", "sandbox.inner", "sandbox", "--deliveryUnit=other-du"],
                 ["sandbox", "sandbox.inner"],
                 {"delivery_unit": "OTHER_DU", "du_vendor": "calder.example"}),
                (["package", "sandbox", "--deliveryUnit=__empty__"], ["sandbox", "sandbox.inner"],
                 {"delivery_unit": "", "du_vendor": ""}),
                (["package", "nothere"], [], {}),
                (["package", "nothere", "--noRecursive"], [], {})]:
            with self.subTest(args=args):
                before = {p: self.repository.package(p) for p in ("sandbox", "sandbox.inner")}
                code, output, err = self.kelp("update", *args, "-v", "--jsonRequest")
                requests, out = json_requests(output)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out, "".join('Updated package: "%s"\n' % p for p in updated) + (
                    "Updated packages             : %d\n" % len(updated) if updated else ""))
                for package, row in before.items():
                    self.assertEqual(self.repository.package(package),
                                     {**row, **changes} if package in updated else row)
                sent = [r for r in requests if r["action"] == "update"]
                self.assertEqual([r["package"] for r in sent], updated)
        # Nothing given: every attribute sent as it is stored.
        code, output, err = self.kelp("update", "package", "calder.demo", "--noRecursive",
                                      "--jsonRequest")
        requests, out = json_requests(output)
        stored = self.repository.package("calder.demo")
        self.assertEqual(requests[-1], {"action": "update", "what": "package", **stored})


class ChangeTrackingTest(SessionTestCase):

    def test_merge_and_release(self):
        self.repository.add_change("second", entries=[LOGO], contributors=("OTHER",))
        self.assertEqual(self.kelp("merge", "changes", "3", "calder//1"),
                         (0, "Merged changes               : 1\n", ""))
        self.assertIsNone(self.repository.change("CALDER//3"))
        self.assertEqual(self.repository.change_entries("CALDER//1"), [README, LOGO])
        self.assertEqual(sorted(self.repository.change("CALDER//1")["contributors"]),
                         ["DEVELOPER", "OTHER"])
        self.repository.add_change("fourth")
        self.assertEqual(self.kelp("merge", "chs", "4", "1", "-v"), (
            0, 'Merged changes: "CALDER//4" and "CALDER//1"\nMerged changes               : 1\n',
            ""))
        self.assertEqual(self.kelp("merge", "changes", "1", "2"), (
            1, "", "Failed to merge changes. Source change Id: CALDER//1, target change id: "
            "CALDER//2 (40103): change CALDER//2 is not open: CALDER//2\n"))
        self.repository.add_change("fifth")
        # A failure ends the run before the statistics.
        self.assertEqual(self.kelp("release", "1", "5", "2", "-v"), (
            1, 'Released change: "CALDER//1"\nReleased change: "CALDER//5"\n', "Failed to release change. Change id: "
            "CALDER//2 (40103): change CALDER//2 is not open: CALDER//2\n"))
        self.assertEqual([self.repository.change(c)["status"] for c in ("CALDER//1", "CALDER//5")],
                         [2, 2])
        self.assertEqual(self.kelp("release", "change", "calder//9"), (
            1, "", "Failed to release change. Change id: CALDER//9 (40102): no change CALDER//9: "
            "CALDER//9\n"))

    def test_a_released_change_releases_its_objects(self):
        # An activation into change 1, then its release: the listing shows both.
        self.repository.add_inactive(*LOGO, b"new logo", workspace="workspace")
        self.assertEqual(self.kelp("activate", "inactiveObjects", "--changeId=1",
                                   "--noCheckOut")[0], 0)
        self.assertEqual(self.kelp("list", "aos", "calder.tools"), (
            0, "\tcalder/tools/logo.png (version #2) (change number #1, released )\n", ""))
        self.assertEqual(self.kelp("release", "1")[0], 0)
        released = self.repository.change("CALDER//1")["released_at"]
        self.assertEqual(self.kelp("list", "aos", "calder.tools"), (
            0, "\tcalder/tools/logo.png (version #2) (change number #1, released %s)\n" % released,
            ""))

    def test_set_change_tracking(self):
        self.assertEqual(self.kelp("set", "changeTrackingStatus", "enabled", "-t"),
                         (0, "Change tracking is now enabled.\n", ""))
        self.assertIn("Change tracking is now enabled.\n", self.trace_log())
        self.assertEqual(self.repository.change_tracking(), "enabled")
        # Open changes keep it on unless force ignores them.
        self.assertEqual(self.kelp("set", "cts", "disabled"), (
            1, "", "Failed to toggle change tracking (40103): open changes remain; ignore them "
            "to switch change tracking off: ignoreOpenChanges\n"))
        self.assertEqual(self.kelp("set", "cts", "disabled", "-f"),
                         (0, "Change tracking is now disabled.\n", ""))
        self.assertEqual(self.repository.change_tracking(), "disabled")
        # Any other spelling is sent as the empty status, which this
        # repository refuses.
        code, output, err = self.kelp("set", "cts", "Enabled", "--jsonRequest")
        requests, out = json_requests(output)
        self.assertEqual(requests, [{"action": "set", "what": "changeTracking", "status": "",
                                     "ignoreOpenChanges": "0"}])
        self.assertEqual((code, out, err), (1, "", "Failed to toggle change tracking (40001): "
                                               "change tracking status '': on or off: status\n"))

    def test_validate_contributors(self):
        self.repository.add_change("shared", contributors=("DEVELOPER", "OTHER"))
        code, output, err = self.kelp("validate", "3", "developer", "other", "-v", "--jsonRequest")
        requests, out = json_requests(output)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, 'Validated contributor: "DEVELOPER" of change "CALDER//3"\n'
                         'Validated contributor: "OTHER" of change "CALDER//3"\n'
                         "Validated contributors       : 2\n")
        self.assertEqual(requests, [
            {"action": "validate", "what": "contribution", "changeID": "CALDER//3", "user": u,
             "comment": ""} for u in ("DEVELOPER", "OTHER")])
        contributors = self.repository.change("CALDER//3")["contributors"]
        self.assertEqual([contributors[u]["status"] for u in ("DEVELOPER", "OTHER")], [2, 2])
        self.assertEqual(self.kelp("validate", "contributor", "1", "developer", "nobody",
                                   "--description=ok"), (
            1, "", "Failed to validate contributor. Change id: "
            "CALDER//1, user: NOBODY, comment: ok (40104): NOBODY contributes nothing to "
            "CALDER//1: NOBODY\n"))
        self.assertEqual(self.repository.change("CALDER//1")["contributors"]["DEVELOPER"][
            "description"], "ok")


class UnDeployTest(SessionTestCase):

    def test_delivery_units_with_their_packages_and_objects(self):
        self.repository.add_delivery_unit("TEST_DU")
        self.repository.add_package("test", delivery_unit="TEST_DU", vendor="calder.example")
        self.repository.add_object("test", "t.txt", "t")
        # A package of no unit below calder.tools keeps calder.tools and
        # calder, which are re-assigned.
        self.repository.add_package("calder.tools.mine")
        code, output, err = self.kelp("unDeploy", "test-du", "calder_demo", "-v", "--jsonRequest")
        requests, out = json_requests(output)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, "Deleted objects              : 7\n"
                              "Deleted packages             : 3\n"
                              "Deleted delivery units       : 2\n"
                              "Updated packages             : 2\n")
        self.assertEqual([(r["delivery_unit"], r["du_vendor"], r["session"]) for r in requests
                          if r["action"] == "undeploy"],
                         [(u, "calder.example", {"sessionType": "2", "owner": "DEVELOPER",
                                                 "workspace": "workspace"})
                          for u in ("TEST_DU", "CALDER_DEMO")])
        self.assertEqual(self.repository.packages(), ["calder", "calder.tools",
                                                      "calder.tools.mine", "sandbox"])
        self.assertEqual(self.repository.package("calder.tools")["delivery_unit"], "")
        self.assertIsNone(self.repository.delivery_unit("CALDER_DEMO"))
        self.assertIsNone(self.repository.active_content(*README))
        self.assertEqual(self.kelp("unDeploy", "deliveryUnit", "calder-demo"), (
            1, "", 'Failed to undeploy delivery unit "CALDER_DEMO" (vendor: "calder.example") '
            "(40140): no delivery unit CALDER_DEMO of 'calder.example': CALDER_DEMO\n"))


class VersionTest(SessionTestCase):
    workspace = False

    def test_the_versions_without_workspace_or_logon(self):
        for args, out in [
                ([], "1.1.3 Opt\n"),
                (["--clientFormat"], "1.1.0\n"),
                (["--plain"], "1.1.3\n"),
                (["--major", "--minor"], "1\n1\n"),
                (["--micro", "--client"], "0\n"),
                (["--micro", "--plain", "--major"], "1.1.3\n1\n3\n")]:
            with self.subTest(args=args):
                self.assertEqual(self.kelp("version", *args, logon=False, cwd=self.session.root),
                                 (0, out, ""))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SessionTestCase.KELP = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
