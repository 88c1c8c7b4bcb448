"""The layer check on the real tree, as the build writes its layers.json
(named by CALDER_LAYERS_JSON): the tree passes, and each fault injected into
one file's text or one library's declarations fails the check with that
fault alone. This shows what the small trees of check_layers_test.py cannot:
that the build hands the check the tiers of the page, the shared library
vaultcore and the tools as applications."""
import json
import os

import pytest

import check_layers

LAYERS_JSON = os.environ['CALDER_LAYERS_JSON']


def run_check(tmp_path, capsys, monkeypatch, added=None, deps=None):
    """Runs the check on the tree with `added` = (file, text) appended to a
    file's text and `deps` = (library, dependency) added to a library's
    DEPS: (exit code, the reported faults)."""
    with open(LAYERS_JSON, encoding='utf-8') as f:
        config = json.load(f)
    if deps:
        next(l for l in config['layers'] if l['name'] == deps[0])['deps'].append(deps[1])
    path = tmp_path / 'layers.json'
    path.write_text(json.dumps(config))
    if added:
        read = check_layers.read_source
        target = os.path.join(config['root'], added[0])
        monkeypatch.setattr(check_layers, 'read_source',
                            lambda p: read(p) + (added[1] if p == target else ''))
    code = check_layers.main(str(path))
    return code, capsys.readouterr().err.splitlines()


def test_the_tree_passes(tmp_path, capsys, monkeypatch):
    assert run_check(tmp_path, capsys, monkeypatch) == (0, [])


APPLICATION = 'the files of tools/ include only exported headers'


@pytest.mark.parametrize('added, deps, expected', [
    pytest.param(None, ('orvex_protocol', 'orvex_connection'),
                 'orvex_protocol of the tier wire declares orvex_connection in DEPS, which stands '
                 'in the higher tier session of docs/ARCHITECTURE.md',
                 id='a dependency on a higher tier'),
    pytest.param(None, ('orvex_resultset', 'orvex_statement'),
                 'orvex_resultset declares orvex_statement in DEPS, which does not stand before '
                 'orvex_resultset in the library table of docs/ARCHITECTURE.md',
                 id='a dependency on a later row of the same tier'),
    pytest.param(('vaultcore/impl/variant.h', '\n#include "crypto/shared/common/buffer.h"\n'), None,
                 'includes crypto/shared/common/buffer.h of crypto_common, which vaultcore does '
                 'not declare',
                 id='the shared library including beyond what it declares'),
    pytest.param(('crypto/shared/provider/vaultcore/impl/library_result.cpp',
                  '\n#include "vaultcore/impl/library_state.h"\n'), None,
                 'includes vaultcore/impl/library_state.h of vaultcore, which crypto_provider does '
                 'not declare',
                 id='the loader including the shared library\'s inside'),
    pytest.param(('tools/keystore/tool/key_list.cpp',
                  '\n#include "interfaces/orvex/impl/keystore/key_pattern.h"\n'), None,
                 'includes interfaces/orvex/impl/keystore/key_pattern.h, a header of the inside '
                 f'(impl/) of orvex_keystore; {APPLICATION}',
                 id='a tool including the key store\'s inside'),
    pytest.param(('tools/userstore/tool/secure_store_tool.cpp',
                  '\n#include "interfaces/orvex/impl/text/encoded_string.h"\n'), None,
                 'includes interfaces/orvex/impl/text/encoded_string.h, a header of the inside '
                 f'(impl/) of orvex_text; {APPLICATION}',
                 id='a tool including the text library\'s inside'),
])
def test_an_injected_fault_fails_the_check(tmp_path, capsys, monkeypatch, added, deps, expected):
    code, faults = run_check(tmp_path, capsys, monkeypatch, added, deps)
    assert code == 1
    assert len(faults) == 1 and expected in faults[0], faults
