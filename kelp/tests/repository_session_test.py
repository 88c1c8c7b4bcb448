#!/usr/bin/python3
"""The harness of the through-the-binary tests against the test server's
repository (repository_session.py): kelp logs on with the session's
parameters and none other, and the fixture API fills the repository file
the server keeps.

Usage: repository_session_test.py KELP [TestClass[.test_method]...]
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import repository_session  # noqa: E402

KELP = None


class RepositorySessionTest(unittest.TestCase):
    def setUp(self):
        reason = repository_session.missing()
        if reason:
            self.skipTest(reason)

    def test_kelp_logs_on_with_the_session_parameters_only(self):
        with repository_session.RepositorySession(KELP) as session:
            # A command that connects before it runs: the session's logon
            # parameters connect, and the connection asks the repository.
            command = ["delete", "package", "no.such.package"]
            code, out, err = session.run(command)
            self.assertNotIn("Connecting to the database failed", err)
            self.assertTrue(session.events("sql"), session.server_output())
            # The password reaches the program through the environment only.
            self.assertNotIn(session.password(), " ".join(command))
            for env, reason in [({"KELP_PASSWD": "wrong"}, "a wrong password"),
                                ({"KELP_PASSWD": None}, "no password")]:
                with self.subTest(reason):
                    code, out, err = session.run(command, env=env)
                    self.assertEqual(code, 1)
                    self.assertIn("Connecting to the database failed", err)

    def test_the_fixture_api_fills_what_the_server_reads(self):
        with repository_session.RepositorySession(KELP, content=False) as session:
            self.assertEqual(session.repository.packages(), [])
            files = session.repository.add_generated_package("calder.many", 1000, seed=7)
            sizes = [len(content) for content in files.values()]
            self.assertEqual((len(files), min(sizes) >= 1024, max(sizes) <= 10240),
                             (1000, True, True))
            self.assertEqual(len(set(files.values())), 1000)
            session.repository.add_object("calder.many", "file00001.txt", b"second\n")
            session.repository.add_inactive("calder.many", "file00002.txt", b"theirs\n",
                                            owner="SOMEONE", workspace="their ws")
            # The repository outlives a restart of the server.
            session.restart()
            code, out, err = session.run(["delete", "package", "sandbox"])
            self.assertNotIn("Connecting to the database failed", err)
            self.assertEqual(session.repository.active_content("calder.many", "file00001.txt"),
                             b"second\n")
            self.assertEqual(session.repository.inactive_objects("SOMEONE", "their ws"),
                             {("calder.many", "file00002.txt"): b"theirs\n"})


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    KELP = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
