#!/usr/bin/env python3
"""Instructions per 1-row query through the exported interface, exactly, from
a callgrind run of calder_bench_query_cost_bench: the inclusive cost of the
calls QueryCost_Interface makes into the interface's per-query methods
(createStatement, execute, getResultSet, next, getObject, releaseStatement;
where link-time optimisation inlined one, the frames it is made of, whose
names hold the method's), divided by the number of createStatement calls.
The setup (server, log-on) is left out because only those callees are
counted; the benchmark runs long enough (MIN_TIME seconds under
callgrind) for some hundred queries, so that the first query's one-time
work weighs little.
  bench/query_cost_callgrind.py BENCH_PROGRAM [BENCH_PROGRAM...]
prints one line per program and under it the instructions per query of each
method; a profile stays in callgrind.out.<name>."""
import os
import re
import subprocess
import sys

PER_QUERY = ('ORVEX_Connection::createStatement(', 'ORVEX_Statement::execute(',
             'ORVEX_Statement::getResultSet(', 'ORVEX_ResultSet::next(',
             'ORVEX_ResultSet::getObject(', 'ORVEX_Connection::releaseStatement(')
# The callers of those methods: the benchmark's loop and its one query
# through the interface, which the compiler may or may not inline there.
LOOP = ('QueryCost_Interface(', 'queryThroughTheInterface(')
MIN_TIME = '2'  # seconds of the benchmark under callgrind


def profile(program):
    out = 'callgrind.out.' + os.path.basename(program)
    subprocess.run(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + out, program,
                    '--benchmark_filter=QueryCost_Interface/rows:1$',
                    '--benchmark_min_time=' + MIN_TIME],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out


def per_query(path):
    names = {}  # compressed id -> name

    def name_of(text):
        m = re.match(r'\((\d+)\)(?: (.*))?', text)
        if not m:
            return text
        if m.group(2):
            names[m.group(1)] = m.group(2)
        return names.get(m.group(1), '')

    fn = callee = ''
    calls = 0
    pending = False
    cost = {}
    count = {}
    with open(path) as f:
        for line in f:
            line = line.rstrip('\n')
            if line.startswith('fn='):
                fn = name_of(line[3:])
            elif line.startswith('cfn='):
                callee = name_of(line[4:])
            elif line.startswith('calls='):
                calls = int(line[6:].split()[0])
                pending = True
            elif pending:
                pending = False
                if any(loop in fn for loop in LOOP) and any(m in callee for m in PER_QUERY):
                    parts = line.split()
                    cost[callee] = cost.get(callee, 0) + int(parts[1])
                    count[callee] = count.get(callee, 0) + calls
    queries = sum(n for c, n in count.items() if PER_QUERY[0] in c)
    methods = {}
    for c, n in cost.items():
        method = next(m for m in PER_QUERY if m in c)[:-1]
        methods[method] = methods.get(method, 0) + n
    if not queries:
        return float('nan'), queries, {}
    return (sum(cost.values()) / queries, queries,
            {m: n / queries for m, n in methods.items()})


def main():
    for program in sys.argv[1:]:
        instructions, queries, methods = per_query(profile(program))
        print(f'{program}: {instructions:.0f} instructions per query ({queries} queries)')
        for method, n in sorted(methods.items(), key=lambda item: -item[1]):
            print(f'  {method}: {n:.0f}')


if __name__ == '__main__':
    main()
