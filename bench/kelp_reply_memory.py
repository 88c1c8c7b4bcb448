#!/usr/bin/python3
"""kelp's peak memory and time on large replies of the test server's
repository, each figure a median and range over several rounds:

* checkOut of a package of N objects of 1-2 bytes (one "find objects" reply
  of N entries, some 280 bytes of JSON each, and one bulk read of them),
  peak resident size and wall time, and the peak over a checkOut of a
  package of 4 objects (the start);
* checkOut of one object of SIZE bytes beside one of 256 bytes: the peak
  over the start, as a multiple of SIZE, and the wall time.

Usage: kelp_reply_memory.py KELP [--entries 1000,10000,20000] [--size MiB]
                             [--rounds 5] [--json FILE]

KELP is best a build without the address sanitizer (the Debug build):
under it the figures count its shadow memory too.
"""

import argparse
import json
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "kelp", "tests"))
from repository_session import RepositorySession  # noqa: E402

def peak_of_run(session, cwd, *args):
    """(exit code, seconds, peak bytes) of kelp with args in cwd."""
    code, _, seconds, peak, err = session.peak_of_run(list(args), cwd=cwd, timeout=3600)
    if code != 0:
        raise RuntimeError(f"kelp {' '.join(args)}: {err[:2000].decode(errors='replace')}")
    return code, seconds, peak


def new_workspace(session, name):
    top = os.path.join(session.workspace, name)
    os.mkdir(top)
    code, out, err = session.run(["create", "workSpace", top], cwd=session.workspace)
    if code != 0:
        raise RuntimeError(err)
    return top


def summary(values):
    return {"median": statistics.median(values), "min": min(values), "max": max(values),
            "values": values}


def entries_rounds(kelp, counts, rounds, extra):
    figures = {}
    with RepositorySession(kelp, content=False, lifetime=7200) as session:
        session.repository.add_generated_package("calder.start", 4, smallest=1, largest=2)
        for count in counts:
            session.repository.add_generated_package(f"calder.n{count}", count, smallest=1,
                                                     largest=2)
        run = 0
        for count in counts:
            peaks, seconds, over = [], [], []
            for _ in range(rounds):
                run += 1
                start = new_workspace(session, f"s{run}")
                _, _, small = peak_of_run(session, start, "checkOut", "package", "calder.start",
                                          *extra)
                top = new_workspace(session, f"w{run}")
                _, wall, peak = peak_of_run(session, top, "checkOut", "package",
                                            f"calder.n{count}", *extra)
                peaks.append(peak)
                seconds.append(wall)
                over.append((peak - small) / count)
            figures[count] = {"peak_bytes": summary(peaks), "seconds": summary(seconds),
                              "bytes_an_entry_over_start": summary(over)}
            print(f"{count} entries: peak {statistics.median(peaks) / 1e6:.1f} MB "
                  f"[{min(peaks) / 1e6:.1f}-{max(peaks) / 1e6:.1f}], "
                  f"{statistics.median(seconds):.2f} s [{min(seconds):.2f}-{max(seconds):.2f}], "
                  f"{statistics.median(over) / 1e3:.2f} KB an entry over the start", flush=True)
    return figures


def attachment_rounds(kelp, size, rounds):
    with RepositorySession(kelp, content=False, lifetime=7200) as session:
        session.repository.add_package("calder.small")
        session.repository.add_object("calder.small", "small.bin", bytes(range(256)))
        session.repository.add_package("calder.large")
        session.repository.add_object("calder.large", "large.bin",
                                      bytes(range(256)) * (size // 256))
        ratios, peaks, seconds = [], [], []
        for run in range(rounds):
            start = new_workspace(session, f"s{run}")
            _, _, small = peak_of_run(session, start, "checkOut", "package", "calder.small")
            top = new_workspace(session, f"l{run}")
            _, wall, large = peak_of_run(session, top, "checkOut", "package", "calder.large")
            peaks.append(large)
            ratios.append((large - small) / size)
            seconds.append(wall)
        print(f"attachment of {size >> 20} MiB: peak {statistics.median(peaks) / 1e6:.1f} MB "
              f"[{min(peaks) / 1e6:.1f}-{max(peaks) / 1e6:.1f}], "
              f"{statistics.median(ratios):.2f}x [{min(ratios):.2f}-{max(ratios):.2f}] "
              f"the attachment over the start, {statistics.median(seconds):.2f} s "
              f"[{min(seconds):.2f}-{max(seconds):.2f}]", flush=True)
        return {"size": size, "peak_bytes": summary(peaks), "over_start_ratio": summary(ratios),
                "seconds": summary(seconds)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kelp")
    parser.add_argument("--entries", default="1000,10000,20000,50000")
    parser.add_argument("--size", type=int, default=64, help="MiB of the attachment (0: none)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--simulate", action="store_true",
                        help="the checkOuts of many entries in simulation mode (no writes)")
    parser.add_argument("--json")
    args = parser.parse_args()
    kelp = os.path.abspath(args.kelp)
    counts = [int(c) for c in args.entries.split(",") if c]
    result = {"kelp": kelp, "rounds": args.rounds, "load": os.getloadavg(), "started": time.time()}
    if counts:
        result["entries"] = entries_rounds(kelp, counts, args.rounds,
                                           ["--simulate"] if args.simulate else [])
    if args.size:
        result["attachment"] = attachment_rounds(kelp, args.size << 20, args.rounds)
    result["load_after"] = os.getloadavg()
    if args.json:
        with open(args.json, "w") as out:
            json.dump(result, out, indent=1)


if __name__ == "__main__":
    main()
