"""exameval.solve: the timetable it returns against the file it writes, repeatable
runs, starts in every form, the progress function (stop, exceptions, Ctrl-C) and
the checks of its arguments."""

import os

import exameval
import numpy as np
import pytest

from conftest import EXAMPLES, beside_a_ticking_thread, interrupted

# Short runs: a fraction of a second, also under the sanitizers.
QUICK = dict(steps=20000, threads=2)


@pytest.fixture(scope="module")
def small():
    return exameval.Instance.load(str(EXAMPLES / "small"))


def small_start(instance):
    return exameval.read_solution(instance, str(EXAMPLES / "small.sol"))


def test_the_timetable_is_the_one_its_file_evaluates_to(small, tmp_path):
    best = exameval.solve(small, seed=3, **QUICK)
    assert isinstance(best, exameval.Timetable)
    periods = np.asarray(best.periods)[1:small.exam_count + 1]
    assert periods.min() >= 0 and periods.max() < small.period_count
    base = tmp_path / "small"
    for ext in ("RES", "exm", "stu"):
        os.symlink(EXAMPLES / f"small.{ext}", f"{base}.{ext}")
    best.write(f"{base}.sol")
    assert exameval.penalty_text(base) == best.penalty_text()
    assert best.cost == exameval.Timetable(small, best.periods).cost


def test_small_gets_a_clash_free_timetable_better_than_its_example(small):
    best = exameval.solve(small, seed=1, **QUICK)
    example = exameval.Timetable(small, small_start(small))
    assert best.cost.clashing_exams == 0
    assert small.compare(best.cost, example.cost) < 0


def test_the_same_seed_steps_and_threads_give_the_same_timetable(small):
    first = exameval.solve(small, seed=11, **QUICK)
    again = exameval.solve(small, seed=11, seconds=None, **QUICK)
    assert list(first.periods) == list(again.periods)


def test_every_form_of_start_gives_the_same_search(small):
    table = small_start(small)
    start = exameval.Timetable(small, table)
    results = [exameval.solve(small, seed=5, start=form, **QUICK)
               for form in (table, table.tolist(), start)]
    assert list(results[0].periods) == list(results[1].periods) == list(results[2].periods)
    # Searching from a clash-free start never ends worse than the start.
    assert small.compare(results[0].cost, start.cost) <= 0
    assert list(start.periods) == table.tolist()  # the start itself is left alone


def test_a_start_that_leaves_exams_out_gets_them_placed():
    instance = exameval.Instance.load(str(EXAMPLES / "t1"))
    best = exameval.solve(instance, start=[-1, 2], **QUICK)  # exams 2 and 3 missing
    assert best.unplaced_count == 0
    assert all(0 <= best.period(exam) < instance.period_count for exam in (1, 2, 3))


def test_progress_sees_the_search_and_does_not_change_it(small):
    seen = []
    results = {}
    for answer in (None, True):
        seen.clear()
        results[answer] = exameval.solve(
            small, seed=2, progress=lambda p: seen.append(p) or answer, **QUICK)
    quiet = exameval.solve(small, seed=2, **QUICK)
    assert list(results[None].periods) == list(results[True].periods) == list(quiet.periods)
    assert seen and all(isinstance(p, exameval.SolveProgress) for p in seen)
    last = seen[-1]  # the call at the end carries the timetable returned
    assert last.best == results[True].cost and isinstance(last.best, exameval.Cost)
    assert last.best_penalty == results[True].penalty()
    assert last.moves >= 2 * QUICK["steps"] and last.searching
    assert [p.moves for p in seen] == sorted(p.moves for p in seen)
    assert 0 <= last.best_seconds <= last.seconds
    assert last.last and not any(p.last for p in seen[:-1])


def test_progress_returning_false_ends_the_search(small):
    calls = []
    best, summary = exameval.solve(small, seconds=30, threads=2,
                                   progress=lambda p: calls.append(p) or False, summary=True)
    assert len(calls) == 1  # not called again once it said stop
    assert best.unplaced_count == 0
    assert summary.stopped and summary.seconds < 20


def test_the_summary_tells_how_the_search_went(small):
    plain = exameval.solve(small, seed=4, **QUICK)
    best, summary = exameval.solve(small, seed=4, summary=True, **QUICK)
    assert isinstance(summary, exameval.SolveSummary)
    assert list(best.periods) == list(plain.periods)  # asking for it changes nothing
    assert summary.threads == QUICK["threads"] and not summary.stopped
    assert summary.moves >= QUICK["threads"] * QUICK["steps"]
    assert 0 <= summary.accepted <= summary.moves
    assert 0 <= summary.best_seconds <= summary.seconds
    assert (summary.clashing_exams, summary.clash_reason, summary.broken_pins) == (0, "", [])


def test_the_summary_says_why_exams_still_clash():
    # One period for two exams that share a student: a clash wherever they go.
    instance = exameval.Instance.from_text("1\n", "1 1\n2 1\n", "s1 1\ns1 2\n")
    best, summary = exameval.solve(instance, summary=True, **QUICK)
    assert best.cost.clashing_exams == summary.clashing_exams == 2
    assert summary.clash_reason


@pytest.mark.parametrize("fixed", [
    [1, 5, 9],
    [(1, 0), (5, 3)],
    [2, (7, 1)],
    np.array([3, 4], dtype=np.int32),
    np.array([[3, 1], [4, 2]]),
    (exam for exam in (6, 8)),
    [],
])
def test_pins_are_taken_in_every_form(small, fixed):
    best, summary = exameval.solve(small, start=small_start(small), fixed=fixed, summary=True,
                                   **QUICK)
    assert best.unplaced_count == 0
    assert all(1 <= exam <= small.exam_count for exam in summary.broken_pins)


@pytest.mark.parametrize("fixed, start, error, message", [
    ([0], True, IndexError, r"fixed\[0\]: exam 0 is not among 1 to "),
    ([1, 2**40], True, IndexError, r"fixed\[1\]: exam 1099511627776 is not among 1 to "),
    ([(1, -1)], True, IndexError, r"fixed\[0\]: period -1 is not among 0 to "),
    ([(1, 2**31)], True, IndexError, "period 2147483648 is not among 0 to "),
    ([3, (3, 0)], True, ValueError, r"fixed\[1\]: exam 3 is pinned twice"),
    ([3], False, ValueError, r"fixed\[0\]: exam 3 has no period in start to be kept in"),
    ([(1, 0, 0)], True, TypeError,
     r"fixed\[0\]: expected an exam number or an \(exam, period\) pair, found a sequence of 3"),
    (["1"], True, TypeError, r"fixed\[0\]: .* found str"),
    ([True], True, TypeError, r"fixed\[0\]: .* found bool"),
    ([(1, 0.5)], True, TypeError, r"fixed\[0\]\[1\]: expected an int, found float"),
    (3, True, TypeError, "fixed: expected an iterable of exam numbers or of .* found int"),
    ("12", True, TypeError, "fixed: .* found str"),
])
def test_pins_that_are_refused(small, fixed, start, error, message):
    with pytest.raises(error, match=message):
        exameval.solve(small, start=small_start(small) if start else None, fixed=fixed, **QUICK)


def test_a_pin_by_number_needs_a_period_of_the_timetable_in_start(small):
    start = small_start(small)
    start[3] = small.period_count  # outside the timetable: the search would place it
    with pytest.raises(ValueError, match="exam 3 has no period in start"):
        exameval.solve(small, start=start, fixed=[3], **QUICK)


@pytest.mark.parametrize("raised, caught", [
    (ZeroDivisionError("in progress"), ZeroDivisionError),
    (exameval.Error("mine", status=7), exameval.Error),
])
def test_an_exception_in_progress_stops_the_search_and_is_raised(small, raised, caught):
    calls = []

    def progress(p):
        calls.append(p)
        raise raised

    with pytest.raises(caught) as error:
        exameval.solve(small, seconds=30, threads=2, progress=progress)
    assert error.value is raised and len(calls) == 1


def test_keyboard_interrupt_in_progress_returns_the_best(small):
    def progress(p):
        raise KeyboardInterrupt

    best = exameval.solve(small, seconds=30, threads=2, progress=progress)
    assert best.unplaced_count == 0


@pytest.mark.parametrize("with_progress", [False, True])
def test_ctrl_c_ends_the_search_with_the_best_timetable(small, with_progress):
    # Without a progress function too: the search still looks for the signal.
    calls = []
    (best, summary), sent, seconds = interrupted(lambda: exameval.solve(
        small, seconds=30, threads=2, progress=calls.append if with_progress else None,
        summary=True))
    assert sent, "the search ended before Ctrl-C"
    if with_progress:
        assert calls == []  # the signal is seen first, and nothing is called after it
    else:
        assert seconds < 20  # Ctrl-C, not the 30 s, ended it
    assert best.unplaced_count == 0 and best.cost.clashing_exams == 0
    assert summary.stopped


def test_the_search_runs_without_the_gil(small):
    best, summary = beside_a_ticking_thread(lambda progress: exameval.solve(
        small, seconds=10, threads=2, progress=progress, summary=True))
    assert summary.stopped, "no other thread ran while the search did"
    assert best.unplaced_count == 0


@pytest.mark.parametrize("arguments, error, message", [
    (dict(instance="examples/small"), TypeError, "instance: expected an exameval.Instance"),
    (dict(seconds=0), ValueError, "seconds: expected a number above 0 or None, found 0"),
    (dict(seconds=-1.5), ValueError, "seconds: .* found -1.5"),
    (dict(seconds=float("nan")), ValueError, "seconds: "),
    (dict(seconds="10"), TypeError, "seconds: expected a number or None, found str"),
    (dict(seconds=True), TypeError, "seconds: .* found bool"),
    (dict(steps=0), ValueError, r"steps: expected an int from 1 to 2\*\*63 - 1, found 0"),
    (dict(steps=2**63), ValueError, "steps: .* found 9223372036854775808"),
    (dict(steps=1.0), TypeError, "steps: .* found float"),
    (dict(threads=-1), ValueError, r"threads: expected an int from 0 to 2\*\*32 - 1, found -1"),
    (dict(threads=2**32), ValueError, "threads: "),
    (dict(threads="2"), TypeError, "threads: .* found str"),
    (dict(seed=-1), ValueError, r"seed: expected an int from 0 to 2\*\*64 - 1, found -1"),
    (dict(seed=2**64), ValueError, "seed: "),
    (dict(seed=False), TypeError, "seed: .* found bool"),
    (dict(start=np.zeros(4, dtype=np.int64)), TypeError, "start: expected int32 items"),
    (dict(start=[0, "1"]), TypeError, r"start\[1\]: expected an int, found str"),
    (dict(start=np.zeros((2, 2), dtype=np.int32)), ValueError, "start: expected 1 dimension"),
    (dict(start=[2**31]), ValueError, r"start\[0\]: 2147483648 does not fit in 32 bits"),
    (dict(progress=3), TypeError, "progress: expected a callable or None, found int"),
    (dict(summary=1), TypeError, "summary: expected a bool, found int"),
])
def test_wrong_arguments_are_named(small, arguments, error, message):
    arguments = dict(dict(instance=small, **QUICK), **arguments)
    instance = arguments.pop("instance")
    with pytest.raises(error, match=message):
        exameval.solve(instance, **arguments)


def test_the_widest_arguments_are_taken(small):
    best = exameval.solve(small, seconds=float("inf"), steps=np.int64(100), threads=0,
                          seed=2**64 - 1, start=np.array([], dtype=np.int32))
    assert best.unplaced_count == 0
