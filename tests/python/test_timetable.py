"""Deltas against fresh evaluations after random sequences of moves, swaps and
Kempe chains; move_deltas against single calls; the exact cost against the
penalty; copies."""

import copy
import threading

import exameval
import numpy as np
import pytest

from conftest import EXAMPLES, random_instance


def fresh_cost(instance, periods):
    return exameval.Timetable(instance, np.array(periods)).cost


def random_period(rng, timetable):
    top = max(timetable.instance.period_count - 1, 0)
    return rng.choice([-1, -2, top + 1, rng.randint(0, top), rng.randint(0, top)])


@pytest.mark.parametrize("unplaced", [False, True])
def test_deltas_are_exact_along_random_walks(tmp_path, rng, unplaced):
    for case in range(25):
        base = random_instance(rng, tmp_path, f"r{case}", unplaced=unplaced)
        instance = exameval.Instance.load(base)
        periods = exameval.read_solution(instance, base + ".sol") if not unplaced else None
        if periods is None:
            lines = open(base + ".sol").read().split()
            periods = np.full(instance.exam_limit, -1, dtype=np.int32)
            for exam, period in zip(lines[::2], lines[1::2]):
                periods[int(exam)] = int(period)
        timetable = exameval.Timetable(instance, periods)
        exams = instance.exam_count
        for step in range(40):
            before = timetable.cost
            kind = rng.randrange(3)
            exam = rng.randint(1, exams)
            if kind == 0:
                period = random_period(rng, timetable)
                delta = timetable.move_delta(exam, period)
                timetable.move(exam, period)
                assert timetable.period(exam) == period
            elif kind == 1:
                other = rng.randint(1, exams)
                delta = timetable.swap_delta(exam, other)
                timetable.swap(exam, other)
            else:
                period = random_period(rng, timetable)
                chain = timetable.kempe_chain(exam, period)
                assert exam in chain and chain == sorted(chain)
                delta = timetable.kempe_delta(exam, period)
                timetable.kempe(exam, period)
            after = timetable.cost
            assert (after.clashing_exams - before.clashing_exams,
                    after.weighted_sum - before.weighted_sum) == delta
            assert after == fresh_cost(instance, timetable.periods)
            missing = sum(timetable.period(e) == -1 for e in range(1, exams + 1))
            assert timetable.unplaced_count == missing
            if missing == 0:
                assert timetable.penalty() == instance.penalty(timetable.periods)
            else:
                with pytest.raises(exameval.InputError):
                    timetable.penalty()


def test_move_deltas_are_the_single_deltas(rng):
    instance = exameval.Instance.load(str(EXAMPLES / "small"))
    timetable = exameval.Timetable(instance, exameval.read_solution(instance, str(EXAMPLES / "small.sol")))
    exams = np.array([rng.randint(1, instance.exam_count) for _ in range(500)], dtype=np.int32)
    periods = np.array([rng.randint(-1, instance.period_count) for _ in range(500)], dtype=np.int32)
    before = timetable.cost
    clashes, sums = timetable.move_deltas(exams, periods)
    assert clashes.dtype == sums.dtype == np.int64
    expected = [timetable.move_delta(int(e), int(p)) for e, p in zip(exams, periods)]
    assert list(zip(clashes.tolist(), sums.tolist())) == expected
    assert timetable.cost == before  # nothing moved
    empty = timetable.move_deltas([], [])
    assert [len(part) for part in empty] == [0, 0]


def test_the_cost_stands_for_the_penalty():
    instance = exameval.Instance.load(str(EXAMPLES / "small"))
    timetable = exameval.Timetable(instance, exameval.read_solution(instance, str(EXAMPLES / "small.sol")))
    clashes, weighted = timetable.cost
    expected = (400000000 * clashes + weighted / instance.record_count) / 2
    assert timetable.penalty() == pytest.approx(expected, rel=1e-12)
    assert timetable.penalty_text() == exameval.format_penalty(timetable.penalty())


def test_copies_are_independent_and_writes_read_back(tmp_path):
    instance = exameval.Instance.load(str(EXAMPLES / "small"))
    timetable = exameval.Timetable(instance, exameval.read_solution(instance, str(EXAMPLES / "small.sol")))
    copies = [timetable.copy(), copy.copy(timetable), copy.deepcopy(timetable)]
    timetable.move(1, (timetable.period(1) + 1) % instance.period_count)
    for other in copies:
        assert other.cost != timetable.cost and other.periods[1] != timetable.periods[1]
    path = tmp_path / "moved.sol"
    timetable.write(path)
    assert exameval.Timetable(instance, exameval.read_solution(instance, path)).cost == timetable.cost


def test_a_timetable_shared_by_threads_stays_exact(rng):
    # move_deltas runs without the GIL; every other call on the timetable waits for it.
    instance = exameval.Instance.load(str(EXAMPLES / "small"))
    timetable = exameval.Timetable(instance, exameval.read_solution(instance, str(EXAMPLES / "small.sol")))
    exams = np.arange(1, instance.exam_count + 1, dtype=np.int32).repeat(2)
    periods = np.zeros(len(exams), dtype=np.int32)
    stop = threading.Event()

    def scan():
        while not stop.is_set():
            timetable.move_deltas(exams, periods)

    scanners = [threading.Thread(target=scan) for _ in range(2)]
    for thread in scanners:
        thread.start()
    for _ in range(500):
        timetable.move(rng.randint(1, instance.exam_count), rng.randint(0, instance.period_count - 1))
    stop.set()
    for thread in scanners:
        thread.join()
    assert timetable.cost == fresh_cost(instance, timetable.periods)


@pytest.mark.parametrize("call, error", [
    (lambda t: t.move_delta(2), "takes 2 arguments"),
    (lambda t: t.swap_delta(1, 2, 3), "takes 2 arguments"),
    (lambda t: t.kempe_delta(2, 3.0), "period must be an int of 32 bits"),
    (lambda t: t.move_delta("2", 3), "exam must be an int of 32 bits"),
    (lambda t: t.move_delta(2, 2**31), "period must be an int of 32 bits"),
    (lambda t: t.move_delta(2, exam=3), "unexpected or repeated argument 'exam'"),
    (lambda t: t.swap_delta(1, other=2), "unexpected or repeated argument 'other'"),
])
def test_delta_arguments_are_checked(call, error):
    timetable = exameval.Timetable(exameval.Instance.load(str(EXAMPLES / "t1")), [-1, 0, 1, 4])
    with pytest.raises(TypeError, match=error):
        call(timetable)


def test_delta_arguments_by_name_and_as_numpy_ints():
    timetable = exameval.Timetable(exameval.Instance.load(str(EXAMPLES / "t1")), [-1, 0, 1, 4])
    expected = timetable.move_delta(2, 3)
    assert expected == exameval.Cost(0, -24)
    assert timetable.move_delta(period=3, exam=2) == expected
    assert timetable.move_delta(np.int32(2), np.int64(3)) == expected
    assert timetable.swap_delta(first=1, second=3) == timetable.swap_delta(1, 3)
    assert timetable.kempe_delta(1, period=3) == timetable.kempe_delta(1, 3)
