#!/usr/bin/env python3
"""Instructions a row of the 1,000,000-row query through the exported
interface, exactly, from a callgrind run of calder_bench_query_cost_bench's
QueryCost_Interface/rows:1000000/iterations:1: its one query (the
benchmark's queryThroughTheInterface, out of line, the only code collected:
statement made, executed, every row fetched in FETCH replies of about 1 MB
and its four columns read, statement released) over its 1,000,000 rows. The
query's own cost beyond its rows (some 20,000 instructions) adds a few
hundredths of an instruction to a row. The figure the 1,000-row query's rows
(query_cost_callgrind.py, instructions_a_fetched_row) are held to.
  bench/query_rows_callgrind.py BENCH_PROGRAM [BENCH_PROGRAM...]
prints one line per program, then the machine-readable line ("callgrind
<program> instructions_a_row_of_1000000=<value>"); the profile stays in
callgrind.out.<name>.rows1000000."""
import json
import os
import subprocess
import sys

ROWS = 1000000
BENCHMARK = f'QueryCost_Interface/rows:{ROWS}/iterations:1'
QUERY_FUNCTION = 'queryThroughTheInterface'


def collected(path):
    """The instructions a callgrind profile collected (its totals line)."""
    with open(path) as f:
        for line in f:
            if line.startswith('totals:'):
                return int(line.split()[1])
    return 0


def main():
    for program in sys.argv[1:]:
        out = 'callgrind.out.' + os.path.basename(program) + f'.rows{ROWS}'
        done = subprocess.run(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + out,
                               '--collect-atstart=no', f'--toggle-collect=*{QUERY_FUNCTION}*',
                               program, '--benchmark_filter=^' + BENCHMARK + '$',
                               '--benchmark_format=json'],
                              check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True)
        runs = json.loads(done.stdout)['benchmarks']
        if len(runs) != 1 or runs[0].get('error_occurred') or runs[0].get('rows') != ROWS:
            sys.exit(f'{program}: {BENCHMARK} did not read its rows: '
                     + '; '.join(r.get('error_message', r['name']) for r in runs))
        instructions = collected(out)
        if instructions == 0:
            sys.exit(f'{program}: nothing collected in {QUERY_FUNCTION} (no function of its own?)')
        print(f'{program}: {instructions} instructions in the {ROWS:,}-row query')
        print(f'callgrind {os.path.basename(program)} instructions_a_row_of_{ROWS}='
              f'{instructions / ROWS:.0f}')


if __name__ == '__main__':
    main()
