#!/usr/bin/python3
"""wyduserstore as a user runs it.

Runs the real program with argument vectors and an environment of its own (a
temporary HOME, or WYD_USE_STORE_PATH) and compares exit code, standard
output and standard error byte for byte. Besides the commands and their
errors: the password prompt through a pseudo-terminal, the store files read
and written by the test server's independent reference
(testserver/calder_testserver/securestore, written from the format, not from
this code) in both directions, the process killed at every write step of an
update, and sixteen processes updating one store at once.

Usage: wyduserstore_cli_test.py WYDUSERSTORE WYDUSERSTORE_STOPPABLE [Test...]
"""

import fcntl
import os
import pty
import pwd
import re
import select
import shlex
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'testing_support'))
from pseudo_terminal import read_chunk  # noqa: E402

SOURCE = os.path.abspath(os.path.join(HERE, '..', '..', '..'))
# The reference lives in the test server; WYD_STORE_REFERENCE may name
# another testserver/ folder that holds it.
REFERENCE_ROOT = os.environ.get('WYD_STORE_REFERENCE', os.path.join(SOURCE, 'testserver'))
HAVE_REFERENCE = os.path.isdir(os.path.join(REFERENCE_ROOT, 'calder_testserver', 'securestore'))
WYD = STOPPABLE = None
TIMEOUT = 60

USAGE = ''.join(line + '\n' for line in [
    'Usage: wyduserstore [options] command [arguments] ',
    '',
    'Options:',
    '  -u <USER>       perform operation for other operating system user',
    '  -v              verbose mode, print operations done',
    '  -i              interactive mode, ask for missing values',
    '  -h              this help message',
    '  -H <HOST>       assume host name <HOST>',
    '                  (not on this system: set WYD_USE_IDENT=<HOST> in the environment instead)',
    'Commands (the command name is case insensitive):',
    '  Help',
    '        Print help message.',
    '  Set <KEY> <ENV>[@<DATABASE>] <USERNAME> <PASSWORD>',
    '        Add or update a profile entry.',
    '        <KEY>       entry key name',
    '        <ENV>       database location (host:port)',
    '        <USERNAME>  user name',
    '        <PASSWORD>  password',
    '                    (leave it out and give -i to be asked for it: it then stays off the command line)',
    '        <DATABASE>  database name in Tenvo environment',
    '  AddFromDir <DIR>',
    '        Add entries from a store in <DIR> without overwriting existing keys.',
    '        <DIR>       store directory from which entries to be read',
    '  Delete <KEY>',
    '        Delete entry with key <KEY>.',
    '  List [<KEY> ...]',
    '        List entries of store. The passwords are not shown.',
    '  ListFromDir <DIR>',
    '        List entries from a store in <DIR>.',
    '        <DIR>       store directory from which entries to be read',
    '  ChangeKey',
    '        Generate new encryption key and encrypt passwords again.',
])

LOCK_TIMEOUT_MESSAGE = (
    "Timeout waiting for the secure store access lock. Please confirm the issue is reproducible "
    "with 'wyduserstore list' command. Proper -H argument or WYD_USE_IDENT environment variable "
    "may be needed for selecting the correct store exhibiting the issue. Once the issue is "
    "confirmed, please use the undocumented 'wyduserstore ForcedUnlock' command to remove the "
    "stale lock file. The same -H or WYD_USE_IDENT environment varialbe is needed. While "
    "performing the forced unlock, make sure no other process is accessing the secure store")


KEY_RULE = ("A profile key is 1 to 48 characters (43 when the profile has a database name) of "
            "the letters A-Z and a-z, the digits 0-9, '-', '.' and '_'; letters are stored in "
            "upper case.\n")


HOST_NOTE = ("There is no -H on this system either: set WYD_USE_IDENT=<HOST> in the environment "
             "to use the store of host name <HOST>.\n")


def error_line(code, message):
    """The final error line; after an invalid key, the line with the key's rule, after
    -H what stands in for it."""
    return 'Error %d: %s.\n' % (code, message) + {91003: KEY_RULE, 91113: HOST_NOTE}.get(code, '')


class Home:
    """A temporary home directory of mode 0700; the store directory in it."""

    def __init__(self, ident=None):
        self.path = tempfile.mkdtemp(prefix='wyduserstore-')
        os.chmod(self.path, 0o700)
        self.ident = ident or socket.gethostname()
        self.store = os.path.join(self.path, '.calder', '.wyd', self.ident,
                                  'S-1-22-1-%d' % os.geteuid())

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith('WYD_') and k not in ('PFCLOCK', 'TESSAN_USE_WIN_TIMER')}
        env['HOME'] = self.path
        env.update(extra)
        return env

    def file(self, name):
        return os.path.join(self.store, name)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def run(args, home, program=None, stdin=b'', env=None, user=None):
    """Runs wyduserstore with argv[0] "wyduserstore": (exit code, stdout, stderr)."""
    def become():
        if user is not None:
            os.setgid(user)
            os.setuid(user)
    done = subprocess.run(['wyduserstore'] + list(args), executable=program or WYD,
                          env=env if env is not None else home.env(), input=stdin,
                          capture_output=True, timeout=TIMEOUT,
                          preexec_fn=become if user is not None else None)
    return done.returncode, done.stdout.decode('utf-8', 'replace'), done.stderr.decode(
        'utf-8', 'replace')


def reference(args, home, check=True):
    """Runs the reference's command line: (exit code, stdout, stderr)."""
    env = home.env(PYTHONPATH=REFERENCE_ROOT, PYTHONDONTWRITEBYTECODE='1')
    done = subprocess.run([sys.executable, '-m', 'calder_testserver.securestore'] + list(args),
                          env=env, capture_output=True, timeout=TIMEOUT, cwd=REFERENCE_ROOT)
    if check and done.returncode != 0:
        raise AssertionError('reference %s failed: %s' % (args, done.stderr.decode()))
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def header(home, key_file=True):
    text = 'DATA FILE       : %s\n' % home.file('KVLT_WYD.DAT')
    if key_file:
        text += 'KEY FILE        : %s\n' % home.file('KVLT_WYD.KEY')
    return text + '\n'


def profile_lines(key, env, user, database=None):
    text = 'KEY %s\n  ENV : %s\n  USER: %s\n' % (key, env, user)
    if database is not None:
        text += '  DATABASE: %s\n' % database
    return text


class StoreTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()

    def tearDown(self):
        self.home.remove()

    def run_tool(self, *args, **kw):
        return run(args, self.home, **kw)

    def ok(self, *args, **kw):
        rc, out, err = self.run_tool(*args, **kw)
        self.assertEqual((rc, err), (0, ''), out)
        return out

    def set_profiles(self, *profiles):
        for p in profiles:
            self.ok('-x', 'set', *p)


class CommandLine(StoreTest):
    """Usage text and the command-line errors: none touches the store."""

    def test_usage(self):
        for args in ([], ['-h'], ['help'], ['HeLp', 'more', 'words'], ['-v', '-h', 'bogus']):
            self.assertEqual(self.run_tool(*args), (0, USAGE, ''), args)

    def test_errors(self):
        cases = [
            (['-u'], 91101, 'Option -u needs an argument'),
            (['bogus'], 91104, 'Unknown command bogus'),
            (['-v', 'LiSt2'], 91104, 'Unknown command LiSt2'),
            (['delete'], 91105, 'Profile key missing for command delete'),
            (['Set'], 91105, 'Profile key missing for command Set'),
            (['ADD', 'k'], 91106, 'Connection environment argument missing for command ADD'),
            (['set', 'k', 'h:1'], 91107, 'Username argument missing for command set'),
            (['set', 'k', 'h:1', 'u', 'p', 'x'], 91108, 'Too many arguments for command set'),
            (['delete', 'a', 'b'], 91108, 'Too many arguments for command delete'),
            (['ChangeKey', 'x'], 91108, 'Too many arguments for command ChangeKey'),
            (['forcedunlock', 'x'], 91108, 'Too many arguments for command forcedunlock'),
            (['removeremnant', 'x'], 91108, 'Too many arguments for command removeremnant'),
            (['listfromdir'], 91114, 'Store directory missing for command listfromdir'),
            (['AddFromDir', 'a', 'b'], 91108, 'Too many arguments for command AddFromDir'),
            (['-H', 'host', 'list'], 91113, 'Option -H is invalid for Windows'),
            (['-v', '-H'], 91113, 'Option -H is invalid for Windows'),
            (['SET', 'k', 'h:1', 'u'], 91112,
             'Password argument missing for command set in non-interactive mode'),
            (['set', 'k/1', 'h:1', 'u', 'p'], 91003, 'Invalid secure store key'),
            (['set', 'k 1', 'h:1', 'u', 'p'], 91003, 'Invalid secure store key'),
            (['delete', 'a.b-c/'], 91003, 'Invalid secure store key'),
            # What no record can hold as given: an empty key, a key longer
            # than its records' names allow, a value that is not UTF-8 text
            # (it would list as its valid part).
            (['set', '', 'h:1', 'u', 'p'], 91003, 'Invalid secure store key'),
            (['delete', ''], 91003, 'Invalid secure store key'),
            (['set', 'K' * 49, 'h:1', 'u', 'p'], 91003, 'Invalid secure store key'),
            (['add', 'K' * 44, 'h:1@DB', 'u', 'p'], 91003, 'Invalid secure store key'),
            (['set', 'k', 'h:1', b'u\xff\xfe', 'p'], 91115,
             'The user name is not valid UTF-8 text, so it cannot be stored as given'),
            (['set', 'k', b'h:1@D\xc0\xafB', 'u', 'p'], 91115,
             'The connection environment is not valid UTF-8 text, so it cannot be stored as '
             'given'),
            (['set', 'k', 'h:1', 'u', b'p\xed\xa0\x80'], 91115,
             'The password is not valid UTF-8 text, so it cannot be stored as given'),
        ]
        for args, code, message in cases:
            self.assertEqual(self.run_tool(*args), (1, '', error_line(code, message)), args)
            self.assertFalse(os.path.exists(self.home.store), args)

    def test_exit_codes_outside_0_to_255_are_mapped(self):
        # REMOVEREMNANT ends with the code of the lock it could not take: a
        # lock file others may write is refused (-3), which exits 253.
        self.set_profiles(['k', 'h:1', 'u', 'p'])
        with open(self.home.file('KVLT_WYD.LCK'), 'w') as f:
            f.write('x')
        os.chmod(self.home.file('KVLT_WYD.LCK'), 0o666)
        self.assertEqual(self.run_tool('removeremnant'), (253, '', ''))


class Profiles(StoreTest):
    """SET, ADD, LIST, DELETE and their output."""

    def test_set_list_and_database_name(self):
        self.assertEqual(self.run_tool('-x', 'set', 'k1', 'host1:30015', 'user1', 'pw1'),
                         (0, '', ''))
        self.assertEqual(self.run_tool('-x', 'SET', 'K2', 'host2:30015@DB2', 'user2', 'pw2'),
                         (0, '', ''))
        expected = (header(self.home) + profile_lines('K1', 'host1:30015', 'user1') +
                    profile_lines('K2', 'host2:30015', 'user2', 'DB2'))
        self.assertEqual(self.run_tool('list'), (0, expected, ''))
        # Listed keys are shown as typed; a missing one makes it 100.
        self.assertEqual(self.run_tool('list', 'k2', 'k3'),
                         (100, profile_lines('k2', 'host2:30015', 'user2', 'DB2') +
                          'KEY k3 NOT FOUND\n', ''))
        # SET without a database name clears the one stored.
        self.ok('-x', 'set', 'k2', 'host2:30016', 'user2', 'pw2')
        self.assertEqual(self.run_tool('list', 'k2'),
                         (0, profile_lines('k2', 'host2:30016', 'user2'), ''))
        for name in ('KVLT_WYD.DAT', 'KVLT_WYD.KEY'):
            self.assertEqual(stat.S_IMODE(os.stat(self.home.file(name)).st_mode), 0o600)
        for level in (self.home.store, os.path.dirname(self.home.store)):
            self.assertEqual(stat.S_IMODE(os.stat(level).st_mode), 0o700)

    def test_empty_store(self):
        self.assertEqual(self.run_tool('list'), (100, header(self.home, key_file=False), ''))

    def test_a_store_that_cannot_be_read_is_an_error(self):
        self.set_profiles(['k1', 'h:1', 'u1', 'p1'])
        key_file, data_file = self.home.file('KVLT_WYD.KEY'), self.home.file('KVLT_WYD.DAT')
        with open(key_file, 'rb') as f:
            key = f.read()
        with open(data_file, 'rb') as f:
            data = f.read()
        # (file, content, command, store message): each message names the
        # fault, and the listing of an unreadable store ends with 1, not with
        # the 100 of a store without profiles.
        cases = [
            (key_file, b'R' + key[1:], 'list',
             'Key file "%s" does not begin with "StashBoxKey"' % key_file),
            (key_file, key[:11] + b'\x02' + key[12:], 'list',
             'Key file "%s" has wrong type code' % key_file),
            (key_file, key[:10], 'list',
             'Key file "%s" has content that is shorter than the expected length' % key_file),
            (data_file, data[:20] + b'\x01' + data[21:], 'compact',
             'Record holds reserved bytes or indicators out of range'),
        ]
        for path, content, command, message in cases:
            with self.subTest(message=message):
                with open(path, 'wb') as f:
                    f.write(content)
                try:
                    self.assertEqual(self.run_tool(command),
                                     (1, 'Secure Store Error: (-6) %s\n' % message,
                                      error_line(91005, 'Secure store call failed: ' + message)))
                finally:
                    for name, clean in ((key_file, key), (data_file, data)):
                        with open(name, 'wb') as f:
                            f.write(clean)
        self.assertEqual(self.run_tool('list', 'k1'), (0, profile_lines('k1', 'h:1', 'u1'), ''))

    def test_add_and_delete(self):
        self.set_profiles(['k1', 'h:1', 'u1', 'p1'])
        self.assertEqual(self.run_tool('-x', 'add', 'k1', 'other:2', 'u', 'p'),
                         (0, 'Skip adding existing key "K1"\n', ''))
        self.assertEqual(self.run_tool('-x', 'add', 'k2', 'h:2', 'u2', 'p2'), (0, '', ''))
        self.assertEqual(self.run_tool('list', 'k1'), (0, profile_lines('k1', 'h:1', 'u1'), ''))
        self.assertEqual(self.run_tool('-x', 'delete', 'k1'), (0, '', ''))
        self.assertEqual(self.run_tool('list'),
                         (0, header(self.home) + profile_lines('K2', 'h:2', 'u2'), ''))
        self.assertEqual(self.run_tool('-x', 'delete', 'k1'), (100, '', ''))
        # DELETE compacts: no deleted record is left.
        rc, out, err = self.run_tool('-v', 'list')
        self.assertIn('DELETED RECORDS : 0\n', out)

    def test_verbose_set_delete_and_changekey(self):
        store = self.home.store
        # The key file check and the CHANGEKEY of a store without key file
        # come before the command's own lines.
        set_out = ''.join(line + '\n' for line in [
            'Store directory: ' + store,
            'Store directory: ' + store,
            'Execute CHANGEKEY command',
            'Updated key file but no key needs to be re-encrypted.',
            'Command CHANGEKEY completed successfully',
            'Execute SET command',
            'Store values:',
            'WYD/K1/DB_CON_ENV: h:1',
            'WYD/K1/DB_DATABASE_NAME: ',
            'WYD/K1/DB_USER: u1',
            'WYD/K1/DB_PASSWORD: ***',
            'Store directory: ' + store,
            'Storing WYD/K1/DB_CON_ENV',
            'Clearing WYD/K1/DB_DATABASE_NAME',
            'Storing WYD/K1/DB_USER',
            'Storing WYD/K1/DB_PASSWORD',
            'Command SET completed successfully',
        ])
        self.assertEqual(self.run_tool('-v', '-x', 'set', 'k1', 'h:1', 'u1', 'secret1'),
                         (0, set_out, ''))
        delete_out = ''.join(line + '\n' for line in [
            'Store directory: ' + store,
            'Store directory: ' + store,
            'Execute DELETE command',
            'Delete values:',
            'WYD/K1/DB_CON_ENV',
            'WYD/K1/DB_DATABASE_NAME',
            'WYD/K1/DB_USER',
            'WYD/K1/DB_PASSWORD',
            'Store directory: ' + store,
            'Deleting WYD/K1/DB_CON_ENV',
            'Deleting WYD/K1/DB_DATABASE_NAME',
            'Deleting WYD/K1/DB_USER',
            'Deleting WYD/K1/DB_PASSWORD',
            'Command DELETE completed successfully',
        ])
        self.assertEqual(self.run_tool('-v', '-x', 'delete', 'k1'), (0, delete_out, ''))
        self.set_profiles(['a', 'h:1', 'u', 'p'], ['b', 'h:2', 'u', 'p'])
        self.assertEqual(self.run_tool('-v', '-x', 'changekey'),
                         (0, 'Store directory: %s\nExecute CHANGEKEY command\n'
                             'Updated key file and re-encrypted 2 keys.\n'
                             'Command CHANGEKEY completed successfully\n' % store, ''))
        self.assertEqual(self.run_tool('-x', 'changekey'), (0, '', ''))
        self.assertEqual(self.run_tool('compact'), (0, '', ''))

    def test_a_key_too_long_for_a_record_writes_nothing(self):
        key = 'K' * 44
        self.assertEqual(self.run_tool('-x', 'set', key, 'h:1', 'u', 'p'), (0, '', ''))
        rc, out, err = self.run_tool('-x', 'set', key + 'X', 'h:1@DB', 'u', 'p')
        self.assertEqual((rc, out, err), (1, '', error_line(91003, 'Invalid secure store key')))
        self.assertEqual(self.run_tool('list', key + 'X'),
                         (100, 'KEY %sX NOT FOUND\n' % key, ''))
        # DELETE checks every record before it deletes any: the profile whose
        # database record cannot exist goes whole.
        self.assertEqual(self.run_tool('-x', 'delete', key), (0, '', ''))
        self.assertEqual(self.run_tool('list'), (100, header(self.home), ''))
        if not HAVE_REFERENCE:
            return
        # One whose password record cannot exist (written by another program)
        # is refused before anything is deleted.
        longer = 'L' * 49
        for record, value in (('DB_CON_ENV', 'h:1'), ('DB_USER', 'u')):
            reference(['put', self.home.store, 'WYD/%s/%s' % (longer, record), value, '--plain'],
                      self.home)
        store_error = ('Record key "WYD/%s/DB_PASSWORD" is longer than the permitted length of '
                       '64 characters' % longer)
        self.assertEqual(self.run_tool('-x', 'delete', longer),
                         (1, 'Secure Store Error: (-1) %s\n' % store_error,
                          error_line(91005, 'Secure store call failed: ' + store_error)))
        rc, out, err = self.run_tool('list', longer)
        self.assertEqual((rc, out.split('WARNING')[0], err),
                         (1, profile_lines(longer, 'h:1', 'u'), ''))

    def test_every_update_moves_the_modification_time_a_second(self):
        self.set_profiles(['k1', 'h:1', 'u', 'p'])
        for args in (['set', 'k1', 'h:2', 'u', 'p'], ['add', 'k2', 'h:1', 'u', 'p'],
                     ['delete', 'k2'], ['changekey']):
            before = int(os.stat(self.home.file('KVLT_WYD.DAT')).st_mtime)
            self.ok(*args)
            after = int(os.stat(self.home.file('KVLT_WYD.DAT')).st_mtime)
            self.assertGreaterEqual(after, before + 1, args)
        # A modification time in the future cannot be passed within the ten
        # seconds the tool waits: it fails with 91010; with -x it does not wait.
        future = time.time() + 60
        os.utime(self.home.file('KVLT_WYD.DAT'), (future, future))
        self.assertEqual(self.run_tool('-x', 'set', 'k1', 'h:4', 'u', 'p'), (0, '', ''))
        os.utime(self.home.file('KVLT_WYD.DAT'), (future, future))
        begin = time.monotonic()
        self.assertEqual(self.run_tool('set', 'k1', 'h:5', 'u', 'p'),
                         (1, '', error_line(91010, 'Failed to advance last modified time of the '
                                            'secure store file')))
        self.assertGreaterEqual(time.monotonic() - begin, 10)
        self.assertEqual(self.run_tool('list', 'k1'), (0, profile_lines('k1', 'h:5', 'u'), ''))

    def test_passwords_appear_nowhere_in_clear(self):
        password = 'Pa55-w0rd-in-clear'
        rc, out, err = self.run_tool('-v', '-x', 'set', 'k1', 'h:1', 'u', password)
        self.assertEqual(rc, 0)
        self.assertNotIn(password, out + err)
        self.ok('-x', 'changekey')
        self.ok('compact')
        for directory, _, files in os.walk(self.home.path):
            for name in files:
                with open(os.path.join(directory, name), 'rb') as f:
                    self.assertNotIn(password.encode(), f.read(), name)
        rc, out, err = self.run_tool('-v', 'list')
        self.assertNotIn(password, out)


def record_starts(data):
    """The offsets at which the records of a data file start."""
    starts, at = [], 0
    while at + 24 <= len(data):
        starts.append(at)
        at += struct.unpack('>I', data[at + 12:at + 16])[0]
    return starts


class Damage(StoreTest):
    """A data file cut short, a damaged key file, and store files others may
    read: the damage is reported, and no update is made until the user
    repairs it."""

    def files(self):
        return self.home.file('KVLT_WYD.DAT'), self.home.file('KVLT_WYD.KEY')

    def read(self, path):
        with open(path, 'rb') as f:
            return f.read()

    def write(self, path, content):
        with open(path, 'wb') as f:
            f.write(content)

    def test_a_data_file_cut_short(self):
        self.set_profiles(['a', 'h:1', 'ua', 'pa'], ['b', 'h:2', 'ub', 'pb'],
                          ['c', 'h:3', 'uc', 'pc'])
        data_file, _ = self.files()
        whole = self.read(data_file)
        for cut in (1, 200, len(whole) // 2):
            with self.subTest(cut=cut):
                short = whole[:len(whole) - cut]
                self.write(data_file, short)
                offset = [at for at in record_starts(whole) if at < len(short)][-1]
                rc, out, err = self.run_tool('list')
                self.assertEqual(rc, 1, (out, err))
                self.assertIn('WARNING: The data file ends in an incomplete record at file position '
                              '%d: a part of the store is missing (restore the data file, or remove '
                              'the record with "compact")\n' % offset, out)
                refusal = ('Secure store call failed: The data file "%s" ends in an incomplete '
                           'record at file position %d (%d bytes); no update is made while it is '
                           'there. Restore the data file, or remove the incomplete record with the '
                           '"compact" command.\n' % (data_file, offset, len(short) - offset))
                for update in (['set', 'd', 'h:4', 'ud', 'pd'], ['delete', 'a'], ['changekey']):
                    rc, out, err = self.run_tool('-x', *update)
                    self.assertEqual((rc, err), (1, 'Error 91005: ' + refusal), update)
                    self.assertEqual(self.read(data_file), short, update)
        # The repair the user asks for: COMPACT removes the incomplete record.
        self.assertEqual(self.run_tool('compact'),
                         (0, 'WARNING: The incomplete record at the end of the data file was '
                             'removed\n', ''))
        self.ok('-x', 'set', 'b', 'h:2', 'ub', 'pb')
        self.assertEqual(self.run_tool('list', 'a', 'b'),
                         (0, profile_lines('a', 'h:1', 'ua') + profile_lines('b', 'h:2', 'ub'), ''))

    def test_empty_values_and_a_bare_record_preamble_read_safely(self):
        # An empty connection environment is stored with no payload bytes,
        # and a data file cut right behind a record's 24-byte preamble leaves
        # an incomplete record with no key bytes: both are read (under the
        # sanitizer build: without touching memory that is not there), and
        # the profiles behind them still list.
        self.set_profiles(['a', 'h:1', 'ua', 'pa'], ['b', '', 'ub', 'pb'],
                          ['c', 'h:3', 'uc', 'pc'])
        everything = (header(self.home) + profile_lines('A', 'h:1', 'ua') +
                      profile_lines('B', '', 'ub') + profile_lines('C', 'h:3', 'uc'))
        self.assertEqual(self.run_tool('list'), (0, everything, ''))
        data_file, _ = self.files()
        whole = self.read(data_file)
        warning = ('WARNING: The data file ends in an incomplete record at file position %d: a '
                   'part of the store is missing (restore the data file, or remove the record '
                   'with "compact")\n')
        self.write(data_file, whole[:24])
        self.assertEqual(self.run_tool('list'), (1, header(self.home) + warning % 0, ''))
        # Behind the last record's preamble: a fragment without key bytes may
        # be any key's append in progress, so each read is retried and then
        # fails as damaged content.
        last = record_starts(whole)[-1]
        self.write(data_file, whole[:last + 24])
        rc, out, err = self.run_tool('list')
        self.assertEqual(rc, 1, (out, err))
        self.assertIn(warning % last, out)
        self.assertTrue(err.startswith('Error 91005: Secure store call failed: Premature end of '
                                       'file when reading data header'), err)
        self.write(data_file, whole)
        self.assertEqual(self.run_tool('list'), (0, everything, ''))

    def test_a_damaged_key_file(self):
        self.set_profiles(['a', 'h:1', 'ua', 'pa'], ['b', 'h:2', 'ub', 'pb'])
        data_file, key_file = self.files()
        data, key = self.read(data_file), self.read(key_file)
        other = Home()
        try:
            self.assertEqual(run(['-x', 'set', 'o', 'h:9', 'uo', 'po'], other)[0], 0)
            other_key = self.read(other.file('KVLT_WYD.KEY'))
        finally:
            other.remove()
        # Seven bits of a key byte (the eighth is a parity bit DES ignores).
        flipped = key[:20] + bytes([key[20] ^ 0xFE]) + key[21:]
        lost = ''.join('WARNING: Record "WYD/%s/DB_PASSWORD" cannot be read: it was enciphered '
                       "under another key than the key file's (restore that key file, or delete "
                       'or set the profile again)\n' % k for k in 'AB')
        for name, damaged in (('flipped', flipped), ('empty', b''), ('another store\'s', other_key)):
            with self.subTest(name):
                self.write(key_file, damaged)
                self.assertEqual(self.run_tool('list'),
                                 (1, header(self.home) + lost + profile_lines('A', 'h:1', 'ua') +
                                  profile_lines('B', 'h:2', 'ub'), ''))
                for update in (['set', 'c', 'h:3', 'uc', 'pc'], ['changekey']):
                    rc, out, err = self.run_tool('-x', *update)
                    self.assertEqual(rc, 1, update)
                    self.assertIn('Secure store call failed: ', err, update)
                    self.assertEqual((self.read(data_file), self.read(key_file)), (data, damaged),
                                     update)
                # The right key file back: nothing was lost.
                self.write(key_file, key)
                self.assertEqual(self.run_tool('list')[0], 0)
                if HAVE_REFERENCE:
                    dump = reference(['--show-secrets', 'dump', self.home.store], self.home)[1]
                    self.assertEqual(dump, 'A env=h:1 user=ua password=pa\n'
                                           'B env=h:2 user=ub password=pb\n')
        # Or the user gives the lost passwords up: deleting the profiles (or
        # setting them again) is the repair.
        self.write(key_file, b'')
        self.ok('-x', 'delete', 'a')
        self.ok('-x', 'delete', 'b')
        self.ok('-x', 'set', 'c', 'h:3', 'uc', 'pc')
        self.assertEqual(self.run_tool('list'),
                         (0, header(self.home) + profile_lines('C', 'h:3', 'uc'), ''))

    def test_key_and_settings_files_others_may_read_are_refused(self):
        self.set_profiles(['a', 'h:1', 'ua', 'pa'])
        settings = os.path.join(self.home.path, '.calder', 'securestore.settings')
        for path in (self.home.file('KVLT_WYD.KEY'), settings):
            with self.subTest(path):
                os.chmod(path, 0o644)
                message = ('File "%s" is refused: group or others may read it (it must have mode '
                           '0600)' % path)
                for args in (['list'], ['-x', 'set', 'a', 'h:2', 'ua', 'pa']):
                    self.assertEqual(self.run_tool(*args),
                                     (1, 'Secure Store Error: (-3) %s\n' % message,
                                      error_line(91005, 'Secure store call failed: ' + message)),
                                     args)
                self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o644, 'left as it is')
                os.chmod(path, 0o600)
        self.assertEqual(self.run_tool('list', 'a'), (0, profile_lines('a', 'h:1', 'ua'), ''))


class LockAndRepair(StoreTest):
    """FORCEDUNLOCK, REMOVEREMNANT and a live holder of the lock."""

    HOLDER = b'StashBoxLock\x01\x01' + bytes(8) + b'holder'.ljust(24) + b'hhost'.ljust(24)
    HELD_BY = ('Update of the secure storage is locked for update by user "holder" from host '
               '"hhost" since "1970-01-01  00:00:00  UTC"')

    def hold_lock(self, content=b''):
        """A child that holds an open-file-description lock on the lock file
        and writes `content` into it."""
        path = self.home.file('KVLT_WYD.LCK')
        code = ('import fcntl, os, struct, sys\n'
                'fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)\n'
                'fcntl.fcntl(fd, 37, struct.pack("hhqqi", fcntl.F_WRLCK, 0, 0, 0, 0))\n'
                'os.write(fd, bytes.fromhex(sys.argv[2]))\n'
                'print("held", flush=True)\n'
                'sys.stdin.read()\n')
        child = subprocess.Popen([sys.executable, '-c', code, path, content.hex()],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.assertEqual(child.stdout.readline(), b'held\n')
        return child

    def test_forced_unlock(self):
        self.set_profiles(['k1', 'h:1', 'u', 'p'])
        lock = self.home.file('KVLT_WYD.LCK')
        self.assertEqual(self.run_tool('forcedunlock'), (0, 'No stale lock to be removed.\n', ''))
        complete = b'StashBoxLock\x01\x01' + bytes(8) + b' ' * 48
        for content, text in ((complete, 'WARNING: Removing UNEXPECTED lock.\n'),
                              (b'12345', 'WARNING: Removing CORRUPTED lock.\n')):
            with open(lock, 'wb') as f:
                f.write(content)
            self.assertEqual(self.run_tool('forcedunlock'), (0, text, ''))
            self.assertFalse(os.path.exists(lock))
        # A stale lock does not stop an update: it is taken over.
        with open(lock, 'wb') as f:
            f.write(complete)
        self.ok('-x', 'set', 'k2', 'h:2', 'u', 'p')
        self.assertFalse(os.path.exists(lock))

    def test_a_live_holder_is_neither_removed_nor_waited_for_long(self):
        self.set_profiles(['k1', 'h:1', 'u', 'p'])
        child = self.hold_lock()
        try:
            rc, out, err = self.run_tool('forcedunlock')
            self.assertEqual(rc, 1)
            self.assertIn('is held by a running process; it is not removed', err)
            self.assertTrue(os.path.exists(self.home.file('KVLT_WYD.LCK')))
            begin = time.monotonic()
            # The final error lines carry the whole message, at most 511 of
            # its characters a line.
            self.assertEqual(self.run_tool('-x', 'set', 'k1', 'h:2', 'u', 'p'),
                             (1, '', self.final_error_lines(LOCK_TIMEOUT_MESSAGE, 91009)))
            self.assertLess(time.monotonic() - begin, 20)
        finally:
            child.communicate(b'')
        self.assertEqual(self.run_tool('list', 'k1'), (0, profile_lines('k1', 'h:1', 'u'), ''))

    def test_the_first_update_of_a_store_tries_the_lock_once_and_names_the_holder(self):
        # A store without key file: its first update makes the key with one
        # try of the lock, before the SET's own lines.
        make_levels(self.home.store)
        child = self.hold_lock(self.HOLDER)
        try:
            begin = time.monotonic()
            self.assertEqual(self.run_tool('-v', '-x', 'set', 'k1', 'h:1', 'u', 'p'),
                             (1, 'Store directory: %s\n' % self.home.store * 2 +
                              'Execute CHANGEKEY command\n',
                              error_line(91005, 'Secure store call failed: ' + self.HELD_BY)))
            self.assertLess(time.monotonic() - begin, 5)
        finally:
            child.communicate(b'')
        self.assertFalse(os.path.exists(self.home.file('KVLT_WYD.DAT')))

    def test_a_link_planted_as_the_lock_file_is_reported_at_once(self):
        self.set_profiles(['k1', 'h:1', 'u', 'p'])
        lock = self.home.file('KVLT_WYD.LCK')
        target = os.path.join(self.home.path, 'elsewhere')
        with open(target, 'wb') as f:
            f.write(b'kept')
        os.symlink(target, lock)
        refused = error_line(91005, 'Secure store call failed: Lockfile at "%s" is refused: it is '
                             "a link or does not belong to the store's owner alone" % lock)
        for args in (['-x', 'set', 'k1', 'h:2', 'u', 'p'], ['list', 'k1']):
            begin = time.monotonic()
            rc, out, err = self.run_tool(*args)
            self.assertEqual((rc, err), (1, refused), args)
            self.assertLess(time.monotonic() - begin, 5, args)
        self.assertTrue(os.path.islink(lock))
        with open(target, 'rb') as f:
            self.assertEqual(f.read(), b'kept')

    def test_the_password_leaves_the_command_line_at_once(self):
        self.set_profiles(['k1', 'h:1', 'u', 'p'])
        password = 'Cmd-line-secret-42'
        # The SET waits behind a live holder, long after it read its command
        # line: what other processes see of it then.
        child = self.hold_lock(self.HOLDER)
        tool = subprocess.Popen(['wyduserstore', '-v', '-x', 'set', 'k1', 'h:2', 'u', password],
                                executable=WYD, env=self.home.env(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        try:
            for expected in ('Execute SET command', 'WYD/K1/DB_PASSWORD: ***', 'Store directory'):
                while True:
                    line = tool.stdout.readline().decode()
                    self.assertTrue(line, 'the tool ended early')
                    if line.startswith(expected):
                        break
            with open('/proc/%d/cmdline' % tool.pid, 'rb') as f:
                words = f.read().split(b'\0')
            self.assertNotIn(password.encode(), b' '.join(words))
            self.assertEqual(words[:8], [b'wyduserstore', b'-v', b'-x', b'set', b'k1', b'h:2', b'u',
                                         b'x' * len(password)])
        finally:
            child.communicate(b'')
            out, err = tool.communicate(timeout=TIMEOUT)
        self.assertEqual((tool.returncode, err), (0, b''), out)
        if HAVE_REFERENCE:
            dump = reference(['--show-secrets', 'dump', self.home.store], self.home)[1]
            self.assertIn('password=%s\n' % password, dump)

    def test_remove_remnant(self):
        self.set_profiles(['k1', 'h:1', 'u', 'p'])
        self.assertEqual(self.run_tool('removeremnant'), (0, '', ''))
        backup = self.home.file('KVLT_WYD.DA_')
        with open(backup, 'wb') as f:
            f.write(b'old')
        rc, out, err = self.run_tool('-x', 'set', 'k1', 'h:2', 'u', 'p')
        self.assertEqual(rc, 1)
        self.assertIn('Secure Store Error: (-6) The data file backup at location "%s" exists.'
                      % backup, out)
        # COMPACT and DELETE report the failure of their compaction.
        message = ('The data file backup at location "%s" exists. This indicates that a '
                   'previous conversion process terminated incompletely and the current data '
                   'file might be corrupt. Review the current status of the secure storage with '
                   'the "list" command. If necessary, restore the backup by renaming it to "%s" '
                   'and check again. When you have the correct file restored as data file, '
                   'delete the backup file manually.' % (backup, self.home.file('KVLT_WYD.DAT')))
        self.assertEqual(self.run_tool('compact'),
                         (1, 'Secure Store Error: (-6) %s\n' % message,
                          self.final_error_lines('Secure store call failed: ' + message)))
        self.assertEqual(self.run_tool('removeremnant'), (0, '', ''))
        self.assertFalse(os.path.exists(backup))
        self.ok('-x', 'set', 'k1', 'h:2', 'u', 'p')
        # The key backup's message is longer still; its final error lines
        # carry all of it too.
        key_backup = self.home.file('KVLT_WYD.KE_')
        shutil.copy(self.home.file('KVLT_WYD.KEY'), key_backup)
        message = ('The key file backup at location "%s" exists. This indicates that a '
                   'previous conversion process terminated incompletely and the current data '
                   'file might be corrupt. Review the current status of the secure storage with '
                   'the "list" command. If necessary, restore the backup by renaming it to "%s" '
                   'and check again. When you have the correct file restored as key file, '
                   'delete the backup file manually.' % (key_backup, self.home.file('KVLT_WYD.KEY')))
        self.assertEqual(self.run_tool('compact'),
                         (1, 'Secure Store Error: (-6) %s\n' % message,
                          self.final_error_lines('Secure store call failed: ' + message)))

    def final_error_lines(self, message, code=91005):
        """The final error lines of a message longer than one line's 511
        characters: broken at the last blank within the limit, the last line
        ending in "."."""
        lines, rest = [], message
        while len(rest) > 511:
            cut = rest.rindex(' ', 0, 512)
            lines.append(rest[:cut])
            rest = rest[cut + 1:]
        self.assertGreater(len(lines), 0, 'a message longer than one line')
        return 'Error %d: ' % code + '\n'.join(lines + [rest]) + '.\n'


class OtherStores(StoreTest):
    """LISTFROMDIR and ADDFROMDIR, WYD_USE_STORE_PATH and WYD_USE_IDENT, -u."""

    def test_list_and_add_from_a_directory(self):
        source = Home()
        try:
            make_levels(source.store)
            env = self.home.env(WYD_USE_STORE_PATH=source.store)
            for p in (['a', 'h:1', 'ua', 'pa'], ['b', 'h:2@DB', 'ub', 'pb']):
                self.assertEqual(run(['-x', 'set'] + p, self.home, env=env)[0], 0)
            self.set_profiles(['a', 'mine:1', 'me', 'mypw'])
            expected = ('DATA FILE       : %s/KVLT_WYD.DAT\nKEY FILE        : %s/KVLT_WYD.KEY\n\n'
                        % (source.store, source.store) + profile_lines('A', 'h:1', 'ua') +
                        profile_lines('B', 'h:2', 'ub', 'DB'))
            self.assertEqual(self.run_tool('listfromdir', source.store), (0, expected, ''))
            # The store is configured once.
            self.assertEqual(self.run_tool('-v', 'listfromdir', source.store),
                             (0, 'Store directory: %s\n' % source.store +
                              expected.replace('\n\n', '\n\nACTIVE RECORDS  : 7\n'
                                               'DELETED RECORDS : 0\n', 1), ''))
            out = self.ok('-x', 'addfromdir', source.store)
            self.assertEqual(out, expected.split('KEY A')[0] + 'Skip adding existing key "A"\n')
            self.assertEqual(self.run_tool('list'),
                             (0, header(self.home) + profile_lines('A', 'mine:1', 'me') +
                              profile_lines('B', 'h:2', 'ub', 'DB'), ''))
            empty = tempfile.mkdtemp()
            self.assertEqual(self.run_tool('listfromdir', empty),
                             (100, 'DATA FILE       : %s/KVLT_WYD.DAT\n\n' % empty, ''))
            shutil.rmtree(empty)
        finally:
            source.remove()

    def test_a_directory_that_does_not_exist_holds_no_profile(self):
        # Listed as an empty store (no lock file can be made there, and none
        # is needed: there is nothing to lock); nothing is created.
        missing = os.path.join(self.home.path, 'Ablage-\u00f6', 'store')
        empty = 'DATA FILE       : %s/KVLT_WYD.DAT\n\n' % missing
        cases = [
            (['listfromdir', missing], empty),
            (['-v', 'listfromdir', missing],
             'Store directory: %s\n' % missing + empty +
             'ACTIVE RECORDS  : 0\nDELETED RECORDS : 0\n'),
            (['-x', 'addfromdir', missing], empty),
        ]
        for args, out in cases:
            self.assertEqual(self.run_tool(*args), (100, out, ''), args)
            self.assertFalse(os.path.exists(os.path.dirname(missing)), args)

    def test_store_path_and_identity(self):
        target = tempfile.mkdtemp()
        try:
            env = self.home.env(WYD_USE_STORE_PATH=target)
            self.assertEqual(run(['-x', 'set', 'k', 'h:1', 'u', 'p'], self.home, env=env)[0], 0)
            self.assertTrue(os.path.exists(os.path.join(target, 'KVLT_WYD.DAT')))
            missing = os.path.join(target, 'missing')
            cases = [
                ({'WYD_USE_STORE_PATH': missing}, 91013,
                 'WYD_USE_STORE_PATH location does not exist: ' + missing),
                ({'WYD_USE_STORE_PATH': os.path.join(target, 'KVLT_WYD.DAT')}, 91002,
                 'File %s/KVLT_WYD.DAT exists and is not a directory, cannot read or store '
                 'profile data' % target),
                ({'WYD_USE_STORE_PATH': target, 'WYD_USE_IDENT': 'TEST-1'}, 91012,
                 'Both the environment variable WYD_USE_STORE_PATH: %s and the environment '
                 'variable WYD_USE_IDENT: TEST-1 cannot be set together.' % target),
            ]
            for extra, code, message in cases:
                self.assertEqual(run(['list'], self.home, env=self.home.env(**extra)),
                                 (1, '', error_line(code, message)), extra)
            # An identity replaces the host name; an invalid one counts as unset.
            env = self.home.env(WYD_USE_IDENT='TEST-1')
            self.assertEqual(run(['-x', 'set', 'k', 'h:1', 'u', 'p'], self.home, env=env)[0], 0)
            self.assertTrue(os.path.exists(Home.store_of(self.home, 'TEST-1')))
            env = self.home.env(WYD_USE_IDENT='bad ident')
            self.assertEqual(run(['list'], self.home, env=env)[0], 100)
        finally:
            shutil.rmtree(target, ignore_errors=True)

    def test_refused_directories(self):
        self.set_profiles(['k', 'h:1', 'u', 'p'])
        level = os.path.dirname(self.home.store)
        cases = [
            ('group-writable', lambda: os.chmod(level, 0o770), lambda: os.chmod(level, 0o700),
             'group or others may write it'),
            ('another owner', lambda: os.chown(level, 65534, -1), lambda: os.chown(level, 0, -1),
             'it belongs to another user'),
        ]
        for name, spoil, mend, reason in cases:
            spoil()
            try:
                self.assertEqual(self.run_tool('list'),
                                 (1, '', error_line(91014, 'Store directory %s is refused: %s'
                                                    % (level, reason))), name)
            finally:
                mend()
        moved = level + '.moved'
        os.rename(level, moved)
        os.symlink(moved, level)
        self.assertEqual(self.run_tool('list'),
                         (1, '', error_line(91014, 'Store directory %s is refused: it is a '
                                            'symbolic link' % level)))

    def test_other_users(self):
        self.set_profiles(['k', 'h:1', 'u', 'p'])
        me = pwd.getpwuid(os.geteuid()).pw_name
        self.assertEqual(run(['-u', 'no-such-user-here', 'list'], self.home),
                         (1, '', error_line(91001, "System call 'getpwnam_r' failed, "
                                            "rc=2:no such user account")))
        if os.geteuid() != 0:
            self.skipTest('needs root to act as another user')
        # Another user's store needs administrator rights. That user runs a
        # copy of the tool from a directory it can enter (the build tree may
        # lie where it cannot, under /root).
        nobody = 65534
        home = Home()
        programs = tempfile.mkdtemp(prefix='wyduserstore-program-')
        try:
            os.chmod(programs, 0o755)
            program = shutil.copy(WYD, os.path.join(programs, 'wyduserstore'))
            os.chmod(program, 0o755)
            os.chown(home.path, nobody, nobody)
            self.assertEqual(run(['-u', me, 'list'], home, program=program, user=nobody),
                             (1, '', error_line(91006, 'Administrative privileges required')))
        finally:
            home.remove()
            shutil.rmtree(programs, ignore_errors=True)
        # -u with one's own name is the own store (its home from the user
        # database); the store is handed back to the user after the update.
        account_home = pwd.getpwuid(os.geteuid()).pw_dir
        self.assertTrue(account_home)


def make_levels(path):
    """Makes `path` and every missing level above it with mode 0700."""
    missing = []
    while not os.path.exists(path):
        missing.append(path)
        path = os.path.dirname(path)
    for level in reversed(missing):
        os.mkdir(level, 0o700)


def store_of(home, ident):
    return os.path.join(home.path, '.calder', '.wyd', ident, 'S-1-22-1-%d' % os.geteuid())


Home.store_of = staticmethod(store_of)


class ReadOnly(StoreTest):
    """A store on a read-only file system (a read-only bind mount in a mount
    namespace of its own) is read without its lock file, which cannot be
    made there; updates fail and say why."""

    def run_read_only(self, *args, program=None):
        script = 'mount --bind "$0" "$0" && mount -o remount,ro,bind "$0" && exec "$@"'
        done = subprocess.run(['unshare', '-m', '--propagation', 'private', 'sh', '-c', script,
                               self.home.path] + (program or [WYD]) + list(args),
                              env=self.home.env(), capture_output=True, timeout=TIMEOUT)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def test_a_read_only_store_is_listed(self):
        if shutil.which('unshare') is None:
            self.skipTest('unshare is not installed')
        probe = self.run_read_only('touch "$0/probe"', self.home.path, program=['sh', '-c'])
        if 'Read-only file system' not in probe[2]:
            self.skipTest('no read-only bind mount here: %s' % (probe,))
        self.set_profiles(['a', 'h:1', 'ua', 'pa'], ['b', 'h:2@DB', 'ub', 'pb'])
        lock = self.home.file('KVLT_WYD.LCK')
        everything = (header(self.home) + profile_lines('A', 'h:1', 'ua') +
                      profile_lines('B', 'h:2', 'ub', 'DB'))
        self.assertEqual(self.run_read_only('list'), (0, everything, ''))
        self.assertEqual(self.run_read_only('list', 'b', 'c'),
                         (100, profile_lines('b', 'h:2', 'ub', 'DB') + 'KEY c NOT FOUND\n', ''))
        self.assertEqual(self.run_read_only('-x', 'set', 'c', 'h:3', 'uc', 'pc'), (1, '', error_line(
            91005, 'Secure store call failed: Unable to open "%s" for write (the file system is '
                   'read-only)' % lock)))
        self.assertFalse(os.path.exists(lock))


class Terminal(StoreTest):
    """The password prompt of -i through a pseudo-terminal."""

    def spawn(self, args):
        pid, master = pty.fork()
        if pid == 0:
            os.execve(WYD, ['wyduserstore'] + args, self.home.env())
        return pid, master

    def read_until(self, master, text, seconds=20):
        """What the terminal shows until `text` (None: until the program's end)."""
        got = b''
        deadline = time.monotonic() + seconds
        while text is None or text.encode() not in got:
            left = deadline - time.monotonic()
            if left <= 0:
                self.fail('no %r in %r' % (text, got))
            ready, _, _ = select.select([master], [], [], left)
            if ready:
                chunk = read_chunk(master)
                if not chunk:
                    break
                got += chunk
        return got

    def wait(self, pid, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done == pid:
                return status
            time.sleep(0.02)
        os.kill(pid, signal.SIGKILL)
        self.fail('the tool did not end')

    def echo(self, master):
        return bool(termios.tcgetattr(master)[3] & termios.ECHO)

    def test_what_a_terminal_shows_without_a_profile_or_a_store(self):
        # In an empty HOME: a delete that finds nothing shows nothing; a
        # folder that does not exist lists as an empty store; -H names what
        # stands in for it. Standard output and error share the terminal.
        missing = os.path.join(self.home.path, 'no-store')
        cases = [
            (['delete', 'nokey'], 100, ''),
            (['listfromdir', missing], 100, 'DATA FILE       : %s/KVLT_WYD.DAT\n\n' % missing),
            (['-H', 'myhost', 'list'], 1, error_line(91113, 'Option -H is invalid for Windows')),
        ]
        for args, code, shown in cases:
            pid, master = self.spawn(args)
            try:
                got = self.read_until(master, None)
                status = self.wait(pid)
            finally:
                os.close(master)
            self.assertEqual((os.waitstatus_to_exitcode(status), got.decode()),
                             (code, shown.replace('\n', '\r\n')), args)

    def test_prompt_without_echo(self):
        pid, master = self.spawn(['-i', '-x', 'set', 'k1', 'h:1', 'u1'])
        try:
            self.read_until(master, 'Password:')
            self.assertFalse(self.echo(master), 'echo off while the password is typed')
            os.write(master, b'typed secret\n')
            status = self.wait(pid)
            rest = self.read_until(master, '\n') if self.echo(master) else b''
            self.assertNotIn(b'typed secret', rest)
            self.assertTrue(self.echo(master), 'echo back on')
        finally:
            os.close(master)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        self.assertEqual(self.run_tool('list', 'k1'), (0, profile_lines('k1', 'h:1', 'u1'), ''))
        if HAVE_REFERENCE:
            out = reference(['--show-secrets', 'dump', self.home.store], self.home)[1]
            self.assertIn('password=typed%20secret', out)

    def test_interrupt_restores_the_echo(self):
        pid, master = self.spawn(['-i', '-x', 'set', 'k1', 'h:1', 'u1'])
        try:
            self.read_until(master, 'Password:')
            self.assertFalse(self.echo(master))
            os.write(master, b'\x03')  # Ctrl-C
            status = self.wait(pid)
            self.assertTrue(self.echo(master), 'echo back on after Ctrl-C')
        finally:
            os.close(master)
        self.assertEqual(os.waitstatus_to_exitcode(status), -signal.SIGINT)

    def test_input_that_is_no_terminal(self):
        for typed, stored in ((b'from a pipe\n', 'from%20a%20pipe'), (b'no line end', 'no%20line%20end'),
                              (b'crlf\r\n', 'crlf'), (b'\n', '')):
            rc, out, err = self.run_tool('-i', '-x', 'set', 'k1', 'h:1', 'u1', stdin=typed)
            self.assertEqual((rc, out, err), (0, 'Password:', ''), typed)
            if HAVE_REFERENCE:
                dump = reference(['--show-secrets', 'dump', self.home.store], self.home)[1]
                self.assertIn('password=%s\n' % stored, dump, typed)
        # An input that ends before anything holds no password, not an empty
        # one: nothing is stored.
        self.assertEqual(self.run_tool('-i', '-x', 'set', 'k2', 'h:1', 'u1', stdin=b''),
                         (1, 'Password:', error_line(91201, "System call 'read' failed, "
                                                    'rc=61:No data available')))
        self.assertEqual(self.run_tool('list', 'k2'), (100, 'KEY k2 NOT FOUND\n', ''))


class Readme(StoreTest):
    """The README's session with the tool, replayed in an empty HOME."""

    def session(self):
        """The README's commands with the lines each shows after it."""
        with open(os.path.join(SOURCE, 'README.md'), encoding='utf-8') as f:
            section = f.read().split('\n## Connection profiles with `wyduserstore`\n', 1)[1]
        steps, in_block = [], False
        for text in section.split('\n## ', 1)[0].splitlines():
            if text.startswith('    $ '):
                in_block = True
                steps.append((text[6:], []))
            elif in_block and (text.startswith('    ') or text == ''):
                steps[-1][1].append(text[4:])
            else:
                in_block = False
        return steps

    def test_the_session_prints_what_it_shows(self):
        steps = self.session()
        self.assertGreaterEqual(len(steps), 5, steps)
        for command, shown in steps:
            args = shlex.split(command)
            self.assertEqual(args[0], 'wyduserstore', command)
            # The store of the README's user is this test's; a password
            # asked for is typed (without echo: the README shows none).
            expected = re.sub(r'/home/\w+/\.calder/\.wyd/\w+/S-1-22-1-\d+', self.home.store,
                              '\n'.join(shown).rstrip('\n'))
            rc, out, err = self.run_tool(*args[1:], stdin=b'typed secret\n')
            self.assertEqual((rc, out.rstrip('\n'), err), (0, expected, ''), command)


@unittest.skipUnless(HAVE_REFERENCE, 'the store reference is not in this source tree')
class Reference(StoreTest):
    """The store files against the independent reference, both ways."""

    def test_files_the_tool_writes_read_in_the_reference(self):
        self.set_profiles(['k1', 'h:1', 'u1', 'p1'], ['k2', 'h:2@DB2', 'u2', 'p 2'])
        self.ok('-x', 'set', 'k1', 'h:1b', 'u1b', 'p1b')  # one replaced
        self.ok('-x', 'set', 'k3', 'h:3', 'u3', 'p3')
        self.ok('-x', 'delete', 'k3')
        out = reference(['--show-secrets', 'dump', self.home.store], self.home)[1]
        self.assertEqual(out, 'K1 env=h:1b user=u1b password=p1b\n'
                              'K2 env=h:2 database=DB2 user=u2 password=p%202\n')
        self.ok('-x', 'changekey')
        self.assertEqual(reference(['--show-secrets', 'dump', self.home.store], self.home)[1], out)

    def test_files_the_reference_writes_read_in_the_tool(self):
        make_levels(self.home.store)
        reference(['settings', '--create'], self.home)
        reference(['write', self.home.store, 'RK1 env=r:1 user=ru1 password=rp1',
                   'RK2 env=r:2 database=RDB user=ru2 password=rp2', '--key', 'random'], self.home)
        self.assertEqual(self.run_tool('list'),
                         (0, header(self.home) + profile_lines('RK1', 'r:1', 'ru1') +
                          profile_lines('RK2', 'r:2', 'ru2', 'RDB'), ''))
        # The passwords read by the tool's reader, written again by it and
        # read by the reference.
        other = tempfile.mkdtemp()
        try:
            env = self.home.env(WYD_USE_STORE_PATH=other)
            self.assertEqual(run(['-x', 'addfromdir', self.home.store], self.home, env=env)[0], 0)
            out = reference(['--show-secrets', 'dump', other], self.home)[1]
            self.assertEqual(out, 'RK1 env=r:1 user=ru1 password=rp1\n'
                                  'RK2 env=r:2 database=RDB user=ru2 password=rp2\n')
        finally:
            shutil.rmtree(other)
        # A record the reference appends is read by the tool, and the other
        # way round.
        reference(['put', self.home.store, 'WYD/RK1/DB_USER', 'appended', '--plain'], self.home)
        self.assertEqual(self.run_tool('list', 'rk1'), (0, profile_lines('rk1', 'r:1', 'appended'), ''))

    def test_a_flipped_byte_fails_both_readers(self):
        self.set_profiles(['k1', 'h:1', 'u1', 'p1'])
        data = self.home.file('KVLT_WYD.DAT')
        with open(data, 'rb') as f:
            clean = f.read()
        # One byte of each field the checksum covers, in each record.
        lengths = []
        at = 0
        while at + 24 <= len(clean):
            lengths.append((at, struct.unpack('>I', clean[at + 12:at + 16])[0]))
            at += lengths[-1][1]
        offsets = [start + field for start, length in lengths for field in (30, 100, 150, 160, length - 1)]

        def probe(offset):
            home = Home()
            try:
                shutil.copytree(self.home.path, home.path, dirs_exist_ok=True)
                reference(['flip', home.file('KVLT_WYD.DAT'), str(offset)], home)
                tool = run(['list', 'k1'], home)
                records = reference(['records', home.store], home, check=False)[1]
                return offset, tool, records
            finally:
                home.remove()

        with ThreadPoolExecutor(max_workers=4) as pool:
            for offset, tool, records in pool.map(probe, offsets):
                self.assertEqual(tool[:2], (1, ''), offset)
                self.assertTrue(tool[2].startswith('Error 91005: Secure store call failed: '
                                                   'Checksum over data header and payload '
                                                   'incorrect <-- Waiting cycle number 4'),
                                (offset, tool[2]))
                # The reference reads every record and reports its checksum.
                self.assertIn('checksum=bad', records, offset)


class CrashSafety(StoreTest):
    """The process killed at every write step of SET, DELETE and COMPACT."""

    OLD = {'A': ('old:1', 'olduser'), 'B': ('b:1', 'buser')}

    def prepare(self):
        self.set_profiles(['a', 'old:1', 'olduser', 'oldpw'], ['b', 'b:1', 'buser', 'bpw'],
                          ['c', 'c:1', 'cuser', 'cpw'])
        self.ok('-x', 'set', 'c', 'c:2', 'cuser', 'cpw2')  # a deleted record to compact

    def steps(self, args):
        home = Home()
        try:
            shutil.copytree(self.home.path, home.path, dirs_exist_ok=True)
            report = os.path.join(home.path, 'steps')
            env = home.env(WYD_TEST_WRITE_STEPS_FILE=report)
            rc = run(args, home, program=STOPPABLE, env=env)[0]
            self.assertEqual(rc, 0, args)
            with open(report) as f:
                return int(f.read())
        finally:
            home.remove()

    def profiles_read_by_the_tool(self, home):
        """The profiles as the tool reads them, from its LIST."""
        rc, out, err = run(['list'], home)
        self.assertIn(rc, (0, 100), err)
        found = {}
        for key, env, user in re.findall(r'KEY (\S+)\n  ENV : (\S+)\n  USER: (\S+)\n', out):
            found[key] = (env, user)
        return found

    def check(self, args, allowed):
        """Kills `args` at each of its steps; each profile afterwards is one of
        `allowed[key]` (None: absent)."""
        total = self.steps(args)
        self.assertGreater(total, 2, args)

        def at(step):
            home = Home()
            try:
                shutil.copytree(self.home.path, home.path, dirs_exist_ok=True)
                env = home.env(WYD_TEST_STOP_AT_WRITE_STEP=str(step))
                rc = run(args, home, program=STOPPABLE, env=env)[0]
                found = self.profiles_read_by_the_tool(home)
                # The store opens for updates again.
                after = run(['-x', 'set', 'z', 'z:1', 'zuser', 'zpw'], home)
                return step, rc, found, after
            finally:
                home.remove()

        with ThreadPoolExecutor(max_workers=4) as pool:
            for step, rc, found, after in pool.map(at, range(1, total + 1)):
                self.assertEqual(rc, -signal.SIGKILL, 'step %d' % step)
                for key, choices in allowed.items():
                    self.assertIn(found.get(key), choices, 'step %d of %s: %s' % (step, args, key))
                self.assertEqual(after, (0, '', ''), 'step %d' % step)

    def test_set(self):
        self.prepare()
        self.check(['-x', 'set', 'a', 'new:1', 'newuser', 'newpw'],
                   {'A': [('old:1', 'olduser'), ('new:1', 'newuser')], 'B': [('b:1', 'buser')],
                    'C': [('c:2', 'cuser')]})

    def test_delete(self):
        self.prepare()
        self.check(['-x', 'delete', 'b'],
                   {'A': [('old:1', 'olduser')], 'B': [('b:1', 'buser'), None],
                    'C': [('c:2', 'cuser')]})

    def test_compact(self):
        self.prepare()
        self.check(['compact'], {'A': [('old:1', 'olduser')], 'B': [('b:1', 'buser')],
                                 'C': [('c:2', 'cuser')]})


class Concurrency(StoreTest):
    """Sixteen processes updating one store at once lose no update; a reader
    during COMPACT always finds its profile."""

    def test_sixteen_processes(self):
        # The first update of a store makes its key file with one try of the
        # lock: it runs alone.
        self.ok('-x', 'changekey')

        def one(i):
            return run(['set', 'key%02d' % i, 'host%02d:1' % i, 'user%02d' % i, 'pw%02d' % i],
                       self.home)

        with ThreadPoolExecutor(max_workers=16) as pool:
            results = list(pool.map(one, range(16)))
        for i, result in enumerate(results):
            self.assertEqual(result, (0, '', ''), i)
        out = self.ok('list')
        for i in range(16):
            self.assertIn(profile_lines('KEY%02d' % i, 'host%02d:1' % i, 'user%02d' % i), out)
        if HAVE_REFERENCE:
            dump = reference(['--show-secrets', 'dump', self.home.store], self.home)[1]
            for i in range(16):
                self.assertIn('KEY%02d env=host%02d:1 user=user%02d password=pw%02d\n'
                              % (i, i, i, i), dump)


    def test_a_listing_during_a_delete_shows_the_store_before_or_after_it(self):
        # Each round deletes B while a listing of every key runs; the listing
        # holds the store lock around the status and the profile reads, so it
        # shows B whole or not at all, never "KEY B NOT FOUND".
        self.set_profiles(['a', 'h:1', 'ua', 'pa'], ['c', 'h:3', 'uc', 'pc'])
        before = (header(self.home) + profile_lines('A', 'h:1', 'ua') +
                  profile_lines('B', 'h:2', 'ub') + profile_lines('C', 'h:3', 'uc'))
        after = (header(self.home) + profile_lines('A', 'h:1', 'ua') +
                 profile_lines('C', 'h:3', 'uc'))
        with ThreadPoolExecutor(max_workers=2) as pool:
            for round_ in range(20):
                self.ok('-x', 'set', 'b', 'h:2', 'ub', 'pb')
                deleting = pool.submit(self.run_tool, '-x', 'delete', 'b')
                listing = pool.submit(self.run_tool, 'list')
                self.assertEqual(deleting.result(), (0, '', ''), round_)
                rc, out, err = listing.result()
                self.assertEqual((rc, err), (0, ''), (round_, out))
                self.assertIn(out, (before, after), round_)

    def test_a_reader_during_compact_finds_its_profile(self):
        self.set_profiles(['k1', 'h:1', 'u1', 'p1'], ['k2', 'h:2', 'u2', 'p2'])
        self.ok('-x', 'set', 'k2', 'h:3', 'u2', 'p2')  # deleted records to compact
        done = threading.Event()
        compacted = []

        def compacting():
            try:
                for _ in range(4):
                    compacted.append(self.run_tool('compact'))
            finally:
                done.set()

        def reading():
            reads = []
            while not done.is_set() or not reads:
                reads.append(self.run_tool('list', 'k1'))
            return reads

        with ThreadPoolExecutor(max_workers=3) as pool:
            readers = [pool.submit(reading) for _ in range(2)]
            pool.submit(compacting).result()
            reads = [r for reader in readers for r in reader.result()]
        self.assertEqual(compacted, [(0, '', '')] * 4)
        for result in reads:
            self.assertEqual(result, (0, profile_lines('k1', 'h:1', 'u1'), ''))


if __name__ == '__main__':
    WYD, STOPPABLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
