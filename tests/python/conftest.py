"""Fixtures of the Python tests: the built programs (ctest passes their paths),
the examples, random instances that reach the corners of the penalty, and the
runs of a search beside another thread or under Ctrl-C."""

import os
import random
import signal
import subprocess
import threading
import time
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("EXAMEVAL_SOURCE", Path(__file__).resolve().parents[2]))
BUILD = SOURCE / "build" / "debug"
EXAMEVAL = os.environ.get("EXAMEVAL_BINARY", str(BUILD / "exameval"))
REPORT = os.environ.get("EXAMEVAL_REPORT_BINARY", str(BUILD / "exameval-report"))
EXAMPLES = SOURCE / "examples"



def run(*command):
    """Runs a program: (exit status, standard output, standard error)."""
    done = subprocess.run([str(part) for part in command], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def command_penalty(base):
    """The digits that the exameval command prints for BASE."""
    status, out, err = run(EXAMEVAL, base)
    assert status == 0, err
    prefix = "penalty for the input timetable: "
    assert out.startswith(prefix)
    return out[len(prefix):].strip()


def random_instance(rng, folder, name="r", unplaced=False):
    """Writes NAME.RES, .exm, .stu and .sol of a random instance into folder:
    tiny and zero period counts, exams outside 1 to N in the enrolments, exams
    listed twice in a record, split students, periods outside the timetable
    (and unplaced exams when asked). Returns the base name."""
    periods = rng.randint(-1, 7)
    exams = rng.randint(1, 14)
    lines = []
    for record in range(rng.randint(0, 25)):
        student = f"s{rng.randint(0, 9)}"  # the same identifier later: a split student
        lines += [f"{student} {rng.randint(0, exams + 2)}" for _ in range(rng.randint(1, 5))]
    solution = []
    for exam in range(1, exams + 1):
        if unplaced and rng.random() < 0.2:
            continue
        top = max(periods - 1, 0)
        period = rng.randint(-3, top + 3) if rng.random() < 0.1 else rng.randint(0, top)
        solution.append(f"{exam} {-2 if period == -1 else period}")
    base = folder / name
    Path(f"{base}.RES").write_text(f"{periods}\n")
    Path(f"{base}.exm").write_text("".join(f"{exam} 1\n" for exam in range(1, exams + 1)))
    Path(f"{base}.stu").write_text("\n".join(lines) + "\n")
    Path(f"{base}.sol").write_text("\n".join(solution) + "\n")
    return str(base)


@pytest.fixture
def rng():
    return random.Random(20261222)


def interrupted(call, after=0.3):
    """call() with SIGINT sent to this process after `after` seconds: (what it
    returned, whether the signal went out before it returned, its seconds)."""
    sent = threading.Event()

    def interrupt():
        os.kill(os.getpid(), signal.SIGINT)
        sent.set()

    timer = threading.Timer(after, interrupt)
    began = time.monotonic()
    timer.start()
    try:
        result = call()
    finally:
        timer.cancel()  # a call that ended first leaves no signal behind
        timer.join()
    return result, sent.is_set(), time.monotonic() - began


def beside_a_ticking_thread(solve):
    """solve(progress) while another Python thread ticks every 2 ms. progress
    stops the search once that thread has ticked a few times between two of its
    calls, which it cannot while the search holds the GIL (the calls themselves
    let it tick once at most). Returns what solve returned."""
    ticks = 0
    done = threading.Event()

    def tick():
        nonlocal ticks
        while not done.is_set():
            ticks += 1
            time.sleep(0.002)

    ticker = threading.Thread(target=tick)
    ticker.start()
    try:
        time.sleep(0.05)
        since = ticks

        def progress(p):
            nonlocal since
            if ticks - since >= 5:
                return False
            since = ticks
            return True

        return solve(progress)
    finally:
        done.set()
        ticker.join()
