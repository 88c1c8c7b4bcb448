#!/usr/bin/python3
"""The installer launchers as a user starts them.

Places copies of the four programs and of the recording runtime (a runtime
library of the tests' own, built as the runtime's file: it records its
argument vector and environment and returns the number it is asked to) in
temporary folders, starts the programs by full path, relative path and bare
name through PATH, and compares the vector the runtime received, its PATH,
the exit code and the launcher's own messages byte for byte. The error
numbers are Python's (errno), the expected vectors are built here from the
rules, not from the code.

Usage: launcher_test.py WYDCLIENTREG WYDINST WYDSETUP WYDUNINST RUNTIME RUNTIME_WITHOUT_ENTRY [Test...]
"""

import errno
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

MAIN_CLASSES = {
    'wydclientreg': 'FARROW::Install::App::Console::WydClientReg::main',
    'wydinst': 'FARROW::Install::App::Console::Installation::main',
    'wydsetup': 'FARROW::Install::App::Gui::Installation::main',
    'wyduninst': 'FARROW::Install::App::Console::Uninstallation::main',
}
RUNTIME_FILE = 'varurizez.so'
PROGRAMS = {}
RUNTIMES = {}
SYSTEM_PATH = '/usr/local/bin:/usr/bin:/bin'


class LauncherTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='launcher-')
        self.record = os.path.join(self.root, 'record')

    def tearDown(self):
        shutil.rmtree(self.root)

    def folder(self, *parts):
        path = os.path.join(self.root, *parts)
        os.makedirs(path, exist_ok=True)
        return path

    def place_program(self, folder, name='wydinst'):
        """Copies the program `name` into `folder`; returns its path."""
        path = os.path.join(folder, name)
        shutil.copy2(PROGRAMS[name], path)
        return path

    def place_runtime(self, folder, kind='recording'):
        """Copies the runtime of `kind` into `folder` as the runtime's file."""
        shutil.copy2(RUNTIMES[kind], os.path.join(self.folder(folder), RUNTIME_FILE))

    def launch(self, executable, argv0, args=(), cwd=None, path=SYSTEM_PATH, result=0):
        """Starts `executable` with the vector argv0, *args; returns exit
        code, standard output and standard error."""
        if os.path.exists(self.record):
            os.remove(self.record)
        env = {'RECORDING_RUNTIME_FILE': self.record, 'RECORDING_RUNTIME_RESULT': str(result),
               'LAUNCHER_TEST_ENTRY': 'Gr\u00fc\u00dfe'}
        for name in ('ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS'):
            if name in os.environ:
                env[name] = os.environ[name]
        if path is not None:
            env['PATH'] = path
        done = subprocess.run([os.fsencode(argv0)] + [os.fsencode(a) for a in args],
                              executable=executable, cwd=cwd or self.root, env=env,
                              capture_output=True, timeout=60)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def recorded(self):
        """The runtime's record: its argument vector and environment."""
        with open(self.record, 'rb') as f:
            fields = [os.fsdecode(x) for x in f.read().split(b'\0')[:-1]]
        count = int(fields[0])
        self.assertEqual(fields[1], '1', 'the vector ends in a null pointer')
        argv = fields[2:2 + count]
        env = dict(entry.split('=', 1) for entry in fields[2 + count:])
        return argv, env

    def expected_vector(self, argv0, name, args, pair=True):
        vector = [argv0, '--programname', name]
        if pair:
            vector += ['--main', MAIN_CLASSES[name]]
        return vector + list(args)

    def assert_ran(self, outcome, runtime_folder, argv, result=0):
        """The runtime in `runtime_folder` ran with `argv` and its result
        is the exit code; nothing of the launcher's own was printed."""
        self.assertEqual(outcome, (result & 0xFF, '', ''))
        recorded_argv, env = self.recorded()
        self.assertEqual(recorded_argv, argv)
        self.assertEqual(env['PATH'].split(':')[0], runtime_folder)
        self.assertEqual(env['LAUNCHER_TEST_ENTRY'], 'Gr\u00fc\u00dfe')
        return env


class Programs(LauncherTest):
    def test_each_program_passes_its_name_and_main_class(self):
        bin_folder = self.folder('Pr\u00fcfung und Test', 'bin')
        self.place_runtime(bin_folder)
        args = ['--flag', 'Wert mit \u00e4', '']
        for name in MAIN_CLASSES:
            program = self.place_program(bin_folder, name)
            env = self.assert_ran(self.launch(program, program, args, result=42), bin_folder,
                                  self.expected_vector(program, name, args), result=42)
            self.assertEqual(env['PATH'], bin_folder + ':' + SYSTEM_PATH)

    def test_without_path_the_runtime_folder_becomes_path(self):
        bin_folder = self.folder('bin')
        self.place_runtime(bin_folder)
        program = self.place_program(bin_folder)
        env = self.assert_ran(self.launch(program, program, path=None), bin_folder,
                              self.expected_vector(program, 'wydinst', []))
        self.assertEqual(env['PATH'], bin_folder)


class MainOption(LauncherTest):
    def test_a_main_option_of_the_caller_replaces_the_builds(self):
        bin_folder = self.folder('bin')
        self.place_runtime(bin_folder)
        program = self.place_program(bin_folder, 'wydsetup')
        cases = [
            ([], True),
            (['--main=Other::main'], False),
            (['-main=Other::main', 'x'], False),
            (['x', '--main='], False),
            (['-main', 'Other::main'], False),
            (['--main', 'Other::main', 'y'], False),
            # The two-argument forms need a value after them.
            (['x', '--main'], True),
            (['-main'], True),
            (['--mainx', 'v'], True),
            (['---main=v'], True),
            (['--Main=v'], True),
        ]
        for args, pair in cases:
            with self.subTest(args=args):
                vector = self.expected_vector(program, 'wydsetup', args, pair)
                self.assert_ran(self.launch(program, program, args), bin_folder, vector)
                self.assertEqual(len(vector), 1 + len(args) + (4 if pair else 2))
        # No arguments at all: exactly five for the runtime.
        self.launch(program, program)
        self.assertEqual(len(self.recorded()[0]), 5)


class ExitCode(LauncherTest):
    def test_the_runtimes_result_is_the_exit_code(self):
        bin_folder = self.folder('bin')
        self.place_runtime(bin_folder)
        program = self.place_program(bin_folder, 'wyduninst')
        for result in (0, 1, 42, 67, 255, -1, -3, 256, 2**31 - 1):
            with self.subTest(result=result):
                code, out, err = self.launch(program, program, result=result)
                self.assertEqual((code, out, err), (result & 0xFF, '', ''))


class Finding(LauncherTest):
    def test_by_full_path_the_runtime_folder_below_when_none_is_beside(self):
        bin_folder = self.folder('opt', 'bin')
        runtime_folder = os.path.join(bin_folder, 'instruntime')
        self.place_runtime(runtime_folder)
        program = self.place_program(bin_folder)
        self.assert_ran(self.launch(program, program), runtime_folder,
                        self.expected_vector(program, 'wydinst', []))

    def test_by_relative_path_from_the_current_directory(self):
        work = self.folder('work')
        bin_folder = self.folder('work', 'sub', 'bin')
        self.place_runtime(bin_folder)
        program = self.place_program(bin_folder)
        sub = os.path.join(work, 'sub')
        cases = [
            ('sub/bin/wydinst', work, bin_folder),
            ('./sub/bin/wydinst', work, bin_folder),
            ('./wydinst', bin_folder, bin_folder),
            ('bin/wydinst', sub, bin_folder),
            ('../work/sub/bin/wydinst', work, work + '/../work/sub/bin'),
        ]
        for argv0, cwd, runtime_folder in cases:
            with self.subTest(argv0=argv0):
                self.assert_ran(self.launch(program, argv0, ['a'], cwd=cwd), runtime_folder,
                                self.expected_vector(argv0, 'wydinst', ['a']))

    def test_by_bare_name_the_runtime_folder_below_the_path_entry(self):
        bin_folder = self.folder('bin')
        runtime_folder = os.path.join(bin_folder, 'instruntime')
        self.place_runtime(runtime_folder)
        # A bare name never takes the runtime beside the program.
        self.place_runtime(bin_folder, 'without_entry')
        program = self.place_program(bin_folder, 'wydclientreg')
        path = '/nonexistent/folder::' + bin_folder + ':' + SYSTEM_PATH
        env = self.assert_ran(self.launch(program, 'wydclientreg', ['-x'], path=path, result=3),
                              runtime_folder,
                              self.expected_vector('wydclientreg', 'wydclientreg', ['-x']),
                              result=3)
        self.assertEqual(env['PATH'], runtime_folder + ':' + path)

    def test_by_bare_name_never_from_the_current_or_a_relative_folder(self):
        # Another user's folder the user stands in holds a program of the
        # name and a runtime of its own, directly and below a relative PATH
        # entry: neither is ever loaded.
        shared = self.folder('shared')
        for decoy in (shared, self.folder('shared', 'rel')):
            self.place_program(decoy)
            self.place_runtime(os.path.join(decoy, 'instruntime'), 'without_entry')
        bin_folder = self.folder('bin')
        runtime_folder = os.path.join(bin_folder, 'instruntime')
        self.place_runtime(runtime_folder)
        program = self.place_program(bin_folder)
        for path in ('rel:' + bin_folder, '.:' + bin_folder, ':' + bin_folder):
            with self.subTest(path=path):
                self.assert_ran(self.launch(program, 'wydinst', cwd=shared, path=path),
                                runtime_folder, self.expected_vector('wydinst', 'wydinst', []))

    def test_a_bare_name_no_path_entry_holds(self):
        bin_folder = self.folder('bin')
        self.place_runtime(bin_folder)
        program = self.place_program(bin_folder, 'wydsetup')
        for path in ('/nonexistent:' + SYSTEM_PATH, None, ''):
            with self.subTest(path=path):
                outcome = self.launch(program, 'wydsetup', path=path)
                self.assertEqual(outcome, (67, 'cannot find path for arg0: wydsetup\n', ''))
                self.assertFalse(os.path.exists(self.record))


class Failures(LauncherTest):
    def test_a_missing_runtime(self):
        bin_folder = self.folder('bin')
        program = self.place_program(bin_folder)
        library = os.path.join(bin_folder, 'instruntime', RUNTIME_FILE)
        code, out, err = self.launch(program, program)
        self.assertEqual((code, out), (255, ''))
        prefix = 'cannot load lib %s, error (%d) ' % (library, errno.ENOENT)
        self.assertTrue(err.startswith(prefix), err)
        self.assertIn(library, err[len(prefix):])
        self.assertEqual(err.count('\n'), 1)
        self.assertTrue(err.endswith('\n'))

    def test_a_runtime_that_is_no_library(self):
        bin_folder = self.folder('bin')
        program = self.place_program(bin_folder)
        library = os.path.join(bin_folder, RUNTIME_FILE)
        with open(library, 'w') as f:
            f.write('not a library\n')
        code, out, err = self.launch(program, program)
        self.assertEqual((code, out), (255, ''))
        self.assertTrue(err.startswith('cannot load lib %s, error (%d) ' % (library, errno.ENOEXEC)),
                        err)

    def test_a_runtime_without_entry_point(self):
        bin_folder = self.folder('bin')
        self.place_runtime(bin_folder, 'without_entry')
        program = self.place_program(bin_folder, 'wydclientreg')
        self.assertEqual(self.launch(program, program),
                         (255, '', 'cannot find entry point varurizez_main\n'))
        self.assertFalse(os.path.exists(self.record))


if __name__ == '__main__':
    for i, name in enumerate(MAIN_CLASSES):
        PROGRAMS[name] = os.path.abspath(sys.argv[1 + i])
    RUNTIMES['recording'] = os.path.abspath(sys.argv[5])
    RUNTIMES['without_entry'] = os.path.abspath(sys.argv[6])
    unittest.main(argv=[sys.argv[0]] + sys.argv[7:], verbosity=2)
