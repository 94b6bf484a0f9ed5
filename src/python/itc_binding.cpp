// exameval.itc: the exam track of the 2007 timetabling competition. The
// instance's read-only data, solution files and evaluate(), the dictionary of
// `exameval-itc --json`.
#include "python/itc_binding.h"

#include <pybind11/stl.h>

#include <string>

#include "exameval/itc.hpp"
#include "python/arrays.h"
#include "python/bindings.h"
#include "python/signatures.h"

namespace exameval::python {

namespace {

using itc::Instance;

// Binds the exam-track instance, the readers of solution files and a one-call evaluation into a
// submodule. An instance is loaded first, since solutions are read against it; placements then go
// back to Python as tuples or arrays, or into a timetable whose cost becomes a dictionary. File
// reading runs without the GIL, and Python objects are built after it is held again. bindItc calls
// the registration functions in turn, starting with the instance class that the others take as an
// argument.
py::dict costDict(const itc::Cost& cost) {
  py::dict out;
  py::dict hard;
  py::dict soft;
  out["distance"] = cost.distance();
  out["soft"] = cost.soft();
  // Both inner dictionaries are stored while still empty. Python keeps references to them, so the
  // terms added in the loop show up in out, and the keys of out keep the order of these four
  // lines.
  out["hard"] = hard;
  out["soft_terms"] = soft;
  for (const itc::CostTerm& term : itc::costTerms()) {
    // A hard term goes under 'hard', a soft one under 'soft_terms', and a term that is neither
    // stands at the top level beside 'distance'. Hard is tested first. The reference matters only
    // for choosing among the three; nothing is copied.
    py::dict& into = term.hard ? hard : term.soft ? soft : out;
    // The name and the member pointer come from the same table entry, so a term added to
    // costTerms() reaches the dictionary without a change here.
    into[term.name] = cost.*term.field;
  }
  return out;
}

py::object solutionResult(const Instance& instance, std::vector<itc::Placement> placements,
                          bool arrays) {
  // The instance's exam count, not the number of placements read, sets the length of the result; a
  // solution with fewer placements is filled up with unplaced exams.
  const auto count = static_cast<std::size_t>(instance.examCount());
  return arrays ? placementsArrays(placements, count) : placementsList(placements, count);
}

void bindItcInstance(py::module_& itc) {
  // Python has no constructor to call here either; instances come from load and from_text.
  py::class_<Instance> instanceClass(
      itc, "Instance",
      R"(The read-only data of one instance of the 2007 competition's exam track.
Build one with Instance.load or Instance.from_text; it may serve many
timetables and threads at once. Exams, periods and rooms are numbered from 0
in file order; a method given a number outside its range raises IndexError.)");
  // Has to precede the definitions below, whose signatures are written as they are registered and
  // would otherwise name the extension module.
  instanceClass.attr("__module__") = "exameval.itc";
  instanceClass
      .def_static(
          "load",
          [](const PathArgument& path) {
            // The path is already a C++ value, so reading needs no Python object. The GIL is held
            // again before the new instance is wrapped.
            py::gil_scoped_release release;
            return Instance::load(path.text);
          },
          py::arg("path"),
          R"(Reads an instance file (.exam). Raises OpenError (status 1) when it cannot be
opened and InputError (status 2, 'FILE:LINE: expected ...') when malformed.)")
      .def_static(
          "from_text",
          [](std::string_view text, const std::string& name) {
            py::gil_scoped_release release;
            return Instance::fromText(text, name);
          },
          py::arg("text"), py::arg("name") = "instance",
          "The same from the file's contents (str or bytes); messages name the file NAME.")
      .def_property_readonly("exam_count", &Instance::examCount, "The number of exams.")
      .def_property_readonly("period_count", &Instance::periodCount, "The number of periods.")
      .def_property_readonly("room_count", &Instance::roomCount, "The number of rooms.")
      .def_property_readonly("student_count", &Instance::studentCount,
                             "The number of distinct student numbers.")
      .def("duration", &Instance::duration, py::arg("exam"), "An exam's duration in minutes.")
      .def("size", &Instance::size, py::arg("exam"), "An exam's number of distinct students.")
      .def(
          "students",
          [](const Instance& instance, itc::Exam exam) {
            // The view is tied to the instance that owns the numbers, and is read-only because
            // other threads and timetables may be using the same data.
            return ArrayResult{readOnlyView(instance.students(exam), ownerOf(instance))};
          },
          py::arg("exam"), "An exam's students, ascending and distinct (read-only int64).")
      .def(
          "neighbours",
          [](const Instance& instance, itc::Exam exam) {
            return ArrayResult{readOnlyView(instance.neighbours(exam), ownerOf(instance))};
          },
          py::arg("exam"), "The exams sharing students with exam, ascending (read-only int32).")
      .def(
          "shared",
          [](const Instance& instance, itc::Exam exam) {
            // Runs parallel to neighbours: element k counts the students shared with
            // neighbours(exam)[k], so neither array may be reordered without the other.
            return ArrayResult{readOnlyView(instance.shared(exam), ownerOf(instance))};
          },
          py::arg("exam"),
          "How many students exam shares with each of neighbours(exam) (read-only int32).")
      .def("front_loaded", &Instance::frontLoaded, py::arg("exam"),
           "Whether exam is one of FRONTLOAD's largest exams.")
      .def("day", &Instance::day, py::arg("period"),
           "A period's day: 0, 1, ... in order of first appearance of its date.")
      .def("date", &Instance::date, py::arg("period"), "A period's date, as written (DD:MM:YYYY).")
      .def("time", &Instance::time, py::arg("period"), "A period's start, as written (HH:MM:SS).")
      .def("period_duration", &Instance::periodDuration, py::arg("period"),
           "A period's duration in minutes.")
      .def("period_penalty", &Instance::periodPenalty, py::arg("period"), "A period's penalty.")
      .def("capacity", &Instance::capacity, py::arg("room"), "A room's capacity.")
      .def("room_penalty", &Instance::roomPenalty, py::arg("room"), "A room's penalty.")
      .def_property_readonly(
          "period_constraints",
          [](const Instance& instance) {
            // A new list at each access, so a caller who changes it leaves the instance as it was.
            py::list out;
            for (const itc::PeriodConstraint& c : instance.periodConstraints()) {
              // The kind leaves as its keyword, not as a number, so Python code does not depend on
              // the order of the C++ enumeration.
              out.append(py::make_tuple(c.first, itc::keyword(c.kind), c.second, c.line));
            }
            return out;
          },
          R"(The [PeriodHardConstraints] lines in file order, repeats kept, as tuples
(first, kind, second, line): kind is 'EXAM_COINCIDENCE', 'EXCLUSION' or
'AFTER' (first strictly after second), line the instance file's line.)")
      .def_property_readonly(
          "room_exclusive",
          [](const Instance& instance) {
            const std::span<const itc::Exam> exams = instance.roomExclusive();
            // Copied into a vector, which pybind11 turns into a fresh Python list.
            return std::vector<itc::Exam>(exams.begin(), exams.end());
          },
          "The exams of the [RoomHardConstraints] lines, in file order (repeats kept).")
      .def_property_readonly(
          "weights", [](const Instance& instance) { return itcWeights(instance.weights()); },
          "The [InstitutionalWeightings], as a Weights named tuple.")
      .def("__repr__", [](const Instance& instance) {
        return "<exameval.itc.Instance: " + std::to_string(instance.examCount()) + " exams, " +
               std::to_string(instance.periodCount()) + " periods, " +
               std::to_string(instance.roomCount()) + " rooms, " +
               std::to_string(instance.studentCount()) + " students>";
      });
}

void bindItcFunctions(py::module_& itc) {
  itc.def(
      "read_solution",
      [](const Instance& instance, const PathArgument& path, bool arrays) {
        // Declared outside the block so that the placements outlive it: they are read without the
        // GIL, but the tuples or arrays made from them need it.
        std::vector<itc::Placement> placements;
        {
          py::gil_scoped_release release;
          placements = itc::readSolution(instance, path.text);
        }
        return solutionResult(instance, std::move(placements), arrays);
      },
      py::arg("instance"), py::arg("path"), py::kw_only(), py::arg("arrays") = false,
      R"(Reads a solution file (line k: exam k's 'PERIOD, ROOM'). Returns one
(period, room) tuple per exam, (-1, -1) for the exams past the file's last
line; with arrays=True, the pair (periods, rooms) of int32 arrays instead.
Raises OpenError (status 1) and InputError (status 2) naming file and line.)");
  itc.def(
      "parse_solution",
      [](const Instance& instance, std::string_view text, const std::string& name, bool arrays) {
        // Parses with the GIL held, so the Python result can be built in the same expression.
        return solutionResult(instance, itc::parseSolution(instance, text, name), arrays);
      },
      py::arg("instance"), py::arg("text"), py::arg("name") = "solution", py::kw_only(),
      py::arg("arrays") = false, "read_solution from the file's contents; messages name NAME.");
  itc.def(
      "evaluate",
      [](const PathArgument& instancePath, const PathArgument& solutionPath) {
        // Just the cost leaves the block below; the instance and the timetable are destroyed
        // inside it, before the GIL is taken back.
        itc::Cost cost;
        {
          py::gil_scoped_release release;
          // Loaded before the solution, which is read against it. When both files are bad, the
          // error raised is therefore the instance's.
          const Instance instance = Instance::load(instancePath.text);
          cost = itc::Timetable(instance, itc::readSolution(instance, solutionPath.text)).cost();
        }
        return costDict(cost);
      },
      py::arg("instance_path"), py::arg("solution_path"),
      R"(The cost of a solution file as the dict of `exameval-itc --json`:
{'distance', 'soft', 'hard': {six counts}, 'soft_terms': {seven terms},
'conflict_students', 'excess_seats'}. Raises OpenError and InputError.)");
}

}  // namespace

void bindItc(py::module_& module) {
  py::module_ itc = module.def_submodule("itc", "The C++ core of exameval.itc.");
  // Built from the C++ table alone. Anything that needs the Python classes of exameval.itc would
  // fail here, since that package is still importing this module.
  itc.attr("COST_TERMS") = itcCostTerms();
  // Comes first so that pybind11 already knows the class when it writes the signatures of the
  // functions that take an instance; otherwise they would show the C++ type name.
  bindItcInstance(itc);
  bindItcTimetable(itc);
  bindItcFunctions(itc);
  bindItcSolve(itc);
}

}  // namespace exameval::python
