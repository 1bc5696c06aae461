#!/usr/bin/env python3
"""Times the console driver on pairs of scenes: a heavy form, whose runs, sharing or nesting could make
the work grow faster than the file, and a light form of about the same size and output. Prints the
median of RUNS runs of each, the peak memory, and the ratio heavy / light against the pair's target.

usage: bench/scene_pairs.py [--build DIR] [--runs N] [--only NAME,...] [--list] [--keep DIR]

Pairs come from the modules bench/pairs_*.py. Each defines PAIRS, a list of tuples
(name, heavy, light) or (name, heavy, light, target): heavy and light write their scene to the path
they are given; the target ratio is 1.5 unless the tuple gives another. The runs are pinned to one
core (taskset) where taskset is present.
"""
import argparse
import glob
import importlib.util
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def load_pairs():
    pairs = []
    for path in sorted(glob.glob(os.path.join(HERE, "pairs_*.py"))):
        name = os.path.splitext(os.path.basename(path))[0]
        spec = importlib.util.spec_from_file_location(name, path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        for pair in module.PAIRS:
            target = pair[3] if len(pair) > 3 else 1.5
            pairs.append((pair[0], pair[1], pair[2], target))
    return pairs


def run_once(command, peak_file):
    """Seconds of wall time, peak resident MB and exit status of one run. The peak is taken by
    /usr/bin/time where it is present: a child forked from this process starts with this process's
    own peak, which the scene writers have raised."""
    if os.access("/usr/bin/time", os.X_OK):
        command = ["/usr/bin/time", "-f", "%M", "-o", peak_file] + command
    start = time.perf_counter()
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    peak_kb = usage.ru_maxrss
    try:
        with open(peak_file) as f:
            peak_kb = int(f.read().split()[-1])
    except (OSError, ValueError, IndexError):
        pass
    return seconds, peak_kb / 1024.0, os.waitstatus_to_exitcode(status)


def measure(converter, scene, runs):
    prefix = []
    if shutil.which("taskset"):
        prefix = ["taskset", "-c", str(os.cpu_count() - 1)]
    peak_file = scene + ".peak"
    results = [run_once(prefix + [converter, "-q", scene], peak_file) for _ in range(runs)]
    return (statistics.median(r[0] for r in results), max(r[1] for r in results),
            sorted({r[2] for r in results}))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "release"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", default="")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--keep", default="", help="write the scenes here and leave them")
    args = parser.parse_args()
    pairs = load_pairs()
    if args.list:
        for name, _, _, target in pairs:
            print("%-28s target %.1f" % (name, target))
        return 0
    wanted = set(filter(None, args.only.split(",")))
    converter = os.path.join(args.build, "app", "vek7q-convert")
    if not os.access(converter, os.X_OK):
        print("no converter at %s: build first" % converter, file=sys.stderr)
        return 2
    work = args.keep or tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)
    print("%-28s %8s %9s %9s %8s %8s %7s  %s" %
          ("pair", "KB", "heavy s", "light s", "ratio", "peak MB", "target", "status"))
    missed = 0
    try:
        for name, heavy, light, target in pairs:
            if wanted and name not in wanted:
                continue
            paths = [os.path.join(work, "%s-%s.wrl" % (name, form)) for form in ("heavy", "light")]
            heavy(paths[0])
            light(paths[1])
            h = measure(converter, paths[0], args.runs)
            l = measure(converter, paths[1], args.runs)
            ratio = h[0] / max(l[0], 1e-3)
            ok = ratio <= target
            missed += not ok
            print("%-28s %8.0f %9.3f %9.3f %8.2f %8.1f %7.1f  %s exit %s/%s" %
                  (name, os.path.getsize(paths[0]) / 1024.0, h[0], l[0], ratio, max(h[1], l[1]),
                   target, "ok" if ok else "MISSED", ",".join(map(str, h[2])),
                   ",".join(map(str, l[2]))))
            sys.stdout.flush()
    finally:
        if not args.keep:
            shutil.rmtree(work)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
