#!/usr/bin/python3
"""kelp's track, unTrack, revert, takeOver, discard and resolve as a user
runs them: the kelp program in a workspace on disk, against the test
server's repository (its fixtures: testserver/calder_testserver/repository/
fixtures.py) through the shared harness (repository_session.py).

Each test lays its workspace out on disk as checkout leaves it (config and
status files, content files, metadata files, the diff and base copies of
conflicts), runs kelp in it and compares exit code, standard output and
standard error, then the workspace's files and its status file. The status
file's content hashes come from Python's hashlib, an independent reference
of the tool's SHA-1. The merge tool is a small script that records the
arguments it receives.

Usage: workspace_commands_test.py KELP [TestClass[.test_method]...]
"""

import fcntl
import hashlib
import json
import os
import shlex
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from parallel_tests import run_tests  # noqa: E402
from repository_session import OUTSIDE, RepositorySession, missing  # noqa: E402

KELP = None
SETTINGS = '._SYS_KELP_settings'


def content_hash(data):
    """The status file's sha1value: SHA-1 as five big-endian words in decimal."""
    return '.'.join(str(word) for word in struct.unpack('>5I', hashlib.sha1(data).digest()))


def statistics(*lines):
    """The statistics the run prints last: (label, count) in print order."""
    return ''.join('%-29s: %d\n' % line for line in lines)


class WorkSpace:
    """The workspace NAME below the session's directory, laid out by hand."""

    def __init__(self, session, name):
        self.session = session
        self.root = session.root
        self.dir = os.path.join(self.root, name)
        self.settings = os.path.join(self.dir, SETTINGS)
        for sub in ('SYS', 'diff', 'base', 'logs'):
            os.makedirs(os.path.join(self.settings, sub), 0o700)
        self.name = name
        self.config = {'name': name, 'hostname': '', 'user': '', 'database': '', 'key': '',
                       'trackedPackages': []}
        self.records = {}
        self.conflicts = []
        self.save()

    def path(self, relative):
        return os.path.join(self.dir, relative)

    def write(self, relative, data):
        os.makedirs(os.path.dirname(self.path(relative)), exist_ok=True)
        with open(self.path(relative), 'wb') as out:
            out.write(data)

    def meta(self, relative, version_id):
        """The metadata file of an active version, as checkout writes it."""
        self.write(os.path.join(SETTINGS, 'SYS', relative + '.kelpMeta'), json.dumps(
            {'metadata': {'edit': 'true', 'version_id': str(version_id),
                          'activated_at': '2025-04-01 10:00:00.0000000',
                          'activated_by': 'DEVELOPER', 'type': '1'},
             'version': {'versionType': '1'}}).encode())

    def checked_out(self, relative, data, version_id=1):
        """A file as checkout leaves it: content, record, metadata file."""
        self.write(relative, data)
        self.records[relative] = (content_hash(data), version_id)
        self.meta(relative, version_id)

    def conflict(self, relative, local, remote, base, remote_version=2):
        """A conflict as checkout marks it: the local file, the remote copy in
        diff, the base copy in base, the remote metadata, the dummy hash."""
        self.write(relative, local)
        for side, data in (('diff', remote), ('base', base)):
            if data is not None:
                self.write(os.path.join(SETTINGS, side, relative), data)
        self.meta(relative, remote_version)
        self.records[relative] = ('dummy', 1)
        if relative not in self.conflicts:
            self.conflicts.append(relative)

    def save(self):
        with open(os.path.join(self.settings, '.kelpConfig'), 'w') as out:
            json.dump(self.config, out)
        with open(os.path.join(self.settings, '.kelpStatus'), 'w') as out:
            json.dump({'name': self.name, 'filenames': [
                {'filename': name, 'sha1value': sha1, 'timest': '', 'baseversion': str(base)}
                for name, (sha1, base) in sorted(self.records.items())],
                'conflicts': self.conflicts}, out)

    def status(self):
        """The status file after a run: {file: base version}, conflicts."""
        with open(os.path.join(self.settings, '.kelpStatus')) as text:
            status = json.load(text)
        return ({entry['filename']: int(entry['baseversion']) for entry in status['filenames']},
                status['conflicts'])

    def tracked(self):
        with open(os.path.join(self.settings, '.kelpConfig')) as text:
            return json.load(text)['trackedPackages']

    def files(self):
        """Every file of the workspace but the logs and the lock: {path: bytes}."""
        return {name: data for name, data in self.session.files(self.dir).items()
                if not name.startswith(os.path.join(SETTINGS, 'logs')) and
                name != os.path.join(SETTINGS, '.lock')}

    def directories(self):
        return sorted(os.path.relpath(d, self.dir) for d, _, _ in os.walk(self.dir)
                      if not d.startswith(os.path.join(self.settings, 'logs')))

    def run(self, args, env=None, stdin=None, cwd=None):
        """kelp with args in the workspace (or cwd); (code, stdout, stderr)."""
        return self.session.run(args, cwd=cwd or self.dir, env=env, input=stdin)


class WorkSpaceTest(unittest.TestCase):
    """A session of the harness (the server on a repository of its own) with
    the workspace NAME."""

    SERVER_OPTIONS = []
    NAME = 'ws'

    def setUp(self):
        reason = missing()
        if reason:
            self.skipTest(reason)
        self.session = RepositorySession(KELP, server_options=self.SERVER_OPTIONS).__enter__()
        self.ws = WorkSpace(self.session, self.NAME)

    def tearDown(self):
        self.session.__exit__(None, None, None)


class TrackTest(WorkSpaceTest):
    """track and unTrack edit the tracked set of the config file."""

    def test_tracked_set_after_a_run(self):
        cases = [  # tracked before, command line, exit code, stdout, stderr, tracked after
            (['p1.a', 'p1.b'], ['track', 'p1', '-v'], 0,
             'Tracking package "p1".\nNo longer tracking the following sub packages of "p1":\n'
             '\tp1.a\n\tp1.b\n' + statistics(('Tracked packages', 1), ('Untracked packages', 2)),
             '', ['p1']),
            (['p1'], ['track', 'p1.a', '-v'], 0,
             'Package "p1.a" is already tracked (the tracked package "p1" is a super package of '
             'it).\nTracking package "p1.a".\n' + statistics(('Tracked packages', 1)), '', ['p1']),
            (['p1'], ['track', 'package', 'p1'], 0,
             'Package "p1" is already tracked.\n' + statistics(('Tracked packages', 1)), '',
             ['p1']),
            (['p1.a'], ['track', 'packages', 'p1', 'p2'], 0, statistics(('Tracked packages', 2)),
             '', ['p1', 'p2']),
            (['p1'], ['unTrack', 'p1.a', '-v'], 0,
             'Package "p1.a" is already untracked.\nUntracked package "p1.a".\n' +
             statistics(('Untracked packages', 1)), '', ['p1']),
            (['p1', 'p2'], ['unTrack', 'allPackages'], 0, statistics(('Untracked packages', 2)),
             '', []),
            ([], ['unTrack', 'allPackages'], 0, '', '', []),
            (['p1'], ['track', 'p2', '--noRecursive'], 1, '', 'Cannot track non-recursively.\n',
             ['p1']),
            (['p1'], ['unTrack', 'p1', '--noRecursive'], 1, '',
             'Cannot un-track non-recursively.\n', ['p1']),
            (['p1'], ['track', 'p2', '../outside/'], 1, '', None, ['p1']),
        ]
        for tracked, args, code, out, err, after in cases:
            with self.subTest(args=args, tracked=tracked):
                self.ws.config['trackedPackages'] = tracked
                self.ws.save()
                result = self.ws.run(args)
                self.assertEqual(result[:2], (code, out))
                if err is not None:
                    self.assertEqual(result[2], err)
                else:
                    self.assertIn('Failed to normalize package', result[2])
                self.assertEqual(self.ws.tracked(), after)

    def test_no_recursive_fails_before_a_workspace_is_looked_for(self):
        self.assertEqual(self.ws.run(['track', 'p', '--noRecursive'], cwd=self.ws.root),
                         (1, '', 'Cannot track non-recursively.\n'))
        self.assertEqual(self.ws.run(['track', 'p'], cwd=self.ws.root),
                         (1, '', 'Failed to open workspace config file.\n' + OUTSIDE))


class TrackAllPackagesTest(WorkSpaceTest):
    def test_root_packages_of_the_repository(self):
        self.ws.config['trackedPackages'] = ['calder.demo']
        self.ws.save()
        self.assertEqual(self.ws.run(['track', 'allPackages', '-v']), (
            0, 'Tracking package "calder".\nNo longer tracking the following sub packages of '
               '"calder":\n\tcalder.demo\nTracking package "sandbox".\n' +
               statistics(('Tracked packages', 2)), ''))
        self.assertEqual(self.ws.tracked(), ['calder', 'sandbox'])

    def test_check_out_tracks_the_directories_of_its_objects(self):
        # The checkOut sequence tracks with the keyword objects: the file
        # argument is no package.
        code, out, err = self.ws.run(['checkout', 'objects', 'calder/tools/', README, '-v'])
        self.assertEqual((code, err), (0, ''))
        self.assertIn('Tracking package "calder.tools".\n', out)
        self.assertEqual(self.ws.tracked(), ['calder.tools'])


README = 'calder/demo/readme.txt'
NEW = 'calder/demo/new.txt'


def refused(command, participle):
    return (command + ' failed. At least one of the files to be ' + participle +
            ' is conflicted.\n\nCall:\n'
            '\t* "kelp resolve --local|--base|--remote|--mergetool|-m" for\n'
            '\t  (non-)interactive conflict resolution, or\n'
            '\t* "kelp push --local|--base|--remote|--mergetool|-m", or\n'
            '\t* "kelp checkout --force|-f" to overwrite your local changes.\n\n')


class RevertTest(WorkSpaceTest):
    """revert drops the inactive versions of the user's workspace in the
    repository ("ws one", which holds new.txt) and changes no local file."""

    NAME = 'ws one'

    def setUp(self):
        super().setUp()
        self.ws.config['trackedPackages'] = ['calder.demo']
        self.ws.checked_out(README, b'Hello, world\n', 2)
        self.ws.save()

    def test_revert_a_package_twice(self):
        before = self.ws.files(), self.ws.status()
        self.assertEqual(self.ws.run(['revert', 'package', 'calder.demo', '--noCheckOut', '-v']),
                         (0, '-revert\nReverted file: "%s"\n' % NEW +
                          statistics(('Reverted objects', 1)), ''))
        self.assertEqual((self.ws.files(), self.ws.status()), before)
        self.assertEqual(self.session.repository.inactive_objects(workspace='ws one'), {})
        self.assertEqual(self.ws.run(['revert', '--noCheckOut']), (0, 'Nothing to revert.\n', ''))
        self.assertEqual(self.ws.run(['revert', 'inactiveObjects', '--noCheckOut']),
                         (0, 'Nothing to revert.\n', ''))

    def test_discard_and_resolve_take_the_files_of_the_inactive_objects(self):
        self.ws.conflict(NEW, b'mine\n', b'theirs\n', b'base\n', remote_version=3)
        self.ws.save()
        self.assertEqual(self.ws.run(['resolve', 'inactiveObjects', '--remote', '--noTips']),
                         (0, statistics(('Resolved files', 1)), ''))
        self.assertEqual(self.ws.status(), ({README: 2, NEW: 3}, []))
        self.assertEqual(self.ws.run(['discard', 'inactiveObjects', '-f']),
                         (0, statistics(('Discarded files', 1)), ''))
        self.assertEqual(self.ws.status(), ({README: 2}, []))
        self.assertEqual(sorted(n for n in self.ws.files() if not n.startswith(SETTINGS)),
                         [README])

    def test_revert_without_verbose_prints_only_the_count(self):
        self.assertEqual(self.ws.run(['revert', 'objects', 'calder/', '--noCheckOut']),
                         (0, statistics(('Reverted objects', 1)), ''))

    def test_the_repository_decides_for_a_named_object(self):
        code, out, err = self.ws.run(['revert', 'object', README, '--noCheckOut', '-v'])
        self.assertEqual((code, out), (1, '-revert\n'))
        self.assertTrue(err.startswith('Failed to revert objects (40110): '), err)

    def test_a_conflict_refuses_before_anything_is_sent(self):
        self.ws.conflict(README, b'mine\n', b'theirs\n', b'Hello\n')
        self.ws.save()
        before = self.ws.files(), self.ws.status()
        self.assertEqual(self.ws.run(['revert', 'trackedPackages', '--noCheckOut']),
                         (1, '', refused('Revert', 'reverted')))
        self.assertEqual((self.ws.files(), self.ws.status()), before)
        # new.txt is still inactive: a revert of it alone goes through.
        self.assertEqual(self.ws.run(['revert', 'object', NEW, '--noCheckOut']),
                         (0, statistics(('Reverted objects', 1)), ''))


class TakeOverTest(WorkSpaceTest):
    """takeOver copies the inactive versions of another workspace (DEVELOPER's
    "ws one") into the user's own ("ws"), which revert then finds."""

    SOURCE = ['--inactiveWorkSpaceUser=DEVELOPER', '--inactiveWorkSpace=ws one', '--noCheckOut']

    def test_another_users_workspace(self):
        self.session.repository.add_inactive_workspace('COLLEAGUE', 'their ws', {
            ('calder.demo', 'readme.txt'): b'from a colleague\n',
            ('calder.tools', 'logo.png'): b'\x89PNG\x00'})
        before = self.ws.files(), self.ws.status()
        self.assertEqual(self.ws.run(['takeOver', 'inactiveObjects', '-v', '--noCheckOut',
                                      '--inactiveWorkSpaceUser=COLLEAGUE',
                                      '--inactiveWorkSpace=their ws']),
                         (0, '-takeover\nTaken over file: "%s"\nTaken over file: '
                             '"calder/tools/logo.png"\n' % README +
                          statistics(('Taken over objects', 2)), ''))
        self.assertEqual((self.ws.files(), self.ws.status()), before)
        self.assertEqual(self.session.repository.inactive_objects(workspace='ws'), {
            ('calder.demo', 'readme.txt'): b'from a colleague\n',
            ('calder.tools', 'logo.png'): b'\x89PNG\x00'})

    def test_take_over_then_revert(self):
        before = self.ws.files(), self.ws.status()
        self.assertEqual(self.ws.run(['takeOver', 'package', 'calder', '-v'] + self.SOURCE),
                         (0, '-takeover\nTaken over file: "%s"\n' % NEW +
                          statistics(('Taken over objects', 1)), ''))
        self.assertEqual((self.ws.files(), self.ws.status()), before)
        self.assertEqual(self.ws.run(['revert', 'inactiveObjects', '--noCheckOut', '-v']),
                         (0, '-revert\nReverted file: "%s"\n' % NEW +
                          statistics(('Reverted objects', 1)), ''))

    def test_selections(self):
        cases = [  # command line, exit code, standard output
            (['takeOver', 'package', 'calder', '--noRecursive'] + self.SOURCE, 0,
             'Nothing to take over.\n'),
            (['takeOver', 'package', 'sandbox'] + self.SOURCE, 0, 'Nothing to take over.\n'),
            # The workspace without a name holds readme.txt.
            (['takeOver', 'inactiveObjects', '--inactiveWorkSpaceUser=DEVELOPER',
              '--inactiveWorkSpace=__empty__', '--noCheckOut'], 0,
             statistics(('Taken over objects', 1))),
            (['takeOver', 'object', 'calder/demo/new.txt'] + self.SOURCE, 0,
             statistics(('Taken over objects', 1))),
        ]
        for args, code, out in cases:
            with self.subTest(args=args):
                self.assertEqual(self.ws.run(args), (code, out, ''))
        self.assertEqual(self.ws.run(['revert', 'inactiveObjects', '--noCheckOut', '-v']),
                         (0, '-revert\nReverted file: "%s"\nReverted file: "%s"\n' % (NEW, README) +
                          statistics(('Reverted objects', 2)), ''))

    def test_a_source_without_the_object_refuses_the_pull(self):
        code, out, err = self.ws.run(['takeOver', 'object', README] + self.SOURCE)
        self.assertEqual((code, out), (1, ''))
        self.assertTrue(err.startswith('Failed to pull inactive objects (40110): '), err)

class SequencesTest(WorkSpaceTest):
    """revert and takeOver as their sequences run them: revert after a
    checkout of the active versions over the local ones, takeOver before a
    checkout of the versions taken over."""

    NAME = 'ws one'
    UNIX = {'KELP_LINEEND': 'UNIX'}

    def setUp(self):
        super().setUp()
        self.ws.config['trackedPackages'] = ['calder.demo']
        self.ws.checked_out(README, b'Hello, world\n', 2)
        self.ws.write(README, b'mine\n')
        self.ws.save()

    def test_revert_brings_the_active_version_back(self):
        self.session.repository.add_inactive('calder.demo', 'readme.txt', b'committed\n',
                                             workspace='ws one')
        self.assertEqual(self.ws.run(['revert', 'object', README, '-v'], self.UNIX), (
            0, '-checkout\nUpdating file: "%s"\nUpdated file: "%s"\n-revert\nReverted file: '
               '"%s"\n' % (README, README, README) +
            statistics(('Reverted objects', 1), ('Updated files', 1)), ''))
        self.assertEqual((self.ws.files()[README], self.ws.status()),
                         (b'Hello, world\n', ({README: 2}, [])))
        self.assertEqual(self.session.repository.inactive_objects(workspace='ws one'),
                         {('calder.demo', 'new.txt'): b'brand new\n'})

    def test_take_over_checks_the_versions_out(self):
        self.session.repository.add_inactive_workspace('COLLEAGUE', 'their ws', {
            ('calder.tools', 'logo.png'): b'\x89PNG\x00'})
        source = ['--inactiveWorkSpaceUser=COLLEAGUE', '--inactiveWorkSpace=their ws']
        self.assertEqual(self.ws.run(['takeOver', 'package', 'calder.tools', '-v'] + source), (
            0, '-takeover\nTaken over file: "calder/tools/logo.png"\n-checkout\nCreated file: '
               '"calder/tools/logo.png"\n' + statistics(
                   ('Taken over objects', 1), ('Created directories', 1), ('Created files', 1)),
            ''))
        self.assertEqual(self.ws.files()['calder/tools/logo.png'], b'\x89PNG\x00')
        # Nothing more to take over: no checkout follows.
        self.assertEqual(self.ws.run(['takeOver', 'package', 'calder.tools', '-v'] + source),
                         (0, '-takeover\nNothing to take over.\n', ''))


A, B, C = 'calder/demo/a.txt', 'calder/demo/b.txt', 'calder/demo/sub/c.txt'


def discarded(*names):
    return ''.join('Discarded file: "%s" from local workspace.\n' % name for name in names)


def local_changes(kind):
    return ('Discard failed. There are locally %s files in the workspace.\nUse "kelp discard -f" '
            'to discard them anyway, or "kelp discard --noContent" to discard only the meta '
            'data.\n' % kind)


class DiscardTest(WorkSpaceTest):
    """discard removes files, records, metadata files and package directories
    from the workspace; the repository is not asked."""

    def setUp(self):
        super().setUp()
        self.ws.config['trackedPackages'] = ['calder.demo']
        for name in (A, B, C):
            self.ws.checked_out(name, name.encode() + b'\n')
        for side in ('diff', 'base'):
            os.makedirs(os.path.join(self.ws.settings, side, 'calder', 'demo', 'sub'))
        self.ws.save()

    def after(self, args, change=None):
        if change:
            change()
        return self.ws.run(args), sorted(self.ws.files()), self.ws.status(), self.ws.tracked()

    def test_outcomes(self):
        def meta(*names):
            return [os.path.join(SETTINGS, 'SYS', name + '.kelpMeta') for name in names]

        everything = sorted([A, B, C] + meta(A, B, C) + [os.path.join(SETTINGS, f)
                                                       for f in ('.kelpConfig', '.kelpStatus')])
        files = sorted(os.path.join(SETTINGS, f) for f in ('.kelpConfig', '.kelpStatus'))
        records = {A: 1, B: 1, C: 1}
        untrack = ('Untracked packages', 1)

        def modify():
            self.ws.write(A, b'changed\n')

        def create_delete_modify():
            modify()
            os.remove(self.ws.path(B))
            self.ws.write('calder/demo/x.txt', b'new\n')

        cases = [  # change, command line, (code, out, err), files, records, tracked after
            (None, ['discard', 'package', 'calder.demo', '-v'],
             (0, '-discard\n' + discarded(A, B, C) + '-untrack\nUntracked package "calder.demo".\n'
              + statistics(untrack, ('Discarded files', 3)), ''), files, {}, []),
            (modify, ['discard', 'package', 'calder.demo'], (1, '', local_changes('modified')),
             everything, records, ['calder.demo']),
            (create_delete_modify, ['discard'], (1, '', local_changes('created')),
             sorted(set(everything + ['calder/demo/x.txt']) - {B}), records, ['calder.demo']),
            (lambda: os.remove(self.ws.path(B)), ['discard'], (1, '', local_changes('deleted')),
             sorted(set(everything) - {B}), records, ['calder.demo']),
            # The recorded files and those on disk: a, b, c and x.
            (create_delete_modify, ['discard', 'trackedPackages', '-f'],
             (0, statistics(('Discarded files', 4)), ''), files, {}, ['calder.demo']),
            (modify, ['discard', 'package', 'calder.demo', '--noContent'],
             (0, statistics(untrack, ('Discarded files', 3)), ''), sorted([A, B, C] + files), {},
             []),
            (None, ['discard', 'object', B, '-v'], (0, '-discard\n' + discarded(B) +
                                                   statistics(('Discarded files', 1)), ''),
             sorted(set(everything) - {B} - set(meta(B))), {A: 1, C: 1}, ['calder.demo']),
            (None, ['discard', 'package', 'sandbox', '--noUnTrack'], (0, 'Nothing to discard.\n', ''),
             everything, records, ['calder.demo']),
        ]
        for change, args, result, files_after, records_after, tracked in cases:
            with self.subTest(args=args):
                self.tearDown()
                self.setUp()
                self.assertEqual(self.after(args, change),
                                 (result, files_after, (records_after, []), tracked))

    def test_package_directories_go_sub_packages_first(self):
        self.ws.run(['discard', 'package', 'calder.demo'])
        self.assertEqual(self.ws.directories(), sorted(
            ['.', 'calder', SETTINGS] +
            [os.path.join(SETTINGS, side, *path) for side in ('SYS', 'diff', 'base')
             for path in ([], ['calder'])]))

    def test_a_conflicted_file_goes_with_its_mark(self):
        self.ws.conflict(A, b'mine\n', b'theirs\n', b'base\n')
        self.ws.save()
        self.assertEqual(self.ws.run(['discard', 'object', A]),
                         (0, statistics(('Discarded files', 1)), ''))
        self.assertEqual(self.ws.status(), ({B: 1, C: 1}, []))
        self.assertFalse(os.path.exists(self.ws.path(A)))

    def test_a_failure_part_of_the_way_keeps_what_was_done(self):
        # Without recursion the sub-package's directory stays and its parent
        # cannot be removed: the files and records removed before stay so.
        code, out, err = self.ws.run(['discard', 'package', 'calder.demo', '--noRecursive'])
        self.assertEqual((code, out), (1, ''))
        self.assertEqual(err, 'Failed to delete directory "%s". System error code: 39 (Directory '
                         'not empty: "%s")\n' % ((self.ws.path('calder/demo'),) * 2))
        self.assertEqual(self.ws.status(), ({C: 1}, []))
        self.assertEqual(sorted(n for n in self.ws.files() if not n.startswith(SETTINGS)), [C])


class ResolveTest(WorkSpaceTest):
    """resolve keeps one side of a conflict, or what the merge tool saved, and
    moves the base version on to the remote one; it works offline."""

    TIP = ('\nCall:\n\t* "kelp commit" and then "kelp activate" to push the resolved files to the '
           'Repository, or\n\t* "kelp push".\n\n')

    def setUp(self):
        super().setUp()
        self.ws.config['trackedPackages'] = ['calder.demo']
        self.ws.checked_out(B, b'unchanged\n')
        self.conflict(A)
        self.tool = os.path.join(self.ws.root, 'merge tool')
        self.received = os.path.join(self.ws.root, 'received')
        # Writes each argument on a line of its own; with MERGED set, writes
        # it into its last argument.
        with open(self.tool, 'w') as script:
            script.write('#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done > %s\n'
                         'if [ -n "$MERGED" ]; then eval "last=\\${$#}"; printf "%%s\\n" '
                         '"$MERGED" > "$last"; fi\n' % shlex.quote(self.received))
        os.chmod(self.tool, 0o700)

    def conflict(self, name, remote=b'theirs\n'):
        self.ws.conflict(name, b'mine\n', remote, b'base\n', remote_version=7)
        # kelp sees the tool's write by the file's time stamp (milliseconds),
        # and the kernel stamps files from a clock that moves by ticks: a
        # tool that writes within a tick of this write would leave the stamp
        # as it was. Stamped a minute ago, every write of the tool shows.
        past = os.stat(self.ws.path(name)).st_mtime - 60
        os.utime(self.ws.path(name), (past, past))
        self.ws.save()

    def side(self, side, name=A):
        path = os.path.join(self.ws.settings, side, name)
        if not os.path.exists(path):
            return None
        with open(path, 'rb') as data:
            return data.read()

    def content(self, name=A):
        if not os.path.exists(self.ws.path(name)):
            return None
        with open(self.ws.path(name), 'rb') as data:
            return data.read()

    def test_modes(self):
        resolved = (0, self.TIP + statistics(('Resolved files', 1)), '')
        unresolved = ({A: 1, B: 1}, [A])
        cases = [  # remote copy, command line, result, local content, status after
            (b'theirs\n', ['resolve', '--local'], resolved, b'mine\n', ({A: 7, B: 1}, [])),
            (b'theirs\n', ['resolve', '--remote', '-v'],
             (0, 'Conflict for file "%s" resolved.\n' % A + self.TIP +
              statistics(('Resolved files', 1)), ''), b'theirs\n', ({A: 7, B: 1}, [])),
            (b'theirs\n', ['resolve', '--base', '--noTips'],
             (0, statistics(('Resolved files', 1)), ''), b'base\n', ({A: 7, B: 1}, [])),
            (b'theirs\n', ['resolve', '--with=REMOTE'], resolved, b'theirs\n', ({A: 7, B: 1}, [])),
            (b'__deleted__', ['resolve', '--remote'], resolved, None, ({A: 7, B: 1}, [])),
            (None, ['resolve', 'object', A, '--remote'], resolved, None, ({A: 7, B: 1}, [])),
            (b'__deleted', ['resolve', '--remote'], resolved, b'__deleted', ({A: 7, B: 1}, [])),
            (b'theirs\n', ['resolve', '--with=both'],
             (1, '', 'The parameter "--with" must have one of the following values: mergeTool, '
              'local, base or remote.\n'), b'mine\n', unresolved),
            (b'theirs\n', ['resolve', '--local', '--remote'],
             (1, '', 'Specify exactly one conflict resolution mode (specified: 2)\n'), b'mine\n',
             unresolved),
            (b'theirs\n', ['resolve'],
             (1, '', 'Specify exactly one conflict resolution mode (specified: 0)\n'), b'mine\n',
             unresolved),
            (b'theirs\n', ['resolve', 'package', 'sandbox'], (0, 'Nothing to resolve.\n', ''),
             b'mine\n', unresolved),
        ]
        for remote, args, result, content, status in cases:
            with self.subTest(args=args, remote=remote):
                self.tearDown()
                self.setUp()
                self.conflict(A, remote)
                if remote is None:
                    os.remove(os.path.join(self.ws.settings, 'diff', A))
                self.assertEqual(self.ws.run(args), result)
                self.assertEqual((self.content(), self.ws.status()), (content, status))
                gone = status[1] == []
                self.assertEqual((self.side('diff') is None, self.side('base') is None),
                                 (gone or remote is None, gone))

    def test_trace_log(self):
        trace = os.path.join(self.ws.settings, 'logs', 'commands.trace')
        cases = [  # command line, lines in the trace log, lines not in it
            (['track', 'sandbox', '--trace'], ['Tracking package "sandbox".'], []),
            # Without verbose the resolved line is neither shown nor traced.
            (['resolve', '--local', '--trace'], [self.TIP], ['Conflict for file']),
        ]
        for args, present, absent in cases:
            with self.subTest(args=args):
                code, out, err = self.ws.run(args)
                self.assertEqual((code, err), (0, ''))
                with open(trace) as log:
                    text = log.read()
                for line in present:
                    self.assertIn(line, text)
                for line in absent:
                    self.assertNotIn(line, text + out)

    def merge(self, name, env=None, stdin=b'', extra=()):
        """resolve with the merge tool for the conflicted file name."""
        env = dict({'KELP_MERGETOOL': '"%s" --base %%b --theirs=%%r %%l' % self.tool}, **(env or {}))
        return self.ws.run(['resolve', 'object', name, '--mergeTool'] + list(extra), env, stdin)

    def shown(self, name):
        return ('Invoking merge tool: \n"%s" --base "%s" --theirs="%s" "%s"\n'
                % (self.tool, os.path.join(self.ws.settings, 'base', name),
                   os.path.join(self.ws.settings, 'diff', name), self.ws.path(name)))

    def test_merge_tool_arguments_are_the_paths_whatever_they_hold(self):
        # Names that a shell would take apart, and one that reads as an option.
        for name in ('calder/demo/--help.txt', 'calder/demo/x";touch pwned;".txt',
                     'calder/demo/$(touch pwned) %r.txt', "calder/demo/it's.txt"):
            with self.subTest(name=name):
                self.conflict(name)
                self.assertEqual(self.merge(name, {'MERGED': 'merged'}, extra=['--noConfirm']),
                                 (0, self.shown(name) + self.TIP +
                                  statistics(('Resolved files', 1)), ''))
                with open(self.received) as received:
                    self.assertEqual(received.read().split('\n'), [
                        '--base', os.path.join(self.ws.settings, 'base', name),
                        '--theirs=' + os.path.join(self.ws.settings, 'diff', name),
                        self.ws.path(name), ''])
                self.assertEqual(self.content(name), b'merged\n')
                self.assertNotIn(name, self.ws.status()[1])
        self.assertEqual([n for n in os.listdir(self.ws.root) + os.listdir(self.ws.dir)
                          if 'pwned' in n], [])

    def test_an_untouched_file_is_confirmed_or_left(self):
        cases = [  # extra options, standard input, result, resolved
            (['--noConfirm'], b'', (0, self.shown(A), ''), False),
            ([], b'y\n', (0, self.shown(A) + 'The file has not been updated. Resolve it anyway? '
                          '(y/N): ' + self.TIP + statistics(('Resolved files', 1)), ''), True),
            ([], b'\n', (0, self.shown(A) + 'The file has not been updated. Resolve it anyway? '
                         '(y/N): ', ''), False),
            # No answer at all is no, and the run failed.
            ([], b'', (1, self.shown(A) + 'The file has not been updated. Resolve it anyway? '
                       '(y/N): \n', 'No answer: the input ended. The conflict stays.\n'), False),
        ]
        for extra, stdin, result, resolved in cases:
            with self.subTest(extra=extra, stdin=stdin):
                self.conflict(A)
                self.assertEqual(self.merge(A, stdin=stdin, extra=extra), result)
                self.assertEqual((self.content(), A in self.ws.status()[1]),
                                 (b'mine\n', not resolved))

    def test_an_updated_file_is_confirmed(self):
        self.assertEqual(self.merge(A, {'MERGED': 'merged'}, stdin=b'\n'), (
            0, self.shown(A) + 'The file has been updated. Resolve it? (Y/n): ' + self.TIP +
            statistics(('Resolved files', 1)), ''))
        self.assertEqual(self.ws.status(), ({A: 7, B: 1}, []))

    def test_a_tool_that_cannot_start_leaves_the_conflict(self):
        code, out, err = self.ws.run(['mergeTool', '--noConfirm'],
                                     {'KELP_MERGETOOL': '/nonexistent/tool %l'})
        self.assertEqual((code, out), (1, 'Invoking merge tool: \n/nonexistent/tool "%s"\n'
                                       % self.ws.path(A)))
        self.assertEqual(err, 'Could not start merge tool "/nonexistent/tool". System error '
                              'code: 2 (No such file or directory: "/nonexistent")\n')
        self.assertEqual(self.ws.status()[1], [A])


LOCKED = ('Workspace already locked by other process (name: other, id: 1).\nNow, you can either:\n'
          '\t* remove the lock (delete the file .lock in the directory ._SYS_KELP_settings of the '
          'workspace), or\n\t* set the environment variable "KELP_IGNORE_LOCKFILE" to "1".\n')
COMMANDS = [  # every command of this suite once
    ['track', 'calder.demo'],
    ['unTrack', 'calder.demo'],
    ['revert', 'package', 'calder.demo', '--noCheckOut'],
    ['takeOver', 'package', 'calder.demo', '--inactiveWorkSpaceUser=DEVELOPER',
     '--inactiveWorkSpace=ws one', '--noCheckOut'],
    ['discard', 'package', 'calder.demo', '-f'],
    ['resolve', 'package', 'calder.demo', '--local'],
]


class ErrorsTest(WorkSpaceTest):
    """What every command does where it cannot work: outside a workspace, in
    a workspace another run holds, for a package the repository lacks."""

    def setUp(self):
        super().setUp()
        self.ws.config['trackedPackages'] = ['calder.demo']
        self.ws.checked_out(B, b'unchanged\n')
        self.ws.conflict(A, b'mine\n', b'theirs\n', b'base\n')
        self.ws.save()

    def test_outside_a_workspace(self):
        env = None
        expected = {
            'track': 'Failed to open workspace config file.\n' + OUTSIDE,
            'unTrack': 'Failed to open workspace config file.\n' + OUTSIDE,
            'revert': 'Failed to open workspace status file.\n' + OUTSIDE,
            # Nothing is pulled into the user's workspace without a name.
            'takeOver': 'Failed to open workspace status file.\n' + OUTSIDE,
            'discard': 'Failed to open workspace status file.\n' + OUTSIDE,
            'resolve': 'Failed to open workspace status file.\n' + OUTSIDE,
        }
        for args in COMMANDS:
            with self.subTest(args=args):
                self.assertEqual(self.ws.run(args, env, cwd=self.ws.root),
                                 (1, '', expected[args[0]]))
        # The user's workspace without a name still holds readme.txt alone.
        self.assertEqual(self.ws.run(['takeOver', 'inactiveObjects', '--noCheckOut', '-v',
                                      '--inactiveWorkSpaceUser=DEVELOPER',
                                      '--inactiveWorkSpace=__empty__']),
                         (0, '-takeover\nTaken over file: "%s"\n' % README +
                          statistics(('Taken over objects', 1)), ''))

    def test_a_locked_workspace_is_left_as_it_is(self):
        lock = os.path.join(self.ws.settings, '.lock')
        with open(lock, 'w') as held:
            held.write('name: other, id: 1')
            held.flush()
            fcntl.flock(held, fcntl.LOCK_EX)
            before = self.ws.files(), self.ws.status(), self.ws.tracked()
            for args in COMMANDS:
                with self.subTest(args=args):
                    self.assertEqual(self.ws.run(args), (1, '', LOCKED))
                    self.assertEqual((self.ws.files(), self.ws.status(), self.ws.tracked()),
                                     before)

    def test_a_package_that_does_not_exist(self):
        cases = [
            (['revert', 'package', 'nosuch', '--noCheckOut'], (0, 'Nothing to revert.\n', '')),
            (['takeOver', 'package', 'nosuch', '--noCheckOut'], (0, 'Nothing to take over.\n', '')),
            (['discard', 'package', 'nosuch', '--noUnTrack'], (0, 'Nothing to discard.\n', '')),
            (['resolve', 'package', 'nosuch', '--local'], (0, 'Nothing to resolve.\n', '')),
            (['unTrack', 'nosuch'], (0, 'Package "nosuch" is already untracked.\n' +
                                     statistics(('Untracked packages', 1)), '')),
        ]
        for args, result in cases:
            with self.subTest(args=args):
                self.assertEqual(self.ws.run(args), result)


class NetworkFailureTest(WorkSpaceTest):
    """The connection breaks at the repository call that would revert or pull
    (the third: two listings come first), closed before the repository acts
    or cut in its reply after it did: the command fails and counts nothing,
    and the workspace stays as it was; the repository holds what it did."""

    NAME = 'ws one'
    TAKE_OVER = ['takeOver', 'package', 'calder', '--inactiveWorkSpaceUser=DEVELOPER',
                 '--inactiveWorkSpace=__empty__', '--noCheckOut']

    def test_connection_lost_at_the_write(self):
        self.ws.config['trackedPackages'] = ['calder.demo']
        self.ws.checked_out(README, b'Hello, world\n', 2)
        self.ws.save()
        before = self.ws.files(), self.ws.status()
        revert = ['revert', 'package', 'calder.demo', '--noCheckOut']
        new = {('calder.demo', 'new.txt'): b'brand new\n'}
        both = {**new, ('calder.demo', 'readme.txt'): b'Hello, inactive\n'}
        cases = [  # command line, fault, inactive versions of "ws one" after
            (revert, 'close@3', new),
            (revert, 'cut:20@3', {}),
            (self.TAKE_OVER, 'close@3', new),
            (self.TAKE_OVER, 'cut:20@3', both),
        ]
        for args, fault, after in cases:
            with self.subTest(args=args, fault=fault):
                for key, content in new.items():
                    self.session.repository.add_inactive(*key, content, workspace='ws one')
                self.session.repository.add_inactive('calder.demo', 'readme.txt',
                                                     b'Hello, inactive\n', workspace='')
                self.session.restart(['--repository-fault', fault])
                code, out, err = self.ws.run(args + ['-v'])
                self.assertEqual((code, out), (1, '-%s\n' % args[0].lower()))
                self.assertTrue(err.startswith('Failed to execute prepared statement: '), err)
                self.assertEqual((self.ws.files(), self.ws.status()), before)
                self.assertEqual(self.session.repository.inactive_objects(workspace='ws one'),
                                 after)

def main():
    """Runs the test methods side by side; each has its own directories and
    server."""
    global KELP
    KELP = os.path.abspath(sys.argv[1])
    return run_tests(__name__, sys.argv[2:], 3)


if __name__ == '__main__':
    sys.exit(main())
