// exameval.itc.Timetable: exams in periods and rooms with their exact cost, and
// the exact change of each move. Its calls hold the GIL (only the constructor,
// on an object nobody else sees yet, lets it go), so it needs no lock.
#include <pybind11/stl.h>

#include <stdexcept>
#include <string>

#include "exameval/itc.hpp"
#include "python/arrays.h"
#include "python/itc_binding.h"
#include "python/signatures.h"

namespace exameval::python {

namespace {

using itc::Exam;
using itc::Period;
using itc::Room;
using itc::Timetable;

// A solution file cannot leave an exam unplaced before a placed one: a value
// the caller chose, so ValueError rather than pybind11's RuntimeError.
template <class Call>
auto asValueError(const Call& call) {
  // The order of the handlers matters: std::out_of_range derives from std::logic_error, so behind
  // the broader handler it would become a ValueError too. Whatever is neither, such as a
  // std::runtime_error, passes through untouched. The result type is deduced, so this serves a
  // call that returns a string as well as one that returns nothing.
  try {
    return call();
  } catch (const std::out_of_range&) {
    // Rethrown as it is, because pybind11 turns std::out_of_range into the IndexError that the
    // class promises.
    throw;
  } catch (const std::logic_error& error) {
    throw py::value_error(error.what());
  }
}

// Copies one field of each placement into a new array, so later moves do not show in what Python
// already holds. The placements (3, 1) and (-1, -1) give 3, -1 for the period field and 1, -1 for
// the room field. The parameter is typed as a Period member but also receives &Placement::room,
// which compiles only while Period and Room are the same type.
py::object column(const Timetable& timetable, Period itc::Placement::*field) {
  const std::span<const itc::Placement> placements = timetable.placements();
  OutArray<std::int32_t> out(placements.size());
  for (std::size_t e = 0; e < placements.size(); ++e) out.data()[e] = placements[e].*field;
  return out.release();
}

}  // namespace

// Registers the class on the submodule it is given. Most entries are thin lambdas that turn
// library values into Python ones; room_move and swap bind the member functions directly.
void bindItcTimetable(py::module_& itc) {
  py::class_<Timetable> timetableClass(
      itc, "Timetable",
      R"(A mutable assignment of exams to periods and rooms, which keeps its exact
Cost up to date as exams move.

Timetable(instance, assignment) takes the assignment indexed by exam: a
sequence of (period, room) pairs (read_solution's list), or a tuple of two
int32 buffers (periods, rooms) of one length (read_solution's arrays). Fewer
entries than exams leave the last exams unplaced; (-1, -1) is unplaced. Every
*_delta is exact: applying the move changes cost by exactly the returned Cost,
in every term. A placement outside the instance, more entries than exams, an
exam number out of range or a room move of an unplaced exam raise IndexError.)");
  // pybind11 derives __module__ from the scope the class is registered in; this replaces it with
  // the public name, which help() and the class's own repr show.
  timetableClass.attr("__module__") = "exameval.itc";
  timetableClass
      .def(py::init([](const itc::Instance& instance, py::handle assignment) {
             // Reads Python objects, so it has to finish before the GIL is released; from here on
             // the constructor works on a vector of its own.
             std::vector<itc::Placement> placements = placementsOf(assignment);
             // Lasts to the end of the lambda. If the constructor throws, unwinding takes the GIL
             // back before pybind11 translates the exception.
             py::gil_scoped_release release;
             return Timetable(instance, std::move(placements));
           }),
           py::arg("instance"), py::arg("assignment"))
      .def_property_readonly(
          "instance", [](const Timetable& t) { return t.instance(); },
          "The instance the timetable belongs to.")
      .def_property_readonly(
          "cost", [](const Timetable& t) { return itcCost(t.cost()); },
          "The exact Cost: (distance, soft), every component in cost.terms().")
      .def(
          "placement",
          [](const Timetable& t, Exam exam) {
            const itc::Placement at = t.placement(exam);
            return py::make_tuple(at.period, at.room);
          },
          py::arg("exam"), "Where an exam sits: (period, room), (-1, -1) when unplaced.")
      .def_property_readonly(
          "placements",
          [](const Timetable& t) { return placementsList(t.placements(), t.placements().size()); },
          "Every exam's (period, room), a list indexed by exam (a copy).")
      .def_property_readonly(
          "periods",
          [](const Timetable& t) { return ArrayResult{column(t, &itc::Placement::period)}; },
          "Every exam's period, -1 when unplaced (an int32 copy).")
      .def_property_readonly(
          "rooms", [](const Timetable& t) { return ArrayResult{column(t, &itc::Placement::room)}; },
          "Every exam's room, -1 when unplaced (an int32 copy).")
      .def(
          "move_delta",
          [](const Timetable& t, Exam exam, Period period, Room room) {
            // The braces build a Placement with the period first, the same order as the tuples
            // Python sees. The delta is relative to the present placements, so it must be asked
            // for before the move and is out of date after another one.
            return itcCost(t.moveDelta(exam, {period, room}));
          },
          py::arg("exam"), py::arg("period"), py::arg("room"),
          "The change of cost (a Cost) that move(exam, period, room) makes.")
      .def(
          "move",
          [](Timetable& t, Exam exam, Period period, Room room) {
            t.move(exam, {period, room});
          },
          py::arg("exam"), py::arg("period"), py::arg("room"),
          "Puts exam into period and room; (-1, -1) unplaces it.")
      .def(
          "room_move_delta",
          [](const Timetable& t, Exam exam, Room room) {
            // Takes no period because the exam stays in the one it has.
            return itcCost(t.roomMoveDelta(exam, room));
          },
          py::arg("exam"), py::arg("room"), "The change of cost that room_move(exam, room) makes.")
      .def("room_move", &Timetable::roomMove, py::arg("exam"), py::arg("room"),
           "Moves a placed exam to another room of its period.")
      .def(
          "swap_delta",
          [](const Timetable& t, Exam first, Exam second) {
            // Prices both exchanges as one step. Adding two move_delta results is no substitute,
            // since each of those assumes that the other exam stays where it is.
            return itcCost(t.swapDelta(first, second));
          },
          py::arg("first"), py::arg("second"), "The change of cost that swap(first, second) makes.")
      .def("swap", &Timetable::swap, py::arg("first"), py::arg("second"),
           "Exchanges the placements (period and room) of two exams.")
      .def(
          "text", [](const Timetable& t) { return asValueError([&] { return t.text(); }); },
          R"(The solution file's contents: one 'PERIOD, ROOM' line per exam up to the last
placed one. Raises ValueError when an exam before that is unplaced.)")
      .def(
          "write",
          [](const Timetable& t, const PathArgument& path) {
            // The path is already a plain string here, converted when the argument was loaded. The
            // wrapper changes only logic errors, so a failure to write the file keeps its own
            // type.
            asValueError([&] { t.write(path.text); });
          },
          py::arg("path"),
          R"(Writes text() to a file, which read_solution reads back to these placements.
Raises ValueError as text() does, Error (status 4) when the file cannot be
written.)")
      .def(
          "copy", [](const Timetable& t) { return Timetable(t); }, "An independent copy.")
      .def("__copy__", [](const Timetable& t) { return Timetable(t); })
      .def(
          "__deepcopy__", [](const Timetable& t, py::handle) { return Timetable(t); },
          py::arg("memo"))
      .def("__repr__", [](const Timetable& t) {
        // Reads the cost the timetable already keeps. With distance 0, soft 120 and two exams left
        // out, the text ends in "distance 0, soft 120, 2 unplaced>".
        const itc::Cost& c = t.cost();
        return "<exameval.itc.Timetable: distance " + std::to_string(c.distance()) + ", soft " +
               std::to_string(c.soft()) + ", " + std::to_string(c.unplaced) + " unplaced>";
      });
}

}  // namespace exameval::python
