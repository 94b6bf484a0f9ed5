"""Period tables across the boundary: any int32 buffer read in place, clear
errors for every other type and shape, views that follow the timetable, and the
whole module without numpy."""

import array
import gc
import subprocess
import sys
import textwrap

import exameval
import numpy as np
import pytest

from conftest import EXAMPLES


@pytest.fixture
def small():
    instance = exameval.Instance.load(str(EXAMPLES / "small"))
    return instance, exameval.read_solution(instance, str(EXAMPLES / "small.sol"))


@pytest.mark.parametrize("wrong, error, message", [
    (np.zeros(141), TypeError, "format 'd'"),
    (np.zeros(141, dtype=np.int64), TypeError, "format 'l'"),
    (np.zeros(141, dtype=">i4"), TypeError, "format '>i'"),
    (b"\x00" * 141, TypeError, "format 'B'"),
    ("0" * 141, TypeError, "found str"),
    (None, TypeError, "found NoneType"),
    (7, TypeError, "found int"),
    ([0, 1.5], TypeError, r"periods\[1\]: expected an int, found float"),
    ([0, "1"], TypeError, r"periods\[1\]: expected an int, found str"),
    ([0, 2**31], ValueError, r"periods\[1\]: 2147483648 does not fit in 32 bits"),
    ([-2**31 - 1], ValueError, "does not fit in 32 bits"),
    (np.zeros((2, 141), dtype=np.int32), ValueError, "expected 1 dimension, found 2"),
])
def test_wrong_tables_raise_clear_errors(small, wrong, error, message):
    instance, _ = small
    for call in (instance.penalty, lambda table: exameval.Timetable(instance, table)):
        with pytest.raises(error, match=message):
            call(wrong)


@pytest.mark.parametrize("wrong, error, message", [
    (np.zeros(141, dtype=np.int32), ValueError, "expected 2 dimensions, found 1"),
    (np.zeros((2, 141)), TypeError, "format 'd'"),
    ([[0] * 141, None], TypeError, r"solutions\[1\]: expected an int32 buffer"),
    (3, TypeError, "found int"),
])
def test_wrong_solution_arrays_raise_clear_errors(small, wrong, error, message):
    instance, _ = small
    with pytest.raises(error, match=message):
        instance.penalties(wrong)


def test_move_deltas_checks_its_arrays(small):
    instance, periods = small
    timetable = exameval.Timetable(instance, periods)
    with pytest.raises(ValueError, match="differ in length: 2 and 3"):
        timetable.move_deltas([1, 2], [0, 1, 2])
    with pytest.raises(TypeError, match="exams: expected int32 items"):
        timetable.move_deltas(np.array([1, 2]), np.array([0, 1], dtype=np.int32))


def test_short_and_long_tables(small):
    instance, periods = small
    # A table beyond exam_limit keeps its extra entries; one short of it leaves exams unplaced.
    longer = np.concatenate([periods, np.array([5, 6], dtype=np.int32)])
    assert instance.penalty(longer) == instance.penalty(periods)
    assert len(exameval.Timetable(instance, longer).periods) == len(longer)
    with pytest.raises(exameval.InputError, match="exam 140 has no period"):
        instance.penalty(periods[:-1])


def test_strided_and_readonly_buffers_read_correctly(small):
    instance, periods = small
    expected = instance.penalty(periods)
    doubled = np.repeat(periods, 2)
    readonly = periods.copy()
    readonly.flags.writeable = False
    for table in (doubled[::2], readonly, memoryview(readonly)):
        assert instance.penalty(table) == expected
    rows = np.stack([doubled[::2], periods])
    assert list(instance.penalties(rows)) == [expected, expected]
    assert list(instance.penalties(np.asfortranarray(rows))) == [expected, expected]


def test_periods_is_a_live_read_only_view(small):
    instance, periods = small
    timetable = exameval.Timetable(instance, periods)
    view = timetable.periods
    assert view.dtype == np.int32 and not view.flags.writeable
    assert np.shares_memory(view, np.asarray(timetable))
    assert np.shares_memory(view, timetable.periods)
    before = timetable.period(1)
    periods[1] = before + 1  # the timetable holds its own copy of the table given
    assert view[1] == before
    timetable.move(1, 12)
    assert view[1] == 12 == timetable.period(1)
    with pytest.raises(ValueError):
        view[1] = 3
    with pytest.raises(TypeError):
        memoryview(timetable)[1] = 3
    del timetable
    gc.collect()
    assert view[1] == 12  # the view keeps the timetable alive


def test_conflict_exams_view_the_instance(small):
    instance, _ = small
    exams, counts = instance.conflicts(1)
    assert exams.dtype == np.int32 and counts.dtype == np.int64
    assert not exams.flags.writeable and len(exams) == len(counts) > 0
    del instance
    gc.collect()
    assert exams.sum() > 0  # the view keeps the instance alive


NO_NUMPY = textwrap.dedent("""
    import sys
    sys.modules["numpy"] = None  # import numpy now fails
    import array, exameval
    instance = exameval.Instance.load(sys.argv[1] + "/small")
    periods = exameval.read_solution(instance, sys.argv[1] + "/small.sol")
    assert isinstance(periods, array.array) and periods.typecode == "i"
    timetable = exameval.Timetable(instance, periods)
    view = timetable.periods
    assert isinstance(view, memoryview) and view.readonly and view.format == "i"
    exams, counts = instance.conflicts(1)
    assert (exams.typecode, counts.typecode) == ("i", "q")
    penalties = instance.penalties([periods, list(periods)], threads=2)
    assert penalties.typecode == "d"
    clashes, sums = timetable.move_deltas(array.array("i", [1, 2]), [3, 4])
    assert (clashes.typecode, sums.typecode) == ("q", "q")
    timetable.move(1, 3)
    assert view[1] == 3
    print(instance.penalty(periods).hex(), penalties[1].hex(), list(clashes), list(sums),
          timetable.penalty_text(), sorted(exameval.report(sys.argv[1] + "/small", top=2)))
""")


def test_the_module_works_without_numpy(small):
    done = subprocess.run([sys.executable, "-c", NO_NUMPY, str(EXAMPLES)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    instance, periods = small
    timetable = exameval.Timetable(instance, periods)
    clashes, sums = timetable.move_deltas([1, 2], [3, 4])
    timetable.move(1, 3)
    value = instance.penalty(periods).hex()
    assert done.stdout.split(" [")[0] == f"{value} {value}"
    assert f"{list(clashes)} {list(sums)} {timetable.penalty_text()}" in done.stdout
