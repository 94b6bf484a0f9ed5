"""Type stubs of exameval: the exact proximity penalty of examination
timetables, the exact change of each move, and exameval-report's report."""

import os
from array import array
from typing import (Any, Callable, Iterable, Literal, NamedTuple, Optional, Sequence,
                    SupportsIndex, Union, overload)

# Any int32 buffer (numpy.ndarray of dtype int32, array.array('i'), memoryview)
# or a sequence of ints.
Periods = Union[memoryview, array, Sequence[SupportsIndex], Any]
# An array the module returns: numpy.ndarray with numpy, array.array without.
Array = Any
Path = Union[str, os.PathLike[str]]

__version__: str

class Cost(NamedTuple):
    """penalty = (400000000 * clashing_exams + weighted_sum / records) / 2."""
    clashing_exams: int
    weighted_sum: int

class SolveProgress(NamedTuple):
    """What solve's progress function sees, about once a second."""
    seconds: float
    moves: int
    moves_per_second: float
    best: Cost
    best_penalty: float
    best_seconds: float
    current: Cost
    current_penalty: float
    searching: bool
    last: bool = ...

class SolveSummary(NamedTuple):
    """How a search went: solve(..., summary=True)'s second item."""
    seconds: float
    moves: int
    accepted: int
    best_seconds: float
    threads: int
    stopped: bool
    clashing_exams: int
    clash_reason: str
    broken_pins: list[int]

class Error(Exception):
    """Every failure exameval reports: the command's message and exit status."""
    status: int
    def __init__(self, message: str, *, status: int) -> None: ...

class OpenError(Error, OSError):
    """A file that cannot be opened (status 10 or 1)."""
    path: str
    def __init__(self, message: str, *, path: str, status: int) -> None: ...

class InputError(Error, ValueError):
    """Content that cannot be evaluated (status 2, or 3 for unplaced exams)."""
    file: Optional[str]
    line: Optional[int]
    def __init__(self, message: str, *, status: int, file: Optional[str] = ...,
                 line: Optional[int] = ...) -> None: ...

class Instance:
    """The read-only data of one instance, shared by its timetables and threads."""
    @staticmethod
    def load(base: Path) -> Instance:
        """Reads BASE.RES, BASE.exm and BASE.stu as exameval does."""
    @staticmethod
    def from_text(res: Union[str, bytes], exm: Union[str, bytes], stu: Union[str, bytes],
                  name: str = "instance") -> Instance:
        """The same from the files' contents; messages name NAME.RES and so on."""
    @property
    def period_count(self) -> int: ...
    @property
    def exam_count(self) -> int: ...
    @property
    def record_count(self) -> int: ...
    @property
    def exam_limit(self) -> int: ...
    def conflicts(self, exam: int) -> tuple[Array, Array]:
        """(exams int32, counts int64): the exams sharing records with exam."""
    def penalty(self, periods: Periods) -> float:
        """The penalty exameval would print for a period table, bit for bit."""
    def penalties(self, solutions: Any, threads: int = 0) -> Array:
        """penalty() of each row of a 2-D int32 array, on several threads (float64)."""
    def compare(self, a: Sequence[int], b: Sequence[int]) -> int:
        """-1, 0 or 1 as cost a stands for a lower, equal or higher penalty than b."""

class Timetable:
    """A mutable assignment of periods with its exact cost and move deltas."""
    def __init__(self, instance: Instance, periods: Periods) -> None: ...
    @property
    def instance(self) -> Instance: ...
    def period(self, exam: int) -> int: ...
    @property
    def periods(self) -> Array:
        """A read-only view of the timetable's own table (memoryview without numpy)."""
    @property
    def cost(self) -> Cost: ...
    @property
    def unplaced_count(self) -> int: ...
    def penalty(self) -> float: ...
    def penalty_text(self) -> str: ...
    def write(self, path: Path) -> None: ...
    def move_delta(self, exam: int, period: int) -> Cost: ...
    def move(self, exam: int, period: int) -> None: ...
    def swap_delta(self, first: int, second: int) -> Cost: ...
    def swap(self, first: int, second: int) -> None: ...
    def kempe_chain(self, exam: int, period: int) -> list[int]: ...
    def kempe_delta(self, exam: int, period: int) -> Cost: ...
    def kempe(self, exam: int, period: int) -> None: ...
    def move_deltas(self, exams: Periods, periods: Periods) -> tuple[Array, Array]:
        """(clashing_exams, weighted_sum) int64 arrays: the delta of each move."""
    def copy(self) -> Timetable: ...
    def __copy__(self) -> Timetable: ...
    def __deepcopy__(self, memo: Any) -> Timetable: ...

def evaluate(base: Path) -> float:
    """The penalty `exameval BASE` prints, as its double."""
def penalty_text(base: Path) -> str:
    """The digits `exameval BASE` prints."""
def format_penalty(penalty: float) -> str:
    """exameval's printing rule."""
def read_solution(instance: Instance, path: Path) -> Array:
    """The period table (int32) that exameval takes from a solution file."""
def report(base: Path, top: int = 10) -> dict[str, Any]:
    """The document of `exameval-report BASE --json --top TOP`."""
# An exam kept where start puts it, or an (exam, period) pair.
Pin = Union[SupportsIndex, Sequence[SupportsIndex]]
Progress = Callable[[SolveProgress], Optional[bool]]

@overload
def solve(instance: Instance, seconds: Optional[float] = 60.0, steps: Optional[int] = None,
          threads: int = 0, seed: int = 1, start: Union[Periods, Timetable, None] = None,
          progress: Optional[Progress] = None, *, fixed: Optional[Iterable[Pin]] = None,
          summary: Literal[False] = ...) -> Timetable:
    """The best timetable the library's search finds within the limits (None: no
    limit); progress may return False to stop; Ctrl-C stops it too. fixed: exams
    the search never moves; IndexError or ValueError for a wrong pin."""
@overload
def solve(instance: Instance, seconds: Optional[float] = 60.0, steps: Optional[int] = None,
          threads: int = 0, seed: int = 1, start: Union[Periods, Timetable, None] = None,
          progress: Optional[Progress] = None, *, fixed: Optional[Iterable[Pin]] = None,
          summary: Literal[True]) -> tuple[Timetable, SolveSummary]:
    """The same, with how the search went."""
