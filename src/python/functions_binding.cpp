// The module's functions: what the exameval command computes, the printing
// rule, solution files, and the report of exameval-report --json.
#include <sstream>
#include <string>

#include "evaluator/constants.h"
#include "exameval/exameval.hpp"
#include "explain/json_report.h"
#include "explain/report_input.h"
#include "python/arrays.h"
#include "python/bindings.h"
#include "python/signatures.h"

namespace exameval::python {

namespace {

// exameval's run: the instance, then BASE.sol, in its order.
double evaluateBase(const std::string& base) {
  // The instance is loaded first because readSolution needs it; when several files are bad, the
  // failure met first in this order is the one the caller sees.
  const Instance instance = Instance::load(base);
  return instance.penalty(readSolution(instance, base + ".sol"));
}

// exameval-report BASE --json --top TOP, as text.
std::string jsonReport(const std::string& base, std::size_t top) {
  const report::ReportInput input(base);
  report::Report r = report::describe(input, top);
  // The records are filled in here as a separate step, from the evaluator and periods of the same
  // input, before the report is written.
  r.records = report::costRecords(input.evaluator, input.periods);
  std::ostringstream out;
  report::writeJsonReport(r, out);
  // str() on an rvalue stream hands over its buffer instead of copying the text.
  return std::move(out).str();
}

}  // namespace

// The functions that read files share one pattern: arguments are converted to C++ values first,
// the work runs without the GIL, and Python objects are made only once it is held again. An
// exception thrown in between unwinds through gil_scoped_release, which takes the GIL back before
// pybind11 translates it.
void bindFunctions(py::module_& module) {
  module.def(
      "evaluate",
      [](const PathArgument& base) {
        // Nothing below touches a Python object: base already holds a std::string, and the double
        // is converted after the lambda has returned.
        py::gil_scoped_release release;
        return evaluateBase(base.text);
      },
      py::arg("base"),
      R"(The penalty that `exameval BASE` prints, as the double it prints: reads
BASE.RES, BASE.exm, BASE.stu and BASE.sol in exameval's order. Raises
OpenError and InputError with exameval's message and status.)");
  module.def(
      "penalty_text",
      [](const PathArgument& base) {
        py::gil_scoped_release release;
        return formatPenalty(evaluateBase(base.text));
      },
      py::arg("base"),
      R"(The digits that `exameval BASE` prints after 'penalty for the input
timetable: ' ('5.333333'). Raises as evaluate does.)");
  module.def("format_penalty", &formatPenalty, py::arg("penalty"),
             R"(exameval's printing rule: the double's exact value rounded to 17 significant
digits, then to 6 decimals, each halfway case up.)");
  module.def(
      "read_solution",
      [](const Instance& instance, const PathArgument& path) {
        // Declared outside the inner block so that the table outlives it: toArray creates Python
        // objects and must run after the block has taken the GIL back.
        std::vector<Period> periods;
        {
          py::gil_scoped_release release;
          periods = readSolution(instance, path.text);
        }
        return ArrayResult{toArray(std::move(periods))};
      },
      py::arg("instance"), py::arg("path"),
      R"(The period table that exameval takes from a solution file (int32, indexed by
exam number, -1 where no pair gives a period). Raises OpenError (status 10),
InputError (status 2) for a malformed pair and InputError (status 3) when an
exam 1 to exam_count is unplaced.)");
  module.def(
      "report",
      [](const PathArgument& base, std::int64_t top) {
        // top is taken as a signed number so that -1 reaches this test and gets a ValueError with
        // the range; an unsigned parameter would be refused during conversion with a TypeError.
        // The test precedes all file reading and makes the cast to size_t below lossless. Both
        // ends, 0 and kMaxExamNumber, are allowed.
        if (top < 0 || top > kMaxExamNumber) {
          throw py::value_error("top must be from 0 to " + std::to_string(kMaxExamNumber));
        }
        std::string json;
        {
          py::gil_scoped_release release;
          json = jsonReport(base.text, static_cast<std::size_t>(top));
        }
        // json.loads is looked up on the first call only. release() gives up ownership, so the
        // reference is kept and no destructor touches Python at exit. This needs the GIL, hence
        // its place after the block.
        static const py::handle loads =
            py::object(py::module_::import("json").attr("loads")).release();
        // Going through the JSON text keeps one writer for the fields, so a field added to
        // writeJsonReport appears here as well.
        return py::dict(loads(json));
      },
      py::arg("base"), py::arg("top") = 10,
      R"(The report of `exameval-report BASE --json --top TOP` as a dict: the same
schema and values (the README lists the fields). A solution that leaves exams
unplaced still gets its report (cost.penalty is None, feasibility.unplaced
lists them), as the command writes it before it ends with status 3. Raises
OpenError and InputError as the command reports the files.)");
}

}  // namespace exameval::python

namespace pybind11::detail {

// Accepts what os.fspath turns into a str: a str itself or a path object such as pathlib.Path. An
// int makes fspath raise, and bytes come back as bytes, so both are refused.
bool type_caster<exameval::python::PathArgument>::load(handle source, bool /*convert*/) {
  // Kept for the process: a static py::object would outlive the interpreter.
  static const handle fspath = object(module_::import("os").attr("fspath")).release();
  const object text = reinterpret_steal<object>(PyObject_CallOneArg(fspath.ptr(), source.ptr()));
  // text is null when fspath raised, so that is tested before its type. The error has to be
  // cleared because returning false only tells pybind11 that this overload does not match; it then
  // raises its own TypeError.
  if (!text || !PyUnicode_Check(text.ptr())) {
    PyErr_Clear();
    return false;
  }
  // Copies the path into C++ memory, which is what lets the functions above use it without the
  // GIL.
  value.text = text.cast<std::string>();
  return true;
}

}  // namespace pybind11::detail
