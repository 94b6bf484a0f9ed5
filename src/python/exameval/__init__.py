"""exameval: the exact proximity penalty of examination timetables, the exact
change of each move, and the report of exameval-report, from Python.

    import exameval
    instance = exameval.Instance.load("examples/t1")
    timetable = exameval.Timetable(instance, exameval.read_solution(instance, "examples/t1.sol"))
    timetable.penalty_text()          # '5.333333', the digits exameval prints
    timetable.move_delta(2, 3)        # Cost(clashing_exams=0, weighted_sum=-24)
    best = exameval.solve(instance, seconds=10)   # the library's search, on every core

Period tables are indexed by exam number (index 0 is exam 0, which the penalty
never evaluates) and taken from any int32 buffer (a numpy array of dtype int32,
array.array('i'), a memoryview) without a copy, or from a sequence of ints.
Arrays that the module returns are numpy arrays when numpy can be imported, and
array.array otherwise.
"""

from exameval._types import Cost, Error, InputError, OpenError, SolveProgress, SolveSummary
from exameval._core import (
    Instance,
    Timetable,
    __version__,
    evaluate,
    format_penalty,
    penalty_text,
    read_solution,
    report,
    solve,
)

__all__ = [
    "Cost",
    "Error",
    "InputError",
    "Instance",
    "OpenError",
    "SolveProgress",
    "SolveSummary",
    "Timetable",
    "evaluate",
    "format_penalty",
    "penalty_text",
    "read_solution",
    "report",
    "solve",
]

for _type in (Cost, Error, InputError, OpenError, SolveProgress, SolveSummary):
    _type.__module__ = __name__
del _type
