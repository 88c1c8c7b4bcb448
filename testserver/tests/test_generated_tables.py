"""The checked-in C++ test tables are what their generators write today."""

import glob
import os
import subprocess
import sys

import pytest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
GENERATORS = sorted(
    glob.glob(os.path.join(ROOT, "interfaces/orvex/impl/decimal/testing/*_tables.py")) +
    glob.glob(os.path.join(ROOT, "interfaces/orvex/impl/datetime/testing/*_tables.py")) +
    glob.glob(os.path.join(ROOT, "interfaces/orvex/impl/conversion/testing/*_tables.py")))


def test_generators_are_found():
    assert GENERATORS


@pytest.mark.parametrize("generator", GENERATORS, ids=os.path.basename)
def test_table_is_up_to_date(generator):
    run = subprocess.run([sys.executable, generator, "--check"], capture_output=True, text=True,
                         timeout=240)
    assert run.returncode == 0, run.stderr
