"""exameval.itc: a hand-costed instance, the published costs of set4 and set12,
deltas against fresh timetables along random walks, the two forms of an
assignment, and the errors."""

import copy
import json
from pathlib import Path

import numpy as np
import pytest
from exameval import itc
import exameval

from conftest import EXAMEVAL, SOURCE, run

ITC2007 = SOURCE.parent / "shared" / "itc2007"

# Exam 3 lists student 6 twice; exam 4 has no students. Exams 0 and 1 tie as the
# largest (3 students): FRONTLOAD's one largest exam is exam 0. Shared students:
# (0, 1), (0, 2), (0, 3), (1, 3) one each. Periods 0-2 are one day.
HAND = """[Exams:5]
60, 1, 2, 3
60, 3, 4, 6
90, 1, 5
120, 6, 2, 6
60
[Periods:4]
01:01:2030, 09:00:00, 120, 0
01:01:2030, 14:00:00, 120, 5
01:01:2030, 18:00:00, 90, 0
02:01:2030, 09:00:00, 180, 7
[Rooms:2]
3, 0
10, 2
[PeriodHardConstraints]
0, AFTER, 4
1, EXCLUSION, 3
3, EXAM_COINCIDENCE, 4
1, AFTER, 0
1, AFTER, 0
[RoomHardConstraints]
2, ROOM_EXCLUSIVE
[InstitutionalWeightings]
TWOINAROW, 7
TWOINADAY,3
PERIODSPREAD, 2
NONMIXEDDURATIONS, 10
FRONTLOAD, 1, 2, 4
"""

# Feasible. Rows: (0, 2) and (0, 3), 7 each; spread: (0, 1) at gap 2 across
# days, (0, 2), (0, 3); exams 3 and 4 mix 120 and 60 minutes in one room; exam
# 1, the tie's loser, sits in the last periods for free; rooms 2 + 2; periods 5 + 7.
FEASIBLE = [(1, 0), (3, 1), (2, 1), (0, 0), (0, 0)]
FEASIBLE_TERMS = dict(
    unplaced=0, conflicts=0, room_occupancy=0, period_utilisation=0, period_related=0,
    room_related=0, two_in_a_row=14, two_in_a_day=0, period_spread=3, mixed_durations=10,
    front_load=0, room_penalty=4, period_penalty=12, conflict_students=0, excess_seats=0)
# Exam 4 unplaced (its constraints then hold); exams 0, 2 and 3 in period 2: two
# conflicts, exams 0 and 2 overfill room 0 by 2 seats and mix durations, exam 2
# breaks its ROOM_EXCLUSIVE, exam 3 outlasts the period, exam 1 before exam 0
# breaks both AFTER lines. (0, 1) and (1, 3) are two in a day; exam 0 is front loaded.
INFEASIBLE = [(2, 0), (0, 0), (2, 0), (2, 1)]
INFEASIBLE_TERMS = dict(
    unplaced=1, conflicts=2, room_occupancy=1, period_utilisation=1, period_related=2,
    room_related=1, two_in_a_row=0, two_in_a_day=6, period_spread=4, mixed_durations=10,
    front_load=4, room_penalty=2, period_penalty=0, conflict_students=2, excess_seats=2)


@pytest.fixture
def hand():
    return itc.Instance.from_text(HAND, "hand.exam")


def json_shape(terms):
    return {"distance": sum(terms[name] for name in itc.HARD_TERMS),
            "soft": sum(terms[name] for name in itc.SOFT_TERMS),
            "hard": {name: terms[name] for name in itc.HARD_TERMS},
            "soft_terms": {name: terms[name] for name in itc.SOFT_TERMS},
            "conflict_students": terms["conflict_students"],
            "excess_seats": terms["excess_seats"]}


def test_the_instance_as_read(hand):
    assert (hand.exam_count, hand.period_count, hand.room_count, hand.student_count) == (5, 4, 2, 6)
    assert [hand.size(e) for e in range(5)] == [3, 3, 2, 2, 0]
    assert [hand.duration(e) for e in range(5)] == [60, 60, 90, 120, 60]
    assert list(hand.students(3)) == [2, 6] and hand.students(3).dtype == np.int64
    assert (list(hand.neighbours(1)), list(hand.shared(1))) == ([0, 3], [1, 1])
    assert len(hand.neighbours(4)) == 0
    assert [hand.front_loaded(e) for e in range(5)] == [True, False, False, False, False]
    assert [hand.day(p) for p in range(4)] == [0, 0, 0, 1]
    assert (hand.date(3), hand.time(3), hand.period_duration(3), hand.period_penalty(3)) == (
        "02:01:2030", "09:00:00", 180, 7)
    assert [(hand.capacity(r), hand.room_penalty(r)) for r in range(2)] == [(3, 0), (10, 2)]
    assert hand.period_constraints == [(0, "AFTER", 4, 16), (1, "EXCLUSION", 3, 17),
                                       (3, "EXAM_COINCIDENCE", 4, 18), (1, "AFTER", 0, 19),
                                       (1, "AFTER", 0, 20)]
    assert hand.room_exclusive == [2]
    assert hand.weights == itc.Weights(7, 3, 2, 10, 1, 2, 4)
    assert hand.weights.front_load_last == 2
    # CR LF line ends and no final line end read the same.
    crlf = itc.Instance.from_text(HAND.replace("\n", "\r\n").rstrip(), "crlf.exam")
    assert crlf.period_constraints == hand.period_constraints


@pytest.mark.parametrize("assignment, terms", [
    (FEASIBLE, FEASIBLE_TERMS), (INFEASIBLE, INFEASIBLE_TERMS)])
def test_hand_costed_timetables(hand, tmp_path, assignment, terms):
    timetable = itc.Timetable(hand, assignment)
    cost = timetable.cost
    assert cost.terms() == terms
    assert list(cost.terms()) == list(itc.COST_TERMS)
    distance, soft = cost
    assert (distance, soft) == (cost.distance, cost.soft) == (cost[0], cost[1])
    assert cost == (json_shape(terms)["distance"], json_shape(terms)["soft"])
    (tmp_path / "hand.exam").write_text(HAND)
    (tmp_path / "hand.sol").write_text("".join(f"{p}, {r}\n" for p, r in assignment))
    report = itc.evaluate(tmp_path / "hand.exam", str(tmp_path / "hand.sol"))
    assert report == json_shape(terms)
    assert list(report) == ["distance", "soft", "hard", "soft_terms", "conflict_students",
                            "excess_seats"]


def test_costs_rank_distance_first(hand):
    feasible = itc.Timetable(hand, FEASIBLE).cost
    infeasible = itc.Timetable(hand, INFEASIBLE).cost
    assert feasible.soft > infeasible.soft and feasible < infeasible
    assert sorted([infeasible, feasible]) == [feasible, infeasible]
    with pytest.raises(ValueError):
        itc.Cost(0, 1).terms()
    copied = copy.deepcopy(infeasible)
    assert copied.terms() == infeasible.terms()


@pytest.mark.parametrize("name", ["set4", "set12"])
def test_published_soft_costs(name):
    published = {
        "set4": [15649, 14302, 14930, 15691, 15690, 14701, 15364, 16171, 16016, 16423],
        "set12": [5234, 5355, 5142, 5299, 5303, 5159, 5360, 5263, 5151, 5224],
    }[name]
    folder = ITC2007 / name
    if not folder.is_dir():
        pytest.skip(f"no {folder}")
    instance_path = folder / f"exam_comp_{name}.exam"
    instance = itc.Instance.load(instance_path)
    for run_number, soft in enumerate(published, start=1):
        solution = folder / "solutions" / f"cMA-Run{run_number}.sol"
        report = itc.evaluate(instance_path, solution)
        assert (report["distance"], report["soft"]) == (0, soft), solution
        timetable = itc.Timetable(instance, itc.read_solution(instance, solution))
        assert json_shape(timetable.cost.terms()) == report


def test_evaluate_agrees_with_the_command(tmp_path):
    command = Path(EXAMEVAL).parent / "exameval-itc"
    if not command.is_file():
        pytest.skip(f"no {command}")
    (tmp_path / "hand.exam").write_text(HAND)
    cases = [(tmp_path / "hand.exam", tmp_path / f"{n}.sol") for n in ("a", "b")]
    for (_, solution), assignment in zip(cases, [FEASIBLE, INFEASIBLE]):
        solution.write_text("".join(f"{p}, {r}\n" for p, r in assignment))
    set4 = ITC2007 / "set4"
    if set4.is_dir():
        cases.append((set4 / "exam_comp_set4.exam", set4 / "solutions" / "cMA-Run2.sol"))
    for instance_path, solution in cases:
        status, out, err = run(command, instance_path, solution, "--json")
        report = itc.evaluate(instance_path, solution)
        assert status == (3 if report["hard"]["unplaced"] else 0), err
        document = json.loads(out)
        assert document == report and list(document) == list(report), solution


def random_text(rng):
    """A random instance: few exams, periods, rooms and students, so that every
    term and constraint (self coincidence and repeats included) occurs."""
    exams, periods, rooms = rng.randint(1, 9), rng.randint(1, 6), rng.randint(1, 3)
    lines = [f"[Exams:{exams}]"]
    for _ in range(exams):
        students = [rng.randint(0, 12) for _ in range(rng.randint(0, 6))]
        lines.append(", ".join(map(str, [rng.choice([60, 90, 120])] + students)))
    lines.append(f"[Periods:{periods}]")
    for p in range(periods):
        day = 1 + p * rng.randint(1, 3) // periods
        lines.append(f"{day:02}:05:2030, 09:00:00, {rng.choice([60, 90, 120])}, {rng.randint(0, 9)}")
    lines.append(f"[Rooms:{rooms}]")
    lines += [f"{rng.randint(0, 8)}, {rng.randint(0, 5)}" for _ in range(rooms)]
    lines.append("[PeriodHardConstraints]")
    for _ in range(rng.randint(0, 6)):
        kind = rng.choice(["EXAM_COINCIDENCE", "EXCLUSION", "AFTER"])
        lines.append(f"{rng.randrange(exams)}, {kind}, {rng.randrange(exams)}")
    lines.append("[RoomHardConstraints]")
    lines += [f"{rng.randrange(exams)}, ROOM_EXCLUSIVE" for _ in range(rng.randint(0, 3))]
    lines += ["[InstitutionalWeightings]", f"TWOINAROW, {rng.randint(0, 9)}",
              f"TWOINADAY, {rng.randint(0, 9)}", f"PERIODSPREAD, {rng.randint(0, 4)}",
              f"NONMIXEDDURATIONS, {rng.randint(0, 9)}",
              f"FRONTLOAD, {rng.randint(0, 10)}, {rng.randint(0, 3)}, {rng.randint(0, 9)}"]
    return "\n".join(lines) + "\n"


def random_placement(rng, instance):
    if rng.random() < 0.15:
        return (-1, -1)
    return (rng.randrange(instance.period_count), rng.randrange(instance.room_count))


def test_deltas_are_exact_along_random_walks(rng):
    for case in range(60):
        instance = itc.Instance.from_text(random_text(rng), f"r{case}.exam")
        exams = instance.exam_count
        timetable = itc.Timetable(instance, [random_placement(rng, instance)
                                             for _ in range(rng.randint(0, exams))])
        for step in range(40):
            before = timetable.cost.terms()
            kind = rng.randrange(3)
            exam = rng.randrange(exams)
            if kind == 0:
                period, room = random_placement(rng, instance)
                delta = timetable.move_delta(exam, period, room)
                timetable.move(exam, period, room)
            elif kind == 1 and timetable.placement(exam) != (-1, -1):
                room = rng.randrange(instance.room_count)
                delta = timetable.room_move_delta(exam, room)
                timetable.room_move(exam, room)
                assert timetable.placement(exam)[1] == room
            else:
                other = rng.randrange(exams)
                where = timetable.placement(exam), timetable.placement(other)
                delta = timetable.swap_delta(exam, other)
                timetable.swap(exam, other)
                assert (timetable.placement(other), timetable.placement(exam)) == where
            fresh = itc.Timetable(instance, timetable.placements).cost.terms()
            assert timetable.cost.terms() == fresh, (case, step)
            assert delta.terms() == {k: fresh[k] - before[k] for k in fresh}, (case, step)
            assert tuple(delta) == (timetable.cost.distance - sum(before[k] for k in itc.HARD_TERMS),
                                    timetable.cost.soft - sum(before[k] for k in itc.SOFT_TERMS))


def test_a_move_delta_leaves_the_timetable_alone(hand):
    timetable = itc.Timetable(hand, FEASIBLE)
    delta = timetable.move_delta(0, 2, 1)
    assert delta != (0, 0) and timetable.placements == FEASIBLE
    copied = timetable.copy()
    copied.move(0, 2, 1)
    assert copied.cost.terms() != timetable.cost.terms() and timetable.placement(0) == (1, 0)


def test_lists_and_arrays_are_one_assignment(hand, tmp_path):
    path = tmp_path / "a.sol"
    path.write_text("1, 0\n3, 1\n2, 1\n")  # exams 3 and 4 unplaced
    pairs = itc.read_solution(hand, path)
    assert pairs == [(1, 0), (3, 1), (2, 1), (-1, -1), (-1, -1)]
    periods, rooms = itc.read_solution(hand, str(path), arrays=True)
    assert periods.dtype == rooms.dtype == np.int32
    assert (list(periods), list(rooms)) == ([1, 3, 2, -1, -1], [0, 1, 1, -1, -1])
    assert itc.parse_solution(hand, path.read_text()) == pairs
    expected = itc.Timetable(hand, pairs).cost.terms()
    for assignment in [(periods, rooms), pairs[:3], [list(p) for p in pairs],
                       np.array(pairs, dtype=np.int64), (np.array([1, 3, 2], dtype=np.int32),
                                                         np.array([0, 1, 1], dtype=np.int32))]:
        timetable = itc.Timetable(hand, assignment)
        assert timetable.cost.terms() == expected
        assert timetable.placements == pairs
        assert list(timetable.periods) == list(periods) and list(timetable.rooms) == list(rooms)
    timetable = itc.Timetable(hand, pairs)
    assert timetable.text() == "1, 0\n3, 1\n2, 1\n"
    timetable.move(4, 0, 0)
    with pytest.raises(ValueError, match="exam 3 is unplaced before a placed exam"):
        timetable.text()
    timetable.move(3, 0, 1)
    timetable.write(tmp_path / "b.sol")
    assert itc.read_solution(hand, tmp_path / "b.sol") == timetable.placements


@pytest.mark.parametrize("assignment, error", [
    ([(0, 0)] * 6, IndexError),           # more exams than the instance
    ([(4, 0)], IndexError),               # period out of range
    ([(0, -1)], IndexError),              # half unplaced
    ([(0, 0, 0)], TypeError),
    ([0, 1], TypeError),
    ("0, 0", TypeError),
    ([(0, 2**40)], ValueError),
    ((np.zeros(2, np.int32), np.zeros(3, np.int32)), ValueError),
    ((np.zeros(2, np.int64), np.zeros(2, np.int64)), TypeError),
])
def test_assignments_that_are_refused(hand, assignment, error):
    with pytest.raises(error):
        itc.Timetable(hand, assignment)


@pytest.mark.parametrize("call", [
    lambda i, t: i.size(5),
    lambda i, t: i.students(-1),
    lambda i, t: i.capacity(2),
    lambda i, t: i.date(4),
    lambda i, t: t.placement(5),
    lambda i, t: t.move(5, 0, 0),
    lambda i, t: t.move_delta(0, 0, 2),
    lambda i, t: t.move_delta(0, -1, 0),
    lambda i, t: t.room_move(0, 2),
    lambda i, t: t.room_move_delta(4, 0),  # exam 4 is unplaced
    lambda i, t: t.swap(0, 5),
    lambda i, t: t.swap_delta(-1, 0),
])
def test_numbers_out_of_range_raise_index_error(hand, call):
    timetable = itc.Timetable(hand, FEASIBLE[:4])
    with pytest.raises(IndexError):
        call(hand, timetable)
    assert timetable.placements == FEASIBLE[:4] + [(-1, -1)]


def test_files_that_cannot_be_opened(tmp_path, hand):
    missing = tmp_path / "missing"
    for call in (lambda: itc.Instance.load(missing), lambda: itc.read_solution(hand, missing),
                 lambda: itc.evaluate(missing, missing)):
        with pytest.raises(exameval.OpenError) as caught:
            call()
        assert (caught.value.path, caught.value.status) == (str(missing), 1)
        assert isinstance(caught.value, OSError)
    with pytest.raises(exameval.Error) as caught:
        itc.Timetable(hand, FEASIBLE).write(tmp_path)  # a directory
    assert caught.value.status == 4


@pytest.mark.parametrize("text, line, message", [
    (HAND.replace("120, 6, 2, 6", "120, 6, x"), 5,
     "expected a student number (an integer from 0 to 2147483647), found 'x'"),
    (HAND.replace("[Exams:5]", "[Exams:6]"), 7,
     "expected 6 exam lines after line 1, found 5 before '[Periods:4]'"),
    (HAND.replace("1, EXCLUSION, 3", "1, EXCLUSION, 5"), 17,
     "expected an exam number from 0 to 4, found '5'"),
    (HAND.replace("TWOINADAY,3\n", ""), 28, "expected a TWOINADAY line, found the end of the file"),
], ids=["number", "count", "exam", "weight"])
def test_malformed_instances_name_file_and_line(text, line, message):
    with pytest.raises(exameval.InputError) as caught:
        itc.Instance.from_text(text, "mine.exam")
    error = caught.value
    assert (error.file, error.line, error.status) == ("mine.exam", line, 2)
    assert str(error) == f"mine.exam:{line}: {message}"


@pytest.mark.parametrize("text, line, message", [
    ("0, 0\n" * 6, 6, "expected the end of the file after 5 exams, found '0, 0'"),
    ("0, 0\n3, 2\n", 2, "expected a room from 0 to 1, found '2'"),
    ("0 0\n", 1, "expected 'PERIOD, ROOM', found '0 0'"),
])
def test_malformed_solutions_name_file_and_line(hand, tmp_path, text, line, message):
    path = tmp_path / "bad.sol"
    path.write_text(text)
    with pytest.raises(exameval.InputError) as caught:
        itc.read_solution(hand, path)
    assert (caught.value.file, caught.value.line) == (str(path), line)
    assert str(caught.value) == f"{path}:{line}: {message}"
