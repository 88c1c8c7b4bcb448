#!/usr/bin/env python3
"""Instructions per COMMIT through the exported interface beside the same
COMMIT request through the socket channel, exactly, from a callgrind run of
calder_bench_commit_bench's BM_CommitBesideTheChannel, which takes both in
turns against one test server: the inclusive cost of each turn's call
(ORVEX_Connection::commit and the channel's round trip, each with the
check of its outcome) divided by the number of such calls. Under the two
totals, the instructions per COMMIT of the steps of the request path it
goes through (their inclusive cost, whoever calls them, divided by the
number of COMMITs; the benchmark's setup, one log-on, adds a few calls).
  bench/query_cost_commit_callgrind.py BENCH_PROGRAM [BENCH_PROGRAM...]
prints two lines per program and the steps under them, then one
machine-readable line a turn ("callgrind <program> instructions_a_commit=
<value>" for the interface, instructions_a_channel_commit for the channel);
a profile stays in callgrind.out.<name>.commit."""
import os
import subprocess
import sys

from callgrind_calls import call_records

BENCHMARK = 'BM_CommitBesideTheChannel'
# The two turns: lambdas of the benchmark, in the order it passes them.
TURNS = (('interface', '{lambda()#1}'), ('channel', '{lambda()#2}'))
STEPS = ('ORVEX_Connection::commit(', 'Connection::endTransaction(', 'RequestPath::sqlaexecute(',
         'RequestPath::doProcessReply(', 'SendReceiveSteps::doSend(',
         'SendReceiveSteps::doReceive(', 'SendReceiveSteps::clearCurrentPhysicalConnection(',
         'ReplySegment::findPart(', 'PhysicalConnectionSet::findConnection(',
         'Connection::getRequestPacket(', 'RequestPacket::addSegment(unsigned char, bool',
         'Network::monotonicMicros(')
MIN_TIME = '2'  # seconds of the benchmark under callgrind


def profile(program):
    out = 'callgrind.out.' + os.path.basename(program) + '.commit'
    subprocess.run(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + out, program,
                    '--benchmark_filter=' + BENCHMARK + '$', '--benchmark_min_time=' + MIN_TIME],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out


def costs(path):
    """Per turn: (inclusive cost, calls); per step: inclusive cost of all
    its calls (a step's calls of itself are not counted twice)."""
    turns = {turn: [0, 0] for turn, _ in TURNS}
    steps = dict.fromkeys(STEPS, 0)
    commits = 0
    for fn, callee, calls, inclusive in call_records(path):
        if BENCHMARK in callee and '_M_invoke' in callee and fn != callee:
            for turn, marker in TURNS:
                if marker in callee:
                    turns[turn][0] += inclusive
                    turns[turn][1] += calls
        for step in STEPS:
            if step in callee and step not in fn:
                steps[step] += inclusive
        if STEPS[0] in callee and STEPS[0] not in fn:
            commits += calls
    return turns, steps, commits


def main():
    for program in sys.argv[1:]:
        turns, steps, commits = costs(profile(program))
        for turn, (inclusive, calls) in turns.items():
            per = inclusive / calls if calls else float('nan')
            print(f'{program}: {turn} {per:.0f} instructions per COMMIT ({calls} turns)')
        for step, inclusive in steps.items():
            if commits and inclusive:
                print(f'  {step.rstrip("(")}: {inclusive / commits:.0f}')
        for turn, name in (('interface', 'instructions_a_commit'),
                           ('channel', 'instructions_a_channel_commit')):
            inclusive, calls = turns[turn]
            if calls:
                print(f'callgrind {os.path.basename(program)} {name}={inclusive / calls:.0f}')


if __name__ == '__main__':
    main()
