#!/usr/bin/python3
"""kelp's performance trace as a user asks for it: `--perf` on a checkOut
against the test server's repository leaves kelpPerfTrace.xml in the
current directory. The file is read back by Python's XML parser: one
element per timed event under "Root", each event's attributes summing up
the events below it (count and seconds per scope name), the attribute names
decoding to the scope names.

Usage: perf_trace_test.py KELP [TestClass[.test_method]...]
"""

import os
import re
import sys
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import repository_session  # noqa: E402
from repository_session import RepositorySession  # noqa: E402

KELP = None
DECLARATION = b'<?xml version="1.0" encoding="UTF-8"?>\n'
# How often the status run is tried until one lasts a tick.
STATUS_RUNS = 50
VALUE = re.compile(r"^\((\d+) / ([0-9.e+-]+)\)$")
# A start tag as the trace writes it: the duration, then the summary of the
# events below as attributes, each an XML name and "(count / seconds)".
START_TAG = re.compile(r'^<event duration="([^"]+)"((?: [A-Za-z_][A-Za-z0-9._-]*="\(\d+ / [^)"]+\)")*)>$')
ATTRIBUTE = re.compile(r' ([^=]+)="\((\d+) / ([^)]+)\)"')


def scope_name(attribute: str) -> str:
    """The scope name of an attribute name: "_" and two hexadecimal digits
    stand for that byte, "_" alone for the empty name."""
    if attribute == "_":
        return ""
    return re.sub(r"_([0-9A-F]{2})", lambda m: chr(int(m.group(1), 16)), attribute)


def summary(element) -> dict[str, tuple[int, float]]:
    found = {}
    for attribute, value in element.attrib.items():
        if attribute == "duration":
            continue
        match = VALUE.match(value)
        assert match, value
        found[scope_name(attribute)] = (int(match.group(1)), float(match.group(2)))
    return found


class PerfTraceTest(unittest.TestCase):
    def setUp(self):
        reason = repository_session.missing()
        if reason:
            self.skipTest(reason)

    def check_format(self, text: bytes):
        """The file line by line: the declaration; then per event a start
        tag ending its line, the scope name alone on the next one, the
        events below it, and the end tag on a line of its own; no
        indentation. Numbers in C's %g form (six significant digits), the
        attributes in byte order of their scope names."""
        lines = text.decode("utf-8").split("\n")
        self.assertEqual(lines[0], DECLARATION.decode().rstrip("\n"))
        self.assertEqual(lines[-1], "")
        body = lines[1:-1]
        self.assertEqual(body[1], "Root")
        depth, i = 0, 0
        while i < len(body):
            line = body[i]
            if line == "</event>":
                depth -= 1
                self.assertGreaterEqual(depth, 0)
                i += 1
                continue
            match = START_TAG.match(line)
            self.assertTrue(match, line)
            self.assertEqual("%g" % float(match.group(1)), match.group(1))
            names = []
            for name, count, seconds in ATTRIBUTE.findall(match.group(2)):
                self.assertEqual("%g" % float(seconds), seconds)
                self.assertGreater(int(count), 0)
                names.append(scope_name(name).encode())
            self.assertEqual(names, sorted(names))
            self.assertEqual(len(names), len(set(names)))
            description = body[i + 1]
            self.assertTrue(description and "<" not in description and "&" not in description
                            and description == description.strip(), description)
            depth += 1
            i += 2
        self.assertEqual(depth, 0)

    def check_event(self, element):
        """Every event below an element counts in its summary, and its
        seconds in the summary's total of its name."""
        self.assertEqual(element.tag, "event")
        self.assertGreater(float(element.get("duration")), 0)
        own = summary(element)
        below: dict[str, list] = {}
        for child in element:
            name = child.text.strip()
            below.setdefault(name, []).append(float(child.get("duration")))
            for grand_name, (count, seconds) in summary(child).items():
                self.assertIn(grand_name, own)
                self.assertGreaterEqual(own[grand_name][0], count)
            self.check_event(child)
        for name, durations in below.items():
            self.assertIn(name, own)
            self.assertGreaterEqual(own[name][0], len(durations))
            self.assertGreaterEqual(own[name][1] * (1 + 1e-5), sum(durations) * (1 - 1e-5))

    def test_a_checkout_writes_its_trace(self):
        with RepositorySession(KELP) as session:
            session.repository.add_package("calder.traced")
            for i in range(30):
                session.repository.add_object("calder.traced", f"file{i}.txt", f"text {i}\n")
            top = os.path.join(session.workspace, "ws")
            self.assertEqual(session.create_workspace(top)[0], 0)
            code, out, err = session.run(["checkOut", "package", "calder.traced", "--perf"],
                                         cwd=top)
            self.assertEqual((code, err), (0, ""))
            with open(os.path.join(top, "kelpPerfTrace.xml"), "rb") as trace:
                text = trace.read()
            self.assertTrue(text.startswith(DECLARATION))
            self.check_format(text)
            root = ElementTree.fromstring(text)
            self.assertEqual(root.text.strip(), "Root")
            self.check_event(root)
            scopes = summary(root)
            # One write of each file at least, and the repository called.
            self.assertGreaterEqual(scopes["sys::writeFile()"][0], 30)
            self.assertGreaterEqual(scopes["Connection::callRepo()"][0], 1)
            self.assertIn("json::jsonParse()", scopes)
            # The status command's own scopes, under its command scope. A
            # status of a few files may run within one tick, and then the
            # root lasted no tick either: the file holds the declaration
            # alone, as the trace of any run within one tick does. The run
            # is repeated until one took a tick (a bounded number of times).
            for _ in range(STATUS_RUNS):
                self.assertEqual(session.run(["status", "--perf"], cwd=top)[0], 0)
                with open(os.path.join(top, "kelpPerfTrace.xml"), "rb") as trace:
                    text = trace.read()
                if text != DECLARATION:
                    break
            if text != DECLARATION:
                self.check_format(text)
                root = ElementTree.fromstring(text)
                self.check_event(root)
                command = [e for e in root if e.text.strip() == "actionStatus::execute()"]
                self.assertLessEqual(len(command), 1)
                if command:
                    scopes = summary(command[0])
                else:
                    # The command's scope fell within one tick: what ran below it
                    # counts in the root's attributes.
                    scopes = summary(root)
                    self.assertIn("actionStatus::execute()", scopes)
                self.assertIn("statusWorkSpace()", scopes)
                # The status calculation's own steps: the conflict test once per
                # status, the directories of the files (each file's looked up).
                self.assertEqual(scopes["is_file_conflicted::operator()"][0],
                                 scopes["Status::initShared()"][0])
                self.assertGreaterEqual(scopes["sys::file_to_dir()"][0], 1)
                self.assertGreaterEqual(scopes["sys::getDirPart()"][0], 30)
            # Without --perf no trace is written.
            os.remove(os.path.join(top, "kelpPerfTrace.xml"))
            self.assertEqual(session.run(["checkOut", "package", "calder.traced"], cwd=top)[0], 0)
            self.assertFalse(os.path.exists(os.path.join(top, "kelpPerfTrace.xml")))


def main():
    global KELP
    KELP = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
