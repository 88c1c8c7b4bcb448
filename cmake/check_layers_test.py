"""The layer check against a small tree that keeps every rule, and the same
tree with one fault injected at a time: each fault is reported, with the
file and line or the library it concerns, and fails the check.

The tree: libraries base, mid (on base, with an inside below mid/impl/) and
top (on mid, its tests also on extra), extra; the aggregate all (top, mid,
base); a program in examples/ on all, a benchmark in bench/ with a helper in
bench/testing/ on mid, an application library app/lib on base, a shared
library built apart (shared/impl/, on base) and a tool library tools/tool on
mid. The page ranks them in two tiers: low (base to top) and high (the rest)."""
import copy
import json

import pytest

import check_layers

FILES = {
    'base/base.h': '#pragma once\n#include <cstdint>\n',
    'base/impl/detail.h': '#pragma once\n',
    'mid/mid.h': '#pragma once\n#include "base/base.h"\n',
    'mid/impl/inside.h': '#pragma once\n#include "mid/mid.h"\n',
    'mid/mid.cpp': '#include "mid/mid.h"\n#include "mid/impl/inside.h"\n',
    'top/top.h': '#pragma once\n#include "mid/mid.h"\n#include "base/base.h"\n',
    'top/top_test.cpp': '#include "top/top.h"\n#include "extra/extra.h"\n',
    'extra/extra.h': '#pragma once\n',
    'examples/example.cpp': '#include "top/top.h"\n#include "base/base.h"\n',
    'bench/bench.cpp': '#include "bench/testing/helper.h"\n#include "mid/impl/inside.h"\n',
    'bench/testing/helper.h': '#pragma once\n#include "base/base.h"\n',
    'app/lib/app.h': '#pragma once\n#include "base/base.h"\n',
    'shared/impl/state.h': '#pragma once\n#include "base/base.h"\n',
    'shared/impl/shared.cpp': '#include "shared/impl/state.h"\n',
    'tools/tool/tool.cpp': '#include "mid/mid.h"\n#include "tools/tool/tool.h"\n',
    'tools/tool/tool.h': '#pragma once\n',
}

CONFIG = {
    'architecture': 'docs/ARCHITECTURE.md',
    'applications': ['examples', 'app', 'tools'],
    'layers': [
        {'name': 'base', 'dirs': ['base'], 'deps': [], 'test_deps': []},
        {'name': 'mid', 'dirs': ['mid'], 'deps': ['base'], 'test_deps': []},
        {'name': 'extra', 'dirs': ['extra'], 'deps': [], 'test_deps': []},
        {'name': 'top', 'dirs': ['top'], 'deps': ['mid'], 'test_deps': ['extra']},
        {'name': 'app_lib', 'dirs': ['app/lib'], 'deps': ['base'], 'test_deps': []},
        {'name': 'shared', 'dirs': ['shared/impl'], 'deps': ['base'], 'test_deps': []},
        {'name': 'tool', 'dirs': ['tools/tool'], 'deps': ['mid'], 'test_deps': []},
    ],
    'programs': [
        {'name': 'example', 'sources': ['examples/example.cpp'], 'links': ['all', 'Threads::Threads']},
        {'name': 'bench', 'sources': ['bench/bench.cpp'], 'links': ['mid']},
        {'name': 'top_tests', 'sources': ['top/top_test.cpp'], 'links': ['top', 'extra']},
    ],
    'aggregates': {'all': ['top', 'mid', 'base']},
}

# The head of the page, then one row per library, tier by tier (an entry
# 'tier:NAME' opens a tier); mid has a second row that continues its first.
TABLE = ['tier:low', 'base', 'mid', 'mid', 'extra', 'top', 'tier:high', 'app_lib', 'shared', 'tool']


def page(rows):
    lines = ['# Architecture', '', 'The libraries, each depending only on libraries listed before it:']
    if rows and not rows[0].startswith('tier:'):
        rows = ['tier:low'] + rows
    for r in rows:
        if r and r.startswith('tier:'):
            if len(lines) > 3:
                lines.append('')
            lines += [f'### Tier {r[5:]}', '| library | folder | what it holds |', '|---|---|---|']
        else:
            lines.append(f'| `{r}` | `{r}/` | the {r} layer |' if r else '| (nothing) | - | - |')
    return '\n'.join(lines + ['', 'Text after the table.', '', '## The next section',
                               '| not a row of it | - | - |', ''])


def run_check(tmp_path, capsys, files=FILES, config=CONFIG, rows=TABLE):
    """Writes the tree and its layers.json below tmp_path, runs the check:
    (exit code, the reported faults)."""
    for rel, text in files.items():
        (tmp_path / rel).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / rel).write_text(text)
    (tmp_path / 'docs').mkdir(exist_ok=True)
    (tmp_path / 'docs/ARCHITECTURE.md').write_text(page(rows))
    path = tmp_path / 'layers.json'
    path.write_text(json.dumps(dict(config, root=str(tmp_path))))
    code = check_layers.main(str(path))
    return code, capsys.readouterr().err.splitlines()


def test_a_tree_that_keeps_every_rule_passes(tmp_path, capsys):
    assert run_check(tmp_path, capsys) == (0, [])


def with_deps(name, deps=None, test_deps=None):
    config = copy.deepcopy(CONFIG)
    for l in config['layers']:
        if l['name'] == name:
            l['deps'] = deps if deps is not None else l['deps']
            l['test_deps'] = test_deps if test_deps is not None else l['test_deps']
    return config


def with_file(rel, text):
    return dict(FILES, **{rel: text})


RANK = 'which does not stand before'


@pytest.mark.parametrize('config, rows, expected', [
    pytest.param(with_deps('base', deps=['mid']), TABLE,
                 [f'base declares mid in DEPS, {RANK} base in the library table of '
                  'docs/ARCHITECTURE.md (line 8, base line 7)'],
                 id='a declared cycle'),
    pytest.param(with_deps('mid', deps=['base', 'top']), TABLE,
                 [f'mid declares top in DEPS, {RANK} mid in the library table of '
                  'docs/ARCHITECTURE.md (line 11, mid line 8)'],
                 id='a dependency on a later row'),
    pytest.param(with_deps('mid', test_deps=['extra']), TABLE,
                 [f'mid declares extra in TEST_DEPS, {RANK} mid in the library table of '
                  'docs/ARCHITECTURE.md (line 10, mid line 8)'],
                 id='a test dependency on a later row'),
    pytest.param(with_deps('base', deps=['base']), TABLE,
                 [f'base declares base in DEPS, {RANK} base in the library table of '
                  'docs/ARCHITECTURE.md (line 7, base line 7)'],
                 id='a library on itself'),
    pytest.param(CONFIG, ['base', 'mid', 'top', 'tier:high', 'app_lib', 'shared', 'tool'],
                 ['extra has no row in the library table of docs/ARCHITECTURE.md'],
                 id='a library without a row'),
    pytest.param(CONFIG, TABLE[:4] + [None] + TABLE[4:],
                 ['docs/ARCHITECTURE.md:10: the row of the library table names no library'],
                 id='a row naming no library'),
    pytest.param(CONFIG, ['mid', 'base', 'extra', 'top', 'tier:high', 'app_lib', 'shared', 'tool'],
                 [f'mid declares base in DEPS, {RANK} mid in the library table of '
                  'docs/ARCHITECTURE.md (line 8, mid line 7)'],
                 id='rows in the wrong order'),
])
def test_ranks_follow_the_library_table(tmp_path, capsys, config, rows, expected):
    assert run_check(tmp_path, capsys, config=config, rows=rows) == (1, expected)


TIER = 'which stands in the higher tier high of docs/ARCHITECTURE.md'


@pytest.mark.parametrize('config, rows, expected', [
    pytest.param(with_deps('base', deps=['app_lib']), TABLE,
                 [f'base of the tier low declares app_lib in DEPS, {TIER}'],
                 id='a dependency on a higher tier'),
    pytest.param(with_deps('top', test_deps=['extra', 'shared']), TABLE,
                 [f'top of the tier low declares shared in TEST_DEPS, {TIER}'],
                 id='a test dependency on a higher tier'),
    pytest.param(with_deps('tool', deps=['mid', 'app_lib']), TABLE, [],
                 id='a dependency on an earlier row of the same tier'),
    pytest.param(CONFIG, TABLE + ['tier:low'],
                 ['docs/ARCHITECTURE.md:20: the tier low heads a second section'],
                 id='a tier heading two sections'),
])
def test_dependencies_stay_within_their_tier_or_below(tmp_path, capsys, config, rows, expected):
    assert run_check(tmp_path, capsys, config=config, rows=rows) == (1 if expected else 0, expected)


def test_a_row_outside_every_tier_fails(tmp_path, capsys):
    run_check(tmp_path, capsys)
    text = (tmp_path / 'docs/ARCHITECTURE.md').read_text()
    (tmp_path / 'docs/ARCHITECTURE.md').write_text(text.replace('### Tier low\n', ''))
    assert check_layers.main(str(tmp_path / 'layers.json')) == 1
    assert capsys.readouterr().err.splitlines() == sorted(
        f'docs/ARCHITECTURE.md:{line}: the row of {name} stands in no tier '
        '(a heading "### Tier NAME" above its table)'
        for line, name in ((6, 'base'), (7, 'mid'), (8, 'mid'), (9, 'extra'), (10, 'top')))


def test_a_page_without_the_library_table_fails(tmp_path, capsys):
    run_check(tmp_path, capsys)
    (tmp_path / 'docs/ARCHITECTURE.md').write_text('# Architecture\n')
    assert check_layers.main(str(tmp_path / 'layers.json')) == 1
    assert capsys.readouterr().err.startswith('docs/ARCHITECTURE.md: no library table')


@pytest.mark.parametrize('rel, text, expected', [
    pytest.param('base/base.h', '#pragma once\n#include "mid/mid.h"\n',
                 'base/base.h:2: includes mid/mid.h of mid, which base does not declare',
                 id='a library including upward'),
    pytest.param('mid/mid.cpp', '#include "extra/extra.h"\n',
                 'mid/mid.cpp:1: includes extra/extra.h of extra, which mid does not declare',
                 id='a library including sideways'),
    pytest.param('top/top.h', '#include "extra/extra.h"\n',
                 'top/top.h:1: includes extra/extra.h of extra, which top does not declare',
                 id='library code using a test dependency'),
    pytest.param('mid/mid.h', '#include "bench/testing/helper.h"\n',
                 'mid/mid.h:1: includes bench/testing/helper.h, which belongs to no library',
                 id='a library including a file of no library'),
    pytest.param('examples/example.cpp', '#include "top/top.h"\n#include "mid/impl/inside.h"\n',
                 'examples/example.cpp:2: includes mid/impl/inside.h, a header of the inside '
                 '(impl/) of mid; the files of examples/ include only exported headers',
                 id='an example including an inside header'),
    pytest.param('app/lib/app.h', '#include "base/base.h"\n#include "base/impl/detail.h"\n',
                 'app/lib/app.h:2: includes base/impl/detail.h, a header of the inside (impl/) '
                 'of base; the files of app/ include only exported headers',
                 id='an application library including an inside header'),
    pytest.param('bench/bench.cpp', '#include "extra/extra.h"\n',
                 'bench/bench.cpp:1: includes extra/extra.h of extra, which the programs of '
                 'bench/ do not link',
                 id='a bench file including an undeclared library'),
    pytest.param('bench/testing/helper.h', '#pragma once\n#include "top/top.h"\n',
                 'bench/testing/helper.h:2: includes top/top.h of top, which the programs of '
                 'bench/ do not link',
                 id='a bench helper including an undeclared library'),
    pytest.param('bench/bench.cpp', '#include "examples/example.cpp"\n',
                 'bench/bench.cpp:1: includes examples/example.cpp, which belongs to no library',
                 id='a program file including another program folder'),
    pytest.param('shared/impl/shared.cpp', '#include "shared/impl/state.h"\n#include "mid/mid.h"\n',
                 'shared/impl/shared.cpp:2: includes mid/mid.h of mid, which shared does not declare',
                 id='a shared library including what it does not declare'),
    pytest.param('mid/mid.cpp', '#include "mid/mid.h"\n#include "shared/impl/state.h"\n',
                 'mid/mid.cpp:2: includes shared/impl/state.h of shared, which mid does not declare',
                 id='a library including the inside of a shared library'),
    pytest.param('tools/tool/tool.cpp', '#include "mid/mid.h"\n#include "mid/impl/inside.h"\n',
                 'tools/tool/tool.cpp:2: includes mid/impl/inside.h, a header of the inside (impl/) '
                 'of mid; the files of tools/ include only exported headers',
                 id='a tool including an inside header of a library it declares'),
])
def test_includes_stay_within_what_is_declared_or_linked(tmp_path, capsys, rel, text, expected):
    assert run_check(tmp_path, capsys, files=with_file(rel, text)) == (1, [expected])


def test_an_application_may_include_its_own_inside(tmp_path, capsys):
    files = dict(with_file('app/lib/app.h', '#pragma once\n#include "app/lib/impl/own.h"\n'),
                 **{'app/lib/impl/own.h': '#pragma once\n#include "base/base.h"\n'})
    assert run_check(tmp_path, capsys, files=files) == (0, [])


def with_private_header():
    """The tree with mid/impl/inside.h a private header of mid."""
    config = copy.deepcopy(CONFIG)
    for l in config['layers']:
        if l['name'] == 'mid':
            l['private_headers'] = ['mid/impl/inside.h']
    return config


PRIVATE = 'includes mid/impl/inside.h, a private header of mid'


@pytest.mark.parametrize('rel, text, expected', [
    pytest.param('mid/mid.cpp', '#include "mid/impl/inside.h"\n', [], id='from its own library'),
    pytest.param('mid/mid_test.cpp', '#include "mid/impl/inside.h"\n', [], id='from its own tests'),
    pytest.param('top/top.h', '#include "mid/impl/inside.h"\n', [f'top/top.h:1: {PRIVATE}'],
                 id='from a library that declares it'),
    pytest.param('top/top_test.cpp', '#include "mid/impl/inside.h"\n',
                 [f'top/top_test.cpp:1: {PRIVATE}'], id='from the tests of such a library'),
])
def test_a_private_header_stays_in_its_library(tmp_path, capsys, rel, text, expected):
    # The bench's own include of the header is taken out: programs are not what this shows.
    files = dict(with_file(rel, text), **{'bench/bench.cpp': '#include "bench/testing/helper.h"\n'})
    code, faults = run_check(tmp_path, capsys, files=files, config=with_private_header())
    assert (code, faults) == (1 if expected else 0, expected)
