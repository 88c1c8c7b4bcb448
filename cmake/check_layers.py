#!/usr/bin/env python3
"""The layer check of the build: fails when a library's declared
dependencies or a file's includes break the layering.

Reads the layers.json that CMake writes (calder_check_layers in
cmake/Testing.cmake): each library with its folders or header files, the
libraries it declares it may use (deps) and the further ones its tests use
(test_deps); each program with its sources and what it links; the targets
that stand for several libraries (aggregates: orvex, crypto) with what they
name; the folders of applications; and the page whose library table ranks
the libraries. The rules, each checked by a function of its own:

* Tiers and ranks. The library table of the page (below TABLE_TITLE, up to
  the next section) is cut into tiers, each a heading "### Tier NAME" with a
  table under it; the tiers stand lowest first. A library's rank is its row
  (a library named again in a later row keeps its first) and its tier the
  tier of that row. Every library has a row, every row names a library in
  its first cell and stands in a tier, no tier heads two sections, and every
  dep and test dep stands in the same or a lower tier and in an earlier row
  than the library that declares it, so that a declared cycle cannot pass.
* Library files. A file belongs to the library whose folder or file is the
  longest prefix of its path. It may include the headers of its own library
  and of the libraries it declares, directly or through their declarations;
  tests (*_test.cpp) and test helpers (below testing/, fuzz/ or testdata/)
  also those of the test dependencies.
* Private headers. A header a library names private (private_headers) is
  included only by the files of that library, its tests included, whatever
  another library declares.
* Program files. A program source that belongs to no library (an example, a
  benchmark, a program's main) makes its folder a program folder. Every file
  below that folder outside the libraries (the sources and their helpers)
  may include the folder's own files and the headers of the libraries that
  the folder's programs link, directly or through their declarations.
* Applications. A file below an application folder includes no header below
  an impl/ folder of another library: applications, the tools among them,
  use only exported headers and the public faces of libraries.

A shared library built apart from the static ones (vaultcore) is a layer
like them: its files are checked against what it declares, and another
library's include of them against what that library declares.

Quoted includes are resolved from the root of the tree, then from the
including file's folder; angle-bracket includes are system headers and are
not checked. Prints every violation and exits 1 when there is one."""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
TEST_SCOPE = re.compile(r'(_test\.cpp$)|(/(testing|fuzz|testdata)/)')
SOURCE_SUFFIXES = ('.h', '.cpp', '.inc')
TABLE_TITLE = 'The libraries, each depending only on libraries listed before it'
TIER_HEADING = re.compile(r'^### Tier ([A-Za-z0-9_-]+)')
ROW_LIBRARY = re.compile(r'^\|\s*`([A-Za-z0-9_]+)`')


def read_source(path):
    """The text of the source or header at `path`."""
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


class Tree:
    """The source tree: its files, the library each belongs to, their
    includes."""

    def __init__(self, root, layers):
        self.root = root
        self._owners = []  # (prefix, is_file, library), the longest prefix first
        for l in layers.values():
            for d in l['dirs']:
                self._owners.append((d, os.path.isfile(os.path.join(root, d)), l['name']))
        self._owners.sort(key=lambda o: -len(o[0]))
        self._includes = {}

    def owner(self, rel):
        """The library that `rel` belongs to, None for none."""
        for prefix, is_file, name in self._owners:
            if rel == prefix if is_file else rel.startswith(prefix + '/'):
                return name
        return None

    def files(self, prefix):
        """The sources and headers at or below `prefix`, sorted."""
        base = os.path.join(self.root, prefix)
        if os.path.isfile(base):
            return [prefix]
        found = []
        for dirpath, _, names in os.walk(base):
            for n in names:
                if n.endswith(SOURCE_SUFFIXES):
                    found.append(os.path.relpath(os.path.join(dirpath, n), self.root))
        return sorted(found)

    def includes(self, rel):
        """(line, include text, included file) of each quoted include of
        `rel` that names a file of the tree."""
        if rel not in self._includes:
            text = read_source(os.path.join(self.root, rel))
            found = []
            for match in INCLUDE.finditer(text):
                inc = match.group(1)
                target = inc
                if not os.path.isfile(os.path.join(self.root, target)):
                    target = os.path.normpath(os.path.join(os.path.dirname(rel), inc))
                    if not os.path.isfile(os.path.join(self.root, target)):
                        continue
                found.append((text.count('\n', 0, match.start()) + 1, inc, target))
            self._includes[rel] = found
        return self._includes[rel]


def closure(layers, names):
    """The libraries among `names` and all they declare, directly or through
    one another."""
    seen, todo = set(), [n for n in names if n in layers]
    while todo:
        n = todo.pop()
        if n in seen:
            continue
        seen.add(n)
        todo.extend(d for d in layers[n]['deps'] if d in layers)
    return seen


def library_table(path, page):
    """(line number, library or None, tier or None) of every row of the
    library table on the page at `path`, and the faults of its tier
    headings (named for `page`); None for the rows when the page has no such
    table."""
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    title = next((i for i, line in enumerate(lines) if line.startswith(TABLE_TITLE)), None)
    if title is None:
        return None, []
    rows, faults, tiers, tier, in_table = [], [], set(), None, 0
    for number, line in enumerate(lines[title + 1:], title + 2):
        if line.startswith('## '):
            break
        heading = TIER_HEADING.match(line)
        if heading:
            tier = heading.group(1)
            if tier in tiers:
                faults.append(f'{page}:{number}: the tier {tier} heads a second section')
            tiers.add(tier)
        if not line.startswith('|'):
            in_table = 0
            continue
        in_table += 1
        # The first two lines of each table are its head and its rule.
        if in_table > 2:
            m = ROW_LIBRARY.match(line)
            rows.append((number, m.group(1) if m else None, tier))
    return rows, faults


def rank_faults(layers, table, page):
    """Libraries without a row, rows without a library or a tier, and
    declared dependencies that do not stand in an earlier row of the same or
    a lower tier."""
    rows, faults = table
    if rows is None:
        return [f'{page}: no library table (a line "{TABLE_TITLE}" and the table below it)']
    faults, rank, tier_of, tier_rank = list(faults), {}, {}, {}
    for number, name, tier in rows:
        if tier is not None:
            tier_rank.setdefault(tier, len(tier_rank))
        if name is None:
            faults.append(f'{page}:{number}: the row of the library table names no library')
            continue
        if tier is None:
            faults.append(f'{page}:{number}: the row of {name} stands in no tier '
                          f'(a heading "### Tier NAME" above its table)')
        if name not in rank:
            rank[name], tier_of[name] = number, tier
    for name, l in layers.items():
        if name not in rank:
            faults.append(f'{name} has no row in the library table of {page}')
            continue
        for field, deps in (('DEPS', l['deps']), ('TEST_DEPS', l['test_deps'])):
            for d in deps:
                if d not in rank:
                    continue
                if tier_rank.get(tier_of[d], -1) > tier_rank.get(tier_of[name], -1):
                    faults.append(f'{name} of the tier {tier_of[name]} declares {d} in {field}, '
                                  f'which stands in the higher tier {tier_of[d]} of {page}')
                elif rank[d] >= rank[name]:
                    faults.append(f'{name} declares {d} in {field}, which does not stand before '
                                  f'{name} in the library table of {page} '
                                  f'(line {rank[d]}, {name} line {rank[name]})')
    return faults


def library_faults(tree, layers):
    """Includes of library files that reach beyond what their library
    declares."""
    allowed = {n: {n} | closure(layers, l['deps']) for n, l in layers.items()}
    allowed_tests = {n: allowed[n] | closure(layers, l['test_deps']) for n, l in layers.items()}
    faults = []
    for name, l in layers.items():
        for d in l['dirs']:
            for rel in tree.files(d):
                if tree.owner(rel) != name:
                    continue  # a file of a library nested in this folder
                scope = allowed_tests[name] if TEST_SCOPE.search(rel) else allowed[name]
                for line, inc, target in tree.includes(rel):
                    theirs = tree.owner(target)
                    if theirs is None:
                        faults.append(f'{rel}:{line}: includes {inc}, which belongs to no library')
                    elif theirs not in scope:
                        faults.append(f'{rel}:{line}: includes {inc} of {theirs}, '
                                      f'which {name} does not declare')
    return faults


def private_header_faults(tree, layers):
    """Includes of a library's private header from the files of any other
    library."""
    private = {h: n for n, l in layers.items() for h in l.get('private_headers', [])}
    if not private:
        return []
    faults = []
    for name, l in layers.items():
        for d in l['dirs']:
            for rel in tree.files(d):
                me = tree.owner(rel)
                for line, inc, target in tree.includes(rel):
                    theirs = private.get(target)
                    if theirs is not None and theirs != me:
                        faults.append(f'{rel}:{line}: includes {inc}, a private header of {theirs}')
    return faults


def linked_libraries(layers, links, aggregates):
    """The libraries a link line names, those of its aggregates included."""
    found, seen, todo = set(), set(), list(links)
    while todo:
        n = todo.pop()
        if n in layers:
            found.add(n)
        elif n in aggregates and n not in seen:
            seen.add(n)
            todo.extend(aggregates[n])
    return found


def program_faults(tree, layers, programs, aggregates):
    """Includes of files outside the libraries, in the folders of program
    sources, that reach beyond the folder and what its programs link."""
    folders = {}  # program folder: the libraries its files may include
    for p in programs:
        linked = closure(layers, linked_libraries(layers, p['links'], aggregates))
        for source in p['sources']:
            if tree.owner(source) is None:
                folders.setdefault(os.path.dirname(source), set()).update(linked)

    def folder_of(rel):
        below = [f for f in folders if rel.startswith(f + '/')]
        return max(below, key=len) if below else None

    faults = []
    for folder, scope in sorted(folders.items()):
        for rel in tree.files(folder):
            if tree.owner(rel) is not None or folder_of(rel) != folder:
                continue
            for line, inc, target in tree.includes(rel):
                theirs = tree.owner(target)
                if theirs is None:
                    if folder_of(target) != folder:
                        faults.append(f'{rel}:{line}: includes {inc}, which belongs to no library')
                elif theirs not in scope:
                    faults.append(f'{rel}:{line}: includes {inc} of {theirs}, '
                                  f'which the programs of {folder}/ do not link')
    return faults


def application_faults(tree, applications):
    """Includes, in the folders of applications, of a header below an impl/
    folder of another library."""
    faults = []
    for folder in applications:
        for rel in tree.files(folder):
            me = tree.owner(rel)
            for line, inc, target in tree.includes(rel):
                theirs = tree.owner(target)
                if 'impl' in target.split('/')[:-1] and theirs != me:
                    faults.append(f'{rel}:{line}: includes {inc}, a header of the inside (impl/) '
                                  f'of {theirs or "no library"}; the files of {folder}/ '
                                  f'include only exported headers')
    return faults


def main(path):
    with open(path, encoding='utf-8') as f:
        config = json.load(f)
    root = config['root']
    layers = {l['name']: l for l in config['layers']}
    tree = Tree(root, layers)
    page = config['architecture']
    faults = rank_faults(layers, library_table(os.path.join(root, page), page), page)
    faults += library_faults(tree, layers)
    faults += private_header_faults(tree, layers)
    faults += program_faults(tree, layers, config['programs'], config['aggregates'])
    faults += application_faults(tree, config['applications'])
    for fault in sorted(set(faults)):
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
