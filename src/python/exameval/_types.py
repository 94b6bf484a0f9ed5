"""The exceptions, the Cost tuple, SolveProgress and SolveSummary of exameval, defined in
Python so that they subclass OSError and ValueError and behave as tuples; the
C++ core raises and returns them."""

from typing import NamedTuple, Optional


class Cost(NamedTuple):
    """The exact form of a penalty, or of the change a move makes:
    penalty = (400000000 * clashing_exams + weighted_sum / records) / 2."""

    clashing_exams: int
    weighted_sum: int


class SolveProgress(NamedTuple):
    """What solve's progress function sees, about once a second: seconds since
    solve began; moves evaluated over all threads, and per second since the
    previous call; the best timetable's Cost, penalty (the double exameval
    prints for it) and when it was found; the Cost of the first chain's current
    timetable and its penalty; searching, False while the first clash-free
    timetable is being sought; last, True in the call after the search ended."""

    seconds: float
    moves: int
    moves_per_second: float
    best: Cost
    best_penalty: float
    best_seconds: float
    current: Cost
    current_penalty: float
    searching: bool
    last: bool = False


class SolveSummary(NamedTuple):
    """How a search went, from solve(..., summary=True): the seconds of the
    whole call; moves evaluated and moves applied, over all threads; when the
    returned timetable was found; the threads used; stopped, True when progress
    or Ctrl-C ended the search before its limits; the exams that still clash
    and what is known of why ('' when none do); the pinned exams that clash,
    ascending."""

    seconds: float
    moves: int
    accepted: int
    best_seconds: float
    threads: int
    stopped: bool
    clashing_exams: int
    clash_reason: str
    broken_pins: "list[int]"


class Error(Exception):
    """Every failure that exameval reports: str(error) is the exameval command's
    message and status the exit status it would end with."""

    status: int

    def __init__(self, message: str, *, status: int) -> None:
        super().__init__(message)
        self.status = status


class OpenError(Error, OSError):
    """An input file that cannot be opened: path is the file, status 10 for the
    period and solution files, 1 for the exam and enrolment files."""

    path: str

    def __init__(self, message: str, *, path: str, status: int) -> None:
        super().__init__(message, status=status)
        self.path = path


class InputError(Error, ValueError):
    """Content that cannot be evaluated: status 2 for anything malformed, 3 for
    exams left without a period. file and line name where, when the message
    names them, else they are None."""

    file: Optional[str]
    line: Optional[int]

    def __init__(self, message: str, *, status: int, file: Optional[str] = None,
                 line: Optional[int] = None) -> None:
        super().__init__(message, status=status)
        self.file = file
        self.line = line
