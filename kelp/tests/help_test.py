#!/usr/bin/python3
"""kelp help as a user runs it.

Every topic and every command entry is asked for through the kelp binary
and compared with help_catalogue.txt, the catalogue as the manual states it:
headings, summaries, descriptions, the fixed words each text must hold, the
related lists, the order of the entries, the versions of the change log and
the questions of the FAQ. The look-up and the search are a table of cases.
The HTML page is read back by Python's html.parser: its frame, its tags,
every '<' and '&' in it, its links and its decoded text. The browser is a
script that records its arguments; it must run only when --browse asks for
it, with the page's URL as one argument.

Usage: help_test.py KELP [TestClass[.test_method]...]
"""

import html.parser
import json
import os
import re
import shlex
import stat
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
KELP = None

NO_HELP = (1, '', 'No help found.\n')
SEPARATOR = '\n---\n'
PAGE_HEAD = ('<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n<title>\nKelp help\n'
             '</title>\n<style type="text/css">\n<!--\nli {margin-bottom: 8px;}\n'
             'pre {margin-bottom: 0;}\n//-->\n</style>\n</head>\n<body>\n')
PAGE_TAIL = '\n</body>\n</html>'
TAGS = {'html', 'head', 'meta', 'title', 'style', 'body', 'h2', 'h3', 'h4', 'p', 'ul', 'ol',
        'li', 'pre', 'a', 'b', 'br'}


def run(args, env=None, tmpdir=None, cwd=None):
    """Runs kelp with argv[0] "kelp"; returns (exit code, stdout, stderr)."""
    base = {k: v for k, v in os.environ.items() if not k.startswith('KELP_')}
    base.pop('BROWSER', None)
    base['TMPDIR'] = tmpdir or tempfile.gettempdir()
    base.update(env or {})
    done = subprocess.run(['kelp'] + list(args), executable=KELP, env=base, cwd=cwd,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode('utf-8'), done.stderr.decode('utf-8')


def run_all(jobs, **kwargs):
    with ThreadPoolExecutor(max_workers=4) as pool:
        return list(pool.map(lambda args: run(args, **kwargs), jobs))


class Catalogue:
    """help_catalogue.txt: the topics, the commands, the order of the
    command entries, the change log's versions and the FAQ's questions."""

    def __init__(self, path):
        self.order = []
        self.topics = []
        self.commands = {}
        self.versions = []
        self.questions = []
        entry = None
        with open(path, encoding='utf-8') as lines:
            for line in lines:
                line = line.rstrip('\n')
                if not line or line.startswith('#'):
                    continue
                if not line.startswith('  '):
                    kind, _, name = line.partition(' ')
                    if kind == 'order:':
                        self.order = name.split()
                        continue
                    entry = {'kind': kind, 'name': name, 'says': []}
                    if kind == 'topic':
                        self.topics.append(entry)
                    elif kind == 'command':
                        self.commands[name] = entry
                    continue
                key, _, value = line[2:].partition(': ')
                if key == 'says':
                    entry['says'].append(value)
                elif key == 'version':
                    self.versions.append([part.strip() for part in value.split('|')])
                elif key == 'question':
                    entry = {'number': int(value), 'says': []}
                    self.questions.append(entry)
                elif key == 'related':
                    entry['related'] = value.split()
                else:
                    entry[key] = value

    @staticmethod
    def title(anchor):
        return anchor.replace('_', ' ')

    def words(self, anchor):
        """The words after "help" that name a command entry."""
        return anchor.split('_')


CATALOGUE = Catalogue(os.path.join(HERE, 'help_catalogue.txt'))


class PageReader(html.parser.HTMLParser):
    """The page as html.parser reads it: tags, ids, links, comments, and
    the decoded text of each section (from one h2 to the next)."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.ids = []
        self.links = []
        self.comments = []
        self.sections = {}
        self.h4 = []
        self._section = None
        self._in_h4 = False

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        attrs = dict(attrs)
        if 'id' in attrs:
            self.ids.append(attrs['id'])
        if tag == 'h2' and 'id' in attrs:
            self._section = attrs['id']
            self.sections[self._section] = ''
        if tag == 'a':
            self.links.append(attrs['href'])
        if tag == 'h4':
            self._in_h4 = True
            self.h4.append((self._section, ''))

    def handle_endtag(self, tag):
        if tag == 'h4':
            self._in_h4 = False

    def handle_data(self, data):
        if self._section is not None:
            self.sections[self._section] += data
        if self._in_h4:
            section, text = self.h4[-1]
            self.h4[-1] = (section, text + data)

    def handle_comment(self, data):
        self.comments.append(data)


def read_page(page):
    reader = PageReader()
    reader.feed(page)
    reader.close()
    return reader


def help_words(entry):
    if entry['kind'] == 'topic':
        return [entry['name']] if entry['name'] else []
    return CATALOGUE.words(entry['name'])


class HelpTextsTest(unittest.TestCase):
    """Every entry as `kelp help` shows it, against the catalogue."""

    @classmethod
    def setUpClass(cls):
        entries = CATALOGUE.topics + [CATALOGUE.commands[a] for a in CATALOGUE.order]
        runs = run_all([['help'] + help_words(entry) for entry in entries])
        cls.texts = {}
        for entry, result in zip(entries, runs):
            cls.texts[(entry['kind'], entry['name'])] = result

    def text(self, kind, name):
        code, out, err = self.texts[(kind, name)]
        self.assertEqual((code, err), (0, ''), name)
        return out

    def test_the_catalogue_is_complete(self):
        self.assertEqual(len(CATALOGUE.topics), 21)
        self.assertEqual(len(CATALOGUE.commands), 63)
        self.assertEqual(sorted(CATALOGUE.order), sorted(CATALOGUE.commands))
        self.assertEqual(len(CATALOGUE.versions), 63)
        self.assertEqual([q['number'] for q in CATALOGUE.questions], list(range(1, 25)))

    def test_topics(self):
        for topic in CATALOGUE.topics:
            with self.subTest(topic=topic['name']):
                out = self.text('topic', topic['name'])
                self.assertTrue(out.startswith('\n%s\n\n%s\n' % (topic['name'] or 'help',
                                                                 topic['heading'])), out[:200])
                for fixed in topic['says']:
                    self.assertIn(fixed, out)

    def test_commands(self):
        for anchor in CATALOGUE.order:
            command = CATALOGUE.commands[anchor]
            title = CATALOGUE.title(anchor)
            with self.subTest(command=anchor):
                out = self.text('command', anchor)
                head = '\n%s\n\n' % title
                self.assertTrue(out.startswith(head), out[:200])
                if 'description' in command:
                    self.assertTrue(out.startswith(head + command['description'] + '\n\nUsage:\n'))
                usages = out[out.index('\n\nUsage:\n') + 9:].split('\n\n', 1)[0].split('\n')
                self.assertTrue(usages and all(u.startswith('  %s' % anchor.split('_')[0])
                                               for u in usages), usages)
                for fixed in command['says']:
                    self.assertIn(fixed, out)
                # The related list: each entry's title and its summary.
                related = ''.join('  %s (%s)\n' % (CATALOGUE.title(r),
                                                   CATALOGUE.commands[r]['summary'])
                                  for r in command['related'])
                self.assertNotIn(anchor, command['related'])
                self.assertTrue(out.endswith('\n\nRelated:\n' + related), out[-400:])
                self.assertEqual(out.count('\nRelated:\n'), 1)

    def test_main_page_lists_the_topics(self):
        out = self.text('topic', '')
        names = [t['name'] for t in CATALOGUE.topics[1:]]
        # The main page names the change tracking before the change log.
        names.insert(2, names.pop(3))
        listed = {t['name']: t['listed'] for t in CATALOGUE.topics[1:]}
        topics = out[out.index('\nTopics:\n'):]
        lines = re.findall(r'^  (\S+) (\(.*\))$', topics, re.M)
        self.assertEqual(lines, [(name, listed[name]) for name in names])

    def test_change_log(self):
        code, page, err = run(['help', 'changeLog', '--html'])
        self.assertEqual((code, err), (0, ''))
        headings = [text for section, text in read_page(page).h4]
        expected = []
        for version, date, note in CATALOGUE.versions:
            expected.append(' '.join(p for p in [version, date and '(%s)' % date, note] if p))
        self.assertEqual(headings, expected)

    def test_faq(self):
        out = self.text('topic', 'faq')
        starts = [out.index('  %d) Q: "' % q['number']) for q in CATALOGUE.questions]
        self.assertEqual(starts, sorted(starts))
        for question, start, end in zip(CATALOGUE.questions, starts, starts[1:] + [len(out)]):
            with self.subTest(question=question['number']):
                item = out[start:end]
                self.assertIn('\n  A: ', item)
                for fixed in question['says']:
                    self.assertIn(fixed, item)


class HelpLookupTest(unittest.TestCase):
    """Which entries answer which words, and how they are shown."""

    @classmethod
    def setUpClass(cls):
        entries = CATALOGUE.topics + [CATALOGUE.commands[a] for a in CATALOGUE.order]
        runs = run_all([['help'] + help_words(entry) for entry in entries])
        cls.entry_text = {}
        for entry, (code, out, err) in zip(entries, runs):
            title = entry['name'] if entry['kind'] == 'topic' else CATALOGUE.title(entry['name'])
            cls.entry_text[title] = out
        cls.titles = list(cls.entry_text)

    def text_of(self, title):
        return self.entry_text[title]

    def test_words_name_entries(self):
        create = ['create_change', 'create_contributor', 'create_deliveryUnit', 'create_package',
                  'create_workSpace']
        short_list = 'The following help texts are available:\n' + ''.join(
            'kelp help %s\n' % CATALOGUE.title(a) for a in create)
        every_create = ''.join(SEPARATOR + self.text_of(CATALOGUE.title(a)) for a in create)
        cases = [
            (['help'], (0, self.text_of(''), '')),
            ([], (0, self.text_of(''), '')),
            (['help', 'NUTSHELL'], (0, self.text_of('nutshell'), '')),
            (['help', 'nutshell', '--txt'], (0, self.text_of('nutshell'), '')),
            # A topic answers alone: the second word is not looked at.
            (['help', 'faq', 'activate'], (0, self.text_of('faq'), '')),
            (['help', 'create'], (0, short_list, '')),
            (['help', 'create', '--txt'], (0, every_create, '')),
            (['help', 'move'], (0, self.text_of('move'), '')),
            (['help', 'MOVE', '--txt'], (0, SEPARATOR + self.text_of('move'), '')),
            (['help', 'create', 'ws'], (0, self.text_of('create workSpace'), '')),
            (['help', 'create', 'WORKSPACE'], (0, self.text_of('create workSpace'), '')),
            (['help', 'list', 'iws'], (0, self.text_of('list inactiveWorkSpaces'), '')),
            (['help', 'delete', 'allIWS'], (0, self.text_of('delete allInactiveWorkSpaces'), '')),
            # The alternatives of an optional WHAT slot count the same way.
            (['help', 'transport', 'du'], (0, self.text_of('transport deliveryUnit'), '')),
            (['help', 'import', 'file'], (0, self.text_of('import deliveryUnit'), '')),
            (['help', 'release', 'ch'], (0, self.text_of('release change'), '')),
            # Whole words only.
            (['help', 'crea'], NO_HELP),
            (['help', 'nutshel'], NO_HELP),
            (['help', 'create', 'w'], NO_HELP),
            (['help', 'create', 'dus'], NO_HELP),
            (['help', 'nothing'], NO_HELP),
            (['help', 'nothing', 'create'], NO_HELP),
            # reBase is an action without a help entry.
            (['help', 'reBase'], NO_HELP),
            (['reBase'], NO_HELP),
        ]
        results = run_all([args for args, _ in cases])
        for (args, expected), result in zip(cases, results):
            with self.subTest(args=args):
                self.assertEqual(result, expected)

    def expected_search(self, *words):
        return [t for t in self.titles
                if all(w.upper() in self.text_of(t).upper() for w in words)]

    def test_search(self):
        def listing(titles):
            return 'The following help texts contain your search:\n' + ''.join(
                'kelp help %s\n' % t for t in titles)
        both = self.expected_search('resolve', 'conflicts')
        self.assertGreater(len(both), 3)
        self.assertLess(len(both), len(self.titles))
        cases = [
            (['help', '-s'], (0, listing(self.titles), '')),
            (['help', 'resolve', 'conflicts', '-s'], (0, listing(both), '')),
            (['help', 'RESOLVE', 'Conflicts', '--search'], (0, listing(both), '')),
            (['help', 'resolve', 'conflicts', '-s', '--txt'],
             (0, ''.join(SEPARATOR + self.text_of(t) for t in both), '')),
            (['help', 'do_not_exclude_me', '-s'], (0, self.text_of('kelpignore'), '')),
            (['help', 'zzzz', '-s'], NO_HELP),
            (['help', 'resolve', 'zzzz', '-s'], NO_HELP),
        ]
        self.assertEqual(self.expected_search('do_not_exclude_me'), ['kelpignore'])
        self.assertEqual(listing(self.titles).count('\n'), 85)
        results = run_all([args for args, _ in cases])
        for (args, expected), result in zip(cases, results):
            with self.subTest(args=args):
                self.assertEqual(result, expected)
        # Anchors and link targets are not searched: only what the console shows.
        self.assertEqual(run(['help', 'href', '-s']), NO_HELP)

    def test_html_output(self):
        code, page, err = run(['help', '--html'])
        self.assertEqual((code, err), (0, ''))
        self.assertTrue(page.startswith(PAGE_HEAD + '\n<h2 id="help">help</h2>\n\n'), page[:400])
        self.assertTrue(page.endswith(PAGE_TAIL))
        code, page, err = run(['help', 'create', '--html'])
        self.assertEqual(page.count('\n<p>---\n'), 5)
        self.assertEqual(read_page(page).ids, ['create_change', 'create_contributor',
                                               'create_deliveryUnit', 'create_package',
                                               'create_workSpace'])


class FakeBrowser:
    """A BROWSER that records each call's arguments, one JSON line each."""

    def __init__(self, directory, name='browser', log=None):
        self.path = os.path.join(directory, name)
        self.log = log or os.path.join(directory, 'browser.log')
        with open(self.path, 'w') as script:
            script.write('#!/usr/bin/python3\nimport json, sys\n'
                         'with open(%r, "a") as log:\n'
                         '    log.write(json.dumps(sys.argv[1:]) + "\\n")\n' % self.log)
        os.chmod(self.path, stat.S_IRWXU)

    def forget(self):
        if os.path.exists(self.log):
            os.remove(self.log)

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as log:
            return [json.loads(line) for line in log]


class HelpPageTest(unittest.TestCase):
    """The page of the browse mode, the browser and the escaping."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        # A temporary directory whose path needs escaping in a URL.
        self.tmp = os.path.join(self.scratch.name, 'tmp dir #1 ü %41 ?x&<>"')
        os.mkdir(self.tmp)
        self.private = os.path.join(self.tmp, 'kelptmp-%d' % os.geteuid())
        self.browser = FakeBrowser(self.scratch.name)

    def tearDown(self):
        self.scratch.cleanup()

    def browse(self, args, browser=None, env=None):
        env = dict(env or {})
        env['BROWSER'] = browser if browser is not None else self.browser.path
        return run(args, env=env, tmpdir=self.tmp)

    def opened(self):
        """The one URL the browser was given, as path and anchor."""
        calls = self.browser.calls()
        self.assertEqual(len(calls), 1, calls)
        self.assertEqual(len(calls[0]), 1, calls)
        url = urllib.parse.urlsplit(calls[0][0])
        self.assertEqual((url.scheme, url.netloc, url.query), ('file', '', ''))
        return urllib.parse.unquote(url.path), url.fragment

    def test_browse_writes_the_manual_and_opens_it_at_the_entry(self):
        self.assertEqual(self.browse(['help', 'create', 'ws', '--browse']), (0, '', ''))
        path, anchor = self.opened()
        self.assertEqual((path, anchor), (os.path.join(self.private, 'kelphelp.html'),
                                          'create_workSpace'))
        with open(path, encoding='utf-8') as page_file:
            page = page_file.read()
        # The whole manual: the page of a search without words.
        self.assertEqual(page, run(['help', '-s', '--html'])[1])
        self.check_page(page)

    def check_page(self, page):
        self.assertTrue(page.startswith(PAGE_HEAD + '\n<p>---\n\n<h2 id="help">help</h2>\n\n'))
        self.assertTrue(page.endswith(PAGE_TAIL))
        body = page[len(PAGE_HEAD):-len(PAGE_TAIL)]
        # The hand-typed list numbers are gone from the page.
        self.assertIsNone(re.search(r'<li>[0-9*)]', page))
        # Every '<' opens a tag or a comment, every '&' an entity.
        for match in re.finditer(r'<', body):
            self.assertRegex(body[match.start():match.start() + 12],
                             r'^<(/?(%s)[ >]|!--)' % '|'.join(TAGS))
        for match in re.finditer(r'&', body):
            self.assertRegex(body[match.start():match.start() + 8], r'^&(amp|lt|gt|quot);')
        reader = read_page(page)
        self.assertLessEqual(set(reader.tags), TAGS)
        # One section per entry, every link to one of them, none to itself.
        titles = [t['name'] or 'help' for t in CATALOGUE.topics] + CATALOGUE.order
        self.assertEqual([i for i in reader.ids], titles)
        for link in reader.links:
            self.assertTrue(link.startswith('#') and link[1:] in reader.ids, link)
        main = [link[1:] for link in self.links_of(body, 'help')]
        self.assertEqual(set(CATALOGUE.order) - set(main), {'list_trackedPackages'})
        # The decoded text holds the quotes and backslashes as they stand.
        sections = reader.sections
        self.assertIn('{"exclude":[".*~", ".*\\.bak"], "include":["do_not_exclude_me\\.bak"]}',
                      sections['kelpignore'])
        self.assertIn("export BROWSER='\"/opt/My Browser/browser\"'", sections['help'])
        self.assertIn('Use "__empty__" for the "empty workspace" to access',
                      sections['create_workSpace'])
        self.assertIn('kelp transport testdu --from=2013-09-01 --to=2013-09-07 '
                      '--tkey=myTargetKey', sections['transport_deliveryUnit'])

    @staticmethod
    def links_of(body, section):
        start = body.index('<h2 id="%s">' % section)
        end = body.find('<h2 id=', start + 1)
        return re.findall(r'href="(#[^"]*)"', body[start:end])

    def test_browse_anchor_follows_the_words(self):
        cases = [
            (['help', '--browse'], None, ''),
            (['help', 'nothing', '--browse'], None, ''),
            (['help', 'nutshell', '--browse'], None, 'nutshell'),
            (['help', 'list', 'iws', '--browse'], None, 'list_inactiveWorkSpaces'),
            # KELP_BROWSE asks for the browser as --browse does.
            (['help', 'move'], {'KELP_BROWSE': '1'}, 'move'),
        ]
        for args, env, anchor in cases:
            with self.subTest(args=args):
                self.browser.forget()
                self.assertEqual(self.browse(args, env=env), (0, '', ''))
                self.assertEqual(self.opened(),
                                 (os.path.join(self.private, 'kelphelp.html'), anchor))

    def test_browse_with_search_writes_a_page_of_its_own(self):
        self.assertEqual(self.browse(['help', '--browse'])[0], 0)
        plain = os.path.join(self.private, 'kelphelp.html')
        with open(plain) as page_file:
            manual = page_file.read()
        self.browser.forget()
        self.assertEqual(self.browse(['help', 'resolve', 'conflicts', '-s', '--browse']),
                         (0, '', ''))
        path, anchor = self.opened()
        self.assertRegex(os.path.basename(path), r'^kelphelp_\d+(_\d+)?\.html$')
        self.assertEqual(os.path.dirname(path), self.private)
        with open(path) as page_file:
            page = page_file.read()
        self.assertEqual(page, run(['help', 'resolve', 'conflicts', '-s', '--html'])[1])
        # The first match with an anchor: the main page has none.
        first = read_page(page).ids
        self.assertEqual(anchor, [i for i in first if i != 'help'][0])
        with open(plain) as page_file:
            self.assertEqual(page_file.read(), manual)

    def test_browser_command_words(self):
        spaced = os.path.join(self.scratch.name, 'my browser')
        os.mkdir(spaced)
        spaced_browser = FakeBrowser(spaced, 'the browser', log=self.browser.log)
        cases = [
            # The URL in place of %1, the other words as they stand.
            ('%s --new-window "%%1" --x' % self.browser.path, ['--new-window', None, '--x']),
            ('%s %%1' % self.browser.path, [None]),
            # A quoted path with blanks names the program; the URL comes last.
            ('"%s" --flag' % spaced_browser.path, ['--flag', None]),
        ]
        for command, expected in cases:
            with self.subTest(command=command):
                self.browser.forget()
                self.assertEqual(self.browse(['help', 'nutshell', '--browse'], browser=command),
                                 (0, '', ''))
                calls = self.browser.calls()
                self.assertEqual(len(calls), 1)
                url = calls[0][expected.index(None)]
                self.assertTrue(url.startswith('file://') and url.endswith('#nutshell'), url)
                self.assertEqual([None if a == url else a for a in calls[0]], expected)

    def test_no_browser_unless_asked(self):
        cases = [['help'], ['help', '--html'], ['help', '--txt'], ['help', '-s'],
                 ['help', 'activate', '--txt'], ['help', 'resolve', '-s', '--html']]
        for args in cases:
            with self.subTest(args=args):
                self.assertEqual(self.browse(args)[0], 0)
        # Nothing answers: no page, no browser.
        self.assertEqual(self.browse(['help', 'nothing', '-s', '--browse']), NO_HELP)
        self.assertEqual(self.browser.calls(), [])
        self.assertFalse(os.path.exists(os.path.join(self.private, 'kelphelp.html')))

    def test_page_that_cannot_be_written_starts_no_browser(self):
        os.mkdir(self.private, 0o755)
        os.chmod(self.private, 0o755)
        code, out, err = self.browse(['help', '--browse'])
        self.assertEqual((code, out), (1, ''))
        self.assertIn('Temporary directory is not private to the user', err)
        self.assertEqual(self.browser.calls(), [])

    def test_browser_that_cannot_start(self):
        missing = os.path.join(self.scratch.name, 'no such browser')
        code, out, err = self.browse(['help', '--browse'], browser='"%s"' % missing)
        self.assertEqual((code, out), (1, ''))
        self.assertTrue(err.startswith('Could not start browser "%s". System error code: '
                                       % missing), err)
        # The page was written before.
        self.assertTrue(os.path.exists(os.path.join(self.private, 'kelphelp.html')))

    def test_simulation_writes_no_page_but_opens_the_browser(self):
        code, out, err = self.browse(['help', '--browse', '--simulate'])
        self.assertEqual((code, err), (0, ''))
        self.assertTrue(out.startswith('Simulation: File system write operation: '), out)
        self.assertFalse(os.path.exists(os.path.join(self.private, 'kelphelp.html')))
        path, anchor = self.opened()
        self.assertEqual(path, os.path.join(self.private, 'kelphelp.html'))


class HelpExamplesShownTest(unittest.TestCase):
    """The command lines the manual shows: each one parses (but those that
    help_examples.txt marks as refused), and the manual shows every line of
    help_examples.txt."""

    def test_shown_examples_parse(self):
        page = run(['help', '-s', '--html'])[1]
        shown = []
        for block in re.findall(r'<pre>(.*?)</pre>', page, re.S):
            text = re.sub(r'<!--.*?-->', '', block, flags=re.S)
            for line in text.split('\n'):
                line = line[2:] if line.startswith('= ') else line
                # Synopses, with their optional parts in brackets, are no examples.
                if line.startswith('kelp ') and '[' not in line:
                    shown.append(line)
        refused = set()
        fixture = []
        with open(os.path.join(HERE, 'help_examples.txt')) as lines:
            for line in lines:
                line = line.rstrip('\n')
                if line.startswith('! kelp '):
                    refused.add(line[2:])
                    fixture.append(line[2:])
                elif line.startswith('kelp '):
                    fixture.append(line)
        self.assertGreater(len(shown), 250)
        results = run_all([shlex.split(line)[1:] for line in shown], env={'KELP_ARGS': '2'})
        for line, (code, out, err) in zip(shown, results):
            with self.subTest(example=line):
                if line in refused:
                    self.assertEqual(code, 1)
                else:
                    self.assertEqual((code, err), (0, ''))
        text = run(['help', '-s', '--txt'])[1]
        self.assertEqual([line for line in fixture if line not in text], [])


class HelpShellLinesTest(unittest.TestCase):
    """The help shows the commands to type as a POSIX shell takes them:
    no Windows form anywhere, and each variable the help sets in a shell
    gets the value that the text around it describes."""

    def test_no_windows_forms_and_the_shell_lines_set_the_values(self):
        text = run(['help', '-s', '--txt'])[1]
        self.assertGreater(len(text), 100000)
        windows = [  # a pattern of a Windows form, what it finds
            (r'^[ \t]*set [a-z_]+=', 'set VARIABLE='),
            (r'\b[a-z]:\\', 'a drive letter'),
            (r'%[a-z_]+%', 'a %VARIABLE%'),
            (r'\.exe\b', 'a program with ".exe"'),
            (r'\bmklink\b', 'mklink'),
        ]
        for pattern, what in windows:
            with self.subTest(what=what):
                self.assertEqual(re.findall(r'^.*%s.*$' % pattern.lstrip('^'), text,
                                            re.M | re.I), [])
        # Each "export" line, run by sh, sets what kelp reads.
        exports = sorted(set(re.findall(r'^\s*(export [A-Z_]+=.*)$', text, re.M)))
        self.assertEqual([line.split('=')[0].split()[1] for line in exports],
                         ['BROWSER', 'KELP_MERGETOOL', 'KELP_MERGETOOL', 'KELP_MERGETOOL'])
        values = {}
        for line in exports:
            name = line.split('=')[0].split()[1]
            done = subprocess.run(['sh', '-c', '%s; printf %%s "$%s"' % (line.strip(), name)],
                                  capture_output=True, text=True, check=True)
            values.setdefault(name, []).append(done.stdout)
        self.assertEqual(values['BROWSER'], ['"/opt/My Browser/browser"'])
        self.assertEqual(sorted(values['KELP_MERGETOOL']),
                         ['MERGETOOL PARAMETERS', 'kdiff3 %b %r %l -o %l', 'p4merge %b %r %l %l'])


class HelpOptionSpellingsTest(unittest.TestCase):
    """Every option spelling the manual shows is one the command line
    accepts (option_spellings.txt, the spellings of the option table)."""

    def test_shown_spellings_are_accepted(self):
        accepted = set()
        with open(os.path.join(HERE, 'option_spellings.txt')) as lines:
            for line in lines:
                if line.strip() and not line.startswith('#'):
                    accepted.update(name.lower() for name in line.split())
        page = run(['help', '-s', '--html'])[1]
        shown = set()
        for block in re.findall(r'<pre>(-.*?)</pre>', page):
            for spelling in block.split('=')[0].split('|'):
                self.assertRegex(spelling, r'^(-[a-zA-Z]|--[a-zA-Z_]{2,})$')
                shown.add(spelling.lstrip('-'))
        self.assertGreater(len(shown), 100)
        self.assertEqual(sorted(s for s in shown if s.lower() not in accepted), [])


def main():
    global KELP
    KELP = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == '__main__':
    main()
