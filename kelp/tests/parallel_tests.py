"""Runs the test methods of a test module side by side, each in a thread of
its own: the tests start programs and share nothing but the machine.
Prints every failure, error and skip, then "N passed, M failed"; the result
is the exit code (1 when a test failed)."""

import sys
import unittest
from concurrent.futures import ThreadPoolExecutor


def tests_of(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from tests_of(item)
        else:
            yield item


def run_tests(module_name, names, workers):
    """The tests named (all of the module when none) in `workers` threads."""
    module = sys.modules[module_name]
    loader = unittest.TestLoader()
    suite = (loader.loadTestsFromNames(names, module) if names
             else loader.loadTestsFromModule(module))

    def one(test):
        result = unittest.TestResult()
        test(result)
        return result

    with ThreadPoolExecutor(max_workers=workers) as pool:
        outcomes = list(pool.map(one, list(tests_of(suite))))
    failed = 0
    for result in outcomes:
        problems = result.failures + result.errors
        failed += 1 if problems else 0
        for case, trace in problems:
            print('FAIL: %s\n%s' % (case, trace))
        for case, reason in result.skipped:
            print('SKIP: %s: %s' % (case, reason))
    print('%d passed, %d failed' % (len(outcomes) - failed, failed))
    return 1 if failed else 0
