"""Reads the General Decimal Arithmetic test files (``*.decTest``).

A file is a sequence of lines: ``-- comment``, directives ``name: value``
(precision, rounding, maxExponent, minExponent, clamp, extended, version),
which hold for the test lines after them, and test lines
``id operation operand... -> result condition...``. A token may be quoted
with ' or " (a doubled quote inside stands for one). Operands and results
are numbers in text, or ``#`` followed by the hexadecimal bit pattern of an
interchange format (DPD, most significant bit first).

Debian ships the files in libpython3.11-testsuite; ``decimal_test_data``
finds them.
"""

from __future__ import annotations

import glob
import os
from dataclasses import dataclass, field

CANDIDATE_FOLDERS = ["/usr/lib/python3/test/decimaltestdata"] + sorted(
    glob.glob("/usr/lib/python3.*/test/decimaltestdata"), reverse=True)


def decimal_test_data() -> str | None:
    """The folder of the test files, or None when the package is missing."""
    for folder in CANDIDATE_FOLDERS:
        if os.path.isfile(os.path.join(folder, "dqQuantize.decTest")):
            return folder
    return None


@dataclass(frozen=True)
class Case:
    file: str
    id: str
    operation: str
    operands: tuple[str, ...]
    result: str
    conditions: frozenset[str]
    directives: dict = field(hash=False, compare=False)

    @property
    def precision(self) -> int:
        return int(self.directives["precision"])

    @property
    def rounding(self) -> str:
        return self.directives["rounding"].lower()


def tokenize(line: str) -> list[str]:
    tokens, i, n = [], 0, len(line)
    while i < n:
        c = line[i]
        if c.isspace():
            i += 1
        elif line.startswith("--", i):
            break
        elif c in "'\"":
            quote, i, text = c, i + 1, []
            while i < n:
                if line[i] == quote:
                    if i + 1 < n and line[i + 1] == quote:
                        text.append(quote)
                        i += 2
                        continue
                    i += 1
                    break
                text.append(line[i])
                i += 1
            tokens.append("".join(text))
        else:
            start = i
            while i < n and not line[i].isspace():
                i += 1
            tokens.append(line[start:i])
    return tokens


def read_cases(path: str) -> list[Case]:
    name = os.path.basename(path)
    directives: dict[str, str] = {}
    cases = []
    with open(path, encoding="latin-1") as handle:
        for raw in handle:
            tokens = tokenize(raw)
            if not tokens:
                continue
            if tokens[0].endswith(":") and "->" not in tokens:
                directives[tokens[0][:-1].lower()] = tokens[1] if len(tokens) > 1 else ""
                continue
            arrow = tokens.index("->")
            cases.append(Case(name, tokens[0], tokens[1].lower(), tuple(tokens[2:arrow]),
                              tokens[arrow + 1], frozenset(tokens[arrow + 2:]), dict(directives)))
    return cases


def read_file(name: str) -> list[Case]:
    folder = decimal_test_data()
    if folder is None:
        raise FileNotFoundError("decimaltestdata not found (Debian package libpython3.11-testsuite)")
    return read_cases(os.path.join(folder, name))
