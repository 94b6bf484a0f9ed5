// exameval.solve: the library's search, run without the GIL. Python reaches it
// only through the progress callback, which also turns Ctrl-C into a stop.
#include <pybind11/pybind11.h>

#include <cmath>
#include <cstdint>
#include <exception>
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

namespace exameval::python {

// Arguments taken as they come, each checked by solve itself so that its
// errors name the argument; the tag only names the type in the signature.
template <class Tag>
struct Loose {
  // A borrowed handle that owns no reference: it stays valid only while the call's arguments live,
  // which covers the whole of solveFor.
  pybind11::handle object;
};

struct InstanceTag {
  // A constant expression, as pybind11 puts the signature's text together at compile time.
  static constexpr auto name = pybind11::detail::const_name("exameval.Instance");
};
struct SecondsTag {
  static constexpr auto name = pybind11::detail::const_name("float | None");
};
struct StepsTag {
  static constexpr auto name = pybind11::detail::const_name("int | None");
};
// Serves both threads and seed: the tag names a type only, and their different ranges are set
// where solveFor reads them.
struct CountTag {
  static constexpr auto name = pybind11::detail::const_name("int");
};
struct StartTag {
  static constexpr auto name = pybind11::detail::const_name(
      "numpy.ndarray[int32] | array.array | Sequence[int] | exameval.Timetable | None");
};
struct ProgressTag {
  static constexpr auto name =
      pybind11::detail::const_name("Callable[[exameval.SolveProgress], bool | None] | None");
};

}  // namespace exameval::python

namespace pybind11::detail {

// Loading accepts every object, so a wrong type is never refused during argument conversion, where
// pybind11 would raise its general message about incompatible arguments.
template <class Tag>
struct type_caster<exameval::python::Loose<Tag>> {
  PYBIND11_TYPE_CASTER(exameval::python::Loose<Tag>, Tag::name);
  bool load(handle source, bool /*convert*/) {
    value.object = source;
    return true;
  }
};

}  // namespace pybind11::detail

namespace exameval::python {

namespace {

// The bare class name without its module, as in "found str".
std::string typeName(py::handle object) {
  return py::str(py::type::handle_of(object).attr("__name__"));
}

// An int argument (bool and float refused, objects with __index__ taken) as a
// Python int.
py::int_ integerOf(py::handle value, const char* name, const std::string& expected) {
  // bool has to be refused by name: it is a subclass of int, so PyNumber_Index would accept True
  // as 1.
  if (!PyBool_Check(value.ptr()) && !PyFloat_Check(value.ptr())) {
    PyObject* number = PyNumber_Index(value.ptr());
    // PyNumber_Index returns a new reference, so it is stolen; borrowing it would leak one int per
    // call.
    if (number != nullptr) return py::reinterpret_steal<py::int_>(number);
    // The error of PyNumber_Index is dropped, so that the TypeError below, which names the
    // argument, is the one raised.
    PyErr_Clear();
  }
  throw py::type_error(std::string(name) + ": expected " + expected + ", found " + typeName(value));
}

// May be entered with an OverflowError pending, as from unsignedIn. It is cleared first, because
// str(number) calls into Python and must not run with an exception set.
[[noreturn]] void outOfRange(const char* name, const std::string& expected, py::handle number) {
  PyErr_Clear();
  throw py::value_error(std::string(name) + ": expected " + expected + ", found " +
                        std::string(py::str(number)));
}

// Takes ints from low to 2**63 - 1. With low 1, a value of 0 converts but fails wide < low, while
// 2**63 sets overflow to 1 without raising; both end in the same ValueError.
std::int64_t signedIn(py::handle value, const char* name, std::int64_t low) {
  const std::string expected = "an int from " + std::to_string(low) + " to 2**63 - 1";
  const py::int_ number = integerOf(value, name, expected);
  int overflow = 0;
  const long long wide = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (overflow != 0 || wide < low) outOfRange(name, expected, number);
  return wide;
}

// From 0 to 2**bits - 1.
std::uint64_t unsignedIn(py::handle value, const char* name, int bits) {
  const std::string expected = "an int from 0 to 2**" + std::to_string(bits) + " - 1";
  const py::int_ number = integerOf(value, name, expected);
  const unsigned long long wide = PyLong_AsUnsignedLongLong(number.ptr());  // negative: an error
  // The bits < 64 test comes first because shifting a 64-bit value by 64 is undefined. With bits
  // 32, 2**32 - 1 shifts to 0 and passes, while 2**32 shifts to 1 and is refused. For 64 bits the
  // conversion's own overflow error is the whole check.
  if (PyErr_Occurred() != nullptr || (bits < 64 && wide >> bits != 0)) {
    outOfRange(name, expected, number);
  }
  return wide;
}

// None and infinity both become 0, the value for no limit. A 0 given by the caller is refused
// instead, so it can't turn into an endless search unnoticed.
double secondsOf(py::handle value) {
  if (value.is_none()) return 0;  // the library's "no limit"
  if (PyBool_Check(value.ptr()) || !(PyFloat_Check(value.ptr()) || PyIndex_Check(value.ptr()))) {
    throw py::type_error("seconds: expected a number or None, found " + typeName(value));
  }
  const double seconds = PyFloat_AsDouble(value.ptr());
  // Written as !(seconds > 0) so that NaN, which fails every comparison, is refused too. An int
  // too large for a double, such as 10**400, leaves an error pending and also ends in the
  // ValueError.
  if (PyErr_Occurred() != nullptr || !(seconds > 0)) {
    outOfRange("seconds", "a number above 0 or None", value);
  }
  return std::isinf(seconds) ? 0 : seconds;
}

// Returns a copy in every case, so the search never reads a caller's table after the GIL is
// released. An empty vector stands for no start.
std::vector<Period> startOf(py::handle value) {
  if (value.is_none()) return {};
  if (py::isinstance<PyTimetable>(value)) {
    PyTimetable& timetable = value.cast<PyTimetable&>();
    // Holding the GIL isn't enough here, since move_deltas works on a timetable without it. The
    // lock lasts until the returned vector has been filled.
    const Lock lock(timetable.busy);
    const std::span<const Period> periods = timetable.timetable.periods();
    return {periods.begin(), periods.end()};
  }
  const Int32Vector table(value, "start");
  return {table.span().begin(), table.span().end()};
}

// What the search's progress callback carries between the search and Python;
// touched with the GIL held only.
struct Control {
  py::handle progress;  // None or a callable
  py::handle progressType;
  bool ended = false;  // Ctrl-C, False from progress, or an error: no more calls
  // Set at most once during the search, as ended is set with it and stops later calls before they
  // reach Python.
  std::optional<py::error_already_set> pythonError;
  std::exception_ptr otherError;
};

// Fields are passed by keyword, so the names here must match the parameters of the Python class,
// while their order is free.
py::object progressObject(py::handle type, const SolveProgress& p) {
  return type(py::arg("seconds") = p.seconds, py::arg("moves") = p.moves,
              py::arg("moves_per_second") = p.movesPerSecond,
              py::arg("best") = costTuple(p.best.clashingExams, p.best.weightedSum),
              py::arg("best_penalty") = p.bestPenalty, py::arg("best_seconds") = p.bestSeconds,
              py::arg("current") = costTuple(p.current.clashingExams, p.current.weightedSum),
              py::arg("current_penalty") = p.currentPenalty, py::arg("searching") = p.searching);
}

// A pending signal's exception, taken over: a KeyboardInterrupt is a stop,
// any other is kept to be raised once solve returns.
void takeSignals(Control& control) {
  // Nonzero means that a signal handler raised and its exception is now pending. Python runs
  // handlers in its main thread only; on another thread this call returns 0.
  if (PyErr_CheckSignals() == 0) return;
  control.ended = true;
  if (PyErr_ExceptionMatches(PyExc_KeyboardInterrupt) != 0) {
    PyErr_Clear();
    return;
  }
  // Constructing error_already_set without arguments fetches the pending exception and clears it,
  // so Python's error state is clean when the callback goes on.
  control.pythonError.emplace();
}

// The library's progress callback: it runs whether or not Python gave one, as
// it is the only point where the search sees Ctrl-C. Nothing may escape it.
bool onProgress(Control& control, const SolveProgress& p) {
  // The search runs without the GIL, so it is taken before anything else: it guards control as
  // well as the Python calls.
  const py::gil_scoped_acquire gil;
  if (control.ended) return false;
  takeSignals(control);
  // Without a Python callback the answer depends on the signals alone: true to go on, false once
  // one has raised.
  if (control.ended || control.progress.is_none()) return !control.ended;
  try {
    const py::object result = control.progress(progressObject(control.progressType, p));
    // None is falsy, so it is tested before the truth value; otherwise a callback without a return
    // statement would stop the search at its first call.
    if (result.is_none()) return true;
    // Gives -1 when the object's __bool__ raises. Throwing then sends that exception through the
    // same handler as one raised by the callback itself. False, 0 or an empty list gives 0 and
    // ends the search.
    const int go = PyObject_IsTrue(result.ptr());
    if (go < 0) throw py::error_already_set();
    control.ended = go == 0;
  } catch (py::error_already_set& error) {
    control.ended = true;
    // Ctrl-C while the callback ran is a stop as any other.
    if (!error.matches(PyExc_KeyboardInterrupt)) control.pythonError.emplace(std::move(error));
  } catch (...) {
    // A C++ exception, such as a failed allocation, is stored rather than thrown through the
    // search, and solveFor rethrows it afterwards.
    control.ended = true;
    control.otherError = std::current_exception();
  }
  return !control.ended;
}

// Reads and checks the arguments with the GIL held, releases it for the search alone, then raises
// what the callback stored or wraps the result. A wrong argument is therefore reported before any
// searching starts.
std::unique_ptr<PyTimetable> solveFor(const Loose<InstanceTag>& instanceArgument,
                                      const Loose<SecondsTag>& seconds,
                                      const Loose<StepsTag>& steps, const Loose<CountTag>& threads,
                                      const Loose<CountTag>& seed, const Loose<StartTag>& start,
                                      const Loose<ProgressTag>& progress) {
  if (!py::isinstance<Instance>(instanceArgument.object)) {
    throw py::type_error("instance: expected an exameval.Instance, found " +
                         typeName(instanceArgument.object));
  }
  // Refers to the object inside the Python instance, which the caller's argument keeps alive while
  // the GIL is released.
  const Instance& instance = instanceArgument.object.cast<const Instance&>();
  SolveOptions options;
  options.seconds = secondsOf(seconds.object);
  // None leaves the default of SolveOptions in place.
  if (!steps.object.is_none()) options.steps = signedIn(steps.object, "steps", 1);
  options.threads = static_cast<unsigned>(unsignedIn(threads.object, "threads", 32));
  options.seed = unsignedIn(seed.object, "seed", 64);
  options.start = startOf(start.object);
  if (!progress.object.is_none() && PyCallable_Check(progress.object.ptr()) == 0) {
    throw py::type_error("progress: expected a callable or None, found " +
                         typeName(progress.object));
  }
  // Imported at the first call and kept. The reference is released on purpose, so no destructor
  // touches Python after the interpreter has shut down. If the import throws, the static stays
  // uninitialised and the next call tries again.
  static const py::handle progressType =
      py::object(py::module_::import("exameval._types").attr("SolveProgress")).release();
  Control control;
  control.progress = progress.object;
  control.progressType = progressType;
  // Captures control by reference, which holds because control stays in this frame until solve has
  // returned.
  options.progress = [&control](const SolveProgress& p) { return onProgress(control, p); };

  std::optional<Timetable> best;
  {
    // The inner block ends before control is read or anything is raised, so the GIL is held again
    // by then. An exception from solve also takes it back while unwinding.
    const py::gil_scoped_release release;
    best.emplace(solve(instance, options));
  }
  // Stored errors come before the result: when the callback failed, the timetable found so far is
  // dropped.
  if (control.otherError) std::rethrow_exception(control.otherError);
  if (control.pythonError) throw std::move(*control.pythonError);
  // Ctrl-C after the last call ends nothing more: the timetable is still returned.
  takeSignals(control);
  if (control.pythonError) throw std::move(*control.pythonError);
  return std::make_unique<PyTimetable>(std::move(*best));
}

}  // namespace

// With the defaults a call searches for 60 seconds. Passing None for seconds while steps is None
// leaves progress and Ctrl-C as the ways to end it.
void bindSolve(py::module_& module) {
  module.def("solve", &solveFor, py::arg("instance"), py::arg("seconds") = 60.0,
             py::arg("steps") = py::none(), py::arg("threads") = 0, py::arg("seed") = 1,
             py::arg("start") = py::none(), py::arg("progress") = py::none(),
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

progress(p) is called about once a second with the GIL held, p an
exameval.SolveProgress (seconds, moves, moves_per_second, best, best_penalty,
best_seconds, current, current_penalty, searching). An exception raised in it
stops the search and is raised by solve; KeyboardInterrupt, as Ctrl-C, stops
it and the best timetable is returned.

Raises TypeError or ValueError naming the argument for a wrong one.)");
}

}  // namespace exameval::python
