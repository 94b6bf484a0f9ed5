"""Type stubs of exameval.itc: the exam track of the 2007 International
Timetabling Competition, its exact cost and the exact change of each move."""

import os
from array import array
from typing import (Any, Callable, Iterable, Literal, NamedTuple, Optional, Sequence,
                    SupportsIndex, Union, overload)

Path = Union[str, os.PathLike[str]]
# An array the module returns: numpy.ndarray with numpy, array.array without.
Array = Any
# An int32 buffer: numpy.ndarray of dtype int32, array.array('i'), memoryview.
Int32Buffer = Union[memoryview, array, Any]
Placement = tuple[int, int]  # (period, room); (-1, -1) when unplaced
# Indexed by exam: (period, room) pairs, or a tuple of two int32 buffers
# (periods, rooms) of one length.
Assignment = Union[Sequence[Sequence[SupportsIndex]], tuple[Int32Buffer, Int32Buffer]]

COST_TERMS: tuple[str, ...]
HARD_TERMS: tuple[str, ...]
SOFT_TERMS: tuple[str, ...]

class Cost(NamedTuple):
    """(distance, soft), compared distance first; terms() has every component."""
    distance: int
    soft: int
    def terms(self) -> dict[str, int]:
        """The 15 components by the names of COST_TERMS, in order. ValueError for a
        Cost built by hand from distance and soft."""

class Weights(NamedTuple):
    two_in_a_row: int
    two_in_a_day: int
    period_spread: int
    non_mixed_durations: int
    front_load_largest: int
    front_load_last: int
    front_load: int

class SolveProgress(NamedTuple):
    """What solve's progress function sees, about once a second."""
    seconds: float
    moves: int
    moves_per_second: float
    best: Cost
    best_seconds: float
    searching: bool
    last: bool = ...

class SolveSummary(NamedTuple):
    """How a search went: solve(..., summary=True)'s second item."""
    seconds: float
    moves: int
    accepted: int
    best_seconds: float
    feasible_seconds: Optional[float]
    threads: int
    stopped: bool
    broken_pins: list[int]

class Instance:
    """An instance's read-only data; numbers out of range raise IndexError."""
    @staticmethod
    def load(path: Path) -> Instance:
        """OpenError (status 1), InputError (status 2, 'FILE:LINE: expected ...')."""
    @staticmethod
    def from_text(text: Union[str, bytes], name: str = "instance") -> Instance: ...
    @property
    def exam_count(self) -> int: ...
    @property
    def period_count(self) -> int: ...
    @property
    def room_count(self) -> int: ...
    @property
    def student_count(self) -> int: ...
    def duration(self, exam: int) -> int: ...
    def size(self, exam: int) -> int: ...
    def students(self, exam: int) -> Array:
        """Ascending, distinct; a read-only int64 view."""
    def neighbours(self, exam: int) -> Array:
        """The exams sharing students with exam, ascending; read-only int32."""
    def shared(self, exam: int) -> Array:
        """The students shared with each of neighbours(exam); read-only int32."""
    def front_loaded(self, exam: int) -> bool: ...
    def day(self, period: int) -> int: ...
    def date(self, period: int) -> str: ...
    def time(self, period: int) -> str: ...
    def period_duration(self, period: int) -> int: ...
    def period_penalty(self, period: int) -> int: ...
    def capacity(self, room: int) -> int: ...
    def room_penalty(self, room: int) -> int: ...
    @property
    def period_constraints(self) -> list[tuple[int, str, int, int]]:
        """(first, 'EXAM_COINCIDENCE' | 'EXCLUSION' | 'AFTER', second, line)."""
    @property
    def room_exclusive(self) -> list[int]: ...
    @property
    def weights(self) -> Weights: ...

class Timetable:
    """Exams in periods and rooms, with the exact Cost and exact move deltas.
    Out-of-range exams, periods or rooms raise IndexError."""
    def __init__(self, instance: Instance, assignment: Assignment) -> None: ...
    @property
    def instance(self) -> Instance: ...
    @property
    def cost(self) -> Cost: ...
    def placement(self, exam: int) -> Placement: ...
    @property
    def placements(self) -> list[Placement]: ...
    @property
    def periods(self) -> Array:
        """int32, indexed by exam, -1 when unplaced (a copy)."""
    @property
    def rooms(self) -> Array: ...
    def move_delta(self, exam: int, period: int, room: int) -> Cost: ...
    def move(self, exam: int, period: int, room: int) -> None:
        """(-1, -1) unplaces the exam."""
    def room_move_delta(self, exam: int, room: int) -> Cost: ...
    def room_move(self, exam: int, room: int) -> None:
        """Another room of the exam's period; IndexError for an unplaced exam."""
    def swap_delta(self, first: int, second: int) -> Cost: ...
    def swap(self, first: int, second: int) -> None: ...
    def text(self) -> str:
        """The solution file; ValueError when an exam before the last placed one is unplaced."""
    def write(self, path: Path) -> None:
        """As text(); Error (status 4) when the file cannot be written."""
    def copy(self) -> Timetable: ...
    def __copy__(self) -> Timetable: ...
    def __deepcopy__(self, memo: Any) -> Timetable: ...

@overload
def read_solution(instance: Instance, path: Path, *,
                  arrays: Literal[False] = ...) -> list[Placement]: ...
@overload
def read_solution(instance: Instance, path: Path, *,
                  arrays: Literal[True]) -> tuple[Array, Array]:
    """One (period, room) per exam, (-1, -1) past the file's last line; arrays=True:
    (periods, rooms) int32 arrays. OpenError (status 1), InputError (status 2)."""
@overload
def parse_solution(instance: Instance, text: Union[str, bytes], name: str = ..., *,
                   arrays: Literal[False] = ...) -> list[Placement]: ...
@overload
def parse_solution(instance: Instance, text: Union[str, bytes], name: str = ..., *,
                   arrays: Literal[True]) -> tuple[Array, Array]: ...
def evaluate(instance_path: Path, solution_path: Path) -> dict[str, Any]:
    """The dict of `exameval-itc --json`: distance, soft, hard {six counts},
    soft_terms {seven terms}, conflict_students, excess_seats."""

# An exam kept where start places it, or an (exam, period, room) triple.
Pin = Union[SupportsIndex, Sequence[SupportsIndex]]
Progress = Callable[[SolveProgress], Optional[bool]]

@overload
def solve(instance: Instance, seconds: Optional[float] = 60.0, steps: Optional[int] = None,
          threads: int = 0, seed: int = 1, start: Union[Assignment, Timetable, None] = None,
          fixed: Optional[Iterable[Pin]] = None, progress: Optional[Progress] = None, *,
          summary: Literal[False] = ...) -> Timetable:
    """The best timetable the library's search finds within the limits (None: no
    limit), every exam placed; progress may return False to stop; Ctrl-C stops it
    too. IndexError or ValueError for a start or pin outside the instance."""
@overload
def solve(instance: Instance, seconds: Optional[float] = 60.0, steps: Optional[int] = None,
          threads: int = 0, seed: int = 1, start: Union[Assignment, Timetable, None] = None,
          fixed: Optional[Iterable[Pin]] = None, progress: Optional[Progress] = None, *,
          summary: Literal[True]) -> tuple[Timetable, SolveSummary]:
    """The same, with how the search went."""
