"""The test server's start reads bytecode, and compiles nothing: under the
test runner, PYTHONPYCACHEPREFIX names the build tree's bytecode folder,
and Python then looks there for the bytecode of every module it imports,
its own library's and the installed packages' as well as the server's. A
module whose bytecode is not there is compiled from its source in every
process that imports it, which made each server's start twice as costly.
Skipped where no prefix is set (a test run by hand)."""

import json
import os
import subprocess
import sys

import pytest

TESTSERVER = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# What a server process imports first: the system (several servers and
# their topology), the user tool, the single server.
ENTRY_MODULES = ["calder_testserver.system", "calder_testserver.users", "calder_testserver.serve"]

# Imports the module and prints the modules loaded from a source file whose
# bytecode was not in the cache Python looked in.
UNCACHED = """
import importlib, json, os, sys
importlib.import_module(sys.argv[1])
missing = []
for name, module in sorted(sys.modules.items()):
    spec = getattr(module, "__spec__", None)
    if spec is None or not spec.has_location or not spec.cached:
        continue
    if str(spec.origin).endswith(".py") and not os.path.exists(spec.cached):
        missing.append(name)
print(json.dumps(missing))
"""


@pytest.mark.skipif(not os.environ.get("PYTHONPYCACHEPREFIX"),
                    reason="no bytecode prefix set (the test runner sets one)")
@pytest.mark.parametrize("module", ENTRY_MODULES)
def test_a_server_start_finds_the_bytecode_of_every_module_it_imports(module):
    env = dict(os.environ, PYTHONPATH=TESTSERVER, PYTHONDONTWRITEBYTECODE="1")
    done = subprocess.run([sys.executable, "-c", UNCACHED, module], env=env, check=True,
                          capture_output=True, text=True, timeout=60)
    assert json.loads(done.stdout) == []
