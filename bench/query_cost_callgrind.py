#!/usr/bin/env python3
"""Instructions per 1-row query through the exported interface, exactly, from
a callgrind run of calder_bench_query_cost_bench: the inclusive cost of the
benchmark's one query through the interface (queryThroughTheInterface, out
of line) per call, split into the calls it makes into the interface's
per-query methods (createStatement, execute, getResultSet, next,
getObject, releaseStatement; where link-time optimisation inlined one, the
frames it is made of, whose names hold the method's, or the query
function's own instructions). A program that has the query inlined is
counted by those calls alone, divided by the number of createStatement
calls. The setup (server, log-on) is left out because only those callees
are counted; the benchmark runs long enough (MIN_TIME seconds under
callgrind) for some hundred queries, so that the first query's one-time
work weighs little.

A second run collects only inside the benchmark's one query through the
interface (queryThroughTheInterface, when the program has it as a function
of its own) and counts the calls to malloc and free there: the allocations
a query makes, per query, and the allocator functions they come through.
A third run profiles the 1,000-row query (QueryCost_Interface/rows:1000,
the first 32 rows in the query's reply, the rest in one FETCH): its
instructions beyond the 1-row query's, over its 999 rows more, are the
instructions a fetched row costs.
  bench/query_cost_callgrind.py BENCH_PROGRAM [BENCH_PROGRAM...]
prints one line per program and under it the instructions per query of each
method, then the malloc and free calls per query, then one machine-readable
line a figure ("callgrind <program> <figure>=<value>": instructions_a_query,
allocations_a_query, instructions_a_fetched_row); the profiles stay in
callgrind.out.<name>, callgrind.out.<name>.query and
callgrind.out.<name>.rows1000."""
import os
import re
import subprocess
import sys

from callgrind_calls import call_records

PER_QUERY = ('ORVEX_Connection::createStatement(', 'ORVEX_Statement::execute(',
             'ORVEX_Statement::getResultSet(', 'ORVEX_ResultSet::next(',
             'ORVEX_ResultSet::getObject(', 'ORVEX_Connection::releaseStatement(')
# The callers of those methods: the benchmark's loop, its one query through
# the interface and the execution and reading within it, which the compiler
# may or may not inline into one another.
LOOP = ('QueryCost_Interface(', 'queryThroughTheInterface(', 'executeAndReadAll(')
MIN_TIME = '2'  # seconds of the benchmark under callgrind
# The function the allocation count collects in, and the C library's
# allocation functions it counts.
QUERY_FUNCTION = 'queryThroughTheInterface'
ALLOCATION_FUNCTIONS = ('malloc', 'free', 'calloc', 'realloc')
# The query function as a profile names a callee (after a namespace or
# none), and the line of a query's instructions in it outside the calls of
# the methods (those inlined into it, and its own).
QUERY_CALLEE = re.compile(r'(^|[ :])%s\(' % QUERY_FUNCTION)
INLINED_INTO_QUERY = '(inlined into %s, and its own)' % QUERY_FUNCTION
# The allocator's own functions between the library's code and malloc or
# free: their calls are shown as their callers' (shared out by how often
# each caller calls them).
ALLOCATOR_WRAPPERS = re.compile(r'zqtc::(allocator::|impl::allocate_elements)')


# The rows of the query whose cost beyond the 1-row query's gives the cost
# of a fetched row.
MANY_ROWS = 1000


def profile(program, suffix='', options=(), rows=1):
    out = 'callgrind.out.' + os.path.basename(program) + suffix
    subprocess.run(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + out, *options,
                    program, f'--benchmark_filter=QueryCost_Interface/rows:{rows}$',
                    '--benchmark_min_time=' + MIN_TIME],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out


def has_query_function(program):
    symbols = subprocess.run(['nm', '-C', program], check=True, capture_output=True, text=True)
    return any(QUERY_FUNCTION + '(' in line for line in symbols.stdout.splitlines())


def calls_by_callee(path):
    """{callee: {caller: calls}} of a callgrind profile."""
    calls = {}
    for fn, callee, n, _ in call_records(path):
        by = calls.setdefault(callee, {})
        by[fn] = by.get(fn, 0) + n
    return calls


def allocations_per_query(path):
    """The queries (createStatement calls) of a profile collected inside
    the query function, and per query the calls of each allocation function
    with the callers they come from."""
    calls = calls_by_callee(path)
    queries = sum(n for callee, by in calls.items() if PER_QUERY[0] in callee
                  for n in by.values())
    counted = {}
    for function in ALLOCATION_FUNCTIONS:
        by = {}
        for callee, callers in calls.items():
            if callee == function or callee.startswith(function + ' '):
                for caller, n in callers.items():
                    by[caller] = by.get(caller, 0) + n
        if by:
            counted[function] = through_wrappers(by, calls)
    return queries, counted


def through_wrappers(by, calls):
    """`by` ({caller: calls}) with the calls of each allocator wrapper
    handed on to the wrapper's own callers, in proportion to how often
    each of them calls it."""
    for _ in range(4):  # wrappers call wrappers a level or two deep
        wrapped = [caller for caller in by if ALLOCATOR_WRAPPERS.match(caller)]
        if not wrapped:
            break
        for wrapper in wrapped:
            n = by.pop(wrapper)
            callers = calls.get(wrapper, {})
            total = sum(callers.values())
            if not total:
                by[wrapper] = by.get(wrapper, 0) + n
                continue
            for caller, m in callers.items():
                by[caller] = by.get(caller, 0) + n * m / total
    return by


def per_query(path):
    """Instructions per query, the queries, and per query the instructions
    of each method the loop calls. Where the program has the query
    function out of line, a query's instructions are that function's
    inclusive cost, and what of them its methods' calls do not hold (the
    methods link-time optimisation inlined into it) is shown as
    INLINED_INTO_QUERY."""
    cost = {}
    count = {}
    query_cost = query_calls = 0
    for fn, callee, calls, inclusive in call_records(path):
        if any(loop in fn for loop in LOOP) and any(m in callee for m in PER_QUERY):
            cost[callee] = cost.get(callee, 0) + inclusive
            count[callee] = count.get(callee, 0) + calls
        if QUERY_CALLEE.search(callee):
            query_cost += inclusive
            query_calls += calls
    queries = sum(n for c, n in count.items() if PER_QUERY[0] in c)
    methods = {}
    for c, n in cost.items():
        method = next(m for m in PER_QUERY if m in c)[:-1]
        methods[method] = methods.get(method, 0) + n
    if not queries:
        return float('nan'), queries, {}
    per_method = {m: n / queries for m, n in methods.items()}
    if query_calls != queries:
        return sum(cost.values()) / queries, queries, per_method
    rest = (query_cost - sum(cost.values())) / queries
    if rest >= 1:
        per_method[INLINED_INTO_QUERY] = rest
    return query_cost / queries, queries, per_method


def main():
    for program in sys.argv[1:]:
        instructions, queries, methods = per_query(profile(program))
        print(f'{program}: {instructions:.0f} instructions per query ({queries} queries)')
        for method, n in sorted(methods.items(), key=lambda item: -item[1]):
            print(f'  {method}: {n:.0f}')
        figures = [('instructions_a_query', f'{instructions:.0f}')]
        if not has_query_function(program):
            print(f'  (no {QUERY_FUNCTION} function of its own: allocations not counted)')
        else:
            queries, counted = allocations_per_query(
                profile(program, '.query',
                        ['--collect-atstart=no', f'--toggle-collect=*{QUERY_FUNCTION}*']))
            if not queries:
                print('  (no query in the allocation run)')
            for function, callers in counted.items() if queries else ():
                print(f'  {function} calls per query: {sum(callers.values()) / queries:.1f}')
                for caller, n in sorted(callers.items(), key=lambda item: -item[1]):
                    if n / queries >= 0.05:
                        print(f'    {n / queries:5.2f} from {caller}')
            if queries and 'malloc' in counted:
                figures.append(('allocations_a_query',
                                f'{sum(counted["malloc"].values()) / queries:.1f}'))
        many, _, _ = per_query(profile(program, f'.rows{MANY_ROWS}', rows=MANY_ROWS))
        print(f'  {MANY_ROWS} rows: {many:.0f} instructions per query')
        figures.append(('instructions_a_fetched_row', f'{(many - instructions) / (MANY_ROWS - 1):.0f}'))
        for name, value in figures:
            print(f'callgrind {os.path.basename(program)} {name}={value}')


if __name__ == '__main__':
    main()
