#!/usr/bin/python3
"""Speed of the Python module against the C++ library doing the same work.

usage: bench/python_bench.py [--build DIR] [--repeats N] [--candidates N] [BASE...]

For each BASE (default: build/bench-data/classic, generated with exameval-gen
when missing), times in this process and in bench/exameval-api-timing (the C++
calls, in-process) and prints the medians:
  - Instance.load against Instance::load,
  - Instance.penalty against Instance::penalty,
  - move_deltas on N candidate moves (default 10000) against a C++ loop of
    moveDelta over the same candidates, per candidate,
  - single move_delta calls from Python per second,
  - penalties of 256 tables on 1 and on 8 threads.
Needs a release tree with the module: cmake --workflow --preset release.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def median_seconds(repeats, work):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def measure(exameval, np, build, base, repeats, count):
    instance = exameval.Instance.load(base)
    periods = exameval.read_solution(instance, base + ".sol")
    generator = np.random.default_rng(1)
    exams = generator.integers(1, instance.exam_count + 1, count).astype(np.int32)
    targets = generator.integers(0, instance.period_count, count).astype(np.int32)
    with tempfile.NamedTemporaryFile(suffix=".bin") as candidates:
        candidates.write(np.stack([exams, targets], axis=1).astype(np.int32).tobytes())
        candidates.flush()
        line = subprocess.run([str(build / "bench" / "exameval-api-timing"), base,
                               candidates.name, str(repeats)],
                              check=True, capture_output=True, text=True).stdout
    cpp_load_ms, cpp_penalty_us, cpp_delta_ns = map(float, line.split())

    load_ms = median_seconds(repeats, lambda: exameval.Instance.load(base)) * 1e3
    penalty_us = median_seconds(repeats, lambda: instance.penalty(periods)) * 1e6
    timetable = exameval.Timetable(instance, periods)
    delta_ns = median_seconds(repeats, lambda: timetable.move_deltas(exams, targets)) * 1e9 / count
    pairs = list(zip(exams.tolist(), targets.tolist()))
    move_delta = timetable.move_delta

    def single_calls():
        for exam, period in pairs:
            move_delta(exam, period)

    calls_per_second = count / median_seconds(repeats, single_calls)
    rows = np.tile(periods, (256, 1))
    one = median_seconds(repeats, lambda: instance.penalties(rows, threads=1))
    eight = median_seconds(repeats, lambda: instance.penalties(rows, threads=8))

    print(f"{base}: {instance.exam_count} exams, {instance.record_count} records, "
          f"{instance.period_count} periods; {repeats} repeats, medians")
    print(f"  {'':34}{'Python':>12}{'C++':>12}{'ratio':>8}")
    for name, python, cpp in [("Instance.load (ms)", load_ms, cpp_load_ms),
                              ("penalty (us)", penalty_us, cpp_penalty_us),
                              (f"move_deltas, {count} (ns a move)", delta_ns, cpp_delta_ns)]:
        print(f"  {name:34}{python:12.3f}{cpp:12.3f}{python / cpp:8.3f}")
    print(f"  single move_delta calls: {calls_per_second / 1e6:.2f} million a second "
          f"({1e9 / calls_per_second:.0f} ns a call, {cpp_delta_ns:.0f} ns of it the delta)")
    print(f"  penalties of 256 tables: {one * 1e3:.1f} ms on 1 thread, {eight * 1e3:.1f} ms on 8 "
          f"({one / eight:.1f} x)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bases", nargs="*", metavar="BASE")
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "release")
    parser.add_argument("--repeats", type=int, default=21)
    parser.add_argument("--candidates", type=int, default=10000)
    args = parser.parse_args()
    if not (args.build / "python" / "exameval").is_dir():
        sys.exit(f"python_bench: no module in {args.build}/python: "
                 "run cmake --workflow --preset release first")
    sys.path.insert(0, str(args.build / "python"))
    import exameval
    import numpy as np

    bases = args.bases or [str(ROOT / "build" / "bench-data" / "classic")]
    for base in bases:
        if not os.path.exists(base + ".stu") and os.path.basename(base) == "classic":
            os.makedirs(os.path.dirname(base), exist_ok=True)
            subprocess.run([str(args.build / "bench" / "exameval-gen"), "classic", base], check=True)
        measure(exameval, np, args.build, base, args.repeats, args.candidates)


if __name__ == "__main__":
    main()
