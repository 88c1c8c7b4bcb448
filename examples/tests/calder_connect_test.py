#!/usr/bin/python3
"""calder-connect as a user runs it, against the test server on loopback.

Each case starts the test server with one user in its user database, runs
the real program with an argument vector and an environment of its own (a
temporary HOME), and checks the exit code, standard output and standard
error. The password reaches the program only through CALDER_PASSWORD or the
user store; no case finds it in the program's argument vector or output.
Every wait is bounded.

Usage: calder_connect_test.py CALDER_CONNECT WYDUSERSTORE [Test...]
"""

import os
import pty
import select
import termios
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TESTSERVER = os.path.abspath(os.path.join(HERE, '..', '..', 'testserver'))
PYTHON = '/usr/bin/python3'
CONNECT = WYD = None
USER = 'alice'
PASSWORD = 'pw-7f3a9c'  # distinct enough to be searched for in any output
RUN_BOUND = 30  # seconds any one program run may take


class LoopbackServer:
    """The test server on 127.0.0.1 with USER / PASSWORD in its user database."""

    def __init__(self, directory, *options):
        users = os.path.join(directory, 'users.sqlite')
        env = dict(os.environ, PYTHONDONTWRITEBYTECODE='1', PYTHONPATH=TESTSERVER,
                   CALDER_TEST_PASSWORD=PASSWORD)
        subprocess.run([PYTHON, '-m', 'calder_testserver.users', 'add', '--db', users,
                        '--user', USER, '--password-env', 'CALDER_TEST_PASSWORD',
                        '--method', 'SCRAMSHA256'], env=env, check=True, timeout=RUN_BOUND,
                       stdout=subprocess.DEVNULL)
        port_file = os.path.join(directory, 'port')
        self.process = subprocess.Popen(
            [PYTHON, '-m', 'calder_testserver.serve', '--user-db', users, '--port-file',
             port_file, '--lifetime', '60', '--exit-on-stdin-eof', *options],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while not os.path.exists(port_file):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                raise RuntimeError('the test server did not start')
            time.sleep(0.02)
        with open(port_file) as f:
            self.port = int(f.read())

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=10)


class CalderConnect(unittest.TestCase):

    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix='calder-connect-')
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.home = os.path.join(self.directory, 'home')
        os.mkdir(self.home, 0o700)

    def server(self, *options):
        server = LoopbackServer(self.directory, *options)
        self.addCleanup(server.stop)
        return server

    def run_connect(self, arguments, password=PASSWORD):
        """Runs calder-connect; (exit code, stdout, stderr, seconds). While it
        runs, its argument vector is read from /proc and must not hold the
        password."""
        env = {'HOME': self.home, 'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
        if password is not None:
            env['CALDER_PASSWORD'] = password
        start = time.monotonic()
        process = subprocess.Popen([CONNECT, *arguments], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            with open('/proc/%d/cmdline' % process.pid, 'rb') as f:
                self.assertNotIn(PASSWORD.encode(), f.read())
        except FileNotFoundError:
            pass  # it ended already; its arguments are the test's own
        out, err = process.communicate(timeout=RUN_BOUND)
        elapsed = time.monotonic() - start
        self.assertNotIn(PASSWORD, out.decode() + err.decode())
        return process.returncode, out.decode(), err.decode(), elapsed

    def test_host_list_connects_commits_and_disconnects(self):
        server = self.server('--database-name', 'DEMO')
        # The first host of the list has nothing listening.
        hosts = '127.0.0.1:1,127.0.0.1:%d' % server.port
        code, out, err, _ = self.run_connect(['-n', hosts, '-u', USER, '-p', 'CONNECTTIMEOUT=5000'])
        self.assertTrue(out.startswith('connected: database DEMO, server calder test server\n'),
                        out + err)
        self.assertEqual((code, out, err),
                         (0, 'connected: database DEMO, server calder test server\n'
                             'committed\ndisconnected\n', ''))

    def test_each_sql_text_runs_in_order_then_commits(self):
        server = self.server('--database-name', 'DEMO')
        code, out, err, _ = self.run_connect(
            ['-n', '127.0.0.1:%d' % server.port, '-u', USER,
             '-c', 'CREATE TABLE T (A INT)', '-c', 'INSERT INTO T VALUES (1)'])
        self.assertEqual((code, out, err),
                         (0, 'connected: database DEMO, server calder test server\n'
                             'ok: CREATE TABLE T (A INT)\nok: INSERT INTO T VALUES (1)\n'
                             'committed\ndisconnected\n', ''))

    def test_an_sql_error_ends_the_run_after_the_texts_before_it(self):
        server = self.server('--database-name', 'DEMO')
        code, out, err, _ = self.run_connect(
            ['-n', '127.0.0.1:%d' % server.port, '-u', USER,
             '-c', 'CREATE TABLE T (A INT)', '-c', 'NOT SQL AT ALL', '-c', 'DROP TABLE T'])
        self.assertEqual(code, 1, out + err)
        self.assertEqual(out, 'connected: database DEMO, server calder test server\n'
                              'ok: CREATE TABLE T (A INT)\n')
        self.assertRegex(err, r'^error \d+ \[[0-9A-Z]*\]: .+\n$')

    def test_user_store_key_gives_host_user_and_password(self):
        server = self.server('--database-name', 'DEMO')
        env = {'HOME': self.home, 'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
        subprocess.run([WYD, '-i', 'set', 'DEMOKEY', '127.0.0.1:%d' % server.port, USER],
                       input=(PASSWORD + '\n').encode(), env=env, check=True,
                       timeout=RUN_BOUND, stdout=subprocess.DEVNULL)
        code, out, err, _ = self.run_connect(['-k', 'DEMOKEY'], password=None)
        self.assertTrue(out.startswith('connected: database DEMO, server'), out + err)
        self.assertEqual((code, err), (0, ''))
        self.assertTrue(out.endswith('committed\ndisconnected\n'), out)

    def test_the_password_typed_on_the_terminal_is_not_echoed(self):
        server = self.server('--database-name', 'DEMO')
        master, terminal = pty.openpty()
        self.addCleanup(os.close, master)
        env = {'HOME': self.home, 'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
        process = subprocess.Popen([CONNECT, '-n', '127.0.0.1:%d' % server.port, '-u', USER],
                                   env=env, stdin=terminal, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        # Typed once the program has switched the echo off (input typed
        # before that is discarded), within a bound.
        deadline = time.monotonic() + RUN_BOUND
        while termios.tcgetattr(terminal)[3] & termios.ECHO:
            self.assertLess(time.monotonic(), deadline, 'the echo stayed on')
            time.sleep(0.01)
        os.close(terminal)
        os.write(master, (PASSWORD + '\n').encode())
        out, err = process.communicate(timeout=RUN_BOUND)
        echoed = b''
        while select.select([master], [], [], 0)[0]:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            echoed += chunk
        self.assertNotIn(PASSWORD.encode(), echoed)
        self.assertNotIn(PASSWORD.encode(), out + err)
        self.assertTrue(err.startswith(b'Password: '), err)
        # The line feed the hidden input did not echo, then the steps.
        self.assertTrue(out.startswith(b'\nconnected: database DEMO, server calder test server\n'),
                        out + err)

    def test_failures_print_one_error_line_and_exit_1(self):
        # (name, server options or None for no server, connect arguments
        #  after -n/-u, password, the error line's pattern)
        cases = [
            ('wrong password', (), [], 'not-the-password',
             r'error 10 \[[0-9A-Z]*\]: authentication failed'),
            ('server down', None, [], PASSWORD,
             r'error -10709 \[[0-9A-Z]*\]: Connection failed .*Connection refused.*'),
            ('unknown user store key', None, ['-k'], PASSWORD,
             r'error -?[0-9]+ \[[0-9A-Z]*\]: .+'),
        ]
        for name, options, extra, password, pattern in cases:
            with self.subTest(name):
                if options is None:
                    port = 1
                else:
                    port = self.server(*options).port
                if extra == ['-k']:
                    arguments = ['-k', 'NOSUCHKEY']
                else:
                    arguments = ['-n', '127.0.0.1:%d' % port, '-u', USER]
                code, out, err, _ = self.run_connect(arguments, password)
                self.assertEqual(code, 1, err)
                self.assertEqual(out, '')
                self.assertRegex(err, '^' + pattern + '\n$')

    def test_a_stalling_server_fails_within_the_connect_timeout(self):
        server = self.server('--init-then', 'stall')
        code, out, err, elapsed = self.run_connect(
            ['-n', '127.0.0.1:%d' % server.port, '-u', USER, '-p', 'CONNECTTIMEOUT=700'])
        self.assertEqual((code, out), (1, ''), err)
        self.assertRegex(err, r'^error -10709 \[[0-9A-Z]*\]: .*connect timeout expired')
        self.assertLess(elapsed, 5)

    def test_a_malformed_command_line_prints_the_usage(self):
        for arguments in (['-u', USER], ['-n', '127.0.0.1:1'], ['-k', 'K', '-u', USER],
                          ['-n', '127.0.0.1:1', '-u', USER, '-p', 'NOEQUALS'],
                          ['-n', '127.0.0.1:1', '-u', USER, '-x', 'y'], ['-c']):
            with self.subTest(arguments=arguments):
                code, out, err, _ = self.run_connect(arguments)
                self.assertEqual((code, out), (2, ''))
                self.assertTrue(err.startswith('usage: calder-connect '), err)


if __name__ == '__main__':
    CONNECT, WYD = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
