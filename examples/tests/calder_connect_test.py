#!/usr/bin/python3
"""calder-connect as a user runs it, against the test server on loopback.

Each case starts the test server with its users in its user database
(names and passwords in ASCII and beyond it), runs the real program with an
argument vector and an environment of its own (a temporary HOME, the locale
the case names), and checks the exit code, standard output and standard
error. The password reaches the program only through CALDER_PASSWORD or the
user store; no case finds it in the program's argument vector or output.
Every wait is bounded.

Usage: calder_connect_test.py CALDER_CONNECT WYDUSERSTORE [Test...]
"""

import errno
import json
import os
import pty
import re
import termios
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TESTSERVER = os.path.abspath(os.path.join(HERE, '..', '..', 'testserver'))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'testing_support'))
from pseudo_terminal import pending_output  # noqa: E402
PYTHON = '/usr/bin/python3'
CONNECT = WYD = None
USER = 'alice'
PASSWORD = 'pw-7f3a9c'  # distinct enough to be searched for in any output
# A user whose name and password hold letters beyond ASCII and beyond
# Latin-1 (the euro sign, a character outside the BMP), and one whose
# letters the Turkish 8-bit character set has (ISO-8859-9, the locale
# tr_TR).
WIDE_USER = 'jürgen€'
WIDE_PASSWORD = 'pässwörd-€-\U0001F600'
TURKISH_USER = 'çağlar'
TURKISH_PASSWORD = 'şifre-ğİı'
USERS = [(USER, PASSWORD), (WIDE_USER, WIDE_PASSWORD), (TURKISH_USER, TURKISH_PASSWORD)]
# A user whose verifier is of the other SCRAM method.
PBKDF2_USER = 'pbkdfuser'
PBKDF2_PASSWORD = 'pw-pbkdf2-41d7e-scan-me-in-the-heap'
# A user whose password is long enough to be found in a freed block (the
# heap check below).
HEAP_USER = 'heapuser'
HEAP_PASSWORD = 'Hq7-scan-me-connect-password-3f9a21'
RUN_BOUND = 30  # seconds any one program run may take
# What a run without -c says on standard error when standard input is
# /dev/null, as run_connect gives it by default.
NOTHING_TO_RUN = 'nothing to run: standard input held no SQL text\n'
# The decimal128 wire bytes of 15E6000 less their first byte (0x0F, the
# coefficient's low byte): a VARBINARY(15) field of them (its length byte
# 0x0F first) reads as that DECIMAL when the metadata calls the column
# DECIMAL (ARM RESULT TYPE 1 5); its fixed text at scale 0 is 6002 characters.
DECIMAL_15E6000_TAIL = '00' * 7 + '000000000000' + '205F'


def locale_installed(name):
    """Whether the C library knows the locale `name`."""
    result = subprocess.run(['locale', '-a'], stdout=subprocess.PIPE, timeout=RUN_BOUND,
                            check=False)
    return name in result.stdout.decode(errors='replace').split()


class LoopbackServer:
    """The test server on 127.0.0.1 with the USERS in its user database and
    its events in DIRECTORY/events.jsonl."""

    def __init__(self, directory, *options):
        users = os.path.join(directory, 'users.sqlite')
        env = dict(os.environ, PYTHONDONTWRITEBYTECODE='1', PYTHONPATH=TESTSERVER)
        for user, password, method in ([(u, p, 'SCRAMSHA256')
                                        for u, p in USERS + [(HEAP_USER, HEAP_PASSWORD)]] +
                                       [(PBKDF2_USER, PBKDF2_PASSWORD, 'SCRAMPBKDF2SHA256')]):
            subprocess.run([PYTHON, '-m', 'calder_testserver.users', 'add', '--db', users,
                            '--user', user, '--password-env', 'CALDER_TEST_PASSWORD',
                            '--method', method],
                           env=dict(env, CALDER_TEST_PASSWORD=password), check=True,
                           timeout=RUN_BOUND, stdout=subprocess.DEVNULL)
        port_file = os.path.join(directory, 'port')
        self.log = os.path.join(directory, 'events.jsonl')
        self.process = subprocess.Popen(
            [PYTHON, '-m', 'calder_testserver.serve', '--user-db', users, '--port-file',
             port_file, '--lifetime', '900', '--exit-on-stdin-eof', '--log', self.log,
             *options],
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

    def sql_texts(self):
        """The SQL texts the server received, in order."""
        texts = []
        with open(self.log, encoding='utf-8') as f:
            for line in f:
                event = json.loads(line)
                if event.get('event') == 'sql':
                    texts.append(event['text'])
        return texts

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=10)


# The bytes at the start of a freed block that the allocator may take over
# for its lists (glibc: 16, the address sanitizer: 8).
FREED_BLOCK_HEAD = 16


def heap_copies(pid, secret):
    """How often `secret` lies in the heap of process `pid`, read from
    /proc/PID/mem as a core file would hold it: every private writable
    mapping that no file backs ("[heap]" and the anonymous ones) but the
    main stack (which holds the environment) and mappings of 256 MiB and
    more (a sanitizer's shadow memory). Freed blocks count, whatever the
    allocator wrote over their first bytes: what is counted is the secret's
    tail after FREED_BLOCK_HEAD bytes (the secret is longer by 8 bytes at
    least, and its tail found nowhere else)."""
    assert len(secret) >= FREED_BLOCK_HEAD + 8, 'a secret too short to be found freed'
    secret = secret[FREED_BLOCK_HEAD:]
    count = 0
    with open('/proc/%d/maps' % pid) as maps, open('/proc/%d/mem' % pid, 'rb', 0) as mem:
        for line in maps:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split('-'))
            path = fields[5] if len(fields) > 5 else ''
            if not fields[1].startswith('rw') or fields[1][3] != 'p':
                continue
            if (path and path != '[heap]') or end - start >= 1 << 28:
                continue
            try:
                mem.seek(start)
                count += mem.read(end - start).count(secret)
            except OSError:
                continue
    return count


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

    def run_connect(self, arguments, password=PASSWORD, locale=None, environment=None,
                    cwd=None, script=None):
        """Runs calder-connect; (exit code, stdout, stderr, seconds). The
        password (text, or bytes as they stand) goes in CALDER_PASSWORD,
        `locale` in LC_ALL (none: no locale variable), `environment` holds
        further variables, `cwd` is the working directory (none: the
        test's), `script` (bytes) is written to a pipe on standard input
        (none: standard input is /dev/null). While it runs, its argument
        vector is read from /proc and must not hold the password."""
        env = {'HOME': self.home, 'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
        env.update(environment or {})
        if locale is not None:
            env['LC_ALL'] = locale
        secret = password.encode() if isinstance(password, str) else password
        if password is not None:
            env['CALDER_PASSWORD'] = secret
        start = time.monotonic()
        process = subprocess.Popen([CONNECT, *arguments], env=env,
                                   stdin=subprocess.DEVNULL if script is None else subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd)
        try:
            with open('/proc/%d/cmdline' % process.pid, 'rb') as f:
                cmdline = f.read()
                self.assertNotIn(PASSWORD.encode(), cmdline)
                if secret:
                    self.assertNotIn(secret, cmdline)
        except FileNotFoundError:
            pass  # it ended already; its arguments are the test's own
        try:
            out, err = process.communicate(input=script, timeout=RUN_BOUND)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate(timeout=RUN_BOUND)
            self.fail('calder-connect %.200s did not end within %d s'
                      % (' '.join(arguments), RUN_BOUND))
        elapsed = time.monotonic() - start
        self.assertNotIn(PASSWORD.encode(), out + err)
        if secret:
            self.assertNotIn(secret, out + err)
        return (process.returncode, out.decode(errors='replace'), err.decode(errors='replace'),
                elapsed)

    def test_host_list_connects_commits_and_disconnects(self):
        server = self.server('--database-name', 'DEMO')
        # The first host of the list has nothing listening.
        hosts = '127.0.0.1:1,127.0.0.1:%d' % server.port
        code, out, err, _ = self.run_connect(['-n', hosts, '-u', USER, '-p', 'CONNECTTIMEOUT=5000'])
        self.assertTrue(out.startswith('connected: database DEMO, server calder test server\n'),
                        out + err)
        self.assertEqual((code, out, err),
                         (0, 'connected: database DEMO, server calder test server\n'
                             'committed\ndisconnected\n', NOTHING_TO_RUN))

    def test_each_sql_text_runs_in_order_then_commits(self):
        server = self.server('--database-name', 'DEMO')
        code, out, err, _ = self.run_connect(
            ['-n', '127.0.0.1:%d' % server.port, '-u', USER,
             '-c', 'CREATE TABLE T (A INT)', '-c', 'INSERT INTO T VALUES (1)'])
        self.assertEqual((code, out, err),
                         (0, 'connected: database DEMO, server calder test server\n'
                             'ok: CREATE TABLE T (A INT)\nok: INSERT INTO T VALUES (1) (1 rows)\n'
                             'committed\ndisconnected\n', ''))

    def test_an_sql_error_ends_the_run_after_the_texts_before_it(self):
        server = self.server('--database-name', 'DEMO')
        code, out, err, _ = self.run_connect(
            ['-n', '127.0.0.1:%d' % server.port, '-u', USER,
             '-c', 'CREATE TABLE T (A INT)', '-c', 'NOT SQL AT ALL', '-c', 'DROP TABLE T'])
        self.assertEqual(code, 1, out + err)
        self.assertEqual(out, 'connected: database DEMO, server calder test server\n'
                              'ok: CREATE TABLE T (A INT)\n')
        self.assertRegex(err, r'^error \d+( \[[0-9A-Z]{5}\])?: .+\n$')

    def test_statements_print_rows_affected_and_the_rows_of_queries(self):
        # The values as the server's SQLite holds them, through the
        # library's own conversion to UTF-8: text beyond ASCII and beyond
        # the BMP, an empty text, NULL in any column, numbers.
        server = self.server('--database-name', 'DEMO')
        base = ['-n', '127.0.0.1:%d' % server.port, '-u', USER]
        setup = ['-c', 'CREATE TABLE T (K INT, V VARCHAR(20), W VARCHAR(20))',
                 '-c', "INSERT INTO T VALUES (1, 'Zürich', 'a')",
                 '-c', "INSERT INTO T VALUES (2, NULL, '€😀')",
                 '-c', "INSERT INTO T VALUES (3, '', NULL)"]
        # (name, SQL texts after the setup, the lines they print)
        cases = [
            ('rows of a query', ['SELECT K, V, W FROM T ORDER BY K'],
             'K\tV\tW\n1\tZürich\ta\n2\tNULL\t€😀\n3\t\tNULL\nrows: 3\n'),
            ('labels of expressions', ['SELECT COUNT(*) AS N, MAX(K) AS TOP FROM T'],
             'N\tTOP\n3\t3\nrows: 1\n'),
            ('an empty result', ['SELECT K, V FROM T WHERE K > 99'], 'K\tV\nrows: 0\n'),
            ('rows affected of DML', ["UPDATE T SET W = 'b' WHERE K < 3",
                                      'DELETE FROM T WHERE K = 3',
                                      'SELECT K, W FROM T ORDER BY K'],
             "ok: UPDATE T SET W = 'b' WHERE K < 3 (2 rows)\n"
             'ok: DELETE FROM T WHERE K = 3 (1 rows)\n'
             'K\tW\n1\tb\n2\tb\nrows: 2\n'),
        ]
        for name, texts, printed in cases:
            with self.subTest(name):
                sql = []
                for text in texts:
                    sql += ['-c', text]
                code, out, err, _ = self.run_connect(
                    base + ['-c', 'DROP TABLE IF EXISTS T'] + setup + sql, locale='C.UTF-8')
                self.assertEqual((code, err), (0, ''), out)
                self.assertEqual(out, 'connected: database DEMO, server calder test server\n'
                                      'ok: DROP TABLE IF EXISTS T\n'
                                      'ok: CREATE TABLE T (K INT, V VARCHAR(20), W VARCHAR(20))\n'
                                      "ok: INSERT INTO T VALUES (1, 'Zürich', 'a') (1 rows)\n"
                                      "ok: INSERT INTO T VALUES (2, NULL, '€😀') (1 rows)\n"
                                      "ok: INSERT INTO T VALUES (3, '', NULL) (1 rows)\n"
                                      + printed + 'committed\ndisconnected\n')

    def test_a_bad_query_prints_its_error_after_the_texts_before_it(self):
        server = self.server('--database-name', 'DEMO')
        code, out, err, _ = self.run_connect(
            ['-n', '127.0.0.1:%d' % server.port, '-u', USER,
             '-c', 'CREATE TABLE T (A INT)', '-c', 'SELECT NOSUCHCOLUMN FROM T',
             '-c', 'SELECT A FROM T'])
        self.assertEqual(code, 1, out + err)
        self.assertEqual(out, 'connected: database DEMO, server calder test server\n'
                              'ok: CREATE TABLE T (A INT)\n')
        self.assertRegex(err, r'^error -?\d+( \[[0-9A-Z]{5}\])?: .*NOSUCHCOLUMN.*\n$')
        # Nothing ran after the failing text.
        self.assertNotIn('SELECT A FROM T', server.sql_texts())

    def test_a_reply_that_contradicts_its_request_is_an_error_never_ok(self):
        # The test server breaks the reply after the ARM (the READLOB of a
        # LOB longer than its descriptor's first 1,024 bytes for LOB-EXTRA).
        server = self.server('--database-name', 'DEMO')
        base = ['-n', '127.0.0.1:%d' % server.port, '-u', USER]
        setup = ['-c', 'DROP TABLE IF EXISTS T', '-c', 'CREATE TABLE T (K INT, C NCLOB)',
                 '-c', "INSERT INTO T VALUES (1, '%s')" % ('x' * 2000)]
        # (name, the ARM, the query it breaks, what the query printed first)
        cases = [
            ('a result under function code 0', 'ARM RESULT FUNCTION-CODE 0', 'SELECT K FROM T',
             ''),
            ('rows under a DML code', 'ARM RESULT FUNCTION-CODE 2', 'SELECT K FROM T', ''),
            ('a query without its result set id', 'ARM RESULT NO-ID 1', 'SELECT K FROM T', ''),
            ('a LOB chunk longer than was asked for', 'ARM RESULT LOB-EXTRA 100',
             'SELECT C FROM T', 'C\n'),
        ]
        for name, arm, query, printed in cases:
            with self.subTest(name):
                code, out, err, _ = self.run_connect(base + setup + ['-c', arm, '-c', query])
                self.assertEqual(code, 1, out + err)
                self.assertTrue(out.endswith('ok: %s\n%s' % (arm, printed)), out[-200:])
                self.assertNotIn('committed', out)
                self.assertNotIn(query, out)
                self.assertRegex(err, r'^error -10905( \[[0-9A-Z]{5}\])?: Invalid reply packet '
                                      r'structure\n$')

    def test_user_store_key_gives_host_user_and_password(self):
        # The store keeps the user and password as UTF-8 text, whatever
        # their letters.
        server = self.server('--database-name', 'DEMO')
        env = {'HOME': self.home, 'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
        for key, user, password in (('DEMOKEY', USER, PASSWORD),
                                    ('WIDEKEY', WIDE_USER, WIDE_PASSWORD)):
            with self.subTest(user):
                subprocess.run([WYD, '-i', 'set', key, '127.0.0.1:%d' % server.port, user],
                               input=(password + '\n').encode(), env=env, check=True,
                               timeout=RUN_BOUND, stdout=subprocess.DEVNULL)
                code, out, err, _ = self.run_connect(['-k', key], password=None)
                self.assertTrue(out.startswith('connected: database DEMO, server'), out + err)
                self.assertEqual((code, err), (0, NOTHING_TO_RUN))
                self.assertTrue(out.endswith('committed\ndisconnected\n'), out)
                self.assertNotIn(password, out + err)

    def test_a_trace_file_named_by_the_environment_is_the_only_file_written(self):
        # WYD_ORVEX_TRACEFILE names the file (the start time inserted before
        # its extension); the working directory, empty, stays empty: no
        # file of the fallback name ORVEX-<pid>.txt beside the named one.
        server = self.server('--database-name', 'DEMO')
        working = os.path.join(self.directory, 'working')
        traces = os.path.join(self.directory, 'traces')
        os.mkdir(working, 0o700)
        os.mkdir(traces, 0o700)
        for options in ('SQL', 'SQL,FLUSH', 'API,PACKET'):
            with self.subTest(options):
                for folder in (working, traces):
                    for name in os.listdir(folder):
                        os.remove(os.path.join(folder, name))
                code, out, err, _ = self.run_connect(
                    ['-n', '127.0.0.1:%d' % server.port, '-u', USER, '-c', 'SELECT 1'],
                    environment={'WYD_ORVEX_TRACEFILE': os.path.join(traces, 'run.prt'),
                                 'WYD_ORVEX_TRACEOPTS': options}, cwd=working)
                self.assertEqual((code, err), (0, ''), out)
                self.assertEqual(os.listdir(working), [])
                written = os.listdir(traces)
                self.assertEqual(len(written), 1, written)
                self.assertRegex(written[0], r'^run-\d{8}-\d{6}\.prt$')
                with open(os.path.join(traces, written[0]), 'rb') as f:
                    self.assertIn(b'Enabled Traces:', f.read())

    def test_the_password_lies_in_the_heap_only_where_the_connection_keeps_it(self):
        # While a statement runs after the logon, the password lies in the
        # program's heap once, freed blocks included: the connection's copy,
        # which its reconnect needs, also for a key's password (the
        # runtime's cache of the last resolved profile keeps it masked).
        # The password is typed on a terminal: a sanitizer's runtime keeps a
        # copy of the environment of its own.
        server = self.server('--database-name', 'DEMO')
        env = {'HOME': self.home, 'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
        subprocess.run([WYD, '-i', 'set', 'HEAPKEY', '127.0.0.1:%d' % server.port, HEAP_USER],
                       input=(HEAP_PASSWORD + '\n').encode(), env=env, check=True,
                       timeout=RUN_BOUND, stdout=subprocess.DEVNULL)
        waiting = 'CALL WAIT_FOR_CANCEL(%d)'
        # (name, arguments, password typed on the terminal, copies allowed)
        cases = [
            ('SCRAMSHA256', ['-n', '127.0.0.1:%d' % server.port, '-u', HEAP_USER], HEAP_PASSWORD,
             1),
            ('SCRAMPBKDF2SHA256', ['-n', '127.0.0.1:%d' % server.port, '-u', PBKDF2_USER],
             PBKDF2_PASSWORD, 1),
            ('user store key', ['-k', 'HEAPKEY'], None, 1),
        ]
        for number, (name, arguments, password, allowed) in enumerate(cases):
            with self.subTest(name):
                secret = (password or HEAP_PASSWORD).encode()
                master, terminal = pty.openpty()
                self.addCleanup(os.close, master)
                # A wait of its own per case, so that the server's log tells
                # this run's statement apart.
                statement = waiting % (20 + number)
                process = subprocess.Popen([CONNECT, *arguments, '-c', statement],
                                           env=env, stdin=terminal,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    deadline = time.monotonic() + RUN_BOUND
                    if password is not None:
                        while termios.tcgetattr(terminal)[3] & termios.ECHO:
                            self.assertLess(time.monotonic(), deadline, 'the echo stayed on')
                            time.sleep(0.01)
                        os.write(master, secret + b'\n')
                    os.close(terminal)
                    while statement not in server.sql_texts():
                        self.assertIsNone(process.poll(), 'calder-connect ended early')
                        self.assertLess(time.monotonic(), deadline, 'no statement reached')
                        time.sleep(0.05)
                    copies = heap_copies(process.pid, secret)
                finally:
                    process.kill()
                    process.communicate(timeout=RUN_BOUND)
                self.assertEqual(copies, allowed)

    def test_user_and_password_beyond_ascii_are_read_in_the_locales_character_set(self):
        server = self.server('--database-name', 'DEMO')
        # (name, LC_ALL or None, user, password, their bytes' encoding)
        cases = [
            ('UTF-8 locale', 'C.UTF-8', WIDE_USER, WIDE_PASSWORD, 'utf-8'),
            ('no locale: UTF-8, the default', None, WIDE_USER, WIDE_PASSWORD, 'utf-8'),
            ('the C locale: UTF-8, the default', 'C', WIDE_USER, WIDE_PASSWORD, 'utf-8'),
        ]
        if locale_installed('tr_TR'):
            cases.append(('ISO-8859-9 locale', 'tr_TR', TURKISH_USER, TURKISH_PASSWORD,
                          'iso8859_9'))
        for name, locale, user, password, encoding in cases:
            with self.subTest(name):
                code, out, err, _ = self.run_connect(
                    ['-n', '127.0.0.1:%d' % server.port, '-u', user.encode(encoding)],
                    password.encode(encoding), locale)
                self.assertEqual((code, out, err),
                                 (0, 'connected: database DEMO, server calder test server\n'
                                     'committed\ndisconnected\n', NOTHING_TO_RUN))

    def test_credentials_that_are_not_text_of_the_locales_character_set_are_refused(self):
        # (user, password bytes, what the error names); nothing is sent.
        cases = [
            (USER, b'pw-\xff', 'password'),
            (USER, b'pw-\xc3', 'password'),  # a sequence cut short
            (b'al\xc3', PASSWORD.encode(), 'user name'),
        ]
        for user, password, what in cases:
            with self.subTest(what=what, password=password):
                code, out, err, _ = self.run_connect(['-n', '127.0.0.1:1', '-u', user], password,
                                                     'C.UTF-8')
                self.assertEqual((code, out, err),
                                 (1, '', 'error: the %s is not text of the character set UTF-8\n'
                                  % what))

    def test_a_step_after_the_logon_that_fails_reports_its_own_error(self):
        # The default test server lacks complete array execution: the
        # logon's note on that must not stand in front of the schema's
        # error. 126 bytes are 128 as sent with the quotes: one too many.
        server = self.server('--database-name', 'DEMO')
        schema = 'S' * 126
        code, out, err, _ = self.run_connect(
            ['-n', '127.0.0.1:%d' % server.port, '-u', USER, '-p', 'CURRENTSCHEMA=' + schema])
        self.assertEqual((code, out), (1, ''), err)
        self.assertRegex(err, r'^error -10709( \[[0-9A-Z]{5}\])?: Connect failed \(invalid current '
                              r'schema S{126}\)\n$')

    def test_any_current_schema_name_is_set_and_changes_nothing_else(self):
        server = self.server('--database-name', 'DEMO')
        hosts = '127.0.0.1:%d' % server.port
        code, out, err, _ = self.run_connect(['-n', hosts, '-u', USER,
                                              '-c', 'CREATE TABLE t (k INT)'])
        self.assertEqual((code, err), (0, ''), out)
        for schema in ('x";DROP TABLE t;--', 'my schema', '"quoted"', "it's", 'Ünïcode',
                       'S;DROP TABLE t'):
            with self.subTest(schema):
                code, out, err, _ = self.run_connect(
                    ['-n', hosts, '-u', USER, '-p', 'CURRENTSCHEMA=' + schema,
                     '-c', 'INSERT INTO t VALUES (1)'], locale='C.UTF-8')
                self.assertEqual((code, err), (0, ''), out)
                # The table is still there; the server took one identifier.
                self.assertIn('ok: INSERT INTO t VALUES (1) (1 rows)\n', out)
                self.assertEqual(server.sql_texts()[-2:],
                                 ['SET SCHEMA "%s"' % schema.replace('"', '""'),
                                  'INSERT INTO t VALUES (1)'])

    def test_the_password_typed_on_the_terminal_is_not_echoed(self):
        server = self.server('--database-name', 'DEMO')
        for user, password in ((USER, PASSWORD), (WIDE_USER, WIDE_PASSWORD)):
            with self.subTest(user):
                self.type_password_on_a_terminal(server, user, password.encode())

    def type_password_on_a_terminal(self, server, user, password):
        master, terminal = pty.openpty()
        self.addCleanup(os.close, master)
        env = {'HOME': self.home, 'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
        process = subprocess.Popen([CONNECT, '-n', '127.0.0.1:%d' % server.port, '-u', user],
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
        os.write(master, password + b'\n')
        out, err = process.communicate(timeout=RUN_BOUND)
        echoed = pending_output(master)
        self.assertNotIn(password, echoed)
        self.assertNotIn(password, out + err)
        self.assertTrue(err.startswith(b'Password: '), err)
        # The line feed the hidden input did not echo, then the steps.
        self.assertTrue(out.startswith(b'\nconnected: database DEMO, server calder test server\n'),
                        out + err)

    def test_failures_print_one_error_line_and_exit_1(self):
        # (name, server options or None for no server, connect arguments
        #  after -n/-u, password, the error line's pattern)
        cases = [
            ('wrong password', (), [], 'not-the-password',
             r'error 10( \[[0-9A-Z]{5}\])?: authentication failed'),
            ('server down', None, [], PASSWORD,
             r'error -10709( \[[0-9A-Z]{5}\])?: Connection failed .*Connection refused.*'),
            ('unknown user store key', None, ['-k'], PASSWORD,
             r'error -?[0-9]+( \[[0-9A-Z]{5}\])?: .+\nNo profile NOSUCHKEY is stored .+'),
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

    def test_a_refused_user_store_says_why_after_the_key_error(self):
        # The store's folder is open to others: the key error line stands,
        # and the store's reason, as wyduserstore prints it, follows it.
        env = {'HOME': self.home, 'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
        subprocess.run([WYD, '-x', 'set', 'DEMOKEY', '127.0.0.1:1', USER, PASSWORD], env=env,
                       check=True, timeout=RUN_BOUND, stdout=subprocess.DEVNULL)
        identity = os.path.join(self.home, '.calder', '.wyd', socket.gethostname())
        store = os.path.join(identity, 'S-1-22-1-%d' % os.geteuid())
        key_file = os.path.join(store, 'KVLT_WYD.KEY')
        # (what is opened to others, its mode, the error line's text, the reason)
        cases = [
            (identity, 0o777, 'Invalid value for KEY',
             'Store directory %s is refused: group or others may write it' % identity),
            (key_file, 0o644, 'Invalid value for KEY, directory search path: %s' % store,
             'Secure store call failed: File "%s" is refused: group or others may read it (it '
             'must have mode 0600)' % key_file),
        ]
        for path, mode, error, reason in cases:
            with self.subTest(path):
                restored = os.stat(path).st_mode & 0o777
                os.chmod(path, mode)
                try:
                    code, out, err, _ = self.run_connect(['-k', 'DEMOKEY'], password=None)
                finally:
                    os.chmod(path, restored)
                self.assertEqual((code, out), (1, ''), err)
                self.assertRegex(err, r'^error -10104( \[[0-9A-Z]{5}\])?: %s\n%s\n$'
                                 % (re.escape(error), re.escape(reason)))
        listed = subprocess.run([WYD, 'list', 'DEMOKEY'], env=env, capture_output=True,
                                timeout=RUN_BOUND)
        self.assertEqual(listed.returncode, 0, listed.stderr)

    def test_a_commit_the_server_died_on_says_its_outcome_is_unknown(self):
        # The server holds the COMMIT unanswered and is killed while the
        # program waits: the connection-down line, then the line that says
        # the outcome is unknown (then those of the reconnect that failed).
        server = self.server()
        env = {'HOME': self.home, 'PATH': os.environ.get('PATH', '/usr/bin:/bin'),
               'CALDER_PASSWORD': PASSWORD}
        process = subprocess.Popen(
            [CONNECT, '-n', '127.0.0.1:%d' % server.port, '-u', USER,
             '-c', 'CREATE TABLE KILLED (X INT)', '-c', 'INSERT INTO KILLED VALUES (1)',
             '-c', 'ARM STALL'], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + RUN_BOUND
            while not any(json.loads(line).get('event') == 'stall'
                          for line in open(server.log, encoding='utf-8')):
                self.assertLess(time.monotonic(), deadline, 'the COMMIT did not arrive')
                time.sleep(0.02)
            server.process.kill()
            out, err = process.communicate(timeout=RUN_BOUND)
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate(timeout=RUN_BOUND)
        self.assertEqual(process.returncode, 1, err)
        self.assertTrue(out.decode().endswith('ok: ARM STALL\n'), out)
        self.assertRegex(err.decode(), r'^error -10807( \[[0-9A-Z]{5}\])?: Connection down: '
                         r'\[[0-9]+\] [^\n]+\nThe outcome of the COMMIT is unknown: the '
                         r'connection was lost after the COMMIT was sent and before its reply '
                         r'arrived, so the transaction may have been committed or not\n')

    def test_a_stalling_server_fails_within_the_connect_timeout(self):
        server = self.server('--init-then', 'stall')
        code, out, err, elapsed = self.run_connect(
            ['-n', '127.0.0.1:%d' % server.port, '-u', USER, '-p', 'CONNECTTIMEOUT=700'])
        self.assertEqual((code, out), (1, ''), err)
        self.assertRegex(err, r'^error -10709( \[[0-9A-Z]{5}\])?: .*connect timeout expired')
        self.assertLess(elapsed, 5)

    def test_values_longer_than_the_first_buffer_are_read_whole(self):
        # A DECIMAL's text is delivered whole on every read (no piece by
        # piece); a long text of a character column is read whole as well.
        server = self.server('--database-name', 'DEMO')
        long_text = 'é' * 3000 + 'x' * 3000
        code, out, err, _ = self.run_connect(
            ['-n', '127.0.0.1:%d' % server.port, '-u', USER,
             '-c', 'CREATE TABLE D (V VARBINARY(15))',
             '-c', "INSERT INTO D VALUES (X'%s')" % DECIMAL_15E6000_TAIL,
             '-c', 'ARM RESULT TYPE 1 5', '-c', 'SELECT V FROM D',
             '-c', 'CREATE TABLE L (V NVARCHAR(7000))',
             '-c', "INSERT INTO L VALUES ('%s')" % long_text, '-c', 'SELECT V FROM L'],
            locale='C.UTF-8')
        self.assertEqual((code, err), (0, ''), out[-300:])
        lines = out.split('\n')
        self.assertIn('V', lines)
        self.assertIn('15' + '0' * 6000, lines)
        self.assertIn(long_text, lines)

    def test_binary_values_print_as_hexadecimal(self):
        server = self.server('--database-name', 'DEMO')
        code, out, err, _ = self.run_connect(
            ['-n', '127.0.0.1:%d' % server.port, '-u', USER,
             '-c', 'CREATE TABLE B (K INT, V BLOB, W VARBINARY(4))',
             '-c', "INSERT INTO B VALUES (1, X'0102FF', X'00E9')",
             '-c', "INSERT INTO B VALUES (2, NULL, X'')",
             '-c', 'SELECT K, V, W FROM B ORDER BY K', '-c', "SELECT X'0102' AS X"])
        self.assertEqual((code, err), (0, ''), out)
        self.assertIn('K\tV\tW\n1\t0102FF\t00E9\n2\tNULL\t\nrows: 2\n', out)
        self.assertIn('X\n0102\nrows: 1\n', out)

    def test_unknown_properties_and_unreadable_values_are_refused_before_connecting(self):
        server = self.server('--database-name', 'DEMO')
        base = ['-n', '127.0.0.1:%d' % server.port, '-u', USER]
        cases = [
            ('FOO=bar', r'^error: -p FOO: no connect property of that name\n'),
            ('CONNECTTIMEOUT=abc',
             r'^error: -p CONNECTTIMEOUT=abc: CONNECTTIMEOUT takes a number from 0 to 4294967295\n'),
            ('COMPRESS=maybe',
             r'^error: -p COMPRESS=maybe: COMPRESS takes 1, TRUE, YES, 0, OFF, NO or FALSE\n'),
        ]
        for prop, pattern in cases:
            with self.subTest(prop):
                code, out, err, _ = self.run_connect(base + ['-p', prop, '-c', 'SELECT 1'])
                self.assertEqual((code, out), (2, ''), err)
                self.assertRegex(err, pattern + r'The connect properties are the rows of \S+\.\n$')
        # Nothing reached the server.
        self.assertEqual(server.sql_texts(), [])
        # Known names in any case, with values of their kind, connect.
        code, out, err, _ = self.run_connect(
            base + ['-p', 'connecttimeout=0x1388', '-p', 'COMPRESS=off',
                    '-p', 'SESSIONVARIABLE:APP=x'])
        self.assertEqual((code, err), (0, NOTHING_TO_RUN), out)

    def test_help_goes_to_standard_output_and_names_the_property_list(self):
        for flag in ('--help', '-h'):
            with self.subTest(flag):
                code, out, err, _ = self.run_connect([flag])
                self.assertEqual((code, err), (0, ''))
                self.assertTrue(out.startswith('usage: calder-connect '), out)
                self.assertIn('connect_property_table.h', out)

    def test_a_server_without_port_is_refused_with_the_form_it_takes(self):
        for hosts in ('127.0.0.1', '127.0.0.1:1,localhost', '[::1]', 'host:'):
            with self.subTest(hosts):
                code, out, err, _ = self.run_connect(['-n', hosts, '-u', USER])
                self.assertEqual((code, out), (2, ''), err)
                self.assertRegex(err, r'^error: -n .*has no port; write HOST:PORT, for example '
                                      r'127\.0\.0\.1:30015\n$')

    def test_an_error_without_sql_state_shows_no_brackets(self):
        # The test server's authentication error carries no SQL state.
        server = self.server()
        code, out, err, _ = self.run_connect(['-n', '127.0.0.1:%d' % server.port, '-u', USER],
                                             'not-the-password')
        self.assertEqual((code, out), (1, ''))
        self.assertNotIn('[]', err)
        self.assertRegex(err, r'^error 10: authentication failed\n$')

    def test_a_malformed_command_line_names_what_is_wrong_before_the_usage(self):
        usage = self.run_connect(['--help'])[1].split('\n')[:2]
        server = ['-n', '127.0.0.1:1', '-u', USER]
        without = 'error: -k takes the servers and the user from the profile: give it without '
        # (arguments, the line that names what is wrong)
        cases = [
            (['-u', USER], 'error: -u needs -n HOST:PORT, the server to connect to'),
            (['-n', '127.0.0.1:1'], 'error: -n needs -u USER, the user name'),
            ([], 'error: no server given: give -k KEY, or -n HOST:PORT with -u USER'),
            (['-k', 'K', '-u', USER], without + '-u'),
            (['-k', 'K', '-n', '127.0.0.1:1'], without + '-n'),
            (['-n', '127.0.0.1:1', '-k', 'K', '-u', USER], without + '-n and -u'),
            (server + ['-p', 'NOEQUALS'], 'error: -p NOEQUALS: write the property as NAME=VALUE'),
            (server + ['-p', '=x'], 'error: -p =x: write the property as NAME=VALUE'),
            (server + ['-x', 'y'], 'error: unknown option -x'),
            (['--user', USER], 'error: unknown option --user'),
            (server + ['SELECT 1'], "error: 'SELECT 1' is no option (an SQL text goes after -c)"),
            (['-c'], 'error: -c needs a value after it'),
            (['-k', ''], 'error: -k needs a value that is not empty'),
            (['-k', 'K', '--help'], 'error: --help takes no other arguments'),
        ]
        for arguments, line in cases:
            with self.subTest(arguments=arguments):
                code, out, err, _ = self.run_connect(arguments)
                self.assertEqual((code, out, err.split('\n')), (2, '', [line] + usage + ['']))

    def test_the_sql_texts_of_a_pipe_run_as_c_texts_would(self):
        server = self.server('--database-name', 'DEMO')
        connected = 'connected: database DEMO, server calder test server\n'
        # (name, LC_ALL, the script, what it prints after the connected line)
        cases = [
            ('ended by ;: over lines, empty lines, ; in a literal, the last without ;',
             'C.UTF-8',
             "DROP TABLE IF EXISTS T;\nCREATE TABLE T (\n  K INT,\n  V VARCHAR(20)\n);\n\n\n"
             "INSERT INTO T VALUES (1, 'a;b');  INSERT INTO T VALUES (2, 'Zürich €😀')\n;\n"
             "-- the rows; both\nSELECT K, V FROM T ORDER BY K".encode(),
             'ok: DROP TABLE IF EXISTS T\nok: CREATE TABLE T (\n  K INT,\n  V VARCHAR(20)\n)\n'
             "ok: INSERT INTO T VALUES (1, 'a;b') (1 rows)\n"
             "ok: INSERT INTO T VALUES (2, 'Zürich €😀') (1 rows)\n"
             'K\tV\n1\ta;b\n2\tZürich €😀\nrows: 2\n'),
            ('a statement a line', 'C.UTF-8',
             "DROP TABLE IF EXISTS T\n\nCREATE TABLE T (K INT, V VARCHAR(20))\r\n"
             "INSERT INTO T VALUES (1, 'it''s€')\nSELECT K, V FROM T".encode(),
             'ok: DROP TABLE IF EXISTS T\nok: CREATE TABLE T (K INT, V VARCHAR(20))\n'
             "ok: INSERT INTO T VALUES (1, 'it''s€') (1 rows)\nK\tV\n1\tit's€\nrows: 1\n"),
        ]
        if locale_installed('tr_TR'):
            cases.append(
                ('the locale\'s character set (ISO-8859-9)', 'tr_TR',
                 ("DROP TABLE IF EXISTS T;\nCREATE TABLE T (V VARCHAR(20));\n"
                  "INSERT INTO T VALUES ('%s');\nSELECT V FROM T;\n"
                  % TURKISH_USER).encode('iso8859_9'),
                 # The ok: line echoes the text as it came; the rows are UTF-8.
                 'ok: DROP TABLE IF EXISTS T\nok: CREATE TABLE T (V VARCHAR(20))\n'
                 "ok: INSERT INTO T VALUES ('%s') (1 rows)\nV\n%s\nrows: 1\n"
                 % (TURKISH_USER.encode('iso8859_9').decode(errors='replace'), TURKISH_USER)))
        for name, locale, script, printed in cases:
            with self.subTest(name):
                code, out, err, _ = self.run_connect(
                    ['-n', '127.0.0.1:%d' % server.port, '-u', USER], locale=locale,
                    script=script)
                self.assertEqual((code, out, err),
                                 (0, connected + printed + 'committed\ndisconnected\n', ''))

    def test_the_first_statement_of_a_pipe_that_fails_ends_the_run_and_is_named(self):
        server = self.server('--database-name', 'DEMO')
        # (name, the script, what it printed after the connected line, the
        #  error line's pattern, the line that names the statement, a
        #  statement that must not have run)
        cases = [
            ('ended by ;', b'CREATE TABLE T (A INT);\nINSERT INTO T\n  VALUES (1);\n\n'
                           b'SELECT NOSUCHCOLUMN\n  FROM T;\nDROP TABLE T;\n',
             'ok: CREATE TABLE T (A INT)\nok: INSERT INTO T\n  VALUES (1) (1 rows)\n',
             r'error -?\d+( \[[0-9A-Z]{5}\])?: .*NOSUCHCOLUMN.*',
             'in statement 3 (line 5 of standard input): SELECT NOSUCHCOLUMN ...', 'DROP TABLE T'),
            ('a statement a line', b'SELECT 1 AS A\nNOT SQL AT ALL\nSELECT 2 AS B\n',
             'A\n1\nrows: 1\n', r'error -?\d+( \[[0-9A-Z]{5}\])?: .+',
             'in statement 2 (line 2 of standard input): NOT SQL AT ALL', 'SELECT 2 AS B'),
            ('not text of the character set', b"SELECT 1 AS A;\nSELECT 'caf\xe9';\nSELECT 3 AS C",
             'A\n1\nrows: 1\n', 'error: the SQL text is not text of the character set UTF-8',
             "in statement 2 (line 2 of standard input): SELECT 'caf\ufffd'", 'SELECT 3 AS C'),
        ]
        for name, script, printed, error, which, never in cases:
            with self.subTest(name):
                code, out, err, _ = self.run_connect(
                    ['-n', '127.0.0.1:%d' % server.port, '-u', USER], locale='C.UTF-8',
                    script=script)
                self.assertEqual(code, 1, out + err)
                self.assertEqual(out, 'connected: database DEMO, server calder test server\n'
                                 + printed)
                self.assertRegex(err, '^%s\n%s\n$' % (error, re.escape(which)))
                self.assertNotIn(never, server.sql_texts())

    def test_with_nothing_to_run_it_says_so_and_only_connects(self):
        server = self.server('--database-name', 'DEMO')
        arguments = ['-n', '127.0.0.1:%d' % server.port, '-u', USER]
        steps = ('connected: database DEMO, server calder test server\n'
                 'committed\ndisconnected\n')
        for script in (b'', b'\n \t\n', b'-- a comment; alone\n;\n'):
            with self.subTest(script=script):
                self.assertEqual(self.run_connect(arguments, script=script)[:3],
                                 (0, steps, 'nothing to run: standard input held no SQL text\n'))
        # Standard input a terminal, no -c.
        master, terminal = pty.openpty()
        self.addCleanup(os.close, master)
        env = {'HOME': self.home, 'PATH': os.environ.get('PATH', '/usr/bin:/bin'),
               'CALDER_PASSWORD': PASSWORD}
        process = subprocess.Popen([CONNECT, *arguments], env=env, stdin=terminal,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.close(terminal)
        try:
            out, err = process.communicate(timeout=RUN_BOUND)
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate(timeout=RUN_BOUND)
        self.assertEqual((process.returncode, out.decode(), err.decode()),
                         (0, steps, 'nothing to run: no -c SQL, and standard input is a terminal; '
                                    'give -c SQL, or pipe SQL texts to standard input\n'))
        # With -c, standard input is not read.
        code, out, err, _ = self.run_connect(arguments + ['-c', 'SELECT 1 AS A'],
                                             script=b'SELECT 2 AS B\n')
        self.assertEqual((code, err), (0, ''), out)
        self.assertNotIn('SELECT 2 AS B', server.sql_texts())

    def test_a_pipe_of_sql_texts_takes_the_password_from_elsewhere(self):
        server = self.server('--database-name', 'DEMO')
        # Not from the pipe: refused before anything is sent.
        code, out, err, _ = self.run_connect(['-n', '127.0.0.1:%d' % server.port, '-u', USER],
                                             password=None, script=b'SELECT 1 AS A\n')
        self.assertEqual((code, out, err),
                         (2, '', 'error: standard input holds the SQL texts, so the password '
                                 'cannot be read from it\nSet CALDER_PASSWORD, or connect with '
                                 '-k KEY.\n'))
        self.assertEqual(server.sql_texts(), [])
        # From the profile of a key.
        env = {'HOME': self.home, 'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
        subprocess.run([WYD, '-i', 'set', 'PIPEKEY', '127.0.0.1:%d' % server.port, USER],
                       input=(PASSWORD + '\n').encode(), env=env, check=True,
                       timeout=RUN_BOUND, stdout=subprocess.DEVNULL)
        code, out, err, _ = self.run_connect(['-k', 'PIPEKEY'], password=None,
                                             script=b'SELECT 1 AS A;\n')
        self.assertEqual((code, out, err),
                         (0, 'connected: database DEMO, server calder test server\n'
                             'A\n1\nrows: 1\ncommitted\ndisconnected\n', ''))

    def test_standard_input_that_cannot_be_read_is_an_error_before_connecting(self):
        # A directory: every read fails (EISDIR); port 1 has nothing listening.
        folder = os.open(self.directory, os.O_RDONLY)
        self.addCleanup(os.close, folder)
        env = {'HOME': self.home, 'PATH': os.environ.get('PATH', '/usr/bin:/bin'),
               'CALDER_PASSWORD': PASSWORD}
        result = subprocess.run([CONNECT, '-n', '127.0.0.1:1', '-u', USER], env=env,
                                stdin=folder, capture_output=True, timeout=RUN_BOUND)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (1, b'', b'error: standard input could not be read: %s\n'
                          % os.strerror(errno.EISDIR).encode()))

    def test_a_key_without_a_profile_says_so_and_where_it_looked(self):
        # In an empty HOME (no store yet), then with a store of another key.
        env = {'HOME': self.home, 'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
        store = os.path.join(self.home, '.calder', '.wyd', socket.gethostname(),
                             'S-1-22-1-%d' % os.geteuid())
        for stored in (None, 'OTHERKEY'):
            with self.subTest(stored=stored):
                if stored is not None:
                    subprocess.run([WYD, '-x', 'set', stored, '127.0.0.1:1', USER, PASSWORD],
                                   env=env, check=True, timeout=RUN_BOUND,
                                   stdout=subprocess.DEVNULL)
                code, out, err, _ = self.run_connect(['-k', 'NOKEY', '-c', 'SELECT 1'],
                                                     password=None)
                self.assertEqual((code, out), (1, ''), err)
                self.assertRegex(err, r'^error -10104( \[[0-9A-Z]{5}\])?: Invalid value for KEY, '
                                      r'directory search path: %s\nNo profile NOKEY is stored in '
                                      r'the user store in %s \(wyduserstore list shows the '
                                      r'profiles stored there\)\.\n$'
                                 % (re.escape(store), re.escape(store)))

if __name__ == '__main__':
    CONNECT, WYD = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
