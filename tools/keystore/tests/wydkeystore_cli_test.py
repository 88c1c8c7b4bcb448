#!/usr/bin/python3
"""wydkeystore as a user runs it.

Runs the real program with argument vectors, standard input and an
environment of its own (a temporary HOME and KRYFORDIR) and compares exit
code and output byte for byte. Key pairs come from `openssl genpkey`; the
exported private values are decrypted here independently (hashlib's
PBKDF2, the hmac module, `openssl enc`) and every key read back is checked
with `openssl pkey`.

Usage: wydkeystore_cli_test.py WYDKEYSTORE WYDKEYSTORE_STOPPABLE [Test...]

WYDKEYSTORE_STOPPABLE is the same program with a switch that kills it at
a chosen write step, for the crash tests.
"""

import base64
import fcntl
import hashlib
import hmac
import os
import re
import resource
import select
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest
import uuid
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..',
                                'testing_support'))
from pseudo_terminal import pending_output  # noqa: E402

PROGRAM = None
STOPPABLE = None
TIMEOUT = 120
PASSWORD = 'Keystore2026'
WEAK = ('The password must be at least eight characters long and contain at least one lower case '
        'character, one upper case character, and one number.')
USAGE = ''.join(line + '\n' for line in [
    'Usage: wydkeystore [options] command [arguments] ',
    '',
    'Options:',
    '  -h              this help message',
    '  -p              password to decrypt an encrypted key store',
    '  -v              verbose mode, print operations done',
    '  --version       print version information',
    '',
    'Commands (the command name is case insensitive):',
    '',
    '  Export [--uuid] <NAME>[,<NAME2>,...] <FILENAME> [<PASSWORD>]',
    '        Export the specified key or keys to a file.',
    "        <NAME>        The name of the key to be exported; '*' and '?' wildcards may be",
    '                      used to export all keys matching the pattern. A list of key names',
    '                      separated by commas may be supplied and each name in the list may',
    '                      contain wildcards.',
    '        <FILENAME>    The file to export the key to.',
    '        <PASSWORD>    Optional password to encrypt the private key in the exported file',
    '        --uuid        Keys are specified by UUID rather than by name. Wildcards are not',
    '                      supported for UUIDs.',
    '',
    '  Help',
    '        Print help message.',
    '',
    '  Import <FILENAME> [<PASSWORD>]',
    '        Import one or more keys from a file.',
    '        <FILENAME>    The file that contains the key to be imported.',
    '        <PASSWORD>    Password that the private key in the import file was encrypted with.',
    '',
    '  List',
    '        List all the keys in the store.',
    '',
    '  Remove [--uuid] <NAME>[,<NAME2>,...]',
    "        Removes the key <NAME> from the key store; '*' and '?' wildcards may be used to",
    '        remove all keys matching the pattern. A list of key names separated by commas may',
    '        be supplied and each name in the list may contain wildcards.',
    '        --uuid        Keys are specified by UUID rather than by name. Wildcards are not',
    '                      supported for UUIDs.',
    '',
    # The lines after the usage text: the command and options it leaves out.
    '  Add <KEY>',
    "        Add one key to the key store; <KEY> is the key's text: ID, Name, DatabaseName,",
    '        Type, Algorithm, PrivateValue (or EncryptedPrivateValue) and PublicValue, separated',
    '        by commas, as Export writes it.',
    '',
    'More options:',
    "  --filename <FILE>   use the key store file <FILE> instead of the user's key store",
    '  --skip-validation   Add and Import store key pairs without checking them',
    '',
    'The environment variable KRYFORDIR must name an existing folder: the cryptographic',
    'library keeps its key files there, and without it no key store can be opened.',
])

# The line after a refused key value.
KEY_FORMS = ('PrivateValue takes an RSA private key as PKCS #8 and PublicValue its public key as X.509 '
             'SubjectPublicKeyInfo, each DER bytes in hexadecimal (openssl pkcs8 -topk8 -nocrypt -outform DER '
             'turns a PKCS #1 private key into PKCS #8).\n')
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'README.md')

DAMAGED = ('Error: The key store file is damaged: keys in it cannot be read. Restore the file '
           'from a copy, or give those keys up with "Remove --uuid <ID>" (each ID that List names '
           'as failed).\n')
DAMAGED_NO_ADD = ('Error: The key store file is damaged: keys in it cannot be read. No key is added '
                  'until it is repaired. Restore the file from a copy, or give those keys up with '
                  '"Remove --uuid <ID>" (each ID that List names as failed).\n')

_PAIRS = []


def openssl(*args, data=None):
    return subprocess.run(['openssl', *args], input=data, capture_output=True, check=True,
                          timeout=TIMEOUT).stdout


def key_pair(n):
    """The n-th key pair of the run: (private PKCS #8 DER, public SPKI DER)."""
    while len(_PAIRS) <= n:
        traditional = openssl('genpkey', '-algorithm', 'RSA', '-pkeyopt', 'rsa_keygen_bits:2048',
                              '-outform', 'DER')
        private = openssl('pkcs8', '-topk8', '-nocrypt', '-inform', 'DER', '-outform', 'DER',
                          data=traditional)
        public = openssl('pkey', '-inform', 'DER', '-pubout', '-outform', 'DER', data=private)
        _PAIRS.append((private, public))
    return _PAIRS[n]


def key_text(key_id, name, n=0, database=None, private=None, public=None, extra=''):
    private_der, public_der = key_pair(n)
    text = 'ID=%s,\nName=%s,\n' % (key_id, name)
    if database is not None:
        text += 'DatabaseName=%s,\n' % database
    text += 'Type=KeyPair,\nAlgorithm=RSA-OAEP-2048,\n'
    text += 'PrivateValue=%s,\n' % (private if private is not None else private_der.hex())
    text += extra
    text += 'PublicValue=%s\n;\n' % (public if public is not None else public_der.hex())
    return text


def encrypt_private_value(private, password):
    """An EncryptedPrivateValue made here: PBKDF2 from hashlib, AES from openssl."""
    salt = os.urandom(16)
    key = hashlib.pbkdf2_hmac('sha256', password.encode(), salt, 25000, 32)
    padded = private + bytes(-len(private) % 16)
    cipher = openssl('enc', '-e', '-aes-256-cbc', '-K', key.hex(), '-iv', '00' * 16, '-nopad', data=padded)
    value = bytes(2) + salt + hmac.new(key, private, hashlib.sha256).digest() + struct.pack('<I', len(private))
    return base64.b64encode(value + cipher).decode()


def decrypt_private_value(text, password):
    """The private key bytes of an EncryptedPrivateValue, decrypted here."""
    value = base64.b64decode(text)
    assert value[0] == 0 and value[1] == 0
    salt, mac = value[2:18], value[18:50]
    (n,) = struct.unpack('<I', value[50:54])
    key = hashlib.pbkdf2_hmac('sha256', password.encode(), salt, 25000, 32)
    plain = openssl('enc', '-d', '-aes-256-cbc', '-K', key.hex(), '-iv', '00' * 16, '-nopad',
                    data=value[54:54 + (n + 15) // 16 * 16])[:n]
    assert hmac.new(key, plain, hashlib.sha256).digest() == mac, 'HMAC'
    return plain


class KeyStoreToolTest(unittest.TestCase):

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix='wydkeystore-')
        self.keyfiles = os.path.join(self.home, 'keyfiles')
        os.mkdir(self.keyfiles)

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def environment(self, **more):
        environment = {'HOME': self.home, 'KRYFORDIR': self.keyfiles, 'PATH': os.environ.get('PATH', '')}
        environment.update(more)
        return environment

    def run_tool(self, *args, stdin='', env=None, program=None, preexec=None, prefix=()):
        result = subprocess.run([program or PROGRAM, *prefix, *args], input=stdin.encode(), capture_output=True,
                                env=self.environment(**(env or {})), timeout=TIMEOUT, cwd=self.home,
                                preexec_fn=preexec)
        return result.returncode, result.stdout.decode('utf-8', 'replace'), result.stderr.decode()

    def default_store(self):
        return os.path.join(self.home, '.calder', '.wyd', socket.gethostname(),
                            'S-1-22-1-%d' % os.geteuid(), 'wydkeystore.dat')

    def store(self, name='store.dat'):
        return os.path.join(self.home, name)

    def add(self, key_id, name, n=0, store=None, password=PASSWORD, **kwargs):
        rc, out, err = self.run_tool('-p', password, '--filename', store or self.store(), 'Add',
                                     key_text(key_id, name, n, **kwargs))
        self.assertEqual((rc, out, err), (0, "Added key '%s' with ID '%s'.\n" % (name, key_id), ''))

    def listing(self, store=None, password=PASSWORD):
        rc, out, err = self.run_tool('-p', password, '--filename', store or self.store(), 'list')
        self.assertEqual((rc, err), (0, ''), out)
        return out


class Usage(KeyStoreToolTest):

    def test_usage_help_version_and_command_line_errors(self):
        # The usage text asked for is a success; after a command line the
        # tool cannot run (an unknown command or option, a missing value, a
        # wrong number of arguments) the same text ends in a failure.
        cases = [
            ([], 0, USAGE),
            (['-h'], 0, USAGE),
            (['help'], 0, USAGE),
            (['-x'], 255, 'Invalid option: -x\n' + USAGE),
            (['bogus'], 255, 'Invalid command: bogus\n' + USAGE),
            (['-p'], 255, 'Missing password value for -p option.\n' + USAGE),
            (['--filename'], 255, 'Missing value for --filename option.\n' + USAGE),
            (['ADD'], 255, 'Error: Invalid number of arguments for Add command.\n\n' + USAGE),
            (['export', 'a'], 255,
             'Error: Invalid number of arguments for Export command.\n\n' + USAGE),
            (['export', '--uuid', 'a', 'f', 'p', 'x'], 255,
             'Error: Invalid number of arguments for Export command.\n\n' + USAGE),
            (['import'], 255, 'Error: Invalid number of arguments for Import command.\n\n' + USAGE),
            (['Remove', '--UUID'], 255,
             'Error: Invalid number of arguments for Remove command.\n\n' + USAGE),
            (['--version'], 0, 'wydkeystore 1.0.0\n'),
        ]
        for args, code, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.run_tool(*args), (code, expected, ''))
        self.assertFalse(os.path.exists(os.path.join(self.home, '.calder', '.wyd')))


    def test_passwords_on_the_command_line_are_neither_empty_nor_unbounded(self):
        key_id = str(uuid.uuid4())
        self.add(key_id, 'k')
        good = open(self.store(), 'rb').read()
        export = self.store('out.txt')
        with open(self.store('in.txt'), 'w') as f:
            f.write(key_text(str(uuid.uuid4()), 'other'))
        longest, longer = 'Aa1' * 341 + 'x', 'Aa1' * 342  # 1024 and 1026 bytes
        cases = [
            (['-p', '', 'list'], 'Error: The password given with -p is empty.\n'),
            (['-p', longer, 'list'], 'Error: The password given with -p is longer than 1024 bytes.\n'),
            (['-p', longer, 'Add', key_text(str(uuid.uuid4()), 'x')],
             'Error: The password given with -p is longer than 1024 bytes.\n'),
            (['-p', PASSWORD, 'export', 'k', export, longer],
             'Error: The password given with the command is longer than 1024 bytes.\n'),
            (['-p', PASSWORD, 'import', self.store('in.txt'), longer],
             'Error: The password given with the command is longer than 1024 bytes.\n'),
            # The longest password allowed is only a wrong one.
            (['-p', longest, 'list'], 'Error: Password is incorrect.\n'),
        ]
        for args, message in cases:
            with self.subTest(args=[a[:20] for a in args]):
                self.assertEqual(self.run_tool('--filename', self.store(), *args), (255, message, ''))
                self.assertEqual(open(self.store(), 'rb').read(), good)
        self.assertEqual(self.listing(), '%s  k\n' % key_id)

    def test_without_a_key_file_folder_the_user_is_told_to_set_kryfordir(self):
        self.add(str(uuid.uuid4()), 'k')
        not_a_folder = self.store()
        hints = [
            (None, 'KRYFORDIR must name an existing folder (the cryptographic library\'s key-file '
                   'folder): it is not set.\n'),
            (self.store('missing'), 'KRYFORDIR must name an existing folder (the cryptographic '
                                    'library\'s key-file folder): "%s" is not one.\n'
                                    % self.store('missing')),
            (not_a_folder, 'KRYFORDIR must name an existing folder (the cryptographic library\'s '
                           'key-file folder): "%s" is not one.\n' % not_a_folder),
        ]
        provider = 'Error: Failed to load the crypto provider.\n'
        not_initialized = ('Error 200602: Vaultcore Provider was not initialized because '
                           'libtessancrypto was not found.\n')
        for value, hint in hints:
            with self.subTest(KRYFORDIR=value):
                environment = self.environment()
                del environment['KRYFORDIR']
                if value is not None:
                    environment['KRYFORDIR'] = value
                def run(*args):
                    done = subprocess.run([PROGRAM, '-p', PASSWORD, '--filename', self.store(), *args],
                                          capture_output=True, env=environment, timeout=TIMEOUT,
                                          cwd=self.home)
                    return done.returncode, done.stdout.decode(), done.stderr.decode()
                self.assertEqual(run('list'), (255, provider + hint, ''))
                self.assertEqual(run('--skip-validation', 'Add', key_text(str(uuid.uuid4()), 'x')),
                                 (255, provider + hint, ''))
                # Validating a key pair needs the provider first: its error
                # reaches the last-resort handler on standard error.
                self.assertEqual(run('Add', key_text(str(uuid.uuid4()), 'x')),
                                 (255, '', not_initialized + hint))


class Commands(KeyStoreToolTest):

    def test_a_first_add_asks_for_a_strong_store_password_twice(self):
        key_id = str(uuid.uuid4())
        stdin = 'abcdefgh1\n' + 'Abcdefg1x\nOther12345\n' + '\n' + 'Abcdefg1x\nAbcdefg1x\n'
        rc, out, err = self.run_tool('Add', key_text(key_id, 'first key', database='DB1'), stdin=stdin)
        self.assertEqual((rc, err), (0, ''))
        self.assertEqual(out, 'Enter password for key store:Error: Weak password. ' + WEAK + '\n'
                         'Enter password for key store:Reenter password for key store:'
                         "Supplied passwords don't match.\n"
                         'Enter password for key store:Error: No password. ' + WEAK + '\n'
                         'Enter password for key store:Reenter password for key store:'
                         "Added key 'first key' with ID '%s'.\n" % key_id)
        path = self.default_store()
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        self.assertEqual(open(path, 'rb').read(14), b'WYDObjectStore')
        # The password is asked for when -p is missing.
        rc, out, err = self.run_tool('LIST', 'extra', 'words', stdin='Abcdefg1x\n')
        self.assertEqual((rc, out, err), (0, 'KeyStore password:%s  first key  DB1\n' % key_id, ''))
        # List, Remove and Export never create a store.
        missing = self.store('missing.dat')
        for args in (['list'], ['remove', 'x'], ['export', 'x', self.store('out.txt'), PASSWORD]):
            rc, out, _ = self.run_tool('-p', PASSWORD, '--filename', missing, *args)
            self.assertEqual(rc, 255, args)
            self.assertTrue(out.startswith('Error: Could not open key store ('), out)
            self.assertFalse(os.path.exists(missing))

    def test_a_store_not_made_yet_is_named_with_the_command_that_makes_it(self):
        """In an empty HOME, a command that reads the store says, after its
        error line, which file the store would be and that the first Add or
        Import makes it; where Add cannot make its folder (one --filename or
        WYD_USE_STORE_PATH names), that the folder must exist first. The
        variable is named only where it is set."""
        default = self.default_store()
        calder = os.path.join(self.home, '.calder')
        missing_folder = self.store('no-folder')
        kept = self.store('kept')
        os.mkdir(kept, 0o700)
        first = ' yet: the first Add or Import creates it'
        key = key_text(str(uuid.uuid4()), 'k')
        cases = [
            (['list'], {}, 'WYD_USE_STORE_PATH location does not exist: %s' % calder, default, '.'),
            (['remove', 'k'], {}, 'WYD_USE_STORE_PATH location does not exist: %s' % calder, default, '.'),
            (['export', 'k', self.store('out.txt'), PASSWORD], {},
             'WYD_USE_STORE_PATH location does not exist: %s' % calder, default, '.'),
            (['--filename', self.store('new.dat'), 'list'], {}, 'No such file or directory', self.store('new.dat'),
             '.'),
            (['--filename', 'new.dat', 'list'], {}, 'No such file or directory', 'new.dat', '.'),
            (['--filename', os.path.join(missing_folder, 'new.dat'), 'list'], {}, 'No such file or directory',
             os.path.join(missing_folder, 'new.dat'), ' once its folder exists.'),
            (['--filename', os.path.join(missing_folder, 'new.dat'), '--skip-validation', 'Add', key], {},
             'No such file or directory', os.path.join(missing_folder, 'new.dat'), ' once its folder exists.'),
            (['list'], {'WYD_USE_STORE_PATH': kept}, 'No such file or directory',
             os.path.join(kept, 'wydkeystore.dat'), ' (WYD_USE_STORE_PATH names its folder).'),
            (['list'], {'WYD_USE_STORE_PATH': missing_folder},
             'WYD_USE_STORE_PATH location does not exist: %s' % missing_folder,
             os.path.join(missing_folder, 'wydkeystore.dat'), ' once the folder that WYD_USE_STORE_PATH names exists.'),
            (['--skip-validation', 'Add', key], {'WYD_USE_STORE_PATH': missing_folder},
             'WYD_USE_STORE_PATH location does not exist: %s' % missing_folder,
             os.path.join(missing_folder, 'wydkeystore.dat'), ' once the folder that WYD_USE_STORE_PATH names exists.'),
        ]
        for args, env, error, path, end in cases:
            with self.subTest(args=[a[:24] for a in args], env=env):
                expected = 'Error: Could not open key store (%s).\nNo key store exists at %s%s%s\n' % (
                    error, path, first, end)
                self.assertEqual(self.run_tool('-p', PASSWORD, *args, env=env), (255, expected, ''))
                self.assertEqual(sorted(os.listdir(self.home)), ['kept', 'keyfiles'])
                self.assertEqual(os.listdir(kept), [])
        # What the line says holds: the first Add makes that very file.
        self.assertEqual(self.run_tool('-p', PASSWORD, '--skip-validation', 'Add', key)[0], 0)
        self.assertTrue(os.path.isfile(default))
        self.assertEqual(self.listing(store=default), '%s  k\n' % re.search('ID=([^,]*)', key).group(1))

    def test_wrong_and_non_ascii_passwords(self):
        password = 'Schl\u00fcssel2026'
        key_id = str(uuid.uuid4())
        self.add(key_id, 'k\u00e9y', password=password)
        self.assertEqual(self.listing(password=password), '%s  k\u00e9y\n' % key_id)
        for wrong in ('Schlussel2026', 'Schl\u00dcssel2026', PASSWORD):
            rc, out, err = self.run_tool('-p', wrong, '--filename', self.store(), 'List')
            self.assertEqual((rc, out, err), (255, 'Error: Password is incorrect.\n', ''))
        # A weak password never creates a store.
        rc, out, _ = self.run_tool('-p', 'weakpassword', '--filename', self.store('new.dat'), 'Add',
                                   key_text(str(uuid.uuid4()), 'x'))
        self.assertEqual((rc, out), (255, 'Error: Weak password. ' + WEAK + '\n'))

    def test_a_refused_add_or_import_creates_nothing(self):
        """A store, or its folders, is made only by a command that stores
        into it: a refusal leaves the user's files as they were, and a later
        command with a strong password makes the store as the first."""
        key_id = str(uuid.uuid4())
        good = self.store('good.txt')
        with open(good, 'w') as f:
            f.write(key_text(key_id, 'k'))
        bad_first = self.store('bad-first.txt')
        with open(bad_first, 'w') as f:
            f.write(key_text(str(uuid.uuid4()), 'bad', public='00') + key_text(str(uuid.uuid4()), 'later', 1))
        hint = ('KRYFORDIR must name an existing folder (the cryptographic library\'s key-file folder): it is not '
                'set.\n')
        longer = 'Aa1' * 342
        weak = 'Error: Weak password. ' + WEAK + '\n'
        cases = [
            (['-p', 'weakpw', '--skip-validation', 'add', key_text(key_id, 'k')], {}, weak),
            (['-p', 'weakpw', 'Add', key_text(key_id, 'k')], {}, weak),
            (['-p', 'weakpw', 'import', good], {}, weak),
            (['-p', PASSWORD, '--skip-validation', 'Add', key_text(key_id, 'k')], {'KRYFORDIR': None},
             'Error: Failed to load the crypto provider.\n' + hint),
            (['-p', PASSWORD, 'import', bad_first], {}, 'Error: Invalid public key value.\n' + KEY_FORMS),
            (['-p', PASSWORD, 'import', good, longer], {},
             'Error: The password given with the command is longer than 1024 bytes.\n'),
        ]
        before = os.listdir(self.home)
        for args, env, message in cases:
            for where in ([], ['--filename', self.store('new.dat')]):
                with self.subTest(args=[a[:24] for a in where + args], env=env):
                    environment = self.environment()
                    environment.update({k: v for k, v in env.items() if v is not None})
                    for k in (k for k, v in env.items() if v is None):
                        del environment[k]
                    done = subprocess.run([PROGRAM, *where, *args], capture_output=True, env=environment,
                                          timeout=TIMEOUT, cwd=self.home)
                    # What a case left behind goes, so that each case is
                    # judged alone.
                    left = sorted(set(os.listdir(self.home)) - set(before))
                    for name in left:
                        shutil.rmtree(os.path.join(self.home, name), ignore_errors=True)
                        if os.path.exists(os.path.join(self.home, name)):
                            os.remove(os.path.join(self.home, name))
                    self.assertEqual((done.returncode, done.stdout.decode(), done.stderr.decode(), left),
                                     (255, message, '', []))
        # Nothing was left to get in the way of the first store.
        rc, out, err = self.run_tool('-p', PASSWORD, 'import', bad_first.replace('bad-first', 'good'))
        self.assertEqual((rc, out, err), (0, "Successfully imported key 'k' with ID '%s' from file '%s'.\n"
                                             % (key_id, good), ''))
        self.assertEqual(self.run_tool('-p', PASSWORD, 'list'), (0, '%s  k\n' % key_id, ''))

    def test_list_remove_by_name_pattern_and_by_uuid(self):
        ids = [str(uuid.uuid4()) for _ in range(4)]
        for key_id, name in zip(ids, ['alpha', 'alpine', 'beta', 'a*b']):
            self.add(key_id, name)
        self.assertEqual(self.listing(), ''.join('%s  %s\n' % (i, n) for i, n in
                                                 zip(ids, ['alpha', 'alpine', 'beta', 'a*b'])))
        run = lambda *a: self.run_tool('-p', PASSWORD, '--filename', self.store(), 'remove', *a)
        self.assertEqual(run('a\\*b'), (0, "Removed key 'a*b' with ID '%s'.\n" % ids[3], ''))
        self.assertEqual(run('--uuid', ids[2].upper()), (0, "Removed key 'beta' with ID '%s'.\n" % ids[2], ''))
        self.assertEqual(run('--uuid', ids[2]), (0, "Could not find key with ID '%s'.\n" % ids[2], ''))
        self.assertEqual(run('--uuid', 'not-an-id'), (255, "Error: Invalid UUID: 'not-an-id'.\n", ''))
        self.assertEqual(run('"alp*'), (255, 'Error: Unmatched quote in key list.\n', ''))
        self.assertEqual(run('gamma, alp?ne ,alp*'),
                         (0, "Found no keys matching 'gamma'.\nRemoved key 'alpine' with ID '%s'.\n"
                             "Removed key 'alpha' with ID '%s'.\n" % (ids[1], ids[0]), ''))
        self.assertEqual(self.listing(), 'Key store is empty.\n')

    def test_many_writers_at_once_lose_nothing(self):
        self.add(str(uuid.uuid4()), 'seed')
        ids = [str(uuid.uuid4()) for _ in range(12)]

        def add(i):
            return self.run_tool('-p', PASSWORD, '--filename', self.store(), '--skip-validation', 'Add',
                                 key_text(ids[i], 'key%d' % i))

        with ThreadPoolExecutor(max_workers=6) as pool:
            results = list(pool.map(add, range(len(ids))))
        for i, result in enumerate(results):
            self.assertEqual(result, (0, "Added key 'key%d' with ID '%s'.\n" % (i, ids[i]), ''))
        listing = self.listing()
        for i, key_id in enumerate(ids):
            self.assertIn('%s  key%d\n' % (key_id, i), listing)
        self.assertEqual(len(listing.splitlines()), 1 + len(ids), listing)


class Concurrency(KeyStoreToolTest):
    """wydkeystore beside other wydkeystore processes on one store of about
    60 keys. A list shows the store as it was before each write or after it,
    an add or a remove beside a list succeeds, and no add is lost. A store
    that another process keeps locked past the wait is reported as such,
    never as damaged. Every process is waited for with a bound."""

    ROUNDS = 30
    LOCKED = ("Error: Could not open key store (timed out waiting for another process's lock of "
              "the file).\n")

    def start(self, *args, program=None, env=None):
        return subprocess.Popen([program or PROGRAM, '-p', PASSWORD, '--filename', self.store(), *args],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=self.environment(**(env or {})), cwd=self.home)

    @staticmethod
    def finish(process):
        out, err = process.communicate(timeout=TIMEOUT)
        return process.returncode, out.decode('utf-8', 'replace'), err.decode()

    def listed(self, process, where):
        """The keys (id: name) a list process showed."""
        rc, out, err = self.finish(process)
        self.assertEqual((rc, err), (0, ''), '%s: %s' % (where, out))
        return dict(line.split('  ') for line in out.splitlines())

    def adding(self, name):
        key_id = str(uuid.uuid4())
        return key_id, self.start('--skip-validation', 'Add', key_text(key_id, name))

    def test_lists_beside_removes_and_adds_see_the_store_before_or_after_each_write(self):
        keys = {str(uuid.uuid4()): 'k%02d' % n for n in range(60)}
        with open(self.store('fill.txt'), 'w') as f:
            f.write(''.join(key_text(key_id, name) for key_id, name in keys.items()))
        self.assertEqual(self.run_tool('-p', PASSWORD, '--filename', self.store(), '--skip-validation',
                                       'import', self.store('fill.txt'))[0], 0)
        # A remove beside a list: the list shows the key or does not, and
        # every other key.
        for r in range(self.ROUNDS // 2):
            victim = next(iter(keys))
            remove, lister = self.start('remove', '--uuid', victim), self.start('list')
            self.assertEqual(self.finish(remove),
                             (0, "Removed key '%s' with ID '%s'.\n" % (keys[victim], victim), ''))
            after = {k: v for k, v in keys.items() if k != victim}
            self.assertIn(self.listed(lister, 'round %d' % r), (keys, after), 'round %d' % r)
            keys = after
        # Two adds, a remove and a list at once: the list shows the store
        # before, between or after the three writes, in any order of them.
        for r in range(self.ROUNDS):
            where = 'round %d of four' % r
            victim = next(iter(keys))
            (first, add1), (second, add2) = self.adding('a%d' % r), self.adding('b%d' % r)
            remove, lister = self.start('remove', '--uuid', victim), self.start('list')
            listing = self.listed(lister, where)
            self.assertEqual(self.finish(add1), (0, "Added key 'a%d' with ID '%s'.\n" % (r, first), ''), where)
            self.assertEqual(self.finish(add2), (0, "Added key 'b%d' with ID '%s'.\n" % (r, second), ''), where)
            self.assertEqual(self.finish(remove),
                             (0, "Removed key '%s' with ID '%s'.\n" % (keys[victim], victim), ''), where)
            after = dict(keys, **{first: 'a%d' % r, second: 'b%d' % r})
            del after[victim]
            self.assertEqual({k: v for k, v in listing.items() if k not in (victim, first, second)},
                             {k: v for k, v in after.items() if k not in (first, second)}, where)
            for key_id in set(listing) & {victim, first, second}:
                self.assertEqual(listing[key_id], dict(keys, **after)[key_id], where)
            keys = after
        # Every add is there, every removed key gone: the count is exact.
        self.assertEqual(self.listed(self.start('list'), 'at the end'), keys)
        self.assertEqual(len(keys), 60 - self.ROUNDS // 2 + self.ROUNDS)

    def wait_until_open(self, process):
        """Waits (bounded) until `process` has the store open: it then waits
        for the lock or holds it."""
        store = os.path.realpath(self.store())
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            folder = '/proc/%d/fd' % process.pid
            try:
                if any(os.readlink(os.path.join(folder, fd)) == store for fd in os.listdir(folder)):
                    return
            except OSError:
                pass
            self.assertIsNone(process.poll(), 'the process ended before it opened the store')
            time.sleep(0.01)
        self.fail('the process never opened the store')

    def test_a_store_locked_by_another_process_is_waited_for_and_never_called_damaged(self):
        key_id = str(uuid.uuid4())
        self.add(key_id, 'k')
        good = open(self.store(), 'rb').read()
        short = {'WYD_TEST_LOCK_WAIT_MS': '200'}
        with open(self.store(), 'r+b') as held:
            fcntl.lockf(held, fcntl.LOCK_EX)
            for args in (['list'], ['remove', 'k'], ['--skip-validation', 'Add', key_text(str(uuid.uuid4()), 'n')]):
                self.assertEqual(self.finish(self.start(*args, program=STOPPABLE, env=short)),
                                 (255, self.LOCKED, ''), args)
            # Read through the locked descriptor: closing another descriptor
            # of the file in this process would give the lock back.
            held.seek(0)
            self.assertEqual(held.read(), good)
            # A list waits for the lock as long as the holder keeps it within
            # the wait.
            lister = self.start('list')
            self.wait_until_open(lister)
        self.assertEqual(self.finish(lister), (0, '%s  k\n' % key_id, ''))
        # An empty file that another process is making a store of gets
        # nothing written into it while that process holds the lock.
        os.unlink(self.store())
        with open(self.store(), 'w+b') as held:
            os.chmod(self.store(), 0o600)
            fcntl.lockf(held, fcntl.LOCK_EX)
            self.assertEqual(self.finish(self.start('--skip-validation', 'Add', key_text(key_id, 'k'),
                                                    program=STOPPABLE, env=short)),
                             (255, self.LOCKED, ''))
            self.assertEqual(os.path.getsize(self.store()), 0)


class Damage(KeyStoreToolTest):

    def test_a_corrupted_store_is_an_error_and_stays_as_it_is(self):
        key_id = str(uuid.uuid4())
        self.add(key_id, 'k')
        good = open(self.store(), 'rb').read()
        cases = [
            (lambda b: b[:40], 'Error: Invalid key store file.\n'),
            (lambda b: b'XYZ' + b[3:], 'Error: Invalid key store file.\n'),
            (lambda b: b[:200] + bytes([b[200] ^ 1]) + b[201:], 'Error: Invalid key store file.\n'),
            (lambda b: b[:16] + b'\x01' + b[17:], 'Error: Key store version is too new.\n'),
        ]
        for damage, message in cases:
            broken = damage(good)
            with open(self.store(), 'wb') as f:
                f.write(broken)
            for args in (['list'], ['Add', key_text(str(uuid.uuid4()), 'other')]):
                rc, out, err = self.run_tool('-p', PASSWORD, '--filename', self.store(), *args)
                self.assertEqual((rc, out, err), (255, message, '') if args == ['list'] or message !=
                                 'Error: Invalid key store file.\n' or len(broken) >= 64
                                 else (255, out, ''), (args, out))
                self.assertEqual(open(self.store(), 'rb').read(), broken)
        # A damaged key record: a byte of the key's slot (right behind index
        # page 0) changed.
        with open(self.store(), 'wb') as f:
            f.write(good[:4360] + bytes([good[4360] ^ 1]) + good[4361:])
        rc, out, _ = self.run_tool('-p', PASSWORD, '--filename', self.store(), 'list')
        self.assertEqual((rc, out), (255, "Failed to read key with ID '%s'\n" % key_id + DAMAGED))

    def test_a_cut_or_flipped_store_lists_every_readable_key_and_takes_no_new_one(self):
        # Six keys, each appended behind the last (docs/key-store-file.md):
        # after each Add the file ends with the journal's copy of the sealed
        # index page (4128 bytes) behind the new slot, so the file sizes give
        # where each slot ends.
        ids = ['5c0f0000-0000-4000-8000-00000000000%d' % i for i in range(6)]
        slot_ends = []
        for i, key_id in enumerate(ids):
            self.add(key_id, 'key%d' % i, n=i % 2)
            slot_ends.append(os.path.getsize(self.store()) - 4128)
        slot_starts = [192 + 4128] + slot_ends[:-1]
        with open(self.store(), 'rb') as f:
            good = f.read()
        size = len(good)
        run = lambda *a: self.run_tool('-p', PASSWORD, '--filename', self.store(), *a)
        # (damage, the keys it leaves readable)
        cases = [('cut at %d' % cut, good[:cut], [end <= cut for end in slot_ends])
                 for cut in (size // 3, size // 2, 2 * size // 3, slot_ends[2] + 1)]
        for k in range(6):
            # In the HMAC at the slot's start, and in the last cipher block.
            for at in (slot_starts[k], slot_ends[k] - 1):
                flipped = good[:at] + bytes([good[at] ^ 0x10]) + good[at + 1:]
                cases.append(('byte %d flipped' % at, flipped, [j != k for j in range(6)]))
        for number, (name, damaged, readable) in enumerate(cases):
            with self.subTest(name):
                with open(self.store(), 'wb') as f:
                    f.write(damaged)
                rc, out, err = run('list')
                self.assertEqual((rc, err), (255, ''), out)
                self.assertEqual(out, ''.join(
                    '%s  key%d\n' % (key_id, i) if readable[i] else
                    "Failed to read key with ID '%s'\n" % key_id
                    for i, key_id in enumerate(ids)) + DAMAGED)
                new = key_text(str(uuid.uuid4()), 'new')
                with open(self.store('import.txt'), 'w') as f:
                    f.write(new)
                add = [['Add', new], ['--skip-validation', 'Add', new],
                       ['Import', self.store('import.txt')]][number % 3]
                self.assertEqual(run(*add), (255, DAMAGED_NO_ADD, ''))
                with open(self.store(), 'rb') as f:
                    self.assertEqual(f.read(), damaged, 'nothing written')
        # The repair: the keys that cannot be read are given up by their ids;
        # the store then lists and takes keys again.
        with open(self.store(), 'wb') as f:
            f.write(good[:size // 2])
        lost = [key_id for key_id, end in zip(ids, slot_ends) if end > size // 2]
        self.assertEqual(run('remove', '--uuid', ','.join(lost)),
                         (0, ''.join("Removed the key with ID '%s', whose record could not be "
                                     "read.\n" % key_id for key_id in lost), ''))
        kept = ''.join('%s  key%d\n' % (key_id, i) for i, key_id in enumerate(ids)
                       if key_id not in lost)
        self.assertEqual(self.listing(), kept)
        self.add(ids[5], 'again', n=1)
        self.assertEqual(self.listing(), kept + '%s  again\n' % ids[5])

    def test_a_store_of_another_user_or_open_to_others_is_refused(self):
        # The rules of the user store's files and directories, each refusal
        # with its own reason; nothing is read from or written into what is
        # refused.
        self.add(str(uuid.uuid4()), 'k')
        self.assertEqual(self.run_tool('-p', PASSWORD, 'Add', key_text(str(uuid.uuid4()), 'k'))[0], 0)
        default = self.default_store()
        open_folder = self.store('open')
        os.mkdir(open_folder, 0o700)
        os.symlink(self.store(), self.store('link.dat'))
        refused = 'Error: Could not open key store. '
        cases = [
            ('a file others may write', self.store(), lambda: os.chmod(self.store(), 0o666),
             lambda: os.chmod(self.store(), 0o600),
             refused + 'File "%s" is refused: group or others may write it (it must have mode '
             '0600).\n' % self.store()),
            ('a link', self.store('link.dat'), lambda: None, lambda: None,
             'Error: Could not open key store (File "%s" is refused: it is a symbolic link).\n'
             % self.store('link.dat')),
            ('a folder others may write', os.path.join(open_folder, 'store.dat'),
             lambda: os.chmod(open_folder, 0o777), lambda: os.chmod(open_folder, 0o700),
             refused + 'Store directory "%s" is refused: group or others may write it (it must be '
             "the user's alone: chmod 700 it).\n" % open_folder),
            ('a default folder others may write', None,
             lambda: os.chmod(os.path.dirname(default), 0o777),
             lambda: os.chmod(os.path.dirname(default), 0o700),
             'Error: Could not open key store (Store directory %s is refused: group or others '
             'may write it).\n' % os.path.dirname(default)),
        ]
        if os.geteuid() == 0:
            cases.append(('another user\'s file', self.store(),
                          lambda: os.chown(self.store(), 65534, 65534),
                          lambda: os.chown(self.store(), 0, 0),
                          refused + 'File is not owned by the current user.\n'))
        for name, path, damage, repair, message in cases:
            with self.subTest(name):
                where = ['--filename', path] if path else []
                damage()
                try:
                    before = sorted(os.listdir(os.path.dirname(path or default)))
                    for args in (['list'], ['--skip-validation', 'Add', key_text(str(uuid.uuid4()), 'x')]):
                        self.assertEqual(self.run_tool('-p', PASSWORD, *where, *args), (255, message, ''),
                                         args)
                    self.assertEqual(sorted(os.listdir(os.path.dirname(path or default))), before)
                finally:
                    repair()
        # Put right, both stores read as before.
        for store in (self.store(), default):
            self.assertEqual(self.listing(store=store).count('  k\n'), 1)


def read_only_prefix(folder):
    """The command words that run a program with `folder` mounted read-only
    (a read-only bind mount in a mount namespace of its own), or None with
    the reason when this machine cannot make one."""
    script = 'mount --bind "$0" "$0" && mount -o remount,ro,bind "$0" && exec "$@"'
    prefix = ['unshare', '-m', '--propagation', 'private', 'sh', '-c', script, folder]
    if shutil.which('unshare') is None:
        return None, 'unshare is not installed'
    try:
        probe = subprocess.run(prefix + ['sh', '-c', 'touch "$0/probe"', folder], capture_output=True,
                               timeout=TIMEOUT)
    except OSError as e:
        return None, str(e)
    if b'Read-only file system' not in probe.stderr:
        return None, 'no read-only bind mount here: %s' % probe.stderr.decode().strip()
    return prefix, None


class ReadOnly(KeyStoreToolTest):

    def test_a_store_on_a_read_only_file_system_is_listed_and_not_written(self):
        prefix, reason = read_only_prefix(self.home)
        if prefix is None:
            self.skipTest(reason)
        key_id = str(uuid.uuid4())
        self.add(key_id, 'k')
        good = open(self.store(), 'rb').read()
        cannot_write = ('The key store file: the file can only be read (a read-only file system, '
                        'or a file the user may not write).\n')
        cases = [
            (['list'], (0, '%s  k\n' % key_id, '')),
            (['--skip-validation', 'Add', key_text(str(uuid.uuid4()), 'x')],
             (255, 'Error: Could not add key to key store (error code 1006).\n' + cannot_write, '')),
            (['remove', 'k'],
             (255, "Error: could not remove key 'k' from key store (error code 1006).\n" +
              cannot_write, '')),
        ]
        for args, expected in cases:
            with self.subTest(args=args[-1][:20]):
                self.assertEqual(self.run_tool('-p', PASSWORD, '--filename', self.store(), *args,
                                               program=prefix[0], prefix=prefix[1:] + [PROGRAM]),
                                 expected)
                self.assertEqual(open(self.store(), 'rb').read(), good)


class ExportImport(KeyStoreToolTest):

    def test_export_with_a_password_decrypts_independently_and_imports(self):
        a, b = str(uuid.uuid4()), str(uuid.uuid4())
        self.add(a, 'a', 0, database='DB')
        self.add(b, 'b', 1)
        out_file = self.store('export.txt')
        with open(out_file, 'w') as f:
            f.write('old content that must go')
        rc, out, err = self.run_tool('-p', PASSWORD, '--filename', self.store(), 'Export', 'a,b', out_file,
                                     'Export2026pw')
        self.assertEqual((rc, err), (0, ''))
        self.assertEqual(out, "Exported key 'a' with ID '%s' to file '%s'.\n"
                              "Exported key 'b' with ID '%s' to file '%s'.\n" % (a, out_file, b, out_file))
        self.assertEqual(stat.S_IMODE(os.stat(out_file).st_mode), 0o600)
        text = open(out_file).read()
        match = re.fullmatch(
            r'ID=%s,\nName=a,\nDatabaseName=DB,\nType=KeyPair,\nAlgorithm=RSA-OAEP-2048,\n'
            r'EncryptedPrivateValue=([A-Za-z0-9+/=]+),\nPublicValue=([0-9a-f]+)\n;\n'
            r'ID=%s,\nName=b,\nType=KeyPair,\nAlgorithm=RSA-OAEP-2048,\n'
            r'EncryptedPrivateValue=([A-Za-z0-9+/=]+),\nPublicValue=([0-9a-f]+)\n;\n' % (a, b), text)
        self.assertIsNotNone(match, text)
        for n, (encrypted, public) in enumerate([match.group(1, 2), match.group(3, 4)]):
            private = decrypt_private_value(encrypted, 'Export2026pw')
            self.assertEqual(private, key_pair(n)[0])
            self.assertEqual(bytes.fromhex(public), key_pair(n)[1])
            self.assertNotIn(key_pair(n)[0].hex(), text)
            openssl('pkey', '-inform', 'DER', '-noout', data=private)
        # Into a new store: the store password is asked for twice, the
        # private key password given.
        other = self.store('other.dat')
        rc, out, err = self.run_tool('--filename', other, 'Import', out_file, 'Export2026pw',
                                     stdin=PASSWORD + '\n' + PASSWORD + '\n')
        self.assertEqual((rc, err), (0, ''))
        self.assertEqual(out, 'Enter password for key store:Reenter password for key store:'
                              "Successfully imported key 'a' with ID '%s' from file '%s'.\n"
                              "Successfully imported key 'b' with ID '%s' from file '%s'.\n"
                         % (a, out_file, b, out_file))
        self.assertEqual(self.listing(other), '%s  a  DB\n%s  b\n' % (a, b))
        # The private key password asked for once; a wrong one fails its HMAC.
        third = self.store('third.dat')
        rc, out, _ = self.run_tool('-p', PASSWORD, '--filename', third, 'Import', out_file, stdin='Wrong2026pw\n')
        self.assertEqual((rc, out), (255, 'Enter password to decrypt private key(s):Failed to decrypt private key '
                                          '-- HMAC check failed. The provided password may be incorrect.\n'))
        rc, out, _ = self.run_tool('-p', PASSWORD, '--filename', third, 'Import', out_file, stdin='Export2026pw\n')
        self.assertEqual(rc, 0, out)
        self.assertEqual(out.count('Successfully imported'), 2)

    def test_an_exported_private_key_is_always_encrypted(self):
        a = str(uuid.uuid4())
        self.add(a, 'solo')
        out_file = self.store('asked.txt')
        rc, out, err = self.run_tool('-p', PASSWORD, '--filename', self.store(), 'export', '--uuid', a.upper(),
                                     out_file, stdin='\n' + 'Asked2026pw\nAsked2026pw\n')
        self.assertEqual((rc, err), (0, ''))
        self.assertEqual(out, 'Enter password to encrypt private key(s):Error: No password. ' + WEAK + '\n'
                              'Enter password to encrypt private key(s):Reenter password to encrypt '
                              "private key(s):Exported key 'solo' with ID '%s' to file '%s'.\n" % (a, out_file))
        text = open(out_file).read()
        self.assertNotIn('PrivateValue=' + key_pair(0)[0].hex(), text)
        encrypted = re.search(r'EncryptedPrivateValue=([A-Za-z0-9+/=]+),', text).group(1)
        self.assertEqual(decrypt_private_value(encrypted, 'Asked2026pw'), key_pair(0)[0])
        for password, message in (('', 'Error: No password. '), ('weakpass', 'Error: Weak password. ')):
            rc, out, _ = self.run_tool('-p', PASSWORD, '--filename', self.store(), 'export', 'solo', out_file,
                                       password)
            self.assertEqual((rc, out), (255, message + WEAK + '\n'))
        # A key text with its private key in clear still imports.
        plain = self.store('plain.txt')
        with open(plain, 'w') as f:
            f.write(key_text(str(uuid.uuid4()), 'clear'))
        rc, out, _ = self.run_tool('-p', PASSWORD, '--filename', self.store(), 'import', plain)
        self.assertEqual(rc, 0, out)

    def test_import_goes_on_after_an_existing_key_and_stops_at_a_bad_one(self):
        a, b, c = (str(uuid.uuid4()) for _ in range(3))
        self.add(a, 'a')
        import_file = self.store('keys.txt')
        with open(import_file, 'w') as f:
            f.write(key_text(a, 'a') + '\r\n\t ' + key_text(b, 'b', 1) + key_text(c, 'c', 0, public='zz'))
        rc, out, _ = self.run_tool('-p', PASSWORD, '--filename', self.store(), 'import', import_file)
        self.assertEqual((rc, out), (255, "Error: A key with ID '%s' already exists in store.\n"
                                          "Successfully imported key 'b' with ID '%s' from file '%s'.\n"
                                          'Error: Invalid public key value.\n' % (a, b, import_file) + KEY_FORMS))
        self.assertEqual(self.listing(), '%s  a\n%s  b\n' % (a, b))
        for name, message in ((self.store('none.txt'), "Error: Failed to open import file '%s'.\n"),
                              (self.store('empty.txt'), "Error: Failed to read import file '%s'.\n")):
            if 'empty' in name:
                open(name, 'w').close()
            self.assertEqual(self.run_tool('-p', PASSWORD, '--filename', self.store(), 'import', name),
                             (255, message % name, ''))

    def test_key_texts_as_read(self):
        a = str(uuid.uuid4())
        private, public = key_pair(0)
        cases = [
            # Attribute names in any case, no Type or Algorithm, quotes.
            ('id=%s, NAME="x, y; z", privatevalue=%s, publicVALUE=%s' % (a.upper(), private.hex().upper(),
                                                                         public.hex()),
             0, "Added key 'x, y; z' with ID '%s'.\n" % a),
            (key_text(a, 'n', 0, public=key_pair(1)[1].hex()), 255, 'Error: Failed to validate RSA keypair.\n'),
            (key_text(a, 'n', 0, private='00'), 255, 'Error: Invalid private key value.\n' + KEY_FORMS),
            (key_text(a, 'n', 0, private='abc'), 255, 'Error: Invalid key value.\n' + KEY_FORMS),
            (key_text(a, ''), 255, 'Error: Name cannot be NULL.\n'),
            (key_text('1234', 'n'), 255, 'Error: Invalid key ID: 1234.\n'),
            ('Name=n, PrivateValue=00, PublicValue=00', 255, 'Error: ID cannot be NULL.\n'),
            ('ID=%s, Name=n, PublicValue=00' % a, 255, 'Error: Value cannot be NULL.\n'),
            (key_text(a, 'n', extra='Color=red,\n'), 255, 'Error: Unrecognized key attribute: Color.\n'),
            ('ID=%s, Name=n, Type=Secret' % a, 255, 'Error: Invalid key type: Secret.\n'),
            ('ID=%s, Name="n' % a, 255, 'Error: Invalid keypair string: ID=%s, Name="n.\n' % a),
            ('ID=%s, Name' % a, 255, 'Error: Invalid keypair string: ID=%s, Name.\n' % a),
            ('ID=%s, Name=%s' % (a, 'n' * 10241), 255, "Error: Value for attribute 'Name' is too large.\n"),
        ]
        for text, rc, expected in cases:
            with self.subTest(text=text[:60]):
                self.assertEqual(self.run_tool('-p', PASSWORD, '--filename', self.store(), 'Add', text),
                                 (rc, expected, ''))
        # Without validation a pair that does not belong together is kept.
        b = str(uuid.uuid4())
        self.assertEqual(self.run_tool('-p', PASSWORD, '--filename', self.store(), '--skip-validation', 'Add',
                                       key_text(b, 'odd', 0, public=key_pair(1)[1].hex())),
                         (0, "Added key 'odd' with ID '%s'.\n" % b, ''))
        self.assertEqual(self.run_tool('-p', PASSWORD, '--filename', self.store(), 'Add', key_text(b, 'odd')),
                         (255, "Error: A key with ID '%s' already exists in store.\n" % b, ''))

    def test_encrypted_values_that_do_not_decrypt(self):
        a = str(uuid.uuid4())
        private, public = key_pair(0)
        version1 = base64.b64encode(b'\x01' + bytes(69)).decode()
        algorithm_b = base64.b64encode(b'\x00B' + bytes(68)).decode()
        short = base64.b64encode(bytes(30)).decode()
        for value, expected in ((version1, 'Failed to decrypt private key -- unknown encoding version (\x01).\n'),
                                (algorithm_b, 'Failed to decrypt private key -- unknown encoding algorithm (B).\n'),
                                (short, 'Failed to decrypt private key -- the value is too short.\n'),
                                ('AAA!', 'Failed to decode encrypted private key\n')):
            text = 'ID=%s, Name=n, EncryptedPrivateValue=%s, PublicValue=%s' % (a, value, public.hex())
            self.assertEqual(self.run_tool('-p', PASSWORD, '--filename', self.store(), 'Add', text,
                                           stdin='Any2026pw\n'),
                             (255, 'Enter password to decrypt private key(s):' + expected, ''))
        # Base64 of a bad length ends the program through its last resort.
        text = 'ID=%s, Name=n, EncryptedPrivateValue=AAA, PublicValue=%s' % (a, public.hex())
        rc, out, err = self.run_tool('-p', PASSWORD, '--filename', self.store(), 'Add', text, stdin='Any2026pw\n')
        self.assertEqual(rc, 255)
        self.assertIn('invalid size', err)




def read_until(test, fd, text, got=b'', seconds=TIMEOUT):
    """What `fd` gives until `text` is among it (`got`: what came before)."""
    deadline = time.monotonic() + seconds
    while text.encode() not in got:
        left = deadline - time.monotonic()
        test.assertGreater(left, 0, 'no %r in %r' % (text, got))
        if select.select([fd], [], [], left)[0]:
            chunk = os.read(fd, 4096)
            test.assertTrue(chunk, 'the output ended without %r: %r' % (text, got))
            got += chunk
    return got


class KeyTextsMadeWithOpenssl(KeyStoreToolTest):

    def readme_commands(self):
        """The shell lines of the README that make a key text with the
        openssl command line and add it, up to that add."""
        with open(README, encoding='utf-8') as f:
            section = f.read().split('## Key pairs with `wydkeystore`', 1)[1]
        lines = []
        for line in section.splitlines():
            if line.startswith('    $ '):
                lines.append(line[len('    $ '):])
                if line.startswith('    $ wydkeystore add '):
                    return lines
        self.fail('the README shows no add of a key text made with openssl')

    def test_the_readme_commands_make_a_key_that_adds(self):
        lines = self.readme_commands()
        self.assertIn('openssl genpkey', lines[0])
        script = 'set -e\n' + '\n'.join(lines) + '\n'
        environment = self.environment(PATH=os.path.dirname(PROGRAM) + os.pathsep + os.environ.get('PATH', ''))
        done = subprocess.run(['bash', '-c', script], input=('%s\n%s\n' % (PASSWORD, PASSWORD)).encode(),
                              capture_output=True, env=environment, cwd=self.home, timeout=TIMEOUT)
        out = done.stdout.decode()
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ''), out)
        match = re.fullmatch("Enter password for key store:Reenter password for key store:"
                             "Added key 'payroll' with ID '([0-9a-f-]{36})'.\n", out)
        self.assertIsNotNone(match, out)
        key_id = match.group(1)
        # The store holds the pair of the file the README made: exported and
        # decrypted here, the private key is that file's key as PKCS #8.
        pem = os.path.join(self.home, 'payroll.pem')
        self.assertEqual(stat.S_IMODE(os.stat(pem).st_mode), 0o600)
        rc, out, _ = self.run_tool('-p', PASSWORD, 'export', 'payroll', self.store('out.txt'), PASSWORD)
        self.assertEqual(rc, 0, out)
        exported = open(self.store('out.txt')).read()
        private = decrypt_private_value(re.search('EncryptedPrivateValue=(.*),', exported).group(1), PASSWORD)
        self.assertEqual(private, openssl('pkcs8', '-topk8', '-nocrypt', '-in', pem, '-outform', 'DER'))
        self.assertIn('ID=%s,' % key_id, exported)

    def readme_session(self):
        """The README's session: each shell line with the lines shown after it."""
        with open(README, encoding='utf-8') as f:
            section = f.read().split('## Key pairs with `wydkeystore`', 1)[1].split('\n## ', 1)[0]
        steps = []
        for line in section.splitlines():
            if line.startswith('    $ '):
                steps.append((line[len('    $ '):], []))
            elif steps and line.startswith('    ') and not line.startswith('     '):
                steps[-1][1].append(line[len('    '):])
        return steps

    def test_the_readme_session_prints_what_it_shows(self):
        """Each line of the README's session run in an empty HOME, one shell
        after the other (the variables carried over), prints what the README
        shows after it: the prompts (here on a pipe, where the line feed that
        a terminal echoes is missing) answered, the key's ID for the README's
        5c0f…."""
        steps = self.readme_session()
        self.assertGreaterEqual(len(steps), 9, steps)
        answers = {'Enter password to encrypt private key(s):': 'Export2026x',
                   'Reenter password to encrypt private key(s):': 'Export2026x',
                   'Enter password to decrypt private key(s):': 'Export2026x'}
        environment = self.environment(PATH=os.path.dirname(PROGRAM) + os.pathsep + os.environ.get('PATH', ''))
        state = os.path.join(self.home, 'state.sh')
        open(state, 'w').close()
        key_id, names = None, []
        for command, shown in steps:
            with self.subTest(command=command[:60]):
                if key_id is not None:
                    command = command.replace('5c0f\u2026', key_id)
                typed = ''.join(answers.get(line, PASSWORD) + '\n' for line in shown if line.endswith(':'))
                names += re.findall(r'^(\w+)=', command)
                script = ('. "$0"\n%s\nrc=$?\n{ declare -p HOME %s; declare -f; } > "$0" 2>/dev/null\nexit $rc\n'
                          % (command, ' '.join(names)))
                done = subprocess.run(['bash', '-c', script, state], input=typed.encode(), capture_output=True,
                                      env=environment, cwd=self.home, timeout=TIMEOUT)
                out = done.stdout.decode()
                for prompt in set(line for line in shown if line.endswith(':')):
                    out = out.replace(prompt, prompt + '\n')
                if key_id is None:
                    added = re.search(r"with ID '([0-9a-f-]{36})'", out)
                    key_id = added.group(1) if added else None
                if key_id is not None:
                    out = out.replace(key_id, '5c0f\u2026')
                self.assertEqual((done.returncode, out, done.stderr.decode()),
                                 (0, ''.join(line + '\n' for line in shown), ''))
        self.assertIsNotNone(key_id)

    def test_keys_in_other_forms_are_refused_with_the_forms_named(self):
        private, _ = key_pair(0)
        # A key made the usual way: `openssl genpkey -outform DER` writes a
        # PKCS #1 private key (after its version an INTEGER, the modulus, where
        # PKCS #8 has the algorithm's SEQUENCE).
        usual = openssl('genpkey', '-algorithm', 'RSA', '-pkeyopt', 'rsa_keygen_bits:2048', '-outform', 'DER')
        self.assertEqual((usual[4:7], usual[7], private[7]), (b'\x02\x01\x00', 0x02, 0x30))
        usual_public = openssl('pkey', '-inform', 'DER', '-pubout', '-outform', 'DER', data=usual)
        pkcs1_public = openssl('rsa', '-inform', 'DER', '-RSAPublicKey_out', '-outform', 'DER', data=usual)
        pem = openssl('pkey', '-inform', 'DER', '-outform', 'PEM', data=private).decode()
        a = str(uuid.uuid4())
        cases = [
            (key_text(a, 'k', private=usual.hex(), public=usual_public.hex()),
             'Error: Invalid private key value.\n'),
            (key_text(a, 'k', private=openssl('pkcs8', '-topk8', '-nocrypt', '-inform', 'DER', '-outform', 'DER',
                                              data=usual).hex(), public=pkcs1_public.hex()),
             'Error: Invalid public key value.\n'),
            (key_text(a, 'k', private=pem.replace('\n', '')), 'Error: Invalid key value.\n'),
            (key_text(a, 'k', public='30 82'), 'Error: Invalid public key value.\n'),
        ]
        for text, message in cases:
            with self.subTest(message=message, text=text[:80]):
                self.assertEqual(self.run_tool('-p', PASSWORD, 'Add', text), (255, message + KEY_FORMS, ''))
        # Refused before the store is asked for: nothing is made.
        self.assertFalse(os.path.exists(os.path.join(self.home, '.calder')))


class Secrets(KeyStoreToolTest):

    def encrypted_key_file(self, key_id, password):
        """A file of one key 'k' whose private value is encrypted under
        `password`."""
        private, public = key_pair(0)
        keys = self.store('keys.txt')
        with open(keys, 'w') as f:
            f.write('ID=%s,Name=k,EncryptedPrivateValue=%s,PublicValue=%s;'
                    % (key_id, encrypt_private_value(private, password), public.hex()))
        return keys

    def test_passwords_on_the_command_line_leave_the_argument_memory_at_once(self):
        self.add(str(uuid.uuid4()), 'seed')
        key_id = str(uuid.uuid4())
        keys = self.encrypted_key_file(key_id, 'Typed2026pw')
        # While the tool waits for the private key password, long after it
        # read its command line: what other processes see of that.
        tool = subprocess.Popen([PROGRAM, '-p', PASSWORD, '--filename', self.store(), 'Import', keys],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=self.environment(), cwd=self.home)
        try:
            read_until(self, tool.stdout.fileno(), 'Enter password to decrypt private key(s):')
            with open('/proc/%d/cmdline' % tool.pid, 'rb') as f:
                words = f.read()
            self.assertEqual(words.rstrip(b'\0'), PROGRAM.encode())
            out, err = tool.communicate(b'Typed2026pw\n', timeout=TIMEOUT)
        finally:
            if tool.poll() is None:
                tool.kill()
                tool.wait()
        self.assertEqual((tool.returncode, err), (0, b''))
        self.assertEqual(out, ("Successfully imported key 'k' with ID '%s' from file '%s'.\n" % (key_id, keys)).encode())

    def test_passwords_typed_on_a_terminal_show_nowhere(self):
        typed = 'Typed\u00e42026'
        key_id = str(uuid.uuid4())
        rc, out, err, echoed = self.run_on_terminal(
            ['--filename', self.store(), 'Add', key_text(key_id, 'k')],
            [('Enter password for key store:', typed), ('Reenter password for key store:', typed)])
        self.assertEqual((rc, err), (0, ''))
        self.assertNotIn(typed.encode(), echoed)
        self.assertEqual(out, 'Enter password for key store:\nReenter password for key store:\n'
                              "Added key 'k' with ID '%s'.\n" % key_id)
        self.assertEqual(self.listing(password=typed), '%s  k\n' % key_id)

    def run_on_terminal(self, args, answers):
        """The tool run on a pseudo-terminal, each answer typed after its
        prompt: (exit code, what it printed, standard error, what the
        terminal echoed), the echo checked off at each prompt and on at the
        end."""
        master, slave = os.openpty()
        try:
            tool = subprocess.Popen([PROGRAM, *args], stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    env=self.environment(), cwd=self.home)
            os.close(slave)
            try:
                out = b''
                for prompt, answer in answers:
                    out = read_until(self, tool.stdout.fileno(), prompt, out)
                    self.assertFalse(termios.tcgetattr(master)[3] & termios.ECHO, 'the echo is off')
                    os.write(master, (answer + '\n').encode())
                rest, err = tool.communicate(timeout=TIMEOUT)
            finally:
                if tool.poll() is None:
                    tool.kill()
                    tool.wait()
            echoed = pending_output(master)
            self.assertTrue(termios.tcgetattr(master)[3] & termios.ECHO, 'the echo is back on')
        finally:
            os.close(master)
        return tool.returncode, (out + rest).decode(), err.decode(), echoed

    def test_an_import_on_a_terminal_into_no_store_reads_its_first_key_before_making_one(self):
        key_id = str(uuid.uuid4())
        keys = self.encrypted_key_file(key_id, 'Typed2026pw')
        decrypt = 'Enter password to decrypt private key(s):'
        # A wrong key password: no store password is asked for, nothing made.
        rc, out, err, echoed = self.run_on_terminal(['Import', keys], [(decrypt, 'Wrong2026pw')])
        self.assertEqual((rc, out, err), (255, decrypt + '\nFailed to decrypt private key -- HMAC check failed. '
                                               'The provided password may be incorrect.\n', ''))
        self.assertNotIn(b'Wrong2026pw', echoed)
        self.assertEqual(sorted(os.listdir(self.home)), ['keyfiles', 'keys.txt'])
        # The right one: then the new store's password, twice.
        rc, out, err, _ = self.run_on_terminal(['Import', keys], [
            (decrypt, 'Typed2026pw'), ('Enter password for key store:', PASSWORD),
            ('Reenter password for key store:', PASSWORD)])
        self.assertEqual((rc, out, err), (0, decrypt + '\nEnter password for key store:\nReenter password for key '
                                             "store:\nSuccessfully imported key 'k' with ID '%s' from file '%s'.\n"
                                             % (key_id, keys), ''))
        self.assertEqual(self.run_tool('-p', PASSWORD, 'list'), (0, '%s  k\n' % key_id, ''))

    def test_a_bad_key_text_is_shown_without_its_private_values(self):
        a = str(uuid.uuid4())
        private, public = key_pair(0)
        encrypted = encrypt_private_value(private, 'Any2026pw')
        cases = [
            ('ID=%s, PrivateValue=%s, Name="n' % (a, private.hex()),
             'ID=%s, PrivateValue=<hidden>, Name="n' % a),
            ('ID=%s, Name=n, EncryptedPrivateValue=\'%s' % (a, encrypted),
             'ID=%s, Name=n, EncryptedPrivateValue=<hidden>' % a),
            ('ID=%s, "PrivateValue" = "%s", Name' % (a, private.hex()),
             'ID=%s, "PrivateValue" = <hidden>, Name' % a),
            # Attributes the reader never reached.
            ('ID=%s, "Name=n, privatevalue=%s; PublicValue=%s' % (a, private.hex().upper(), public.hex()),
             'ID=%s, "Name=n, privatevalue=<hidden>; PublicValue=%s' % (a, public.hex())),
        ]
        for text, shown in cases:
            with self.subTest(text=text[:50]):
                self.assertEqual(self.run_tool('-p', PASSWORD, '--filename', self.store(), 'Add', text),
                                 (255, 'Error: Invalid keypair string: %s.\n' % shown, ''))


class KeyFiles(KeyStoreToolTest):

    def test_keys_encrypted_elsewhere_import_and_export_again(self):
        ids = [str(uuid.uuid4()) for _ in range(2)]
        layout = ('ID=%s,\nName=%s,\nType=KeyPair,\nAlgorithm=RSA-OAEP-2048,\nEncryptedPrivateValue=%s,\n'
                  'PublicValue=%s\n;\n')
        made = ''.join(layout % (key_id, 'k%d' % n, encrypt_private_value(key_pair(n)[0], 'Elsewhere2026'),
                                 key_pair(n)[1].hex()) for n, key_id in enumerate(ids))
        keys = self.store('keys.txt')
        with open(keys, 'w') as f:
            f.write(made)
        rc, out, _ = self.run_tool('-p', PASSWORD, '--filename', self.store(), 'import', keys, 'Elsewhere2026')
        self.assertEqual((rc, out.count('Successfully imported')), (0, 2), out)
        again = self.store('again.txt')
        rc, out, _ = self.run_tool('-p', PASSWORD, '--filename', self.store(), 'export', 'k?', again, 'Again2026pw')
        self.assertEqual(rc, 0, out)
        text = open(again).read()
        hidden = lambda t: re.sub(r'EncryptedPrivateValue=[A-Za-z0-9+/=]+,', 'EncryptedPrivateValue=,', t)
        self.assertEqual(hidden(text), hidden(made))
        for n, value in enumerate(re.findall(r'EncryptedPrivateValue=([A-Za-z0-9+/=]+),', text)):
            private = decrypt_private_value(value, 'Again2026pw')
            self.assertEqual(private, key_pair(n)[0])
            self.assertEqual(openssl('pkey', '-inform', 'DER', '-pubout', '-outform', 'DER', data=private),
                             key_pair(n)[1])

    def test_export_replaces_only_files_and_links_and_reports_a_failed_write(self):
        a = str(uuid.uuid4())
        self.add(a, 'a')
        export = lambda target, *more, **kwargs: self.run_tool('-p', PASSWORD, '--filename', self.store(), 'export',
                                                               *more, target, 'Export2026pw', **kwargs)
        fifo = self.store('fifo')
        os.mkfifo(fifo)
        self.assertEqual(export(fifo, 'a'), (255, "Error: Failed to create export file '%s'.\n" % fifo, ''))
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        # A link is replaced by the file, its target kept; a key that two
        # items select is exported once.
        target, link = self.store('target.txt'), self.store('link.txt')
        with open(target, 'w') as f:
            f.write('kept')
        os.symlink(target, link)
        self.assertEqual(export(link, 'a,a*,?'), (0, "Exported key 'a' with ID '%s' to file '%s'.\n" % (a, link), ''))
        self.assertFalse(os.path.islink(link))
        self.assertEqual(stat.S_IMODE(os.stat(link).st_mode), 0o600)
        self.assertEqual(open(link).read().count('ID='), 1)
        self.assertEqual(open(target).read(), 'kept')

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        limited = self.store('limited.txt')
        self.assertEqual(export(limited, 'a', preexec=limit),
                         (255, "Error: Failed to write export file '%s'.\n" % limited, ''))


class UnderRoot(KeyStoreToolTest):
    """The home, the store and the key files under /root, in directories with
    names beyond ASCII."""

    def setUp(self):
        if not os.access('/root', os.W_OK):
            self.skipTest('/root is not writable here')
        self.home = tempfile.mkdtemp(prefix='wydkeystore-H\u00f6me \u043a\u043b-', dir='/root')
        self.keyfiles = os.path.join(self.home, 'keyfiles')
        os.mkdir(self.keyfiles)

    def test_non_ascii_home_files_names_and_passwords(self):
        password = 'P\u00e4sswort \u043a\u043b\u044e\u0447 2026'
        a = str(uuid.uuid4())
        name, database = 'schl\u00fcssel \u043a\u043b\u044e\u0447', '\u0431\u0430\u0437\u0430'
        rc, out, err = self.run_tool('-p', password, 'Add', key_text(a, name, database=database))
        self.assertEqual((rc, out, err), (0, "Added key '%s' with ID '%s'.\n" % (name, a), ''))
        path = self.default_store()
        self.assertTrue(path.startswith('/root/'))
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(path)).st_mode), 0o700)
        # Export into a directory of its own, the password typed twice.
        folder = os.path.join(self.home, 'Ausfuhr \u00e4\u00f6\u00fc')
        os.mkdir(folder)
        exported = os.path.join(folder, '\u043a\u043b\u044e\u0447.txt')
        secret = 'Ausfuhr\u00df2026X'
        rc, out, _ = self.run_tool('-p', password, 'Export', '*\u043a\u043b\u044e\u0447', exported,
                                   stdin=(secret + '\n') * 2)
        self.assertEqual(rc, 0, out)
        self.assertTrue(out.endswith("Exported key '%s' with ID '%s' to file '%s'.\n" % (name, a, exported)), out)
        text = open(exported, encoding='utf-8').read()
        self.assertIn('Name=%s,\nDatabaseName=%s,\n' % (name, database), text)
        value = re.search(r'EncryptedPrivateValue=([A-Za-z0-9+/=]+),', text).group(1)
        self.assertEqual(decrypt_private_value(value, secret), key_pair(0)[0])
        # Into a new store of another folder: its password typed twice, the
        # private key's given.
        other = os.path.join(self.home, 'Speicher \u00fc', '\u043a\u043b\u044e\u0447\u0438.dat')
        os.mkdir(os.path.dirname(other))
        rc, out, _ = self.run_tool('--filename', other, 'import', exported, secret, stdin=(password + '\n') * 2)
        self.assertEqual(rc, 0, out)
        self.assertEqual(self.listing(other, password), '%s  %s  %s\n' % (a, name, database))
        rc, out, _ = self.run_tool('-p', password, 'remove', 'schl*')
        self.assertEqual((rc, out), (0, "Removed key '%s' with ID '%s'.\n" % (name, a)))
        self.assertEqual(self.listing(path, password), 'Key store is empty.\n')


class CrashSafety(KeyStoreToolTest):
    """The program killed at every write step of Add, Import and Remove. Each
    key afterwards is as before or as after the command, every key the
    killed run reported is there, and the store opens and takes the next
    update."""

    def fill(self, count):
        ids = [str(uuid.uuid4()) for _ in range(count)]
        keys = self.store('fill.txt')
        with open(keys, 'w') as f:
            f.write(''.join(key_text(key_id, 'k%02d' % n) for n, key_id in enumerate(ids)))
        rc, out, _ = self.run_tool('-p', PASSWORD, '--filename', self.store(), '--skip-validation', 'import', keys)
        self.assertEqual(rc, 0, out)
        return ids

    def keys_listed(self, store):
        """The keys (id: name) as List shows them; None when the store does not open."""
        rc, out, err = self.run_tool('-p', PASSWORD, '--filename', store, 'list')
        if rc == 255 and out == 'Error: Invalid key store file.\n':
            return None
        self.assertEqual((rc, err), (0, ''), out)
        if out == 'Key store is empty.\n':
            return {}
        found = {}
        for line in out.splitlines():
            key_id, name = line.split('  ')
            found[key_id] = name
        return found

    def check(self, args, before, after, created=False):
        """Kills `args` (STORE in them names the store) at each of its write
        steps; each key afterwards is as in `before` or in `after`."""
        work = tempfile.mkdtemp(dir=self.home)

        def at(step):
            folder = os.path.join(work, str(step))
            os.mkdir(folder)
            store = os.path.join(folder, 'store.dat')
            if os.path.exists(self.store()):
                shutil.copyfile(self.store(), store)
            words = [store if a == 'STORE' else a for a in args]
            env = {'WYD_TEST_STOP_AT_WRITE_STEP': str(step)} if step else {
                'WYD_TEST_WRITE_STEPS_FILE': os.path.join(folder, 'steps')}
            rc, out, _ = self.run_tool(*words, env=env, program=STOPPABLE)
            if not step:
                self.assertEqual(rc, 0, out)
                with open(os.path.join(folder, 'steps')) as f:
                    return int(f.read())
            found = self.keys_listed(store)
            fresh = str(uuid.uuid4())
            self.assertEqual(self.run_tool('-p', PASSWORD, '--filename', store, '--skip-validation', 'Add',
                                           key_text(fresh, 'fresh')),
                             (0, "Added key 'fresh' with ID '%s'.\n" % fresh, ''), 'step %d' % step)
            return step, rc, out, found, self.keys_listed(store), fresh

        steps = at(0)
        self.assertGreater(steps, 3)
        with ThreadPoolExecutor(max_workers=4) as pool:
            for step, rc, out, found, later, fresh in pool.map(at, range(1, steps + 1)):
                where = 'step %d of %d' % (step, steps)
                self.assertEqual(rc, -signal.SIGKILL, where)
                if found is None:
                    self.assertTrue(created, where)
                    found = {}
                for key_id in set(before) | set(after):
                    self.assertIn(found.get(key_id), {before.get(key_id), after.get(key_id)}, where)
                for key_id in re.findall(r"(?:imported|Added) key '[^']*' with ID '([^']*)'", out):
                    self.assertEqual(found.get(key_id), after[key_id], where)
                for key_id in re.findall(r"Removed key '[^']*' with ID '([^']*)'", out):
                    self.assertNotIn(key_id, found, where)
                self.assertEqual(later, dict(found, **{fresh: 'fresh'}), where)

    def test_add_to_a_new_store_and_to_a_full_index_page(self):
        key_id = str(uuid.uuid4())
        args = ['-p', PASSWORD, '--filename', 'STORE', '--skip-validation', 'Add', key_text(key_id, 'new')]
        self.check(args, {}, {key_id: 'new'}, created=True)
        # 31 keys fill index page 0: the next adds page 1.
        before = {key_id: 'k%02d' % n for n, key_id in enumerate(self.fill(31))}
        self.check(args, before, dict(before, **{key_id: 'new'}))

    def test_import_and_remove(self):
        before = {key_id: 'k%02d' % n for n, key_id in enumerate(self.fill(29))}
        new = [str(uuid.uuid4()) for _ in range(3)]
        keys = self.store('new.txt')
        with open(keys, 'w') as f:
            f.write(''.join(key_text(key_id, 'n%d' % n) for n, key_id in enumerate(new)))
        self.check(['-p', PASSWORD, '--filename', 'STORE', '--skip-validation', 'import', keys],
                   before, dict(before, **{key_id: 'n%d' % n for n, key_id in enumerate(new)}))
        # The last key and one in the middle.
        last, middle = list(before)[-1], list(before)[7]
        self.check(['-p', PASSWORD, '--filename', 'STORE', 'remove', 'k28,k07'], before,
                   {k: v for k, v in before.items() if k not in (last, middle)})


if __name__ == '__main__':
    PROGRAM = os.path.abspath(sys.argv[1])
    STOPPABLE = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
