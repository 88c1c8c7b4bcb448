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

* Ranks. A library's rank is its row in the library table of the page (the
  table under TABLE_TITLE; a library named again in a later row keeps its
  first). Every library has a row, every row names a library in its first
  cell, and every dep and test dep stands in an earlier row than the library
  that declares it, so that a declared cycle cannot pass.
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
  an impl/ folder of another library: applications use only exported
  headers.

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
ROW_LIBRARY = re.compile(r'^\|\s*`([A-Za-z0-9_]+)`')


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
            with open(os.path.join(self.root, rel), encoding='utf-8', errors='replace') as f:
                text = f.read()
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


def library_table(path):
    """(line number, library or None) of every row of the library table on
    the page at `path`; None when the page has no such table."""
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    title = next((i for i, line in enumerate(lines) if line.startswith(TABLE_TITLE)), None)
    if title is None:
        return None
    rows = []
    for number, line in enumerate(lines[title + 1:], title + 2):
        if line.startswith('|'):
            rows.append((number, line))
        elif rows:
            break
    # The first two lines are the table's head and its rule.
    return [(number, m.group(1) if (m := ROW_LIBRARY.match(line)) else None)
            for number, line in rows[2:]]


def rank_faults(layers, table, page):
    """Libraries without a row, rows without a library, and declared
    dependencies that do not stand in an earlier row."""
    if table is None:
        return [f'{page}: no library table (a line "{TABLE_TITLE}" and the table below it)']
    faults, rank = [], {}
    for number, name in table:
        if name is None:
            faults.append(f'{page}:{number}: the row of the library table names no library')
        else:
            rank.setdefault(name, number)
    for name, l in layers.items():
        if name not in rank:
            faults.append(f'{name} has no row in the library table of {page}')
            continue
        for field, deps in (('DEPS', l['deps']), ('TEST_DEPS', l['test_deps'])):
            for d in deps:
                if d in rank and rank[d] >= rank[name]:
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
    faults = rank_faults(layers, library_table(os.path.join(root, page)), page)
    faults += library_faults(tree, layers)
    faults += private_header_faults(tree, layers)
    faults += program_faults(tree, layers, config['programs'], config['aggregates'])
    faults += application_faults(tree, config['applications'])
    for fault in sorted(set(faults)):
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
