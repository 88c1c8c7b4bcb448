#!/usr/bin/python3
"""kelp's list and show commands as a user runs them against the test
server's repository (repository_session.py): their output, the copies in
the trace log, the requests they send (echoed with --jsonRequest and read
back by Python's json) and their exit codes and errors.

Usage: listing_commands_test.py KELP [TestClass[.test_method]...]
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from repository_session import OUTSIDE, SessionTestCase, json_requests  # noqa: E402

T1, T2 = "2025-03-01 10:00:00.0000000", "2025-04-01 10:00:00.0000000"
FILTERS = ("src_system", "description", "responsible", "orig_lang", "structural",
           "delivery_unit", "du_vendor", "transportable", "content", "text_collection",
           "text_status", "text_terminology_domain", "hints_for_translation")

def peak_of_run(test: SessionTestCase, *args) -> tuple[int, int, int]:
    """(exit code, lines, peak resident bytes) of the kelp command of args,
    which writes nothing to standard error."""
    code, lines, _, peak, err = test.session.peak_of_run(list(args))
    test.assertEqual(err, b"")
    return code, lines, peak


class PackageListingTest(SessionTestCase):

    def test_tracked_packages_need_no_logon(self):
        self.assertEqual(self.kelp("list", "trackedPackages", logon=False), (0, "", ""))
        self.assertEqual(self.kelp("track", "package", "sandbox", "calder.tools",
                                   "calder.demo")[0], 0)
        for what in ("trackedPackages", "TRACKEDPACKAGES"):
            self.assertEqual(self.kelp("list", what, logon=False),
                             (0, "calder.demo\ncalder.tools\nsandbox\n", ""))
        self.assertEqual(self.kelp("list", "trackedPackages", cwd=self.session.root),
                         (1, "", "Failed to open workspace config file.\n" + OUTSIDE))

    def test_packages_in_byte_order_with_their_filters(self):
        for package in ("a_b", "a.b", "B.x", "a"):
            self.repository.add_package(package, description="extra")
        listed = "B.x\na\na.b\na_b\ncalder\ncalder.demo\ncalder.demo.grüße\ncalder.tools\nsandbox\n"
        every = {"action": "list", "what": "packages", "package": "",
                 **{f: "*" for f in FILTERS}}
        for args, sent, out in [
                ([], {}, listed),
                (["--description="], {"description": ""}, ""),
                (["--description=extra"], {"description": "extra"}, "B.x\na\na.b\na_b\n"),
                (["calder/demo"], {"package": "calder.demo"}, "calder.demo\n"),
                (["--deliveryUnit=calder-demo", "--vendor=calder.example", "--content=1"],
                 {"delivery_unit": "CALDER_DEMO", "du_vendor": "calder.example", "content": "1"},
                 "calder\ncalder.demo\ncalder.demo.grüße\ncalder.tools\n")]:
            with self.subTest(args=args):
                code, output, err = self.kelp("list", "packages", *args, "--jsonRequest")
                requests, rest = json_requests(output)
                self.assertEqual((code, rest, err), (0, out, ""))
                self.assertEqual(requests, [{**every, **sent}])
        self.assertEqual(self.kelp("list", "rootPackages"), (0, "a\na_b\ncalder\nsandbox\n", ""))

    def test_packages_of_delivery_units_one_query_each(self):
        self.repository.add_delivery_unit("OTHER_DU")
        self.repository.add_package("other", delivery_unit="OTHER_DU", vendor="calder.example")
        demo = "calder\ncalder.demo\ncalder.demo.grüße\ncalder.tools\n"
        for args, units, out in [
                (["other-du", "calder_demo"], ["OTHER_DU", "CALDER_DEMO"], "other\n" + demo),
                # A package that both filters select is listed twice.
                (["CALDER*", "calder_demo"], ["CALDER*", "CALDER_DEMO"], demo + demo),
                # The other filters keep what the command line gave them.
                (["calder_demo", "other_du", "--vendor=nobody"], ["CALDER_DEMO", "OTHER_DU"], "")]:
            with self.subTest(args=args):
                code, output, err = self.kelp("list", "deliveryUnit", *args, "--jsonRequest")
                requests, rest = json_requests(output)
                self.assertEqual((code, rest, err), (0, out, ""))
                self.assertEqual([r["delivery_unit"] for r in requests], units)

    def test_listings_twice_with_trace(self):
        code, out, err = self.kelp("list", "rootPackages", "-t")
        self.assertEqual((code, out, err), (0, "calder\nsandbox\n", ""))
        self.assertIn(" ---------->\ncalder\nsandbox\n", self.trace_log())


class ObjectListingTest(SessionTestCase):

    def test_active_objects_with_change_and_status(self):
        self.repository.set_activation("calder.demo", "readme.txt", change_id="CALDER//1")
        self.repository.set_activation("calder.demo", "settings.json", change_id="CALDER//2",
                                       released_at=T2, object_status="1")
        self.repository.set_activation("calder.demo", "big.txt", change_id="CALDER//0",
                                       object_status="10")
        self.repository.set_activation("calder.demo", "texts.properties", object_status="0")
        self.assertEqual(self.kelp("list", "activeObjects", "calder.demo"), (0, (
            "\tcalder/demo/big.txt (version #1)\n"
            "\tcalder/demo/readme.txt (version #2) (change number #1, released )\n"
            "\tcalder/demo/settings.json (version #1) (change number #2, released %s) broken\n"
            "\tcalder/demo/texts.properties (version #1)\n") % T2, ""))

    def test_active_objects_by_patterns(self):
        for args, sent, out in [
                ([], {"name": "*"}, None),
                (["--object=", "--suffix="], {"name": "*"}, None),
                (["calder.demo", "--object=__empty__"],
                 {"package": "calder.demo", "name": ""}, ""),
                (["--suffix=json"], {"name": "*", "suffixes": ["json"]},
                 "\tcalder/demo/settings.json (version #1)\n"),
                (["calder/demo/grüße", "--object=größe", "--suffix=__empty__"],
                 {"package": "calder.demo.grüße", "name": "größe", "suffixes": [""]}, "")]:
            with self.subTest(args=args):
                code, output, err = self.kelp("list", "activeObjects", *args, "--jsonRequest")
                requests, rest = json_requests(output)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(requests, [{"action": "find", "what": "objects",
                                             "session": {"sessionType": "1"}, **sent}])
                if out is None:  # every active object; old.txt is deleted
                    self.assertEqual(len(rest.splitlines()), 6, rest)
                else:
                    self.assertEqual(rest, out)

    def test_inactive_objects_of_a_repository_workspace(self):
        self.repository.add_inactive("sandbox", "a.txt", "new", workspace="workspace")
        self.repository.add_inactive("calder.demo", "readme.txt", "", workspace="workspace",
                                     deletion=True)
        self.repository.add_inactive("sandbox", "b.txt", "theirs", owner="OTHER",
                                     workspace="their ws")
        full = "\tcalder/demo/readme.txt (base #2) deletion\n\tsandbox/a.txt (new)\n"
        plain = "\tcalder/demo/readme.txt\n\tsandbox/a.txt\n"
        for args, env, out in [
                ([], {}, full),
                ([], {"KELP_ADVANCED": "yes"}, plain),
                ([], {"KELP_ADVANCED": "YES"}, full),
                ([], {"KELP_ADVANCED": "yes "}, full),
                (["sandbox"], {}, "\tsandbox/a.txt (new)\n"),
                (["--inactiveWorkSpace=__empty__"], {}, "\tcalder/demo/readme.txt (base #2)\n"),
                (["--inactiveWorkSpace=ws one"], {}, "\tcalder/demo/new.txt (new)\n"),
                (["--iUser=OTHER", "--iWS=their ws"], {}, "\tsandbox/b.txt (new)\n"),
                (["--iUser=OTHER"], {}, "")]:
            with self.subTest(args=args, env=env):
                self.assertEqual(self.kelp("list", "inactiveObjects", *args, env=env),
                                 (0, out, ""))
        # Outside a workspace: the repository workspace without a name.
        code, output, err = self.kelp("list", "ios", "--jsonRequest", cwd=self.session.root)
        requests, rest = json_requests(output)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(requests[0]["session"], {"sessionType": "2", "owner": "DEVELOPER",
                                                  "workspace": ""})
        self.assertEqual(rest.splitlines(), ["\tcalder/demo/readme.txt (base #2)"])
        # With trace each printer reads the mode itself; both copies alike.
        code, out, err = self.kelp("list", "inactiveObjects", "-t", env={"KELP_ADVANCED": "yes"})
        self.assertEqual((code, out), (0, plain))
        self.assertIn(" ---------->\n" + plain, self.trace_log())

    def test_history_of_files(self):
        code, out, err = self.kelp("list", "history", "calder/demo/new.txt",
                                   "calder/tools/old.txt", "calder/demo/readme.txt", "-t")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, '\nNo historic versions for "calder/demo/new.txt"\n'
                         "\nHistoric versions:\n\t1\t%s\tDEVELOPER\n\t2\t%s\tSOMEONE\t deletion\n"
                         "\nHistoric versions:\n\t1\t%s\tDEVELOPER\n\t2\t%s\tDEVELOPER\n"
                         % (T1, T2, T1, T2))
        # The trace copies have no empty line before them.
        trace = self.trace_log()
        self.assertIn(' ---------->\nNo historic versions for "calder/demo/new.txt"\n', trace)
        self.assertIn(" ---------->\nHistoric versions:\n\t1\t%s\tDEVELOPER\n\t2" % T1, trace)
        # The blocks before a refused query stay written, later files are
        # not asked for.
        code, output, err = self.kelp("list", "history", "calder/demo/big.txt",
                                      "calder/demo/none.txt", "calder/demo/readme.txt",
                                      "--jsonRequest")
        requests, rest = json_requests(output)
        self.assertEqual((code, rest), (1, "\nHistoric versions:\n\t1\t%s\tDEVELOPER\n" % T1))
        self.assertEqual(err, "Failed to list history (40110): no object "
                         "calder.demo/none.txt: calder.demo/none.txt\n")
        self.assertEqual(len(requests), 2)

    def test_a_large_package_is_listed_line_by_line(self):
        count = 20_000
        self.repository.add_generated_package("calder.many", count, smallest=1, largest=2)
        self.repository.add_inactive("calder.many", "file00007.txt", "mine", workspace="workspace")
        code, out, err = self.kelp("list", "activeObjects", "calder.many", "-t")
        self.assertEqual((code, err), (0, ""))
        expected = "".join("\tcalder/many/file%05d.txt (version #1)\n" % i for i in range(count))
        self.assertEqual(out, expected)
        self.assertIn(" ---------->\n" + expected, self.trace_log())
        self.assertEqual(self.kelp("list", "ios", "calder.many"),
                         (0, "\tcalder/many/file00007.txt (base #1)\n", ""))

    def peak_of_listing(self, package: str) -> tuple[int, int, int]:
        """(exit code, lines, peak resident bytes) of listing the package's
        active objects."""
        return peak_of_run(self, "list", "activeObjects", package)

    def test_a_listing_holds_its_reply_not_its_objects(self):
        # Each object is some 260 bytes of the reply, which is held whole;
        # its parsed elements are held one at a time: some 0.8 KiB of peak
        # per object (1.1 with the address sanitizer), the copies of the
        # reply while it is received and the performance trace's three
        # events of each line. Before, every element was held parsed at
        # once: 4 KiB each (6 with the address sanitizer).
        count, per_object = 50_000, 2048
        self.repository.add_generated_package("calder.many", count, smallest=1, largest=2)
        code, lines, small = self.peak_of_listing("calder.demo")
        self.assertEqual((code, lines), (0, 4))
        code, lines, large = self.peak_of_listing("calder.many")
        self.assertEqual((code, lines), (0, count))
        self.assertLess(large - small, count * per_object,
                        "peak %d MiB, %d MiB with a listing of 4 objects"
                        % (large >> 20, small >> 20))


class ChangeListingTest(SessionTestCase):

    def test_entries_of_changes(self):
        third = self.repository.add_change("third", entries=[
            ("calder.tools", "logo.png"), ("calder.demo", "readme.txt")])
        self.assertEqual(third, "CALDER//3")
        # Each change's entries in key order, the changes one after the other.
        self.assertEqual(self.kelp("list", "change", "3", "calder//1", "CALDER//2"), (
            0, "calder/demo/readme.txt\ncalder/tools/logo.png\ncalder/demo/readme.txt\n"
            "calder/demo/settings.json\n", ""))
        code, out, err = self.kelp("list", "change", "1", "9")
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "Failed to read changes (40102): no change CALDER//9: CALDER//9\n")

    def test_change_ids_found_by_filters(self):
        for number in range(3, 11):
            self.repository.add_change("change %d" % number, status=3 if number == 10 else 1,
                                       contributors=("OTHER",) if number == 4 else ("DEVELOPER",))
        every = ["CALDER//1", "CALDER//10", "CALDER//2"] + ["CALDER//%d" % n for n in range(3, 10)]
        for args, sent, listed in [
                ([], {}, every),
                (["-o"], {"changeStatus": "1"}, [i for i in every if i not in (
                    "CALDER//2", "CALDER//10")]),
                (["-o", "-r"], {"changeStatus": "1"}, None),
                (["-r"], {"changeStatus": "2"}, ["CALDER//2"]),
                (["--abandoned"], {"changeStatus": "3"}, ["CALDER//10"]),
                (["--changeStatus=3", "-o"], {"changeStatus": "3"}, ["CALDER//10"]),
                (["--contributor=other"], {"contributor": "OTHER"}, ["CALDER//4"]),
                (["--changeId=calder10"], {"changeID": "CAL//DER10"}, []),
                (["--changeId=1", "--srcSystem=CALDER", "--changeNumber=1",
                  "--contributorStatus=1", "--createdBy=DEVELOPER", "--releasedFrom=2025",
                  "--releasedTo=2026"],
                 {"changeID": "CALDER//1", "srcSystem": "CALDER", "changeNumber": "1",
                  "contributionStatus": "1", "createdBy": "DEVELOPER", "releasedFrom": "2025",
                  "releasedTo": "2026"}, [])]:
            with self.subTest(args=args):
                code, output, err = self.kelp("list", "changes", *args, "--jsonRequest")
                requests, rest = json_requests(output)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(requests, [{"action": "find", "what": "changes",
                                             "filter": sent}])
                if listed is not None:
                    self.assertEqual(rest, "".join(i + "\n" for i in listed))


class GroupedListingTest(SessionTestCase):

    def test_delivery_units_by_vendor(self):
        for name, vendor in [("B_DU", "other.vendor"), ("A_DU", "other.vendor"),
                             ("Z_DU", "calder.example")]:
            self.repository.add_delivery_unit(name, vendor)
        for args, out in [
                ([], "calder.example:\n\tCALDER_DEMO\n\tZ_DU\nother.vendor:\n\tA_DU\n\tB_DU\n"),
                (["--vendor=other.vendor"], "A_DU\nB_DU\n"),
                (["--vendor=OTHER.VENDOR"], "")]:
            with self.subTest(args=args):
                self.assertEqual(self.kelp("list", "deliveryUnits", *args), (0, out, ""))

    def test_inactive_workspaces_by_user(self):
        for owner, workspace in [("DEVELOPER", "a b"), ("developer", "x"), ("OTHER", "w")]:
            self.repository.add_inactive("sandbox", "a.txt", "x", owner=owner,
                                         workspace=workspace)
        mine = '__empty__\n"a b"\n"ws one"\nx\n'
        for args, out in [
                ([], mine),
                (["developer"], mine),
                (["other"], "w\n"),
                (["*"], 'DEVELOPER:\n\t__empty__\n\t"a b"\n\t"ws one"\nOTHER:\n\tw\n'
                        "developer:\n\tx\n"),
                (["O*"], "OTHER:\n\tw\n"),
                (["nobody"], "")]:
            with self.subTest(args=args):
                self.assertEqual(self.kelp("list", "inactiveWorkSpaces", *args), (0, out, ""))
        self.assertEqual(self.kelp("list", "iWS", "-t"), (0, mine, ""))
        self.assertIn(" ---------->\n" + mine, self.trace_log())


class ShowTest(SessionTestCase):

    def test_object_versions(self):
        self.repository.add_inactive("calder.demo", "readme.txt", "in workspace\n",
                                     workspace="workspace")
        self.repository.add_object("sandbox", "n.txt", b"no line end")
        invalid = ("Invalid version (must be a|active, i|inactive or a historical version "
                   "(positive integer)): ")
        readme = "calder/demo/readme.txt"
        # Text comes with CR LF line ends unless the UNIX ones are asked for.
        self.assertEqual(self.kelp("show", "object", readme, "a", decode=False),
                         (0, b"Hello, world\r\n", b""))
        for file, version, code, out, err in [
                (readme, "a", 0, b"Hello, world\n", ""),
                (readme, "active", 0, b"Hello, world\n", ""),
                (readme, "1", 0, b"Hello\n", ""),
                (readme, "002", 0, b"Hello, world\n", ""),
                (readme, "i", 0, b"in workspace\n", ""),
                (readme, "inactive", 0, b"in workspace\n", ""),
                ("sandbox/n.txt", "a", 0, b"no line end", ""),
                ("calder/tools/logo.png", "a", 0, b"\x89PNG\r\n\x1a\n\x00\xff\x00", ""),
                ("calder/demo/texts.properties", "a", 0, "greeting=Grüße\n".encode("latin-1"),
                 ""),
                (readme, "0", 1, b"", 'Failed to read object "readme.txt" (40110): no such '
                 "version of calder.demo/readme.txt: calder.demo/readme.txt\n"),
                (readme, "A", 1, b"", invalid + "A\n"),
                (readme, "Active", 1, b"", invalid + "Active\n"),
                (readme, "1x", 1, b"", invalid + "1x\n"),
                (readme, "2147483648", 1, b"", invalid + "2147483648\n")]:
            with self.subTest(file=file, version=version):
                done = self.kelp("show", "object", file, version, "--lineEnd=UNIX",
                                 decode=False)
                self.assertEqual(done, (code, out, err.encode()))
        # Outside a workspace no file names an object.
        self.assertEqual(self.kelp("show", "object", os.path.join(self.session.workspace, readme),
                                   "i", cwd=self.session.root), (
            1, "", "Not in a workspace. Cannot resolve absolute file system path: \"%s/\"\n"
            % os.path.join(self.session.workspace, "calder/demo")))
        code, out, err = self.kelp("show", "object", readme, "a", "-t", "--lineEnd=UNIX")
        self.assertEqual((code, out), (0, "Hello, world\n"))
        self.assertIn(" ---------->\nHello, world\n", self.trace_log())

    def test_a_large_object_is_held_about_twice(self):
        # A reply of 64 MiB is held by the connection's statement while it
        # is read into the reply buffer, and by that buffer while the
        # message takes its content from it: twice at most (2.1 times the
        # reply's size with the address sanitizer). Before, the statement
        # held it until the content was taken: 3.25 times.
        size = 64 << 20
        self.repository.add_object("sandbox", "small.bin", bytes(range(256)))
        self.repository.add_object("sandbox", "large.bin", bytes(range(256)) * (size // 256))
        code, lines, small = peak_of_run(self, "show", "object", "sandbox/small.bin", "a")
        self.assertEqual((code, lines), (0, 1))
        code, lines, large = peak_of_run(self, "show", "object", "sandbox/large.bin", "a")
        self.assertEqual((code, lines), (0, size // 256))
        self.assertLess(large - small, size * 5 // 2, "peak %d MiB, %d MiB with a small object"
                        % (large >> 20, small >> 20))

    def test_packages_and_delivery_units(self):
        unit = ("Delivery Unit           : CALDER_DEMO\nVendor                  : calder.example\n"
                "Caption                 : Calder demo content\n"
                "Responsible             : DEVELOPER\nVersion                 : 1\n"
                "Version SP              : 0\nVersion Patch           : 2\n"
                "Last Update             : %s\nCTLG-ID                 : \n"
                "SP-CTLG-ID              : \nCompath                 : \n" % T1)

        def package(name, description, unit_name, vendor):
            return ("Package                 : %s\nStructural              : 0\n"
                    "Description             : %s\nResponsible             : DEVELOPER\n--\n"
                    "Content                 : 1\nSource system           : CALDER\n"
                    "Transportable           : 1\n--\nOriginal Language       : en\n"
                    "Text collection         : \nText status             : \n"
                    "Text terminology domain : \nHints for translation   : \n--\n"
                    "Delivery Unit           : %s\nVendor                  : %s\n"
                    % (name, description, unit_name, vendor))

        demo = package("calder.demo", "Demo objects", "CALDER_DEMO", "calder.example")
        sandbox = package("sandbox", "A package of no delivery unit", "", "")
        self.assertEqual(self.kelp("show", "package", "calder/demo", "sandbox", "-t"),
                         (0, "\n" + demo + "\n" + sandbox, ""))
        self.assertEqual(self.kelp("show", "deliveryUnit", "calder-demo", "Calder_Demo", "-t"),
                         (0, "\n" + unit + "\n" + unit, ""))
        trace = self.trace_log()
        self.assertIn(" ---------->\n" + demo + "<---------- JSON response", trace)
        self.assertIn(" ---------->\n" + unit + "<---------- JSON response", trace)
        # The blocks before a refused one stay written.
        self.assertEqual(self.kelp("show", "package", "sandbox", "nothere", "sandbox"), (
            1, "\n" + sandbox, 'Failed to read package "nothere" (40120): no package nothere: '
            "nothere\n"))
        self.assertEqual(self.kelp("show", "du", "nothere", "--vendor=v"), (
            1, "", 'Failed to get delivery unit "NOTHERE" (vendor: "v") (40140): no delivery '
            "unit NOTHERE of 'v': NOTHERE\n"))

    def test_delivery_unit_status(self):
        self.assertEqual(self.kelp("show", "deliveryUnitStatus", "calder-demo"),
                         (0, "CALDER_DEMO (ok)\n", ""))
        self.repository.set_activation("calder.tools", "logo.png", object_status="1")
        self.repository.add_delivery_unit("OTHER_DU")
        self.assertEqual(self.kelp("show", "duStatus", "calder-demo", "other-du", "none"), (
            1, "CALDER_DEMO (broken)\nOTHER_DU (ok)\n",
            'Failed to check whether delivery unit "NONE" with vendor "" is broken (40140): no '
            "delivery unit NONE of 'calder.example': NONE\n"))

    def test_changes_and_repository_facts(self):
        self.repository.add_change("lonely", contributors=())
        code, out, err = self.kelp("show", "change", "2", "3")
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.startswith(
            "Change:\nChange ID               : CALDER//2\nStatus                  : 2 (released)\n"
            "Description             : Released change\nCreated at              : %s\n"
            "Created by              : DEVELOPER\nReleased at             : %s\n"
            "Released by             : DEVELOPER\n\nContributors:\n"
            "User                    : DEVELOPER\nStatus                  : 2 (validated)\n"
            "Description             : done\nValidated at            : %s\n\n"
            "Change:\nChange ID               : CALDER//3\nStatus                  : 1 (open)\n"
            "Description             : lonely\n" % (T1, T2, T2)), out)
        self.assertTrue(out.endswith("\n\nContributors:\n(no contributors)\n\n"), out)
        for args, out in [
                (["exportVersions"],
                 "Minimum required version : 1\nMaximum version          : 2\n"),
                (["EXPORTVERSIONS"],
                 "Minimum required version : 1\nMaximum version          : 2\n"),
                (["vendor"], "calder.example\n"),
                (["changetrackingstatus"], "disabled\n")]:
            with self.subTest(args=args):
                self.assertEqual(self.kelp("show", *args), (0, out, ""))
        self.repository.set_change_tracking(True)
        self.assertEqual(self.kelp("show", "cts"), (0, "enabled\n", ""))


class FailureTest(SessionTestCase):

    def test_a_connection_lost_in_a_listing(self):
        for fault in ("close@1", "cut:100@1"):
            with self.subTest(fault=fault):
                self.session.restart(["--repository-fault", fault])
                code, out, err = self.kelp("list", "activeObjects")
                self.assertEqual((code, out), (1, ""))
                self.assertNotEqual(err, "")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SessionTestCase.KELP = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
