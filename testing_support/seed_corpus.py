"""The seed corpus of a fuzz target: each seed a file named by the SHA-1 of
its bytes, so that a seed given twice is written once.

Every target's make_seed_corpus.py makes its seeds and hands them here;
scripts/fuzz puts this folder on the module path.
"""
import hashlib
import os
import sys


def write_seeds(seeds, directory=None):
    """Writes each byte string of `seeds` into `directory` (the first
    command-line argument when None), creating it; returns the number of
    distinct seeds written."""
    directory = directory if directory is not None else sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    names = set()
    for seed in seeds:
        name = hashlib.sha1(seed).hexdigest()
        names.add(name)
        with open(os.path.join(directory, name), "wb") as f:
            f.write(seed)
    return len(names)
