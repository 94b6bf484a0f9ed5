"""exameval.itc: the exam track of the 2007 International Timetabling
Competition. Exams with durations sit in rooms with capacities; periods have
dates, durations and penalties; an instance states hard constraints and seven
weighted soft terms. The exact cost of a timetable, every component of it, and
the exact change of each move.

    from exameval import itc
    instance = itc.Instance.load("exam_comp_set4.exam")
    timetable = itc.Timetable(instance, itc.read_solution(instance, "set4.sol"))
    timetable.cost                    # Cost(distance=0, soft=15649)
    timetable.cost.terms()            # {'unplaced': 0, ..., 'excess_seats': 0}
    delta = timetable.move_delta(7, 3, 0)   # exam 7 to period 3, room 0
    if delta < (0, 0):
        timetable.move(7, 3, 0)
    itc.evaluate("exam_comp_set4.exam", "set4.sol")   # the dict of exameval-itc --json
    best = itc.solve(instance, seconds=60)              # the library's search, on every core

Exams, periods and rooms are numbered from 0 in file order; an unplaced exam
is at (-1, -1). Costs compare as tuples: distance to feasibility first, then
the soft cost.
"""

from typing import NamedTuple, Optional

from exameval._core import itc as _core

Instance = _core.Instance
Timetable = _core.Timetable
read_solution = _core.read_solution
parse_solution = _core.parse_solution
evaluate = _core.evaluate
solve = _core.solve

#: The names of the cost's components, in the order of Cost.terms(): the six
#: hard counts, the seven soft terms, then conflict_students and excess_seats.
COST_TERMS = tuple(name for name, _, _ in _core.COST_TERMS)
#: The names of the hard counts (their sum is the distance) and of the soft terms.
HARD_TERMS = tuple(name for name, hard, _ in _core.COST_TERMS if hard)
SOFT_TERMS = tuple(name for name, _, soft in _core.COST_TERMS if soft)


class _CostPair(NamedTuple):
    distance: int
    soft: int


class Cost(_CostPair):
    """The cost of a timetable, or the change a move makes: the named tuple
    (distance, soft), which compares as the competition ranks (distance first),
    carrying every component for terms(). Equality and order look at distance
    and soft alone; compare terms() for the components."""

    def terms(self) -> "dict[str, int]":
        """Every component by name, in the order of COST_TERMS."""
        components = self.__dict__.get("_components")
        if components is None:
            raise ValueError("this Cost was built from distance and soft alone: no terms")
        return dict(zip(COST_TERMS, components))


class Weights(NamedTuple):
    """An instance's [InstitutionalWeightings]: period_spread is a gap in
    periods; FRONTLOAD's front_load_largest exams in its front_load_last
    periods cost front_load each."""

    two_in_a_row: int
    two_in_a_day: int
    period_spread: int
    non_mixed_durations: int
    front_load_largest: int
    front_load_last: int
    front_load: int


class SolveProgress(NamedTuple):
    """What solve's progress function sees, about once a second: seconds since
    solve began; moves evaluated over all threads, and per second since the
    previous call; the best timetable's Cost and when it was found; searching,
    False while the first timetable is being built; last, True in the call
    after the search ended."""

    seconds: float
    moves: int
    moves_per_second: float
    best: Cost
    best_seconds: float
    searching: bool
    last: bool = False


class SolveSummary(NamedTuple):
    """How a search went, from solve(..., summary=True): the seconds of the
    whole call; moves evaluated and moves applied, over all threads; when the
    returned timetable was found, and when a feasible timetable was first held
    (None: never); the threads used; stopped, True when progress or Ctrl-C
    ended the search before its limits; the pinned exams that take part in a
    hard violation of the returned timetable, ascending."""

    seconds: float
    moves: int
    accepted: int
    best_seconds: float
    feasible_seconds: Optional[float]
    threads: int
    stopped: bool
    broken_pins: "list[int]"


__all__ = [
    "COST_TERMS",
    "Cost",
    "HARD_TERMS",
    "Instance",
    "SOFT_TERMS",
    "SolveProgress",
    "SolveSummary",
    "Timetable",
    "Weights",
    "evaluate",
    "parse_solution",
    "read_solution",
    "solve",
]
