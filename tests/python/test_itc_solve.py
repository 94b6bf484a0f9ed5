"""exameval.itc.solve: the timetable it returns against a fresh one of its
placements, every form of start and of pins, the pins and starts refused, the
summary, the progress function (stop, exceptions, Ctrl-C), the GIL, and the
checks of its arguments."""

import numpy as np
import pytest
from exameval import itc

from conftest import beside_a_ticking_thread, interrupted

# Exam 1 after exam 0; exam 2 alone in its room. Shared students: (0, 1) 1,
# (0, 4) 1, (1, 2) 1, (3, 4) 1. Periods 0-1 and 2-3 are two days.
TINY = """[Exams:5]
60, 1, 2, 3
60, 3, 4
90, 4, 5, 6
30, 7
120, 1, 7
[Periods:4]
01:01:2030, 09:00:00, 120, 0
01:01:2030, 14:00:00, 120, 4
02:01:2030, 09:00:00, 120, 0
02:01:2030, 14:00:00, 120, 2
[Rooms:2]
3, 0
4, 3
[PeriodHardConstraints]
1, AFTER, 0
[RoomHardConstraints]
2, ROOM_EXCLUSIVE
[InstitutionalWeightings]
TWOINAROW, 5
TWOINADAY, 2
PERIODSPREAD, 2
NONMIXEDDURATIONS, 3
FRONTLOAD, 1, 1, 4
"""

FEASIBLE = [(0, 0), (2, 0), (0, 1), (1, 0), (3, 1)]

# Short runs: a fraction of a second, also under the sanitizers.
QUICK = dict(steps=20000, threads=2)

@pytest.fixture(scope="module")
def tiny():
    return itc.Instance.from_text(TINY, "tiny.exam")


def test_the_timetable_costs_what_a_fresh_one_of_its_placements_costs(tiny):
    best = itc.solve(tiny, seed=3, **QUICK)
    assert isinstance(best, itc.Timetable)
    assert all(0 <= p < tiny.period_count and 0 <= r < tiny.room_count
               for p, r in best.placements)
    assert best.cost.terms() == itc.Timetable(tiny, best.placements).cost.terms()
    assert itc.parse_solution(tiny, best.text()) == best.placements


def test_every_form_of_start_gives_the_same_search(tiny):
    start = itc.Timetable(tiny, FEASIBLE)
    arrays = (np.array([p for p, _ in FEASIBLE], dtype=np.int32),
              np.array([r for _, r in FEASIBLE], dtype=np.int32))
    results = [itc.solve(tiny, seed=5, start=form, **QUICK)
               for form in (FEASIBLE, arrays, [list(at) for at in FEASIBLE], start)]
    assert all(result.placements == results[0].placements for result in results)
    assert results[0].cost <= start.cost  # a feasible start is never left for worse
    assert start.placements == FEASIBLE  # the start itself is left alone


def test_a_start_that_leaves_exams_out_gets_them_placed(tiny):
    best = itc.solve(tiny, start=FEASIBLE[:2] + [(-1, -1)], **QUICK)
    assert best.cost.terms()["unplaced"] == 0


@pytest.mark.parametrize("start, fixed, kept", [
    (FEASIBLE, [1, 2], {1: FEASIBLE[1], 2: FEASIBLE[2]}),
    (None, [(3, 2, 1), (4, 1, 1)], {3: (2, 1), 4: (1, 1)}),
    (FEASIBLE, [0, (3, 2, 1)], {0: FEASIBLE[0], 3: (2, 1)}),
    (FEASIBLE, np.array([4, 1], dtype=np.int32), {4: FEASIBLE[4], 1: FEASIBLE[1]}),
    (FEASIBLE, np.array([[3, 2, 1]]), {3: (2, 1)}),
    (FEASIBLE, (exam for exam in (2, 3)), {2: FEASIBLE[2], 3: FEASIBLE[3]}),
    (FEASIBLE, [], {}),
], ids=["numbers", "triples", "both", "int32", "rows", "generator", "none"])
def test_pins_are_kept(tiny, start, fixed, kept):
    best, summary = itc.solve(tiny, start=start, fixed=fixed, summary=True, **QUICK)
    assert {exam: best.placement(exam) for exam in kept} == kept
    assert summary.broken_pins == []


@pytest.mark.parametrize("fixed, start, error, message", [
    ([5], FEASIBLE, IndexError, r"fixed\[0\]: exam 5 is not among 0 to 4"),
    ([0, -1], FEASIBLE, IndexError, r"fixed\[1\]: exam -1 is not among 0 to 4"),
    ([2**40], FEASIBLE, IndexError, "exam 1099511627776 is not among 0 to 4"),
    ([(0, 4, 0)], None, IndexError, r"fixed\[0\]: period 4 is not among 0 to 3"),
    ([(0, -1, -1)], None, IndexError, r"fixed\[0\]: period -1 is not among 0 to 3"),
    ([(0, 0, 2)], None, IndexError, r"fixed\[0\]: room 2 is not among 0 to 1"),
    ([1, (1, 3, 0)], FEASIBLE, ValueError, r"fixed\[1\]: exam 1 is pinned twice"),
    ([3], None, ValueError, r"fixed\[0\]: exam 3 has no placement in start to be kept at"),
    ([3], FEASIBLE[:3], ValueError, "exam 3 has no placement in start"),
    ([3], FEASIBLE[:3] + [(-1, -1)], ValueError, "exam 3 has no placement in start"),
    ([(0, 0)], None, TypeError, r"fixed\[0\]: expected an exam number or an "
                                r"\(exam, period, room\) triple, found a sequence of 2 items"),
    (["1"], FEASIBLE, TypeError, r"fixed\[0\]: .* found str"),
    ([1.0], FEASIBLE, TypeError, r"fixed\[0\]: .* found float"),
    ([False], FEASIBLE, TypeError, r"fixed\[0\]: .* found bool"),
    ([(0, 0, 0.5)], None, TypeError, r"fixed\[0\]\[2\]: expected an int, found float"),
    (3, None, TypeError, "fixed: expected an iterable of exam numbers or of .* found int"),
    ("12", None, TypeError, "fixed: .* found str"),
])
def test_pins_that_are_refused(tiny, fixed, start, error, message):
    with pytest.raises(error, match=message):
        itc.solve(tiny, start=start, fixed=fixed, **QUICK)


@pytest.mark.parametrize("start, error, message", [
    ([(0, 0)] * 6, IndexError, "start: 6 placements for 5 exams"),
    ([(0, 0), (4, 0)], IndexError, r"start\[1\]: period 4 is not among 0 to 3"),
    ([(0, -1)], IndexError, r"start\[0\]: room -1 is not among 0 to 1 \(both -1 leave"),
    ([(-1, 0)], IndexError, r"start\[0\]: period -1 is not among 0 to 3"),
    ([(0, 0, 0)], TypeError, r"start\[0\]: expected a \(period, room\) pair"),
    ([(0, 2**40)], ValueError, r"start\[0\]\[1\]: 1099511627776 does not fit in 32 bits"),
    ("0, 0", TypeError, "start: expected a sequence of .period, room. pairs"),
    ((np.zeros(2, np.int32), np.zeros(3, np.int32)), ValueError,
     r"start\[0\] and start\[1\] differ in length: 2 and 3"),
    ((np.zeros(2, np.int64), np.zeros(2, np.int64)), TypeError,
     r"start\[0\]: expected int32 items"),
])
def test_starts_that_are_refused(tiny, start, error, message):
    with pytest.raises(error, match=message):
        itc.solve(tiny, start=start, **QUICK)


def test_the_summary_is_asked_for(tiny):
    plain = itc.solve(tiny, seed=4, **QUICK)
    result = itc.solve(tiny, seed=4, summary=True, **QUICK)
    assert isinstance(result, tuple) and len(result) == 2
    best, summary = result
    assert isinstance(best, itc.Timetable) and isinstance(summary, itc.SolveSummary)
    assert best.placements == plain.placements  # asking for it changes nothing
    assert summary._fields == ("seconds", "moves", "accepted", "best_seconds",
                               "feasible_seconds", "threads", "stopped", "broken_pins")


def test_the_summary_tells_how_the_search_went(tiny):
    best, summary = itc.solve(tiny, seed=4, summary=True, **QUICK)
    assert summary.threads == QUICK["threads"] and not summary.stopped
    assert summary.moves >= QUICK["threads"] * QUICK["steps"]
    assert 0 <= summary.accepted <= summary.moves
    assert 0 <= summary.best_seconds <= summary.seconds
    assert best.cost.distance == 0  # tiny has feasible timetables, FEASIBLE one
    assert summary.feasible_seconds is not None
    assert 0 <= summary.feasible_seconds <= summary.best_seconds
    assert summary.broken_pins == []


def test_pins_that_cannot_all_be_kept_are_named(tiny):
    # Exams 0 and 1 share a student: in one period they conflict.
    best, summary = itc.solve(tiny, fixed=[(0, 1, 0), (1, 1, 1)], summary=True, **QUICK)
    assert (best.placement(0), best.placement(1)) == ((1, 0), (1, 1))
    assert best.cost.distance > 0 and summary.broken_pins == [0, 1]


def test_progress_sees_the_search_and_does_not_change_it(tiny):
    seen = []
    results = {}
    for answer in (None, True):
        seen.clear()
        results[answer] = itc.solve(tiny, seed=2, progress=lambda p: seen.append(p) or answer,
                                    **QUICK)
    quiet = itc.solve(tiny, seed=2, **QUICK)
    assert results[None].placements == results[True].placements == quiet.placements
    assert seen and all(isinstance(p, itc.SolveProgress) for p in seen)
    last = seen[-1]  # the call at the end carries the timetable returned
    assert last.last and not any(p.last for p in seen[:-1])
    assert isinstance(last.best, itc.Cost)
    assert last.best.terms() == results[True].cost.terms()
    assert last.moves >= QUICK["threads"] * QUICK["steps"] and last.searching
    assert [p.moves for p in seen] == sorted(p.moves for p in seen)
    assert 0 <= last.best_seconds <= last.seconds
    assert all(p.moves_per_second >= 0 for p in seen)


def test_progress_returning_false_ends_the_search(tiny):
    calls = []
    best, summary = itc.solve(tiny, seconds=30, threads=2,
                              progress=lambda p: calls.append(p) or False, summary=True)
    assert len(calls) == 1  # not called again once it said stop
    assert summary.stopped and summary.seconds < 20
    assert best.cost.terms()["unplaced"] == 0


@pytest.mark.parametrize("raised, caught", [
    (ZeroDivisionError("in progress"), ZeroDivisionError),
    (KeyboardInterrupt(), None),  # Ctrl-C while progress runs: a stop
])
def test_an_exception_in_progress_stops_the_search(tiny, raised, caught):
    calls = []

    def progress(p):
        calls.append(p)
        raise raised

    if caught is None:
        best = itc.solve(tiny, seconds=30, threads=2, progress=progress)
        assert best.cost.terms()["unplaced"] == 0
    else:
        with pytest.raises(caught) as error:
            itc.solve(tiny, seconds=30, threads=2, progress=progress)
        assert error.value is raised
    assert len(calls) == 1


@pytest.mark.parametrize("with_progress", [False, True])
def test_ctrl_c_ends_the_search_with_the_best_timetable(tiny, with_progress):
    # Without a progress function too: the search still looks for the signal.
    calls = []
    (best, summary), sent, seconds = interrupted(lambda: itc.solve(
        tiny, seconds=30, threads=2, progress=calls.append if with_progress else None,
        summary=True))
    assert sent, "the search ended before Ctrl-C"
    if with_progress:
        assert calls == []  # the signal is seen first, and nothing is called after it
    else:
        assert seconds < 20  # Ctrl-C, not the 30 s, ended it
    assert summary.stopped and best.cost.terms()["unplaced"] == 0


def test_the_search_runs_without_the_gil(tiny):
    best, summary = beside_a_ticking_thread(lambda progress: itc.solve(
        tiny, seconds=10, threads=2, progress=progress, summary=True))
    assert summary.stopped, "no other thread ran while the search did"
    assert best.cost.terms()["unplaced"] == 0


@pytest.mark.parametrize("arguments, error, message", [
    (dict(instance="tiny.exam"), TypeError, "instance: expected an exameval.itc.Instance"),
    (dict(seconds=0), ValueError, "seconds: expected a number above 0 or None, found 0"),
    (dict(seconds="10"), TypeError, "seconds: expected a number or None, found str"),
    (dict(steps=0), ValueError, r"steps: expected an int from 1 to 2\*\*63 - 1, found 0"),
    (dict(threads=-1), ValueError, r"threads: expected an int from 0 to 2\*\*32 - 1, found -1"),
    (dict(seed=2**64), ValueError, "seed: "),
    (dict(seed=False), TypeError, "seed: .* found bool"),
    (dict(progress=3), TypeError, "progress: expected a callable or None, found int"),
    (dict(summary="yes"), TypeError, "summary: expected a bool, found str"),
])
def test_wrong_arguments_are_named(tiny, arguments, error, message):
    arguments = dict(dict(instance=tiny, **QUICK), **arguments)
    instance = arguments.pop("instance")
    with pytest.raises(error, match=message):
        itc.solve(instance, **arguments)


def test_the_widest_arguments_are_taken(tiny):
    best = itc.solve(tiny, seconds=float("inf"), steps=np.int64(100), threads=0,
                     seed=2**64 - 1, start=[], fixed=())
    assert best.cost.terms()["unplaced"] == 0
