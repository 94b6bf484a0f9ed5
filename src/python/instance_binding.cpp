// exameval.Instance: an instance's read-only data, its penalty for one period
// table or for many on several threads.
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <compare>
#include <exception>
#include <thread>
#include <vector>

#include "exameval/exameval.hpp"
#include "python/arrays.h"
#include "python/bindings.h"
#include "python/signatures.h"

namespace exameval::python {

namespace {

// Exposes an instance to Python: loading it, its plain counts, an exam's conflict list, and the
// penalty of one table or of many. Arguments become C++ values while the GIL is held, the GIL is
// released for loading and for computing penalties, and results become Python objects once it is
// held again. For many tables the bound method chooses a thread count, and penaltiesOf lets the
// workers draw row numbers from one shared counter, writing to elements that no two of them share.
// Comparing two costs goes through costOf, which reads a two-item sequence.
Cost costOf(const CostArgument& argument, const char* name) {
  const py::handle value = argument.object;
  if (!PySequence_Check(value.ptr()) || PySequence_Size(value.ptr()) != 2) {
    // PySequence_Size returns -1 and sets a Python error when the length cannot be taken; that
    // error must be cleared before a different exception is thrown in its place.
    PyErr_Clear();
    throw py::type_error(std::string(name) + ": expected a Cost (clashing_exams, weighted_sum)");
  }
  const py::sequence items = py::reinterpret_borrow<py::sequence>(value);
  return {items[0].cast<std::int64_t>(), items[1].cast<std::int64_t>()};
}

// Each row's penalty, rows shared out among threads; the error of the first
// row that fails is the one raised, naming the row.
void penaltiesOf(const Instance& instance, const std::vector<std::span<const Period>>& rows,
                 double* out, unsigned threads) {
  // One element per row, made before the workers start, so no two threads write to the same one
  // and no lock is needed. An element still null at the end means that its row succeeded.
  std::vector<std::exception_ptr> errors(rows.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // The atomic increment gives out a row number once, so a slow row holds up one worker while
    // the others go on. A worker ends at the first number past the last row.
    for (std::size_t row = next++; row < rows.size(); row = next++) {
      try {
        out[row] = instance.penalty(rows[row]);
      } catch (...) {
        // An exception that left a thread's function would end the process, so it is kept for the
        // calling thread.
        errors[row] = std::current_exception();
      }
    }
  };
  {
    // The end of this block joins the threads through jthread's destructor, so errors and out are
    // complete before they are read below.
    std::vector<std::jthread> pool;
    // Starts at 1 because the calling thread works too: threads = 4 starts 3 more.
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
  }
  // Goes by row number, not by time of failure: when rows 5 and 2 both fail, row 2 is reported,
  // whichever failed first.
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (!errors[row]) continue;
    try {
      // Rethrown to find out its type: an InputError gains the row prefix and keeps its status,
      // file and line, while any other exception passes on unchanged.
      std::rethrow_exception(errors[row]);
    } catch (const InputError& error) {
      throw InputError("solutions[" + std::to_string(row) + "]: " + error.what(), error.status(),
                       error.file(), error.line());
    }
  }
}

}  // namespace

void bindInstance(py::module_& module) {
  // No constructor is bound, so Python code gets its instances from the two static methods.
  py::class_<Instance> instanceClass(
      module, "Instance",
      R"(The read-only data of one instance: its period count, exams, student
records and the conflict list of every exam. Build one with Instance.load or
Instance.from_text. It may serve many threads and many timetables at once.)");
  // Signatures then name the class as it is imported.
  instanceClass.attr("__module__") = "exameval";
  instanceClass
      .def_static(
          "load",
          [](const PathArgument& base) {
            py::gil_scoped_release release;
            return Instance::load(base.text);
          },
          py::arg("base"),
          R"(Reads BASE.RES, BASE.exm and BASE.stu as the exameval command reads them
(same order, same messages) and builds the conflict lists.

Raises OpenError (status 10 for BASE.RES, 1 for BASE.exm and BASE.stu) and
InputError (status 2), as exameval reports them.)")
      .def_static(
          "from_text",
          [](std::string_view res, std::string_view exm, std::string_view stu,
             const std::string& name) {
            // The views point into the Python arguments, which the running call keeps alive while
            // the GIL is released.
            py::gil_scoped_release release;
            return Instance::fromText(res, exm, stu, name);
          },
          py::arg("res"), py::arg("exm"), py::arg("stu"), py::arg("name") = "instance",
          R"(The same from the three files' contents (str or bytes); messages name the
files NAME.RES, NAME.exm and NAME.stu.)")
      .def_property_readonly("period_count", &Instance::periodCount, "The number of periods.")
      .def_property_readonly("exam_count", &Instance::examCount,
                             "The number of exams: the exams evaluated are 1 to exam_count.")
      .def_property_readonly("record_count", &Instance::recordCount,
                             "The number of student records (the penalty's divisor).")
      .def_property_readonly(
          "exam_limit", &Instance::examLimit,
          "One past the largest exam number the files use: period tables of this length\n"
          "cover every exam.")
      .def(
          "conflicts",
          [](const Instance& instance, Exam exam) {
            return std::pair(
                ArrayResult{readOnlyView(instance.conflictExams(exam), ownerOf(instance))},
                ArrayResult{toArray(instance.conflictCounts(exam))});
          },
          py::arg("exam"),
          R"(The conflict list of an exam as (exams, counts): the exams that share
records with it, in the order the enrolment file first pairs them (int32, a
read-only view of the instance's own list with numpy), and how many pairs of
enrolments of one record they share (int64). Empty for an exam outside 0 to
exam_limit - 1.)")
      .def(
          "penalty",
          [](const Instance& instance, const TableArgument& periods) {
            // Declared before the release so that it is destroyed after it: the argument is taken
            // and given back with the GIL held, and the span stays valid in between.
            const Int32Vector table(periods.object, "periods");
            py::gil_scoped_release release;
            return instance.penalty(table.span());
          },
          py::arg("periods"),
          R"(The penalty exameval would print for a period table, bit for bit: periods is
indexed by exam number (any int32 buffer, read in place, or a sequence of ints;
exams beyond its end are unplaced). Raises InputError (status 3) when an exam 1
to exam_count has no period.)")
      .def(
          "penalties",
          [](const Instance& instance, const TablesArgument& solutions, unsigned threads) {
            const Int32Rows rows(solutions.object, "solutions");
            OutArray<double> out(rows.rows().size());
            {
              // The inner block takes the GIL back before the result array is made, and also when
              // penaltiesOf throws.
              py::gil_scoped_release release;
              unsigned count = threads != 0 ? threads : std::thread::hardware_concurrency();
              // hardware_concurrency may return 0, hence the lower bound of 1, and more threads
              // than rows would find no work. With 3 rows, threads = 8 becomes 3. With no rows the
              // upper bound is raised to 1, since clamp needs bounds in order.
              count = static_cast<unsigned>(
                  std::clamp<std::size_t>(count, 1, std::max<std::size_t>(rows.rows().size(), 1)));
              penaltiesOf(instance, rows.rows(), out.data(), count);
            }
            return ArrayResult{out.release()};
          },
          py::arg("solutions"), py::arg("threads") = 0,
          R"(The penalty of each row of a 2-D int32 array (one period table a row), or of
each table of a sequence, computed on `threads` threads (0: one per core)
without the GIL. Each value is bit-identical to penalty(row). Raises the
InputError of the first row that fails, its message prefixed with
'solutions[ROW]: '.)")
      .def(
          "compare",
          [](const Instance& instance, const CostArgument& a, const CostArgument& b) {
            const auto order = instance.compare(costOf(a, "a"), costOf(b, "b"));
            return std::is_lt(order) ? -1 : std::is_gt(order) ? 1 : 0;
          },
          py::arg("a"), py::arg("b"),
          R"(-1, 0 or 1 as the exact penalty that cost (or delta) a stands for is lower
than, equal to or higher than b's.)")
      .def("__repr__", [](const Instance& instance) {
        return "<exameval.Instance: " + std::to_string(instance.periodCount()) + " periods, " +
               std::to_string(instance.examCount()) + " exams, " +
               std::to_string(instance.recordCount()) + " records>";
      });
}

}  // namespace exameval::python
