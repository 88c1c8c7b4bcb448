#!/usr/bin/python3
"""Start-up time of `kelp --version` beside its baselines, measured in one run.

Baselines: /bin/true, and an empty C++ program that loads the same shared
libraries as kelp (libstdc++, libm, libgcc_s, libc). Each program is started
RUNS times in turn (posix_spawn, wait); the medians and means per start are
printed in milliseconds. Not part of the test suite.

Usage: measure_startup.py KELP [RUNS]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time


def spawn_times(argv, runs):
    devnull = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
    env = {k: v for k, v in os.environ.items() if not k.startswith('KELP_')}
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
        os.waitpid(pid, 0)
        times.append((time.perf_counter() - start) * 1000)
    os.close(devnull)
    return times


def main():
    kelp = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, 'empty.cpp')
        empty = os.path.join(scratch, 'empty')
        with open(source, 'w') as f:
            f.write('int main() { return 0; }\n')
        subprocess.run(['c++', '-O2', source, '-o', empty, '-Wl,--no-as-needed', '-lstdc++', '-lm', '-lgcc_s'],
                       check=True)
        programs = [('/bin/true', ['/bin/true']), ('empty C++ program', [empty]),
                    ('kelp --version', [kelp, '--version'])]
        spawn_times([empty], 20)  # warm the caches
        results = {name: spawn_times(argv, runs) for name, argv in programs}
    for name, times in results.items():
        print('%-20s median %.3f ms  mean %.3f ms  (%d runs)' % (name, statistics.median(times),
                                                                 statistics.mean(times), len(times)))
    ratio = statistics.median(results['kelp --version']) / statistics.median(results['empty C++ program'])
    print('kelp / empty C++ program: %.2f' % ratio)


if __name__ == '__main__':
    main()
