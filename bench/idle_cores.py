#!/usr/bin/env python3
"""One benchmark measured on cores that sleep while it waits and on the same
cores kept busy, in rounds: how much of a round trip's client CPU time is
the wake-up of an idle core.

A client that waits for its peer's reply sleeps, and its core goes idle; on
a virtual machine the idle core is given back to the host, and the client's
code and data are colder when the reply wakes it. A benchmark that measures
one operation beside a bare round trip in turns (cpu_turns.h) pays that
wake-up on both sides, but the operation's own work after the wake-up runs
on the colder core. Here the benchmark runs pinned to CORES, in each round
once as it is and once with a spinner of the idle scheduling class on each
of those cores (it runs only while nothing else wants the core, so it takes
no time from the benchmark or its peer, and the core never goes idle), the
order of the two alternating from round to round.
  bench/idle_cores.py [--cores 6,7] [--rounds 5] PROGRAM FILTER COUNTER...
prints for each counter its median and range over the rounds, without and
with the spinners."""
import argparse
import json
import os
import statistics
import subprocess
import sys

SPINNER = 'import os\nos.sched_setscheduler(0, os.SCHED_IDLE, os.sched_param(0))\nwhile True: pass\n'


def spinners(cores):
    """One idle-class busy loop pinned to each of `cores`."""
    started = []
    for core in cores:
        started.append(subprocess.Popen(['taskset', '-c', str(core), sys.executable, '-c', SPINNER]))
    return started


def measure(program, benchmark_filter, cores, min_time):
    """The counters of the one benchmark `benchmark_filter` selects."""
    out = subprocess.run(['taskset', '-c', ','.join(map(str, cores)), program,
                          '--benchmark_filter=' + benchmark_filter,
                          '--benchmark_min_time=' + min_time, '--benchmark_format=json'],
                         check=True, capture_output=True, text=True)
    benchmarks = json.loads(out.stdout)['benchmarks']
    if len(benchmarks) != 1 or benchmarks[0].get('error_occurred'):
        sys.exit('%s: the filter must select one benchmark that runs: %s' %
                 (benchmark_filter, [b.get('name') for b in benchmarks]))
    return benchmarks[0]


def summary(values):
    return '%.3f [%.3f-%.3f]' % (statistics.median(values), min(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--cores', default='6,7', help='the cores to pin to (default 6,7)')
    parser.add_argument('--rounds', type=int, default=5, help='rounds (default 5)')
    parser.add_argument('--min-time', default='2', help='seconds a measurement (default 2)')
    parser.add_argument('program')
    parser.add_argument('filter')
    parser.add_argument('counters', nargs='+')
    args = parser.parse_args()
    cores = [int(c) for c in args.cores.split(',')]
    if not set(cores) <= os.sched_getaffinity(0):
        sys.exit('cores %s are not all available here' % args.cores)
    readings = {False: [], True: []}
    for round_number in range(args.rounds):
        for busy in ((False, True) if round_number % 2 == 0 else (True, False)):
            running = spinners(cores) if busy else []
            try:
                readings[busy].append(measure(args.program, args.filter, cores, args.min_time))
            finally:
                for spinner in running:
                    spinner.kill()
                    spinner.wait()
    for counter in args.counters:
        for busy in (False, True):
            values = [r[counter] for r in readings[busy] if counter in r]
            if len(values) != args.rounds:
                sys.exit('%s: no counter %s' % (args.filter, counter))
            print('%-24s %-10s %s' % (counter, 'busy cores' if busy else 'idle cores',
                                      summary(values)))


if __name__ == '__main__':
    main()
