// exameval.solve: the library's search, run without the GIL. Python reaches it
// only through the progress callback, which also turns Ctrl-C into a stop.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exameval/solve.hpp"
#include "python/arrays.h"
#include "python/bindings.h"
#include "python/errors.h"
#include "python/py_timetable.h"
#include "python/solve_arguments.h"
#include "python/solve_control.h"

namespace exameval::python {

namespace {

// The tags here supply only the text of the signature. Loose accepts any object, so solveFor has
// to test the types itself.
struct InstanceTag {
  static constexpr auto name = py::detail::const_name("exameval.Instance");
};
struct StartTag {
  static constexpr auto name = py::detail::const_name(
      "numpy.ndarray[int32] | array.array | Sequence[int] | exameval.Timetable | None");
};
struct FixedTag {
  static constexpr auto name = py::detail::const_name("Iterable[int | tuple[int, int]] | None");
};
struct ProgressTag {
  static constexpr auto name =
      py::detail::const_name("Callable[[exameval.SolveProgress], bool | None] | None");
};
struct ResultTag {
  static constexpr auto name = py::detail::const_name(
      "exameval.Timetable | tuple[exameval.Timetable, exameval.SolveSummary]");
};

// Returns a copy in each case, so the search, which runs without the GIL, never reads memory that
// Python code could change meanwhile. None gives an empty table.
std::vector<Period> startOf(py::handle value) {
  if (value.is_none()) return {};
  if (py::isinstance<PyTimetable>(value)) {
    PyTimetable& timetable = value.cast<PyTimetable&>();
    // Another thread may be inside move_deltas on this timetable without the GIL. The returned
    // vector is built before the lock is let go.
    const Lock lock(timetable.busy);
    const std::span<const Period> periods = timetable.timetable.periods();
    return {periods.begin(), periods.end()};
  }
  const Int32Vector table(value, "start");
  return {table.span().begin(), table.span().end()};
}

// fixed= as the library's pins: an exam 1 to exam_count alone (kept where
// start puts it, which must be a period of the timetable) or with a period.
std::vector<Pin> pinsOf(const Instance& instance, py::handle fixed,
                        const std::vector<Period>& start) {
  std::vector<Pin> pins;
  // Exam numbers start at 1 and serve directly as indexes, hence one slot more than there are
  // exams; slot 0 stays unused.
  PinnedOnce once(static_cast<std::size_t>(instance.examCount()) + 1);
  for (const PinItem& item : pinItems(fixed, 2, "(exam, period) pair")) {
    Pin pin;
    // Has to come first: the number is used below as an index into start and into once.
    pin.exam = numberAmong(item.exam, 1, instance.examCount(), item.where, "exam");
    if (item.at.empty()) {
      const auto slot = static_cast<std::size_t>(pin.exam);
      // The size is tested before the element is read, as start may be shorter than the exam list.
      // With start {-1, 4, -1} and 10 periods, exam 1 can be pinned by number, exam 2 has no
      // period and exam 3 lies past the end. Without a start, every pin by number is refused.
      if (slot >= start.size() || start[slot] < 0 || start[slot] >= instance.periodCount()) {
        throw py::value_error(item.where + ": exam " + std::to_string(pin.exam) +
                              " has no period in start to be kept in");
      }
    } else {
      // Periods count from 0, unlike exams.
      pin.period = numberAmong(item.at[0], 0, instance.periodCount(), item.where, "period");
    }
    // Refuses a second pin of the same exam even when both name the same period.
    once.mark(pin.exam, item.where);
    pins.push_back(pin);
  }
  return pins;
}

py::object progressObject(const SolveProgress& p) {
  // Looked up once, at the first call. release() gives up ownership and a handle has no
  // destructor, so no reference is dropped when statics are destroyed, possibly after the
  // interpreter has shut down.
  static const py::handle type =
      py::object(py::module_::import("exameval._types").attr("SolveProgress")).release();
  // The keywords must match the parameters of the Python class; a mismatch shows only at run time,
  // as a TypeError.
  return type(py::arg("seconds") = p.seconds, py::arg("moves") = p.moves,
              py::arg("moves_per_second") = p.movesPerSecond,
              py::arg("best") = costTuple(p.best.clashingExams, p.best.weightedSum),
              py::arg("best_penalty") = p.bestPenalty, py::arg("best_seconds") = p.bestSeconds,
              py::arg("current") = costTuple(p.current.clashingExams, p.current.weightedSum),
              py::arg("current_penalty") = p.currentPenalty, py::arg("searching") = p.searching,
              py::arg("last") = p.last);
}

py::object summaryObject(const SolveSummary& s) {
  static const py::handle type =
      py::object(py::module_::import("exameval._types").attr("SolveSummary")).release();
  // The cast of brokenPins to a Python list relies on pybind11/stl.h.
  return type(py::arg("seconds") = s.seconds, py::arg("moves") = s.moves,
              py::arg("accepted") = s.accepted, py::arg("best_seconds") = s.bestSeconds,
              py::arg("threads") = s.threads, py::arg("stopped") = s.stopped,
              py::arg("clashing_exams") = s.clashingExams, py::arg("clash_reason") = s.clashReason,
              py::arg("broken_pins") = py::cast(s.brokenPins));
}

// Works in three stages: check and copy every argument with the GIL held, search without it, then
// build the Python result with it again. A wrong argument therefore fails before any search time
// is spent.
Returned<ResultTag> solveFor(const Loose<InstanceTag>& instanceArgument,
                             const Loose<SecondsTag>& seconds, const Loose<StepsTag>& steps,
                             const Loose<CountTag>& threads, const Loose<CountTag>& seed,
                             const Loose<StartTag>& start, const Loose<ProgressTag>& progress,
                             const Loose<FixedTag>& fixed, const Loose<FlagTag>& withSummary) {
  if (!py::isinstance<Instance>(instanceArgument.object)) {
    throw py::type_error("instance: expected an exameval.Instance, found " +
                         typeName(instanceArgument.object));
  }
  // Refers to the C++ object inside the Python one, which the caller's argument keeps alive for
  // the whole call, also while the GIL is released.
  const Instance& instance = instanceArgument.object.cast<const Instance&>();
  SolveOptions options;
  limitsOf(seconds, steps, threads, seed).into(options);
  // Must precede pinsOf, which looks up in this table the exams pinned by number alone.
  options.start = startOf(start.object);
  requireCallable(progress.object);
  options.fixed = pinsOf(instance, fixed.object, options.start);
  // Read now rather than where it is used, so that a wrong summary= does not surface only after
  // the search.
  const bool wantSummary = flagOf(withSummary.object, "summary");
  SolveControl control(progress.object);
  // The search calls this without holding the GIL, while progressObject creates Python objects. So
  // control receives a function that builds the object, not the finished object. Both captures are
  // by reference: control outlives the search, and p is used only during the call.
  options.progress = [&control](const SolveProgress& p) {
    return control([&p] { return progressObject(p); });
  };

  // Declared outside the block because the result is needed after the GIL is back; the optional
  // lets it start out empty.
  std::optional<Timetable> best;
  SolveSummary summary;
  {
    // The inner block sets where the GIL returns: before finish() and the casts below, and also
    // when solve throws.
    const py::gil_scoped_release release;
    best.emplace(solve(instance, options, &summary));
  }
  // Comes before the result is built, so an exception thrown here discards the timetable found.
  control.finish();
  // PyTimetable holds a mutex and can be neither copied nor moved, so it is created on the heap
  // and Python takes over the pointer.
  py::object timetable = py::cast(std::make_unique<PyTimetable>(std::move(*best)));
  if (!wantSummary) return {std::move(timetable)};
  return {py::make_tuple(std::move(timetable), summaryObject(summary))};
}

}  // namespace

// The defaults go through the same checks as values from the caller. The 60-second default also
// holds when only steps is given, so a run that must end by its steps needs seconds=None or a
// larger limit. fixed and summary follow kw_only and cannot be passed by position.
void bindSolve(py::module_& module) {
  module.def("solve", &solveFor, py::arg("instance"), py::arg("seconds") = 60.0,
             py::arg("steps") = py::none(), py::arg("threads") = 0, py::arg("seed") = 1,
             py::arg("start") = py::none(), py::arg("progress") = py::none(), py::kw_only(),
             py::arg("fixed") = py::none(), py::arg("summary") = false,
             R"(Searches for a timetable of low penalty and returns the best found, a
Timetable with every exam 1 to exam_count in a period 0 to period_count - 1
(without a clash wherever a clash-free timetable was found). The search runs
on `threads` threads (0: the CPUs this process may run on) without the GIL.

It ends when `seconds` of wall-clock time (a number above 0, or None for no
limit) or `steps` (moves evaluated per thread, an int from 1, or None) run
out, when progress returns a false value other than None, or on Ctrl-C: each
time the best timetable so far is returned. The same seed (an int from 0 to
2**64 - 1), steps and threads give the same timetable whenever the steps end
the search; a time limit alone may not.

start: a period table indexed by exam number (as Timetable takes it) or a
Timetable to start from; exams it leaves unplaced or outside the timetable are
placed by the search. None: from nothing.

fixed: the exams the search never moves, each an exam number (kept in the
period start gives it) or an (exam, period) pair. An exam outside 1 to
exam_count or a period outside the timetable raises IndexError; an exam pinned
twice, or pinned by number where start gives it no period, ValueError. Pins
that clash with each other clash in the result (summary.broken_pins).

summary=True returns (timetable, exameval.SolveSummary): seconds, moves,
accepted, best_seconds, threads, stopped (ended by progress or Ctrl-C before
its limits), clashing_exams and clash_reason (why exams still clash, '' when
none do), broken_pins (pinned exams that clash, ascending).

progress(p) is called about once a second with the GIL held, p an
exameval.SolveProgress (seconds, moves, moves_per_second, best, best_penalty,
best_seconds, current, current_penalty, searching, last: the call after the
search ended). An exception raised in it stops the search and is raised by
solve; KeyboardInterrupt, as Ctrl-C, stops it and the best timetable is
returned. Ctrl-C is seen at those calls (also without a progress function),
so it takes up to a second.

Raises TypeError or ValueError naming the argument for a wrong one.)");
}

}  // namespace exameval::python
