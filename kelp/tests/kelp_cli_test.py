#!/usr/bin/python3
"""The kelp command line as a user runs it.

Runs the real kelp program and kelp_fake (the same entry with test doubles
for the commands, the repository connection and the workspace, which print a
trace of the calls they receive) with argument vectors and environment
variables, and compares exit code, standard output and standard error byte
for byte. KELP_ARGS=2 makes kelp echo the parsed parameter store and stop,
which tests the parser, the option spellings and the syntax table without
any neighbour.

Usage: kelp_cli_test.py KELP KELP_FAKE [TestClass[.test_method]...]
"""

import os
import re
import shlex
import stat
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

from parallel_tests import run_tests

HERE = os.path.dirname(os.path.abspath(__file__))
KELP = KELP_FAKE = None

PARSE_ERROR = 'kelp: Could not parse commandline arguments: See "kelp help".\n'
# The line after it that names the word at fault.
FAULT_LINE = re.compile(r'(Unknown command "[^"]*"|Unexpected argument "[^"]*" after "kelp [^"]*"|'
                        r'Missing arguments after "kelp [^"]*")\.\n')


def parse_error(line):
    return PARSE_ERROR + line + '\n'


def is_parse_error(err):
    return err.startswith(PARSE_ERROR) and FAULT_LINE.fullmatch(err[len(PARSE_ERROR):]) is not None
TIME_LINE = re.compile(r'^[A-Z][a-z]{2} [A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d \d{4}$', re.M)


def run(program, args, env=None, cwd=None, tmpdir=None):
    """Runs program with argv[0] "kelp"; returns (exit code, stdout, stderr)."""
    base = {k: v for k, v in os.environ.items() if not k.startswith('KELP_')}
    base['TMPDIR'] = tmpdir or tempfile.gettempdir()
    base.update(env or {})
    done = subprocess.run(['kelp'] + list(args), executable=program, env=base, cwd=cwd,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode('utf-8', 'replace'), done.stderr.decode('utf-8', 'replace')


def run_all(jobs):
    """Runs (program, args, env) jobs in parallel, results in job order."""
    with ThreadPoolExecutor(max_workers=4) as pool:
        return list(pool.map(lambda job: run(*job), jobs))


def store(entries):
    """The echo of a parameter store: {"name":value,\n...}."""
    return '{' + ',\n'.join('"%s":%s' % entry for entry in entries) + '}\n'


def echo(args):
    return ' '.join(['kelp'] + list(args)) + '\n'


def parsed(args, entries, shown=None):
    """The whole standard output of KELP_ARGS=2 for a command line."""
    return echo(shown if shown is not None else args) + store(entries)


def dump(words, options):
    """The output of a command line that no usage accepts."""
    return 'Arguments:\n' + ''.join(w + '\n' for w in words) + ''.join(
        '--%s=%s\n' % option for option in options)


def spellings():
    """The option spelling table of the fixture: [(spelling, canonical)]."""
    table = []
    with open(os.path.join(HERE, 'option_spellings.txt')) as lines:
        for line in lines:
            if line.startswith('#') or not line.strip():
                continue
            names = line.split()
            table += [(spelling, names[0]) for spelling in names]
    return table


class ParserTest(unittest.TestCase):
    """Options, shortcuts, positional words and their failures (KELP_ARGS=2)."""

    def check(self, cases, env=None):
        runs = run_all([(KELP, args, dict({'KELP_ARGS': '2'}, **(env or {}))) for args, *_ in cases])
        for (args, code, out, err), result in zip(cases, runs):
            with self.subTest(args=args):
                self.assertEqual(result, (code, out, err))

    def test_option_forms(self):
        ws = ('what', 'trackedPackages')
        self.check([
            (['status', '--hostName=h:30015'], 0,
             parsed(['status', '--hostName=h:30015'], [('action', 'status'), ('hostName', 'h:30015'), ws]), ''),
            (['status', '--host='], 0, parsed(['status', '--host='], [('action', 'status'), ('hostName', ''), ws]), ''),
            (['status', '--host'], 0, parsed(['status', '--host'], [('action', 'status'), ('hostName', 'X'), ws]), ''),
            (['status', '--desc=a=b  c \t'], 0,
             parsed(['status', '--desc=a=b  c \t'], [('action', 'status'), ('description', 'a=b  c'), ws]), ''),
            (['status', '-v'], 0, parsed(['status', '-v'], [('action', 'status'), ('verbose', 'X'), ws]), ''),
            (['status', '--HostName=x', '--HOST=y'], 0,
             parsed(['status', '--HostName=x', '--HOST=y'], [('action', 'status'), ('hostName', 'y'),
                                                             ('hostName', 'x'), ws]), ''),
            (['status', '--userName=b', '--user=a'], 0,
             parsed(['status', '--userName=b', '--user=a'], [('action', 'status'), ('userName', 'a'),
                                                             ('userName', 'b'), ws]), ''),
            (['status', '--action=x', '--what=y'], 0,
             parsed(['status', '--action=x', '--what=y'],
                    [('action', 'x'), ('action', 'status'), ('what', 'y'), ws]), ''),
            (['--verbose', '--noControlChars'], 0,
             parsed(['--verbose', '--noControlChars'], [('noControlChars', 'X'), ('verbose', 'X')]), ''),
            ([], 0, parsed([], []), ''),
            (['help', ''], 0, parsed(['help', ''], [('action', 'help'), ('what', '')]), ''),
            (['help', '  \t'], 0, parsed(['help', '  \t'], [('action', 'help'), ('what', '')]), ''),
            (['status', '--desc=\xe4\u20ac'], 0,
             parsed(['status', '--desc=\xe4\u20ac'], [('action', 'status'), ('description', '\xe4\u20ac'), ws]), ''),
        ])

    def test_shortcuts(self):
        self.check([
            (['--help'], 0, parsed(['--help'], [('action', 'help')]), ''),
            (['-help'], 0, parsed(['-help'], [('action', 'help')]), ''),
            (['-h'], 0, parsed(['-h'], [('action', 'help')]), ''),
            (['--version'], 0, parsed(['--version'], [('action', 'version')]), ''),
            (['-version'], 0, parsed(['-version'], [('action', 'version')]), ''),
            (['status', '-h'], 0,
             parsed(['status', '-h'], [('action', 'status'), ('object', 'help'), ('what', 'objects')]), ''),
            (['--Version'], 0, parsed(['--Version'], [('version', 'X')]), ''),
            (['--HELP'], 1, echo(['--HELP']), 'The parameter: HELP is not supported\n'),
            (['--help=x'], 1, echo(['--help=x']), 'The parameter: help is not supported\n'),
        ])

    def test_malformed_tokens(self):
        cases = []
        for token in ['-V', '-vv', '-v=1', '-', '--a', '--a=1', '--ho-st=1', '--9x', '--h.x',
                      '--desc=a\nb', '--desc=a\rb', '---x']:
            cases.append((['status', token], 1, echo(['status', token]),
                          'kelp: Could not parse commandline argument: %s\n' % token))
        # The first malformed token wins, before any syntax or name check.
        cases.append((['bogus', '--nohost=1', '-V', '-W'], 1, echo(['bogus', '--nohost=1', '-V', '-W']),
                      'kelp: Could not parse commandline argument: -V\n'))
        self.check(cases)

    def test_unknown_names(self):
        self.check([
            (['status', '--hostNam=x'], 1, echo(['status', '--hostNam=x']),
             'The parameter: hostNam is not supported\n'),
            (['status', '--verb'], 1, echo(['status', '--verb']), 'The parameter: verb is not supported\n'),
            (['status', '-b'], 1, echo(['status', '-b']), 'The parameter: b is not supported\n'),
            (['status', '--a,b=1'], 1, echo(['status', '--a,b=1']), 'The parameter: a,b is not supported\n'),
            # Option names are checked in byte order of the names as typed.
            (['status', '--zz', '--Yy'], 1, echo(['status', '--zz', '--Yy']),
             'The parameter: Yy is not supported\n'),
        ])

    def test_unmatched_words(self):
        args = ['bogus', 'words', '--desc=b', '--abandoned', '--passWord=s3cret', '-v']
        self.check([
            (args, 1, echo(args[:4] + ['--passWord=***', '-v']) +
             dump(['bogus', 'words'], [('abandoned', 'X'), ('desc', 'b'), ('passWord', '***'), ('v', 'X')]),
             parse_error('Unknown command "bogus".')),
            (['list'], 1, echo(['list']) + dump(['list'], []),
             parse_error('Missing arguments after "kelp list".')),
            (['version', 'x'], 1, echo(['version', 'x']) + dump(['version', 'x'], []),
             parse_error('Unexpected argument "x" after "kelp version".')),
            (['help', 'a', 'b', 'c'], 1, echo(['help', 'a', 'b', 'c']) + dump(['help', 'a', 'b', 'c'], []),
             parse_error('Unexpected argument "c" after "kelp help a b".')),
            (['set', 'cts', 'maybe'], 1, echo(['set', 'cts', 'maybe']) + dump(['set', 'cts', 'maybe'], []),
             parse_error('Unexpected argument "maybe" after "kelp set cts".')),
            (['create', 'ws'], 1, echo(['create', 'ws']) + dump(['create', 'ws'], []),
             parse_error('Missing arguments after "kelp create ws".')),
            (['validate', 'contributor'], 1,
             echo(['validate', 'contributor']) + dump(['validate', 'contributor'], []),
             parse_error('Missing arguments after "kelp validate contributor".')),
            # A misspelt command or object type: the word it could not take.
            (['stauts'], 1, echo(['stauts']) + dump(['stauts'], []),
             parse_error('Unknown command "stauts".')),
            (['create', 'wrkspace', 'w'], 1, echo(['create', 'wrkspace', 'w']) +
             dump(['create', 'wrkspace', 'w'], []),
             parse_error('Unexpected argument "wrkspace" after "kelp create".')),
        ])

    def test_every_spelling(self):
        """One run with every spelling of the table, in changed letter case."""
        args = []
        expected = []
        for number, (spelling, name) in enumerate(spellings()):
            typed = spelling.swapcase() if number % 2 else spelling.upper()
            if len(spelling) == 1:
                args.append('-' + spelling)
                expected.append((name, 'X'))
            else:
                args.append('--%s=%d' % (typed, number))
                expected.append((name, str(number)))
        # The store orders by canonical name; within one name the options
        # keep the byte order of their names as typed.
        order = {}
        for arg, entry in zip(args, expected):
            order.setdefault(entry[0], []).append((arg.split('=')[0].lstrip('-'), entry))
        entries = [entry for name in sorted(order, key=lambda n: n.encode())
                   for _, entry in sorted(order[name], key=lambda item: item[0].encode())]
        shown = [re.sub(r'^(--(?:passWord|passWd|sourcePassWord|sourcePassWd|targetPassWord|targetPassWd)=).*',
                        r'\1***', arg, flags=re.I) for arg in args]
        entries = [(n, '***' if n in ('passWord', 'sourcePassWord', 'targetPassWord') else v) for n, v in entries]
        self.assertEqual(len(args), 188)
        self.check([(args, 0, parsed(args, entries, shown), '')])

    def test_passwords_are_masked(self):
        args = ['status', '--passWord=a', '--SOURCEPASSWD=b', '--targetPassWord=', '--key=k']
        self.check([
            (args, 0, parsed(['status', '--passWord=***', '--SOURCEPASSWD=***', '--targetPassWord=***', '--key=k'],
                             [('action', 'status'), ('key', 'k'), ('passWord', '***'), ('sourcePassWord', '***'),
                              ('targetPassWord', '***'), ('what', 'trackedPackages')]), ''),
            (['status', '-passWord=s3cret'], 1, echo(['status', '-passWord=***']),
             'kelp: Could not parse commandline argument: -passWord=***\n'),
            (['status', '--passWd =s3cret'], 1, echo(['status', '--passWd =***']),
             'kelp: Could not parse commandline argument: --passWd =***\n'),
            (['status', '--passWord'], 0, parsed(['status', '--passWord'],
                                                 [('action', 'status'), ('passWord', '***'),
                                                  ('what', 'trackedPackages')]), ''),
        ])


class SyntaxTableTest(unittest.TestCase):
    """The matching over the whole command syntax table."""

    def check(self, cases, env=None):
        runs = run_all([(KELP, shlex.split(line), dict({'KELP_ARGS': '2'}, **(env or {}))) for line, _ in cases])
        for (line, entries), result in zip(cases, runs):
            with self.subTest(line=line):
                if entries is None:
                    self.assertEqual(result[0], 1)
                    self.assertTrue(is_parse_error(result[2]), result[2])
                else:
                    self.assertEqual(result, (0, parsed(shlex.split(line), entries), ''))

    NORMAL = [
        ('checkOut', [('action', 'checkOut'), ('what', 'trackedPackages')]),
        ('status', [('action', 'status'), ('what', 'trackedPackages')]),
        ('activate', [('action', 'activate'), ('what', 'trackedPackages')]),
        ('takeOver trackedPackages', [('action', 'takeOver'), ('what', 'trackedPackages')]),
        ('checkOut a.b.c', [('action', 'checkOut'), ('object', 'a.b.c'), ('what', 'objects')]),
        ('checkOut object', [('action', 'checkOut'), ('object', 'object'), ('what', 'objects')]),
        ('checkOut IOS', [('action', 'checkOut'), ('what', 'inactiveObjects')]),
        ('checkout InactiveObjects', [('action', 'checkout'), ('what', 'inactiveObjects')]),
        ('CHECKOUT PACKAGE a b', [('action', 'CHECKOUT'), ('package', 'a'), ('package', 'b'), ('what', 'package')]),
        ('checkOut package a.b c.d e.f', [('action', 'checkOut'), ('package', 'a.b'), ('package', 'c.d'),
                                          ('package', 'e.f'), ('what', 'package')]),
        ('list', None),
        ('list history', None),
        ('list history p/a.txt', [('action', 'list'), ('object', 'p/a.txt'), ('what', 'history')]),
        ('help', [('action', 'help')]),
        ('help checkOut', [('action', 'help'), ('what', 'checkOut')]),
        ('help checkOut package', [('action', 'help'), ('helpWhat', 'package'), ('what', 'checkOut')]),
        ('version', [('action', 'version')]),
        ('set cts ENABLED', [('action', 'set'), ('changeTrackingStatus', 'ENABLED'), ('what', 'changeTrackingStatus')]),
        ('export DU1 f.tgz', [('action', 'export'), ('deliveryUnit', 'DU1'), ('fileName', 'f.tgz'),
                              ('what', 'deliveryUnit')]),
        ('export DU1 acme f.tgz', [('action', 'export'), ('deliveryUnit', 'DU1'), ('fileName', 'f.tgz'),
                                   ('vendor', 'acme'), ('what', 'deliveryUnit')]),
        ('export du DU1 acme f.tgz', [('action', 'export'), ('deliveryUnit', 'DU1'), ('fileName', 'f.tgz'),
                                      ('vendor', 'acme'), ('what', 'deliveryUnit')]),
        ('export la DU1 acme f.xlf de en', [('action', 'export'), ('deliveryUnit', 'DU1'), ('fileName', 'f.xlf'),
                                            ('language', 'de'), ('language', 'en'), ('vendor', 'acme'),
                                            ('what', 'languages')]),
        ('export la DU1 acme f.xlf', [('action', 'export'), ('deliveryUnit', 'DU1'), ('fileName', 'f.xlf'),
                                      ('vendor', 'acme'), ('what', 'languages')]),
        ('import f1.tgz f2.tgz', [('action', 'import'), ('fileName', 'f1.tgz'), ('fileName', 'f2.tgz'),
                                  ('what', 'deliveryUnit')]),
        ('import file f1.tgz', [('action', 'import'), ('fileName', 'f1.tgz'), ('what', 'deliveryUnit')]),
        ('delete allIWS', [('action', 'delete'), ('what', 'allInactiveWorkSpaces')]),
        ('move CH1 CH2', [('action', 'move'), ('sourceChangeId', 'CH1'), ('targetChangeId', 'CH2'),
                          ('what', 'trackedPackages')]),
        ('move CH1 CH2 a.b', [('action', 'move'), ('object', 'a.b'), ('sourceChangeId', 'CH1'),
                              ('targetChangeId', 'CH2'), ('what', 'objects')]),
        ('move ios CH1 CH2', [('action', 'move'), ('sourceChangeId', 'CH1'), ('targetChangeId', 'CH2'),
                              ('what', 'inactiveObjects')]),
        ('show OBJ 3', [('action', 'show'), ('object', 'OBJ'), ('version', '3'), ('what', 'object')]),
        ('show object OBJ 3', [('action', 'show'), ('object', 'OBJ'), ('version', '3'), ('what', 'object')]),
        ('unTrack packages A B', [('action', 'unTrack'), ('package', 'A'), ('package', 'B'), ('what', 'package')]),
        ('track rootPackages', [('action', 'track'), ('what', 'allPackages')]),
        ('create ws', None),
        ('create ws /w k1', [('action', 'create'), ('key', 'k1'), ('what', 'workSpace'), ('workSpace', '/w')]),
        ('create contributor', None),
        ('validate validate', None),
        ('reBase', [('action', 'reBase'), ('what', 'trackedPackages')]),
        ('status ws', [('action', 'status'), ('what', 'workSpace')]),
        ('list iWS', [('action', 'list'), ('what', 'inactiveWorkSpaces')]),
        ('delete iws w1', [('action', 'delete'), ('inactiveWorkSpace', 'w1'), ('what', 'inactiveWorkSpace')]),
        ('assign p1 p2.p3 testdu', [('action', 'assign'), ('deliveryUnit', 'testdu'), ('package', 'p1'),
                                    ('package', 'p2.p3'), ('what', 'package')]),
        ('create ch "first change" second', [('action', 'create'), ('description', 'first change'),
                                             ('description', 'second'), ('what', 'change')]),
    ]

    ADVANCED = [
        ('activate', [('action', 'activate'), ('noCheckOut', 'X'), ('what', 'inactiveObjects')]),
        ('revert', [('action', 'revert'), ('what', 'inactiveObjects')]),
        ('takeOver trackedPackages', [('action', 'takeOver'), ('what', 'trackedPackages')]),
        ('checkOut object', [('action', 'checkOut'), ('inactive', 'X'), ('noTrack', 'X'), ('skip', 'X'),
                             ('what', 'object')]),
        ('checkOut package a', [('action', 'checkOut'), ('inactive', 'X'), ('noRecursive', 'X'), ('noTrack', 'X'),
                                ('package', 'a'), ('skip', 'X'), ('what', 'package')]),
        ('reBase', [('action', 'checkOut'), ('noTrack', 'X'), ('what', 'trackedPackages')]),
        ('REBASE package a', [('action', 'checkOut'), ('noRecursive', 'X'), ('noTrack', 'X'), ('package', 'a'),
                              ('what', 'package')]),
        ('commit package a', [('action', 'commit'), ('noRecursive', 'X'), ('package', 'a'), ('what', 'package')]),
        ('track package a', [('action', 'track'), ('package', 'a'), ('what', 'package')]),
        ('unTrack package', [('action', 'unTrack'), ('what', 'package')]),
        ('list history', [('action', 'list'), ('what', 'history')]),
        ('create ws', [('action', 'create'), ('what', 'workSpace')]),
        ('create contributor', [('action', 'create'), ('what', 'contributor')]),
        ('validate validate', [('action', 'validate'), ('what', 'contributor')]),
        ('validate contributor', None),
        ('transport du', [('action', 'transport'), ('what', 'deliveryUnit')]),
    ]

    def test_normal_mode(self):
        self.check(self.NORMAL)

    def test_normal_mode_for_other_values_of_the_setting(self):
        for value in ['YES', 'yes ', '1']:
            self.check([case for case in self.NORMAL if case[0] in ('activate', 'checkOut', 'create ws')],
                       {'KELP_ADVANCED': value})

    def test_advanced_mode(self):
        self.check(self.ADVANCED, {'KELP_ADVANCED': 'yes'})

    def test_advanced_flags_follow_an_action_option(self):
        # An action option sorts first and replaces the remembered action.
        self.check([('help package --action=activate', [('action', 'activate'), ('action', 'help'),
                                                       ('noCheckOut', 'X'), ('noRecursive', 'X'),
                                                       ('what', 'package')])],
                   {'KELP_ADVANCED': 'yes'})


class HelpExamplesTest(unittest.TestCase):
    """Every example command line of the help texts parses."""

    def test_examples(self):
        examples = []
        with open(os.path.join(HERE, 'help_examples.txt')) as lines:
            for line in lines:
                line = line.rstrip('\n')
                if line.startswith('kelp '):
                    examples.append((line, True))
                elif line.startswith('! kelp '):
                    examples.append((line[2:], False))
        self.assertGreater(len(examples), 200)
        runs = run_all([(KELP, shlex.split(line)[1:], {'KELP_ARGS': '2'}) for line, _ in examples])
        for (line, parses), (code, out, err) in zip(examples, runs):
            with self.subTest(example=line):
                if parses:
                    self.assertEqual((code, err), (0, ''))
                else:
                    self.assertEqual(code, 1)
                    self.assertTrue(is_parse_error(err), err)


class FakeRunTest(unittest.TestCase):
    """Runs of kelp_fake in a scratch directory with its own TMPDIR."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = self.scratch.name
        self.tmp = os.path.join(self.dir, 'tmp')
        os.mkdir(self.tmp)
        self.private = os.path.join(self.tmp, 'kelptmp-%d' % os.geteuid())

    def tearDown(self):
        self.scratch.cleanup()

    def fake(self, args, env=None, program=None):
        code, out, err = run(program or KELP_FAKE, args, env, cwd=self.dir, tmpdir=self.tmp)
        out = TIME_LINE.sub('<TIME>', out).replace(self.private, '$TMP')
        out = re.sub(r'transport_\d+(_\d+)?\.tgz', 'transport_N.tgz', out)
        return code, out, err

    def check(self, cases):
        with ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda case: self.fake(case[0], case[1]), cases))
        for (args, env, code, out, err), result in zip(cases, results):
            with self.subTest(args=args, env=env):
                self.assertEqual(result, (code, out, err))


CHECKOUT = 'fake actionCheckOut\nCreated files                : 1\n'


class SequenceTest(FakeRunTest):
    """The dispatcher and its command sequences, as traces of the calls."""

    def test_direct_commands_and_help(self):
        self.check([
            (['commit'], None, 0, 'fake actionCommit\nCommitted files              : 1\n', ''),
            (['CHECKOUT'], None, 0, CHECKOUT, ''),
            (['list', 'chs'], None, 0, 'fake actionList\n', ''),
            (['version', '-v'], None, 0, 'fake actionVersion\n', ''),
            (['unDeploy', 'du1'], None, 0, 'fake actionUnDeploy deliveryUnit=du1\n', ''),
        ])
        # reBase is known to the syntax table but not to the dispatcher: help.
        self.assertEqual(self.fake(['reBase']), (1, '', 'No help found.\n'))

    def test_labels_only_with_verbose_and_trace(self):
        self.check([
            (['checkout', 'package', 'p', '-v'], None, 0,
             '-track\nfake actionTrack\n-checkout\nfake actionCheckOut\n'
             'Tracked packages             : 1\nCreated files                : 1\n', ''),
            (['checkout', 'package', 'p'], None, 0,
             'fake actionTrack\nfake actionCheckOut\n'
             'Tracked packages             : 1\nCreated files                : 1\n', ''),
            (['checkout', 'package', 'p', '--noTrack'], None, 0, CHECKOUT, ''),
            (['checkout', 'package', 'p', '--noRec'], None, 0, CHECKOUT, ''),
            (['checkout', 'object', 'p/a'], None, 0, CHECKOUT, ''),
            (['checkout', 'p/a', '-v'], None, 0,
             '-track\nfake actionTrack\n-checkout\nfake actionCheckOut\n'
             'Tracked packages             : 1\nCreated files                : 1\n', ''),
        ])

    def test_activate(self):
        self.check([
            (['activate', '-v'], None, 0,
             '-activate\nfake actionActivate noTips=\nActivated objects            : 1\n', ''),
            # Conflicts: the statistics of the activation are dropped, tips back.
            (['activate', '-v'], {'KELP_FAKE_ACTIVATION_CONFLICTS': '2'}, 0,
             '-activate\nfake actionActivate noTips=\n-checkout\n' + CHECKOUT, ''),
            (['activate', '--noTips'], {'KELP_FAKE_ACTIVATION_CONFLICTS': '2'}, 0,
             'fake actionActivate noTips=X,\nfake actionCheckOut noTips=X,\nCreated files                : 1\n', ''),
            (['activate', '--noCheckOut'], {'KELP_FAKE_ACTIVATION_CONFLICTS': '2'}, 0,
             'fake actionActivate\nActivated objects            : 1\nActivation conflicts         : 2\n', ''),
            (['activate'], {'KELP_FAKE_EXIT': 'actionActivate'}, 1,
             'fake actionActivate noTips=\nfake actionActivate: failure reported\n'
             'Activated objects            : 1\n', ''),
        ])

    def test_small_sequences(self):
        self.check([
            (['assign', 'p1', 'du1', '-v'], None, 0,
             '-update\nfake actionUpdate deliveryUnit=du1\nUpdated packages             : 1\n', ''),
            (['unAssign', 'p1', '--vendor=v'], None, 0,
             'fake actionUpdate deliveryUnit= vendor=\nUpdated packages             : 1\n', ''),
            (['mergeTool', '-v'], None, 0,
             '-resolve\nfake actionResolve with=mergeTool\nResolved files               : 1\n', ''),
            (['mergeTool', '--with=local'], None, 0,
             'fake actionResolve with=local,mergeTool\nResolved files               : 1\n', ''),
            (['discard', 'package', 'p', '-v'], None, 0,
             '-discard\nfake actionDiscard\n-untrack\nfake actionUnTrack\n'
             'Untracked packages           : 1\nDiscarded files              : 1\n', ''),
            (['discard', 'package', 'p', '--noUnTrack'], None, 0,
             'fake actionDiscard\nDiscarded files              : 1\n', ''),
            (['revert', '-v'], None, 0,
             '-checkout\nfake actionCheckOut base= overwrite=\n-revert\nfake actionRevert base= overwrite=\n'
             'Reverted objects             : 1\nCreated files                : 1\n', ''),
            (['revert', '--noCheckOut'], None, 0, 'fake actionRevert\nReverted objects             : 1\n', ''),
            (['takeOver'], None, 0, 'fake actionTakeOver\n', ''),
            (['takeOver', '-v'], {'KELP_FAKE_TAKEN_OVER': '3'}, 0,
             '-takeover\nfake actionTakeOver\n-checkout\nfake actionCheckOut inactive=\n'
             'Taken over objects           : 3\nCreated files                : 1\n', ''),
            (['takeOver', '--noCheckOut'], {'KELP_FAKE_TAKEN_OVER': '3'}, 0,
             'fake actionTakeOver\nTaken over objects           : 3\n', ''),
        ])

    def test_push(self):
        self.check([
            (['push', '-v'], None, 0,
             '-commit\nfake actionCommit\n-activate\nfake actionActivate noTips=\n'
             'Committed files              : 1\nActivated objects            : 1\n', ''),
            # The resolve pass: its exit code alone counts.
            (['push', '--local', '-v'], {'KELP_FAKE_EXIT': 'actionActivate'}, 0,
             '-commit\nfake actionCommit local=X noTips=\n-activate\nfake actionActivate local=X noTips=,\n'
             'fake actionActivate: failure reported\n'
             'Committed files              : 1\nActivated objects            : 1\n'
             '-resolve\nfake actionResolve local=X noTips=,\n-commit\nfake actionCommit local=X noTips=,\n'
             'fake actionActivate local=X\n'
             'Resolved files               : 1\nCommitted files              : 1\nActivated objects            : 1\n',
             ''),
            (['push', '-f', '--noTips'], None, 0,
             'fake actionCommit local= noCompare= noTips=X,\nfake actionActivate local= noCompare= noTips=X,,\n'
             'Committed files              : 1\nActivated objects            : 1\n'
             'fake actionResolve local= noCompare= noTips=X,,\nfake actionCommit local= noCompare= noTips=X,,\n'
             'fake actionActivate local= noCompare= noTips=X,,\n'
             'Resolved files               : 1\nCommitted files              : 1\nActivated objects            : 1\n',
             ''),
        ])

    def test_push_restores_force(self):
        # status after push is not possible in one run; the store after the
        # sequence shows through the command log of the workspace's exit.
        code, out, err = self.fake(['push', '-f', '--nc'], {'KELP_FAKE_WORKSPACE': 'existing'})
        self.assertEqual((code, err), (0, ''))
        self.assertIn('fake actionCommit local= noCompare=X, noTips=\n', out)
        self.assertTrue(out.endswith('fake exit\n'))

    def test_delete(self):
        ws = {'KELP_FAKE_WORKSPACE': 'existing'}
        recursive_server = dict(ws, KELP_FAKE_API_VERSION='16')
        self.check([
            (['delete', 'package', 'p1', '-f'], recursive_server, 0,
             'fake openWorkSpace lock=false\nfake connect key= hostName= userName= passWord=\n'
             'fake actionDelete force=X\nfake actionDiscard force=X\nfake actionUnTrack force=X\n'
             'Untracked packages           : 1\nDiscarded files              : 1\nDeleted packages             : 1\n'
             'fake exit\nfake disconnect\n', ''),
            (['delete', 'package', 'p1'], recursive_server, 0,
             'fake openWorkSpace lock=false\nfake connect key= hostName= userName= passWord=\n'
             'fake actionDelete\nDeleted packages             : 1\nfake exit\nfake disconnect\n', ''),
            (['delete', 'package', 'p1', '-f'], None, 0,
             'fake openWorkSpace lock=false\nfake connect key= hostName= userName= passWord=\n'
             'fake actionDelete force=X\nDeleted packages             : 1\nfake disconnect\n', ''),
            (['delete', 'du', 'd1', '-f'], ws, 0,
             'fake openWorkSpace lock=false\nfake connect key= hostName= userName= passWord=\n'
             'fake actionDelete deliveryUnit=d1 force=X\nDeleted packages             : 1\nfake exit\n'
             'fake disconnect\n', ''),
        ])

    def test_delete_with_local_deletion(self):
        doomed = [os.path.join(self.dir, name) for name in ('a.txt', 'b.txt')]
        for name in doomed:
            with open(name, 'w') as f:
                f.write('x')
        env = {'KELP_FAKE_WORKSPACE': 'existing', 'KELP_FAKE_API_VERSION': '15',
               'KELP_FAKE_FILES': ':'.join(doomed + [os.path.join(self.dir, 'missing.txt')])}
        self.check([(['delete', 'packages', 'p1', 'p2', '-f', '-v'], env, 0,
                     'fake openWorkSpace lock=false\nfake connect key= hostName= userName= passWord=\n'
                     'fake lock\n-checkout\nfake actionCheckOut force=X\nCreated files                : 1\n'
                     'fake status packages=p1,p2 modes=true,false noRecursive=false\n'
                     '-commit\nfake actionCommit local= noCompare= noTips=\n'
                     '-activate\nfake actionActivate local= noCompare= noTips=,\n'
                     'Committed files              : 1\nActivated objects            : 1\n'
                     '-resolve\nfake actionResolve local= noCompare= noTips=,\n'
                     '-commit\nfake actionCommit local= noCompare= noTips=,\n'
                     'fake actionActivate local= noCompare=\n'
                     '-delete\nfake actionDelete force=\n'
                     '-discard\nfake actionDiscard force=\nDiscarded files              : 1\n'
                     'Resolved files               : 1\nCommitted files              : 1\n'
                     'Activated objects            : 1\nDeleted packages             : 1\n'
                     'fake exit\nfake disconnect\n', '')])
        for name in doomed:
            self.assertFalse(os.path.exists(name))
        # In simulation mode the deletions are only announced.
        for name in doomed:
            with open(name, 'w') as f:
                f.write('x')
        code, out, err = self.fake(['delete', 'package', 'p1', '-f', '--simulate'], env)
        self.assertEqual((code, err), (0, ''))
        for name in doomed:
            self.assertIn('Simulation: File system write operation: Delete file "%s"\n' % name, out)
            self.assertTrue(os.path.exists(name))

    def test_transport(self):
        source_key = ('\nSource key: sk\n\n------------------------------------------------------------\n')
        self.check([
            (['transport', 'd1', 'd2', 'd3', '--skey=sk', '--passWord=pw', '--user=u', '-v'], None, 0,
             'fake openWorkSpace lock=false\n-export\n' + source_key.replace(
                 '\n---', 'fake connect key=sk hostName= userName=u passWord=***\n'
                 'fake actionExport deliveryUnit=d1 fileName=$TMP/transport_N.tgz hostName= key=sk '
                 'passWord=*** userName=u\n'
                 'fake actionExport deliveryUnit=d2 fileName=$TMP/transport_N.tgz hostName= key=sk '
                 'passWord=*** userName=u\n'
                 'fake actionExport deliveryUnit=d3 fileName=$TMP/transport_N.tgz hostName= key=sk '
                 'passWord=*** userName=u\n\n---', 1) +
             'fake disconnect\n-import\n\nTarget host name: \nTarget user name: u\n'
             'fake connect key= hostName= userName=u passWord=***\n'
             'fake actionImport deliveryUnit=d3 fileName=$TMP/transport_N.tgz,$TMP/transport_N.tgz,'
             '$TMP/transport_N.tgz hostName= key= passWord=*** userName=u\nfake disconnect\n', ''),
        ])
        files = sorted(os.listdir(self.private))
        self.assertEqual(len(files), 3)  # one file per unit, also within one tick
        self.assertEqual(stat.S_IMODE(os.stat(self.private).st_mode), 0o700)
        for name in files:
            path = os.path.join(self.private, name)
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
            with open(path) as f:
                self.assertTrue(f.read().startswith('fake export of d'))

    def test_transport_takes_the_workspace_configuration(self):
        env = {'KELP_FAKE_WORKSPACE': 'existing', 'KELP_FAKE_CONFIG': 'cfgkey,cfghost,cfguser'}
        self.check([
            (['transport', 'la', 'd1', '--key=k', '--tkey=tk'], env, 0,
             'fake openWorkSpace lock=false\n\nSource key: cfgkey\n'
             'fake connect key=cfgkey hostName=cfghost userName=cfguser passWord=\n'
             'fake actionExport deliveryUnit=d1 fileName=$TMP/transport_N.tgz hostName=cfghost key=cfgkey '
             'passWord= userName=cfguser\n'
             '\n------------------------------------------------------------\nfake disconnect\n'
             '\nTarget key: tk\nfake connect key=tk hostName=cfghost userName=cfguser passWord=\n'
             'fake actionImport deliveryUnit=d1 fileName=$TMP/transport_N.tgz hostName=cfghost '
             'key=tk passWord= userName=cfguser\n'
             'fake exit\nfake disconnect\n', ''),
        ])

    def test_transport_with_trace(self):
        env = {'KELP_FAKE_WORKSPACE': 'existing', 'KELP_FAKE_SHOW_LOGS': '1'}
        code, out, err = self.fake(['transport', 'd1', '--skey=sk', '--host=h:1', '-t'], env)
        self.assertEqual((code, err), (0, ''))
        trace = out[out.index('commands.trace:\n'):]
        self.assertIn('-export\nSource key: sk\n'
                      '\n------------------------------------------------------------\n'
                      '-import\n\nTarget host name: h:1\nTarget user name: \n', trace)


class EntryTest(FakeRunTest):
    """The program entry: logs, echo, environment defaults, errors, exit codes."""

    def test_environment_defaults(self):
        def status(entries, after=''):
            everything = [('action', 'status')] + entries + [('what', 'trackedPackages')]
            return 'fake actionStatus\n' + store(sorted(everything, key=lambda e: e[0].encode())) + after

        flags = {'KELP_BROWSE': 'browse', 'KELP_TRACE': 'trace', 'KELP_DEBUG_PATHS': 'debugPaths', 'KELP_DEBUG_KELPIGNORE': 'debugKelpignore',
                 'KELP_FAST': 'fast', 'KELP_IGNORE_LOCKFILE': 'ignoreLockFile',
                 'KELP_INACTIVE_OBJECTS': 'inactiveObjects', 'KELP_JSON_REQUEST': 'jsonRequest',
                 'KELP_JSON_RESPONSE': 'jsonResponse', 'KELP_LOG': 'log', 'KELP_NO_BULKREAD': 'noBulkRead',
                 'KELP_NO_COMMANDLOG': 'noCommandLog', 'KELP_NO_COMPARE': 'noCompare',
                 'KELP_NO_CONFIRM': 'noConfirm', 'KELP_NO_INHERIT': 'noInherit',
                 'KELP_NO_MULTIIMPORT': 'noMultiImport', 'KELP_NO_TIPS': 'noTips', 'KELP_PERFTRACE': 'perfTrace',
                 'KELP_STDIN': 'readFromStdIn', 'KELP_SIMULATE': 'simulate', 'KELP_VERBOSE': 'verbose',
                 'KELP_VERYFAST': 'veryFast'}
        values = {'KELP_HOST': 'hostName', 'KELP_KEY': 'key', 'KELP_LINEEND': 'lineEnd',
                  'KELP_MERGETOOL': 'mergeToolConfig', 'KELP_USER': 'userName', 'KELP_WORKSPACE': 'workSpace'}
        every = dict({name: '1' for name in flags}, **{name: 'v-' + name for name in values})
        every_entries = sorted([(p, '') for p in flags.values()] + [(p, 'v-' + n) for n, p in values.items()],
                               key=lambda e: e[0].encode())
        self.check([
            (['status'], {'KELP_VERBOSE': '1'}, 0, status([('verbose', '')]), ''),
            (['status', '-v'], {'KELP_VERBOSE': '1'}, 0, status([('verbose', 'X'), ('verbose', '')]), ''),
            (['status'], {'KELP_HOST': 'h:2'}, 0, status([('hostName', 'h:2')]), ''),
            (['status', '--host=x'], {'KELP_HOST': 'h:2'}, 0, status([('hostName', 'x')]), ''),
            (['status', '--host'], {'KELP_HOST': 'h:2'}, 0, status([('hostName', 'X')]), ''),
            (['status', '--host='], {'KELP_HOST': 'h:2'}, 0, status([('hostName', ''), ('hostName', 'h:2')]), ''),
            (['status'], {'KELP_USER': '', 'KELP_KEY': '', 'KELP_PASSWD': ''}, 0, status([]), ''),
            (['status'], {'KELP_PASSWD': 'pw'}, 0, status([('passWord', '***')]), ''),
            (['status'], {'KELP_DEBUG': '1'}, 0,
             status([('debug', ''), ('jsonRequest', ''), ('jsonResponse', ''), ('verbose', '')]), ''),
            (['status'], {'KELP_ARGS': '2', 'KELP_VERBOSE': '1'}, 0,
             parsed(['status'], [('action', 'status'), ('what', 'trackedPackages')]), ''),
            # The performance trace is then only announced, in simulation mode.
            (['status'], every, 0, status(every_entries, 'Simulation: File system write operation: Write file '
                                                         '(append: false) "kelpPerfTrace.xml"\n'), ''),
        ])
        self.check([(['status'], {'KELP_VERBOSE': value}, 0, status([]), '')
                    for value in ['true', 'yes', '0', ' 1', '1 ', '01', '']])

    def test_echo_with_kelp_args_1(self):
        self.check([
            (['status', '--passWd=pw'], {'KELP_ARGS': '1', 'KELP_VERBOSE': '1'}, 0,
             parsed(['status', '--passWd=***'], [('action', 'status'), ('passWord', '***'),
                                                 ('what', 'trackedPackages')]) +
             'fake actionStatus\n' +
             store([('action', 'status'), ('passWord', '***'), ('verbose', ''), ('what', 'trackedPackages')]),
             ''),
        ])
        self.check([(['list', 'chs'], {'KELP_ARGS': value}, 0, 'fake actionList\n', '')
                    for value in ['12', '0', 'yes', '']])

    def test_kelp_passwd_reaches_no_started_process(self):
        code, out, err = self.fake(['commit'], {'KELP_PASSWD': 'pw'})
        self.assertEqual((code, err), (0, ''))
        self.assertEqual(out, 'fake actionCommit passWord=***\nCommitted files              : 1\n')

    def test_command_log(self):
        env = {'KELP_FAKE_WORKSPACE': 'existing', 'KELP_FAKE_SHOW_LOGS': '1'}
        self.check([
            (['commit', '--passWord=pw', '\xe4'], env, 0,
             'fake actionCommit passWord=***\nCommitted files              : 1\nfake exit\ncommands.log:\n'
             '<TIME>\nkelp commit --passWord=*** \xe4\n'
             '{"action":commit,\n"object":\xe4,\n"passWord":***,\n"what":objects}\n'
             'Committed files              : 1\n', ''),
            (['push', '-t'], env, 0,
             'fake actionCommit\nfake actionActivate noTips=\n'
             'Committed files              : 1\nActivated objects            : 1\nfake exit\n'
             'commands.log:\n<TIME>\nkelp push -t\n{"action":push,\n"trace":X,\n"what":trackedPackages}\n'
             'Committed files              : 1\nActivated objects            : 1\n'
             'commands.trace:\n<TIME>\nkelp push -t\n{"action":push,\n"trace":X,\n"what":trackedPackages}\n'
             '-commit\n-activate\nCommitted files              : 1\nActivated objects            : 1\n', ''),
        ])

    def test_errors(self):
        self.check([
            # A failing step ends the sequence: no statistics, exit code 1.
            (['push'], {'KELP_FAKE_FAIL': 'actionCommit'}, 1, 'fake actionCommit\n', 'fake failure of actionCommit\n'),
            # An existing workspace is closed normally, a new one removed.
            (['commit'], {'KELP_FAKE_FAIL': 'actionCommit', 'KELP_FAKE_WORKSPACE': 'existing'}, 1,
             'fake actionCommit\nfake exit\n', 'fake failure of actionCommit\n'),
            (['create', 'ws', 'w'], {'KELP_FAKE_FAIL': 'actionCreate', 'KELP_FAKE_WORKSPACE': 'created'}, 1,
             'fake actionCreate\nfake remove\n', 'fake failure of actionCreate\n'),
            # A connection made before the failure is closed.
            (['transport', 'd1'], {'KELP_FAKE_FAIL': 'actionImport'}, 1,
             'fake openWorkSpace lock=false\n\nSource host name: \nSource user name: \n'
             'fake connect key= hostName= userName= passWord=\n'
             'fake actionExport deliveryUnit=d1 fileName=$TMP/transport_N.tgz hostName= key= passWord= userName=\n'
             '\n------------------------------------------------------------\nfake disconnect\n'
             '\nTarget host name: \nTarget user name: \n'
             'fake connect key= hostName= userName= passWord=\n'
             'fake actionImport deliveryUnit=d1 fileName=$TMP/transport_N.tgz hostName= key= passWord= userName=\n'
             'fake disconnect\n', 'fake failure of actionImport\n'),
        ])

    def test_error_in_the_trace_log(self):
        env = {'KELP_FAKE_FAIL': 'actionCommit', 'KELP_FAKE_WORKSPACE': 'existing', 'KELP_FAKE_SHOW_LOGS': '1'}
        code, out, err = self.fake(['commit', '-t'], env)
        self.assertEqual((code, err), (1, 'fake failure of actionCommit\n'))
        trace = out[out.index('commands.trace:\n'):]
        self.assertIn('An error occurred:\nexception  1: no.100  (', trace)
        self.assertIn('fake failure of actionCommit', trace)
        # A command-line error never reaches the trace log.
        code, out, err = self.fake(['commit', '-t', '-V'], env)
        self.assertEqual((code, out, err), (1, '', 'kelp: Could not parse commandline argument: -V\n'))

    def test_performance_trace_file(self):
        xml = os.path.join(self.dir, 'kelpPerfTrace.xml')
        self.assertEqual(self.fake(['list', 'chs', '--perf'], {'KELP_FAKE_FAIL': 'actionList'})[0], 1)
        self.assertFalse(os.path.exists(xml))
        self.assertEqual(self.fake(['list', 'chs', '--perf']), (0, 'fake actionList\n', ''))
        with open(xml) as f:
            self.assertEqual(f.read(), '<?xml version="1.0" encoding="UTF-8"?>\n<event>fake</event>\n')

    def test_temporary_directory_must_be_private(self):
        os.mkdir(self.private, 0o755)
        os.chmod(self.private, 0o755)
        self.assertEqual(self.fake(['transport', 'd1']),
                         (1, 'fake openWorkSpace lock=false\n\nSource host name: \nSource user name: \n',
                          'Temporary directory is not private to the user: "%s"\n' % self.private))
        os.rmdir(self.private)
        os.symlink(self.dir, self.private)
        self.assertEqual(self.fake(['transport', 'd1'])[2],
                         'Temporary directory is not private to the user: "%s"\n' % self.private)


# What kelp says when it connects without a host, user or password.
NO_LOGON = ('Connecting to the database failed: Connect failed (invalid SERVERNODE \'\')\n'
            'Verify your host (""), user (""), and password (<empty password>).\n'
            'No password was given, so single sign-on was tried. Give the password in the environment '
            'variable KELP_PASSWD, type it at a prompt with --stdIn, or log on with a profile key '
            '(--key=KEY, made with "wyduserstore").\n')


class RealProgramTest(FakeRunTest):
    """kelp itself run without a host, user or password."""

    def real(self, args, env=None):
        return self.fake(args, env, program=KELP)

    def test_commands_without_logon(self):
        cases = [
            (['checkout'], NO_LOGON),
            (['push'], NO_LOGON),
            (['list', 'packages'], NO_LOGON),
            (['delete', 'package', 'p'], NO_LOGON),
            (['help', 'nothing'], 'No help found.\n'),
            (['help', 'create', 'dus'], 'No help found.\n'),
        ]
        for args, err in cases:
            with self.subTest(args=args):
                self.assertEqual(self.real(args), (1, '', err))
        # The version needs no connection.
        self.assertEqual(self.real(['--version']), (0, '1.1.3 Opt\n', ''))

    def test_help(self):
        code, out, err = self.real(['help', 'create', 'WS'])
        self.assertEqual((code, err), (0, ''))
        self.assertTrue(out.startswith('\ncreate workSpace\n\nCreates a Kelp workspace'), out[:100])
        self.assertIn('\nUsage:\n  create workSpace|ws WORKSPACEPATH [KEY]\n', out)
        # Without words, and for -h, the main page.
        code, out, err = self.real([])
        self.assertEqual((code, err), (0, ''))
        self.assertEqual(out, self.real(['-h'])[1])
        self.assertTrue(out.startswith('\nhelp\n\nThis is Kelp, the command line tool'), out[:100])
        # The performance trace goes to the current directory; a run that
        # opened no timed scope leaves only the XML declaration there, or
        # the bare root as well when a tick passed while the trace was
        # written (the root is made then and its duration read again).
        self.assertEqual(self.real(['help', '--perf']), (0, self.real(['help'])[1], ''))
        with open(os.path.join(self.dir, 'kelpPerfTrace.xml'), 'rb') as trace:
            text = trace.read()
        declaration = b'<?xml version="1.0" encoding="UTF-8"?>\n'
        self.assertTrue(text == declaration or
                        re.fullmatch(re.escape(declaration) +
                                     rb'<event duration="[0-9.e+-]+">\nRoot\n</event>\n', text),
                        text)


class WorkSpaceProgramTest(FakeRunTest):
    """kelp itself in a workspace on disk: a command whose setup opens the
    workspace finds it from a subdirectory, and the run closes it (command
    log appended) also when the command fails; outside a workspace nothing
    is written. (The lock is tested in
    kelp/workspace/workspace_processes_test.cpp, and with the commands that
    take it in transport_commands_test.py.)"""

    SETTINGS = '._SYS_KELP_settings'
    NO_CONNECTION = NO_LOGON

    def setUp(self):
        super().setUp()
        self.settings = os.path.join(self.dir, 'c++', 'ws', self.SETTINGS)
        os.makedirs(os.path.join(self.dir, 'c++', 'ws', 'pkg'))
        os.mkdir(self.settings, 0o700)
        for sub in ('SYS', 'diff', 'base', 'logs'):
            os.mkdir(os.path.join(self.settings, sub), 0o700)
        with open(os.path.join(self.settings, '.kelpConfig'), 'w') as config:
            config.write('{"name":"ws","trackedPackages":[]}')
        with open(os.path.join(self.settings, '.kelpStatus'), 'w') as status:
            status.write('{"name":"ws","filenames":[],"conflicts":[]}')
        self.logs = os.path.join(self.settings, 'logs')

    def real(self, args, cwd):
        return run(KELP, args, cwd=os.path.join(self.dir, cwd), tmpdir=self.tmp)

    def test_a_failed_command_closes_the_workspace(self):
        self.assertEqual(self.real(['delete', 'package', 'p'], 'c++/ws/pkg'),
                         (1, '', self.NO_CONNECTION))
        with open(os.path.join(self.logs, 'commands.log')) as log:
            self.assertIn('\nkelp delete package p\n', log.read())
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.logs, 'commands.log')).st_mode),
                         0o600)
        self.assertEqual(sorted(os.listdir(self.settings)),
                         ['.kelpConfig', '.kelpStatus', 'SYS', 'base', 'diff', 'logs'])

    def test_outside_a_workspace_nothing_is_written(self):
        self.assertEqual(self.real(['delete', 'package', 'p'], 'c++'), (1, '', self.NO_CONNECTION))
        self.assertEqual(os.listdir(self.logs), [])


def main():
    """Runs the test methods side by side; every run of a program is a
    process of its own, so the tests share nothing but the machine."""
    global KELP, KELP_FAKE
    KELP, KELP_FAKE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    return run_tests(__name__, sys.argv[3:], 4)


if __name__ == '__main__':
    sys.exit(main())
