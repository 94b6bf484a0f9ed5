// exameval.itc.solve: the exam track's search, run without the GIL, as
// exameval.solve runs the first family's: Python is reached only through the
// progress callback, which also turns Ctrl-C into a stop.
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exameval/itc.hpp"
#include "python/itc_binding.h"
#include "python/solve_arguments.h"
#include "python/solve_control.h"

namespace exameval::python {

namespace {

using itc::Instance;
using itc::Placement;

// Runs the exam-track search for Python. The arguments arrive unconverted and are checked in
// solveFor before the search starts, so that messages can name the argument and the entry; the tag
// types supply the text that signatures show for them. The start is read before the pins, since a
// pin given as a bare exam number refers to it. The search then runs without the GIL and comes
// back to Python through the progress callback, after which the timetable, and on request a
// summary, is built.
struct InstanceTag {
  static constexpr auto name = py::detail::const_name("exameval.itc.Instance");
};
// Text for the signature; which values are accepted is decided by startOf.
struct StartTag {
  static constexpr auto name = py::detail::const_name(
      "Sequence[tuple[int, int]] | tuple[numpy.ndarray[int32], numpy.ndarray[int32]] | "
      "exameval.itc.Timetable | None");
};
// The forms named here are told apart in pinsOf: an exam alone, or an exam with its period and
// room.
struct FixedTag {
  static constexpr auto name =
      py::detail::const_name("Iterable[int | tuple[int, int, int]] | None");
};
struct ProgressTag {
  static constexpr auto name =
      py::detail::const_name("Callable[[exameval.itc.SolveProgress], bool | None] | None");
};
// Two result types, since the summary flag decides whether the timetable comes alone or in a
// tuple.
struct ResultTag {
  static constexpr auto name = py::detail::const_name(
      "exameval.itc.Timetable | tuple[exameval.itc.Timetable, exameval.itc.SolveSummary]");
};

// Checked here rather than by the search, so that the error names the entry.
std::vector<Placement> startOf(const Instance& instance, py::handle value) {
  // An empty start leaves every exam to the search.
  if (value.is_none()) return {};
  if (py::isinstance<itc::Timetable>(value)) {
    const std::span<const Placement> placements = value.cast<const itc::Timetable&>().placements();
    // A copy, so the search keeps its own placements while the GIL is released and other Python
    // code may run.
    return {placements.begin(), placements.end()};
  }
  // In the array form the two buffers are the items of start itself, hence the names start[0] and
  // start[1] in messages.
  std::vector<Placement> start = placementsOf(value, "start", "start[0]", "start[1]");
  // Fewer entries than exams are accepted: the exams past the end count as unplaced.
  if (start.size() > static_cast<std::size_t>(instance.examCount())) {
    throw py::index_error("start: " + std::to_string(start.size()) + " placements for " +
                          std::to_string(instance.examCount()) + " exams");
  }
  for (std::size_t e = 0; e < start.size(); ++e) {
    const Placement at = start[e];
    // Skips an exam only when both numbers are -1. A half-placed entry such as (-1, 3) goes on to
    // the period test and is refused.
    if (at == Placement{}) continue;
    const std::string where = "start[" + std::to_string(e) + "]";
    const char* unplaced = " (both -1 leave the exam to the search)";
    // Periods count from 0, so with 10 periods the last one is 9, and 10 is refused with 'not
    // among 0 to 9'.
    if (at.period < 0 || at.period >= instance.periodCount()) {
      throw py::index_error(where + ": period " + std::to_string(at.period) +
                            " is not among 0 to " + std::to_string(instance.periodCount() - 1) +
                            unplaced);
    }
    if (at.room < 0 || at.room >= instance.roomCount()) {
      throw py::index_error(where + ": room " + std::to_string(at.room) + " is not among 0 to " +
                            std::to_string(instance.roomCount() - 1) + unplaced);
    }
  }
  return start;
}

// fixed= as the library's pins: an exam alone (kept where start places it)
// or an (exam, period, room) triple.
std::vector<itc::Pin> pinsOf(const Instance& instance, py::handle fixed,
                             const std::vector<Placement>& start) {
  std::vector<itc::Pin> pins;
  PinnedOnce once(static_cast<std::size_t>(instance.examCount()));
  for (const PinItem& item : pinItems(fixed, 3, "(exam, period, room) triple")) {
    itc::Pin pin;
    // Checked first, because the number is used below as an index into start and into once.
    pin.exam = numberAmong(item.exam, 0, instance.examCount(), item.where, "exam");
    if (item.at.empty()) {
      const auto slot = static_cast<std::size_t>(pin.exam);
      // The size test must come before the lookup, as start may be shorter than the exam count or
      // empty.
      if (slot >= start.size() || !start[slot].placed()) {
        throw py::value_error(item.where + ": exam " + std::to_string(pin.exam) +
                              " has no placement in start to be kept at");
      }
    } else {
      // For a triple the pin carries its own place. For an exam alone pin.at keeps its default,
      // unplaced, and the place is the one in start.
      pin.at.period = numberAmong(item.at[0], 0, instance.periodCount(), item.where, "period");
      pin.at.room = numberAmong(item.at[1], 0, instance.roomCount(), item.where, "room");
    }
    // Comes after the range check, since once has room for exactly the instance's exams.
    once.mark(pin.exam, item.where);
    pins.push_back(pin);
  }
  return pins;
}

// Gives up its reference on purpose, so the handle stays valid for the rest of the process. The
// callers keep it in a static, which makes the import happen at first use and not while the
// package is still loading.
py::handle itcType(const char* name) {
  return py::object(py::module_::import("exameval.itc").attr(name)).release();
}

// Creates Python objects and may import a module, so it must run with the GIL held.
py::object progressObject(const itc::SolveProgress& p) {
  static const py::handle type = itcType("SolveProgress");
  return type(py::arg("seconds") = p.seconds, py::arg("moves") = p.moves,
              py::arg("moves_per_second") = p.movesPerSecond, py::arg("best") = itcCost(p.best),
              py::arg("best_seconds") = p.bestSeconds, py::arg("searching") = p.searching,
              py::arg("last") = p.last);
}

py::object summaryObject(const itc::SolveSummary& s) {
  static const py::handle type = itcType("SolveSummary");
  return type(py::arg("seconds") = s.seconds, py::arg("moves") = s.moves,
              py::arg("accepted") = s.accepted, py::arg("best_seconds") = s.bestSeconds,
              py::arg("feasible_seconds") =
                  s.feasibleSeconds < 0 ? py::none() : py::cast(s.feasibleSeconds),
              py::arg("threads") = s.threads, py::arg("stopped") = s.stopped,
              py::arg("broken_pins") = py::cast(s.brokenPins));
}

Returned<ResultTag> solveFor(const Loose<InstanceTag>& instanceArgument,
                             const Loose<SecondsTag>& seconds, const Loose<StepsTag>& steps,
                             const Loose<CountTag>& threads, const Loose<CountTag>& seed,
                             const Loose<StartTag>& start, const Loose<FixedTag>& fixed,
                             const Loose<ProgressTag>& progress,
                             const Loose<FlagTag>& withSummary) {
  // Tested by hand because the argument is accepted as any object: a failing cast below would give
  // a general cast error without the argument's name.
  if (!py::isinstance<Instance>(instanceArgument.object)) {
    throw py::type_error("instance: expected an exameval.itc.Instance, found " +
                         typeName(instanceArgument.object));
  }
  // A reference into the Python object, which the caller's argument keeps alive until the call
  // returns, also while the GIL is released.
  const Instance& instance = instanceArgument.object.cast<const Instance&>();
  itc::SolveOptions options;
  limitsOf(seconds, steps, threads, seed).into(options);
  options.start = startOf(instance, start.object);
  // Must follow the line above: pins given by exam number look up their place in options.start.
  options.fixed = pinsOf(instance, fixed.object, options.start);
  requireCallable(progress.object);
  // Read before the search, so a wrong flag is reported at once and not after a minute of
  // searching.
  const bool wantSummary = flagOf(withSummary.object, "summary");
  SolveControl control(progress.object);
  // The search calls this while the GIL is released, so it passes control a function that builds
  // the object, not the object itself. Both lambdas capture by reference; control and p must
  // outlive the calls, which they do because solve ends before this function returns.
  options.progress = [&control](const itc::SolveProgress& p) {
    return control([&p] { return progressObject(p); });
  };

  // Declared outside the block so that the result survives it, and optional so that no timetable
  // has to exist before the search delivers one.
  std::optional<itc::Timetable> best;
  itc::SolveSummary summary;
  {
    const py::gil_scoped_release release;
    best.emplace(itc::solve(instance, options, &summary));
  }
  // Needs the GIL, so it stands after the block, and before the result is built: an exception from
  // progress has to be raised in place of a timetable.
  control.finish();
  py::object timetable = py::cast(std::move(*best));
  // The summary is filled in by the search either way; without the flag it is simply not
  // converted.
  if (!wantSummary) return {std::move(timetable)};
  return {py::make_tuple(std::move(timetable), summaryObject(summary))};
}

}  // namespace

void bindItcSolve(py::module_& itc) {
  // The Python defaults stand here: 60 seconds, no step limit, seed 1. summary follows kw_only, so
  // it cannot be passed by position.
  itc.def("solve", &solveFor, py::arg("instance"), py::arg("seconds") = 60.0,
          py::arg("steps") = py::none(), py::arg("threads") = 0, py::arg("seed") = 1,
          py::arg("start") = py::none(), py::arg("fixed") = py::none(),
          py::arg("progress") = py::none(), py::kw_only(), py::arg("summary") = false,
          R"(Searches for a timetable of least cost and returns the best found, a
Timetable with every exam placed: feasible whenever the search found a
feasible timetable, else at the least distance found. The search runs on
`threads` threads (0: the CPUs this process may run on) without the GIL.

It ends when `seconds` of wall-clock time (a number above 0, or None for no
limit) or `steps` (moves evaluated per thread, an int from 1, or None) run
out, when progress returns a false value other than None, or on Ctrl-C: each
time the best timetable so far is returned. The same seed (an int from 0 to
2**64 - 1), steps and threads give the same timetable whenever the steps end
the search; a time limit alone may not.

start: the placements to start from, indexed by exam, in any form Timetable
takes (read_solution's list of (period, room) pairs or its two arrays), or a
Timetable; exams it leaves at (-1, -1) are placed by the search. None: from
nothing. An entry outside the instance, or more entries than exams, raise
IndexError.

fixed: the exams the search never moves, each an exam number (kept where
start places it) or an (exam, period, room) triple. An exam, period or room
outside the instance raises IndexError; an exam pinned twice, or pinned by
number where start leaves it unplaced, ValueError. Pins that cannot all be
kept feasibly take part in hard violations (summary.broken_pins).

summary=True returns (timetable, exameval.itc.SolveSummary): seconds, moves,
accepted, best_seconds, feasible_seconds (when a feasible timetable was first
held, None if never), threads, stopped (ended by progress or Ctrl-C before its
limits), broken_pins (pinned exams in a hard violation, ascending).

progress(p) is called about once a second with the GIL held, p an
exameval.itc.SolveProgress (seconds, moves, moves_per_second, best (a Cost),
best_seconds, searching, last: the call after the search ended). An exception
raised in it stops the search and is raised by solve; KeyboardInterrupt, as
Ctrl-C, stops it and the best timetable is returned. Ctrl-C is seen at those
calls (also without a progress function), so it takes up to a second.

Raises TypeError or ValueError naming the argument for a wrong one.)");
}

}  // namespace exameval::python
