// exameval.Timetable: a mutable assignment of periods with its exact cost, the
// deltas of every move, and many candidate moves in one call.
#include <pybind11/stl.h>

#include <vector>

#include "exameval/exameval.hpp"
#include "python/arrays.h"
#include "python/bindings.h"
#include "python/errors.h"
#include "python/fast_calls.h"
#include "python/py_timetable.h"
#include "python/signatures.h"

namespace exameval::python {

namespace {

// Gives Python the pair in the order clashing exams, weighted sum, the order in which move_deltas
// returns its arrays too.
py::object cost(const Cost& c) {
  return costTuple(c.clashingExams, c.weightedSum);
}

// Locks the source only. The new PyTimetable gets a mutex of its own, since a mutex can't be
// copied, so work on the copy never waits for the original.
std::unique_ptr<PyTimetable> copyOf(PyTimetable& self) {
  const Lock lock(self.busy);
  return std::make_unique<PyTimetable>(self.timetable);
}

}  // namespace

// Methods that read or change the cost or the assignment take busy even though they hold the GIL,
// because move_deltas reads the timetable without it. A new method that moves exams needs the same
// lock, or it could change the table in the middle of a batch.
void bindTimetable(py::module_& module) {
  py::class_<PyTimetable> timetableClass(
      module, "Timetable", py::buffer_protocol(),
      R"(A mutable assignment of periods to the exams of one instance, which keeps its
exact cost up to date as exams move.

Timetable(instance, periods) copies the period table (any int32 buffer or
sequence of ints, indexed by exam number; shorter than instance.exam_limit
leaves the missing exams unplaced). Moves change exams 1 to exam_count only; a
move may use any period, -1 (unplaced) included. Every *_delta is exact:
applying the move changes cost by exactly the Cost returned. A move of an exam
outside 1 to exam_count raises IndexError.

The timetable exposes its table through the buffer protocol (read-only int32),
so memoryview(timetable) and numpy.asarray(timetable) read it in place.)");
  // The class is created in exameval._core; this makes its qualified name show the package that
  // users import.
  timetableClass.attr("__module__") = "exameval";
  timetableClass
      .def(py::init([](const Instance& instance, const TableArgument& periods) {
             // Declared before the GIL is released, so it is destroyed after the GIL is back, as
             // letting go of a Python buffer requires.
             const Int32Vector table(periods.object, "periods");
             // Copied while the GIL is held: construction then works on C++ memory alone, and
             // later changes to the caller's array don't reach the timetable.
             std::vector<Period> copy(table.span().begin(), table.span().end());
             py::gil_scoped_release release;
             return std::make_unique<PyTimetable>(Timetable(instance, std::move(copy)));
           }),
           py::arg("instance"), py::arg("periods"))
      .def_buffer([](PyTimetable& self) {
        // Hands out the address of the timetable's own table, not a copy; the final true marks the
        // buffer read-only, so Python can't change a period without the cost following.
        const std::span<const Period> table = self.timetable.periods();
        return py::buffer_info(table.data(), static_cast<py::ssize_t>(table.size()), true);
      })
      .def_property_readonly(
          "instance", [](PyTimetable& self) { return self.timetable.instance(); },
          "The instance the timetable belongs to.")
      .def(
          "period",
          [](PyTimetable& self, Exam exam) {
            // Waiting here with the GIL held can't deadlock: move_deltas and write unlock busy
            // before they ask for the GIL again.
            const Lock lock(self.busy);
            return self.timetable.period(exam);
          },
          py::arg("exam"), "The period of an exam: -1 for one without, or beyond the table.")
      .def_property_readonly(
          "periods",
          [](const py::object& self) {
            // Without numpy, memoryview(self) goes through the buffer defined above, so both
            // branches show the same memory.
            if (!haveNumpy()) return ArrayResult{py::memoryview(self)};
            // self is passed along as the owner, so the array can outlive the caller's last
            // reference to the timetable.
            return ArrayResult{readOnlyView(self.cast<PyTimetable&>().timetable.periods(), self)};
          },
          R"(The whole table, indexed by exam number (at least instance.exam_limit
entries): a read-only numpy view of the timetable's own table (a read-only
int32 memoryview without numpy), which follows every move and keeps the
timetable alive.)")
      .def_property_readonly(
          "cost",
          [](PyTimetable& self) {
            const Lock lock(self.busy);
            return cost(self.timetable.cost());
          },
          "The exact Cost: penalty = (400000000 * clashing_exams + weighted_sum / records) / 2.")
      .def_property_readonly(
          "unplaced_count",
          [](PyTimetable& self) {
            const Lock lock(self.busy);
            return self.timetable.unplacedCount();
          },
          "The number of exams 1 to exam_count without a period.")
      .def(
          "penalty",
          [](PyTimetable& self) {
            const Lock lock(self.busy);
            return self.timetable.penalty();
          },
          R"(The penalty exameval would print for this assignment, bit for bit. Raises
InputError (status 3) while exams are unplaced.)")
      .def(
          "penalty_text",
          [](PyTimetable& self) {
            const Lock lock(self.busy);
            return self.timetable.penaltyText();
          },
          "The penalty's digits as exameval prints them ('5.333333').")
      .def(
          "write",
          [](PyTimetable& self, const PathArgument& path) {
            // The GIL is released before the lock is taken, and the lock, declared second, is
            // dropped first. In the other order this thread could hold busy while waiting for the
            // GIL, and a thread with the GIL could be waiting for busy. The path is already a
            // std::string, so nothing below needs Python.
            py::gil_scoped_release release;
            const Lock lock(self.busy);
            self.timetable.write(path.text);
          },
          py::arg("path"),
          R"(Writes the pairs EXAM PERIOD of exams 1 to exam_count: a solution file that
exameval reads back to the same penalty. Raises Error (status 4) when the file
cannot be written.)")
      .def(
          "move",
          [](PyTimetable& self, Exam exam, Period period) {
            const Lock lock(self.busy);
            self.timetable.move(exam, period);
          },
          py::arg("exam"), py::arg("period"), "Puts exam into period.")
      .def(
          "swap",
          [](PyTimetable& self, Exam first, Exam second) {
            const Lock lock(self.busy);
            self.timetable.swap(first, second);
          },
          py::arg("first"), py::arg("second"), "Exchanges the periods of two exams.")
      .def(
          "kempe_chain",
          [](PyTimetable& self, Exam exam, Period period) {
            const Lock lock(self.busy);
            return self.timetable.kempeChain(exam, period);
          },
          py::arg("exam"), py::arg("period"),
          R"(The Kempe chain of exam towards period, ascending: starting from exam in its
period p, the exams 1 to exam_count reached through conflicts among the exams
in periods p and period; exam alone when period is p.)")
      .def(
          "kempe",
          [](PyTimetable& self, Exam exam, Period period) {
            const Lock lock(self.busy);
            self.timetable.kempe(exam, period);
          },
          py::arg("exam"), py::arg("period"),
          "Exchanges p (the exam's period) and period for every exam of its Kempe chain.")
      .def(
          "move_deltas",
          [](PyTimetable& self, const TableArgument& exams, const TableArgument& periods) {
            // Both arguments are converted with the GIL held. The two objects outlive the inner
            // block, so their spans stay valid while the loop runs without it.
            const Int32Vector examTable(exams.object, "exams");
            const Int32Vector periodTable(periods.object, "periods");
            const std::size_t count = examTable.size();
            // The loop bounds both tables by this one count, so the lengths must agree before it
            // starts. Lengths of 3 and 2 give "exams and periods differ in length: 3 and 2"; two
            // empty tables pass and give two empty arrays.
            if (periodTable.size() != count) {
              throw py::value_error("exams and periods differ in length: " + std::to_string(count) +
                                    " and " + std::to_string(periodTable.size()));
            }
            // Created while the GIL is held, since they become Python arrays; the loop writes
            // through their raw pointers only.
            OutArray<std::int64_t> clashes(count);
            OutArray<std::int64_t> sums(count);
            {
              // Same order as in write: release the GIL, then lock, so that leaving the block
              // unlocks before waiting for the GIL.
              py::gil_scoped_release release;
              const Lock lock(self.busy);
              const std::span<const Exam> e = examTable.span();
              const std::span<const Period> p = periodTable.span();
              std::int64_t* clashOut = clashes.data();
              std::int64_t* sumOut = sums.data();
              for (std::size_t i = 0; i < count; ++i) {
                // Moves nothing, so every candidate is measured from the same state: for exam 5
                // into period 2 and exam 5 into period 7, the second delta doesn't include the
                // first move. If an exam is refused, the exception leaves the loop and no partial
                // result is returned.
                const Cost delta = self.timetable.moveDelta(e[i], p[i]);
                clashOut[i] = delta.clashingExams;
                sumOut[i] = delta.weightedSum;
              }
            }
            // The block above has ended, so the GIL is held again when the arrays are handed to
            // Python.
            return std::pair(ArrayResult{clashes.release()}, ArrayResult{sums.release()});
          },
          py::arg("exams"), py::arg("periods"),
          R"(The deltas of many candidate moves in one call, without the GIL: move i puts
exams[i] into periods[i], each evaluated on the current timetable (nothing
moves). Returns (clashing_exams, weighted_sum), two int64 arrays. Raises
ValueError when the lengths differ, IndexError for an exam outside 1 to
exam_count.)")
      .def("copy", &copyOf, "An independent copy of the timetable.")
      .def("__copy__", &copyOf)
      .def(
          "__deepcopy__", [](PyTimetable& self, py::handle) { return copyOf(self); },
          py::arg("memo"))
      .def("__repr__", [](PyTimetable& self) {
        // One lock covers the cost and the unplaced count, so the text describes a single state.
        // The periods are left out, which keeps it short for large instances.
        const Lock lock(self.busy);
        const Cost c = self.timetable.cost();
        return "<exameval.Timetable: cost (" + std::to_string(c.clashingExams) + ", " +
               std::to_string(c.weightedSum) + "), " +
               std::to_string(self.timetable.unplacedCount()) + " unplaced>";
      });
  addFastDeltas(timetableClass);
}

}  // namespace exameval::python
