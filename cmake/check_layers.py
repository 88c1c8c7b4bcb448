#!/usr/bin/env python3
"""Fails when a source file includes a header of a library that its own
library does not declare.

Reads the layers.json that CMake writes (each library with its folders or
header files, the libraries it declares it may use, and the further ones its
tests use). A file belongs to the library whose folder or file is the longest
prefix of its path. Library code may include its own headers and those of the
libraries it declares, directly or through their declarations; tests
(*_test.cpp) and test helpers (below testing/, fuzz/ or testdata/) may also
include those of the test dependencies. Quoted includes are resolved from the
root of the tree, then from the including file's folder; angle-bracket
includes are system headers and are not checked. A library's private headers
(layers.json "private_headers") may be included only by the files of that
library, its tests included (private_header_fault). Prints every violation
and exits 1 when there is one."""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
TEST_SCOPE = re.compile(r'(_test\.cpp$)|(/(testing|fuzz|testdata)/)')


def private_header_fault(private, rel, line, inc, target, me):
    """The fault of `rel` (of library `me`) including `target` at `line`
    when `target` is a private header of another library; else None.
    `private` maps each private header to its library."""
    theirs = private.get(target)
    if theirs is None or theirs == me:
        return None
    return f'{rel}:{line}: includes {inc}, a private header of {theirs}'


def main(path):
    with open(path, encoding='utf-8') as f:
        config = json.load(f)
    root = config['root']
    layers = {l['name']: l for l in config['layers']}
    owners = []  # (prefix, is_file, layer)
    for l in layers.values():
        for d in l['dirs']:
            is_file = os.path.isfile(os.path.join(root, d))
            owners.append((d, is_file, l['name']))
    owners.sort(key=lambda o: -len(o[0]))

    def owner(rel):
        for prefix, is_file, name in owners:
            if rel == prefix if is_file else rel.startswith(prefix + '/'):
                return name
        return None

    def closure(names):
        seen, todo = set(), [n for n in names if n in layers]
        while todo:
            n = todo.pop()
            if n in seen:
                continue
            seen.add(n)
            todo.extend(d for d in layers[n]['deps'] if d in layers)
        return seen

    private = {h: n for n, headers in config.get('private_headers', {}).items() for h in headers}
    allowed = {n: {n} | closure(l['deps']) for n, l in layers.items()}
    allowed_tests = {n: allowed[n] | closure(l['test_deps']) for n, l in layers.items()}

    faults = []
    for l in layers.values():
        for d in l['dirs']:
            base = os.path.join(root, d)
            if os.path.isfile(base):
                files = [d]
            else:
                files = []
                for dirpath, _, names in os.walk(base):
                    for n in names:
                        if n.endswith(('.h', '.cpp', '.inc')):
                            files.append(os.path.relpath(os.path.join(dirpath, n), root))
            for rel in sorted(files):
                me = owner(rel)
                if me is None:
                    continue
                scope = allowed_tests[me] if TEST_SCOPE.search(rel) else allowed[me]
                with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for match in INCLUDE.finditer(text):
                    inc = match.group(1)
                    target = inc
                    if not os.path.isfile(os.path.join(root, target)):
                        target = os.path.normpath(os.path.join(os.path.dirname(rel), inc))
                        if not os.path.isfile(os.path.join(root, target)):
                            continue
                    theirs = owner(target)
                    line = text.count('\n', 0, match.start()) + 1
                    if theirs is None:
                        faults.append(f'{rel}:{line}: includes {inc}, which belongs to no library')
                    elif theirs not in scope:
                        faults.append(f'{rel}:{line}: includes {inc} of {theirs}, '
                                      f'which {me} does not declare')
                    else:
                        fault = private_header_fault(private, rel, line, inc, target, me)
                        if fault:
                            faults.append(fault)
    for fault in sorted(set(faults)):
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
