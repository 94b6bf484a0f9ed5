"""examples/python/anneal.py, run briefly: its best timetable, read back by the
exameval command, has the digits the script printed, and it is no worse than
the start."""

import os
import sys

from conftest import EXAMPLES, SOURCE, command_penalty, run


def test_anneal_writes_what_it_printed(tmp_path):
    base = tmp_path / "small"
    for ext in ("RES", "exm", "stu", "sol"):
        os.symlink(EXAMPLES / f"small.{ext}", f"{base}.{ext}")
    best = tmp_path / "best"
    status, out, err = run(sys.executable, SOURCE / "examples/python/anneal.py", base,
                           "--seed", 7, "--steps", 20000, "--output", f"{best}.sol")
    assert status == 0, err
    lines = out.splitlines()
    start = lines[0].removeprefix("start: penalty ")
    printed = lines[-1].removeprefix("best: penalty ").split()[0]
    assert len(lines) > 2 and float(printed) < float(start)
    assert lines[-2].endswith(f"penalty {printed}")  # the last improvement is the best
    for ext in ("RES", "exm", "stu"):
        os.symlink(EXAMPLES / f"small.{ext}", f"{best}.{ext}")
    assert command_penalty(best) == printed
