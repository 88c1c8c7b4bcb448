#!/usr/bin/env python3
"""The layer check (check_layers.py) on a small tree of two libraries: "low"
with a public header and a private one, and "high", which declares "low".
Each case adds one include to one file and runs the check as the build does;
an include of the private header from "high", its tests included, fails the
check with the line that names it, while "low" and its tests may include it.
Writes only below a temporary directory."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check_layers.py')

# The tree: file -> its text, before a case adds its include.
TREE = {
    'low/api.h': '#pragma once\n',
    'low/inner.h': '#pragma once\n',
    'low/low.cpp': '#include "low/api.h"\n',
    'low/low_test.cpp': '#include "low/api.h"\n',
    'high/high.cpp': '#include "low/api.h"\n',
    'high/high_test.cpp': '#include "low/api.h"\n',
}

# (case, file that gets the include, the header it includes, the fault or None)
CASES = [
    ('public header from above', 'high/high.cpp', 'low/api.h', None),
    ('private header from its library', 'low/low.cpp', 'low/inner.h', None),
    ('private header from its tests', 'low/low_test.cpp', 'low/inner.h', None),
    ('private header from above', 'high/high.cpp', 'low/inner.h',
     'high/high.cpp:2: includes low/inner.h, a private header of low'),
    ('private header from tests above', 'high/high_test.cpp', 'low/inner.h',
     'high/high_test.cpp:2: includes low/inner.h, a private header of low'),
]


def run_check(root, extra_file, extra_include):
    for name, text in TREE.items():
        if name == extra_file:
            text += f'#include "{extra_include}"\n'
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
    config = {
        'root': root,
        'layers': [
            {'name': 'low', 'dirs': ['low'], 'deps': [], 'test_deps': []},
            {'name': 'high', 'dirs': ['high'], 'deps': ['low'], 'test_deps': []},
        ],
        'private_headers': {'low': ['low/inner.h']},
    }
    layers = os.path.join(root, 'layers.json')
    with open(layers, 'w', encoding='utf-8') as f:
        json.dump(config, f)
    return subprocess.run([sys.executable, CHECK, layers], capture_output=True, text=True,
                          timeout=60, check=False)


class PrivateHeaders(unittest.TestCase):
    def test_cases(self):
        for case, file, include, fault in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                result = run_check(root, file, include)
                if fault is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, '')
                else:
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr.splitlines(), [fault])


if __name__ == '__main__':
    unittest.main()
