"""The module's penalty has the exameval command's digits: on the examples and
on random instances, through every entry point."""

import array

import exameval
import pytest

from conftest import EXAMPLES, command_penalty, random_instance


@pytest.mark.parametrize("name", ["t1", "small"])
def test_examples_print_the_commands_digits(name):
    base = str(EXAMPLES / name)
    expected = command_penalty(base)
    assert exameval.penalty_text(base) == expected
    assert exameval.format_penalty(exameval.evaluate(base)) == expected
    instance = exameval.Instance.load(EXAMPLES / name)  # a PathLike works too
    periods = exameval.read_solution(instance, f"{base}.sol")
    assert exameval.Timetable(instance, periods).penalty_text() == expected
    assert exameval.format_penalty(instance.penalty(periods)) == expected


def test_random_instances_agree_bit_for_bit(tmp_path, rng):
    for case in range(60):
        base = random_instance(rng, tmp_path, f"r{case}")
        text = command_penalty(base)
        value = exameval.evaluate(base)
        assert exameval.penalty_text(base) == text
        instance = exameval.Instance.load(base)
        periods = exameval.read_solution(instance, base + ".sol")
        assert instance.penalty(periods) == value
        assert exameval.Timetable(instance, periods).penalty() == value


def test_from_text_is_load():
    files = [(EXAMPLES / f"small.{ext}").read_text() for ext in ("RES", "exm", "stu")]
    loaded = exameval.Instance.load(str(EXAMPLES / "small"))
    given = exameval.Instance.from_text(*files)
    as_bytes = exameval.Instance.from_text(*(text.encode() for text in files))
    periods = exameval.read_solution(loaded, str(EXAMPLES / "small.sol"))
    for instance in (given, as_bytes):
        assert (instance.period_count, instance.exam_count, instance.record_count,
                instance.exam_limit) == (loaded.period_count, loaded.exam_count,
                                         loaded.record_count, loaded.exam_limit)
        assert instance.penalty(periods) == loaded.penalty(periods)


@pytest.mark.parametrize("value, printed", [
    (5.333333333333333, "5.333333"),
    (0.0078125, "0.007813"),  # exactly halfway: up, where printf would print 0.007812
    (0.0, "0.000000"),
    (400000000.0, "400000000.000000"),
])
def test_format_penalty(value, printed):
    assert exameval.format_penalty(value) == printed


def test_conflicts_are_the_instances_lists():
    # Records {1, 2}, {1}, {3}, {1, 2}: exams 1 and 2 share two records.
    instance = exameval.Instance.from_text("6", "1 3\n2 2\n3 1\n", "a 1\na 2\nb 1\nc 3\nd 2\nd 1\n")
    exams, counts = instance.conflicts(1)
    assert list(exams) == [2] and list(counts) == [2]
    assert [list(part) for part in instance.conflicts(3)] == [[], []]
    assert [list(part) for part in instance.conflicts(99)] == [[], []]
    assert [list(part) for part in instance.conflicts(-1)] == [[], []]


def test_compare_orders_by_the_exact_penalty():
    instance = exameval.Instance.from_text("6", "1 3\n2 2\n3 1\n", "s1 1\ns1 2\ns2 1\ns3 3\n")
    zero = exameval.Cost(0, 0)
    assert instance.compare(exameval.Cost(0, -1), zero) == -1
    assert instance.compare((0, 5), (0, 5)) == 0
    # Exactly: 2 x penalty x records = 400000000 x 3 x clashes + weighted sum.
    assert instance.compare(exameval.Cost(1, -2 * 10**8), exameval.Cost(0, 10**9)) == 0
    assert instance.compare(exameval.Cost(1, -2 * 10**8 + 1), exameval.Cost(0, 10**9)) == 1
    with pytest.raises(TypeError):
        instance.compare((1, 2, 3), zero)


def test_sequences_and_buffers_give_one_penalty():
    instance = exameval.Instance.load(str(EXAMPLES / "small"))
    periods = [int(p) for p in exameval.read_solution(instance, str(EXAMPLES / "small.sol"))]
    expected = instance.penalty(periods)
    table = array.array("i", periods)
    for given in (tuple(periods), table, memoryview(table), memoryview(table.tobytes()).cast("i")):
        assert instance.penalty(given) == expected
