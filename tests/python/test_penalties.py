"""penalties() on several threads: the same values as penalty(), bit for bit,
whatever the thread count, and the failing row named."""

import exameval
import numpy as np
import pytest

from conftest import EXAMPLES


@pytest.fixture
def solutions():
    instance = exameval.Instance.load(str(EXAMPLES / "small"))
    periods = exameval.read_solution(instance, str(EXAMPLES / "small.sol"))
    generator = np.random.default_rng(5)
    rows = np.tile(periods, (300, 1))
    # Random periods for a random share of the exams, a few outside the timetable.
    moved = generator.random(rows.shape) < generator.random((300, 1))
    rows[moved] = generator.integers(-3, instance.period_count + 3, moved.sum())
    rows[rows == -1] = -2
    return instance, rows


@pytest.mark.parametrize("threads", [1, 2, 7, 0])
def test_threads_give_the_values_of_one(solutions, threads):
    instance, rows = solutions
    expected = [instance.penalty(row) for row in rows]
    got = instance.penalties(rows, threads=threads)
    assert got.dtype == np.float64
    assert [value.hex() for value in got.tolist()] == [value.hex() for value in expected]


def test_rows_of_any_length_as_a_sequence(solutions):
    instance, rows = solutions
    ragged = [rows[0], list(rows[1]) + [3, 3], rows[2][::1]]
    assert list(instance.penalties(ragged, threads=3)) == [instance.penalty(r) for r in ragged]
    assert len(instance.penalties(np.zeros((0, 141), dtype=np.int32))) == 0


def test_the_first_failing_row_is_named(solutions):
    instance, rows = solutions
    rows[7, 5] = -1
    rows[250, 9] = -1
    with pytest.raises(exameval.InputError) as caught:
        instance.penalties(rows, threads=4)
    assert str(caught.value) == "solutions[7]: exam 5 has no period (1 of 140 exams unplaced)"
    assert caught.value.status == 3
