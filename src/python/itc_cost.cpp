// Costs, weights and placements of exameval.itc across the boundary.
#include <string>

#include "python/arrays.h"
#include "python/itc_binding.h"

namespace exameval::python {

namespace {

// The classes of exameval.itc, imported at first use: the package's module
// imports this one, so they cannot be looked up while it loads.
struct ItcTypes {
  // Plain pointers that hold one reference apiece and never give it up. An owning py::object in a
  // static would drop its reference at process exit, when the interpreter may already be gone.
  PyObject* cost;
  PyObject* weights;
};

// The import runs once, at the first call. If it throws, the static stays uninitialised and the
// next call tries again. Callers must hold the GIL.
const ItcTypes& itcTypes() {
  static const ItcTypes loaded = [] {
    const py::module_ module = py::module_::import("exameval.itc");
    return ItcTypes{py::object(module.attr("Cost")).release().ptr(),
                    py::object(module.attr("Weights")).release().ptr()};
  }();
  return loaded;
}

py::object int64(std::int64_t value) {
  py::object number = py::reinterpret_steal<py::object>(PyLong_FromLongLong(value));
  // A null result means that Python has already set an error, which is passed on as it stands.
  if (!number) throw py::error_already_set();
  return number;
}

std::int32_t int32Item(PyObject* item, const std::string& where) {
  // Takes ints and objects with __index__, such as numpy integers, and refuses floats: 2.0 is a
  // TypeError, not 2.
  const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(item));
  if (!number) {
    PyErr_Clear();
    throw py::type_error(where + ": expected an int, found " +
                         std::string(py::str(py::type::handle_of(item).attr("__name__"))));
  }
  int overflow = 0;
  // Reports a number too large for 64 bits through overflow instead of raising. For 2**70 it
  // returns -1, which would pass as a valid value if overflow were not tested. 2**31 leaves
  // overflow at 0 and is refused by the INT32_MAX test.
  const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (overflow != 0 || value < INT32_MIN || value > INT32_MAX) {
    throw py::value_error(where + ": " + std::string(py::str(number)) + " does not fit in 32 bits");
  }
  return static_cast<std::int32_t>(value);
}

// Tells the two forms apart. A tuple of two arrays is the array form; ((0, 1), (2, 3)) is not,
// because its items offer no buffer, and so is read as two pairs. A list of two arrays is read as
// pairs as well.
bool isArrayPair(py::handle assignment) {
  return PyTuple_Check(assignment.ptr()) && PyTuple_GET_SIZE(assignment.ptr()) == 2 &&
         PyObject_CheckBuffer(PyTuple_GET_ITEM(assignment.ptr(), 0)) != 0 &&
         PyObject_CheckBuffer(PyTuple_GET_ITEM(assignment.ptr(), 1)) != 0;
}

}  // namespace

py::object itcCost(const itc::Cost& cost) {
  const std::span<const itc::CostTerm> terms = itc::costTerms();
  py::tuple components(terms.size());
  // Follows the order of costTerms(), the same order in which itcCostTerms lists the names, so
  // position i means the same term in both.
  for (std::size_t i = 0; i < terms.size(); ++i) components[i] = int64(cost.*terms[i].field);
  // As tuple.__new__ builds it: the named tuple's own __new__ would cost a
  // Python call per delta. The components go into the instance's dictionary.
  auto* type = reinterpret_cast<PyTypeObject*>(itcTypes().cost);  // NOLINT(*-reinterpret-cast)
  // Both numbers are made before the tuple is allocated, so a failure here cannot leave a tuple
  // with empty slots.
  py::object distance = int64(cost.distance());
  py::object soft = int64(cost.soft());
  py::object result = py::reinterpret_steal<py::object>(type->tp_alloc(type, 2));
  if (!result) throw py::error_already_set();
  // PyTuple_SET_ITEM takes over the reference without counting it, hence release(); keeping
  // ownership here would drop the reference twice.
  PyTuple_SET_ITEM(result.ptr(), 0, distance.release().ptr());
  PyTuple_SET_ITEM(result.ptr(), 1, soft.release().ptr());
  // Unlike the two slots above, the attribute takes a reference of its own, so components is
  // released normally on return.
  if (PyObject_SetAttrString(result.ptr(), "_components", components.ptr()) != 0) {
    throw py::error_already_set();
  }
  return result;
}

py::object itcWeights(const itc::Weights& w) {
  // Passed by position: the order must stay that of the fields of the Python class.
  return py::reinterpret_borrow<py::object>(itcTypes().weights)(
      w.twoInARow, w.twoInADay, w.periodSpread, w.nonMixedDurations, w.frontLoadLargest,
      w.frontLoadLast, w.frontLoad);
}

py::tuple itcCostTerms() {
  const std::span<const itc::CostTerm> terms = itc::costTerms();
  py::tuple names(terms.size());
  for (std::size_t i = 0; i < terms.size(); ++i) {
    names[i] = py::make_tuple(terms[i].name, terms[i].hard, terms[i].soft);
  }
  return names;
}

std::vector<itc::Placement> placementsOf(py::handle assignment, const std::string& name,
                                         const std::string& periodsName,
                                         const std::string& roomsName) {
  std::vector<itc::Placement> placements;
  // Tested first, because a tuple of two arrays is also a sequence and would otherwise be taken
  // for two pairs.
  if (isArrayPair(assignment)) {
    const Int32Vector periods(PyTuple_GET_ITEM(assignment.ptr(), 0), periodsName);
    const Int32Vector rooms(PyTuple_GET_ITEM(assignment.ptr(), 1), roomsName);
    if (periods.size() != rooms.size()) {
      throw py::value_error(periodsName + " and " + roomsName +
                            " differ in length: " + std::to_string(periods.size()) + " and " +
                            std::to_string(rooms.size()));
    }
    placements.reserve(periods.size());
    for (std::size_t e = 0; e < periods.size(); ++e) {
      placements.push_back({periods.span()[e], rooms.span()[e]});
    }
    return placements;
  }
  // A str passes as a sequence, so it is ruled out by name; the caller then hears about the
  // argument and not about its first character.
  if (PyUnicode_Check(assignment.ptr()) || !PySequence_Check(assignment.ptr())) {
    throw py::type_error(
        name +
        ": expected a sequence of (period, room) pairs or a tuple of two int32 arrays, found " +
        std::string(py::str(py::type::handle_of(assignment).attr("__name__"))));
  }
  // Returns a list or tuple itself and copies any other sequence into a list. The items fetched
  // below are borrowed from it, so it must live as long as the loop.
  const py::object items =
      py::reinterpret_steal<py::object>(PySequence_Fast(assignment.ptr(), "expected a sequence"));
  if (!items) throw py::error_already_set();
  const py::ssize_t count = PySequence_Fast_GET_SIZE(items.ptr());
  placements.reserve(static_cast<std::size_t>(count));
  for (py::ssize_t e = 0; e < count; ++e) {
    const std::string where = name + "[" + std::to_string(e) + "]";
    PyObject* item = PySequence_Fast_GET_ITEM(items.ptr(), e);
    if (PyUnicode_Check(item) || !PySequence_Check(item) || PySequence_Size(item) != 2) {
      PyErr_Clear();
      throw py::type_error(where + ": expected a (period, room) pair");
    }
    const py::object period = py::reinterpret_steal<py::object>(PySequence_GetItem(item, 0));
    const py::object room = py::reinterpret_steal<py::object>(PySequence_GetItem(item, 1));
    if (!period || !room) throw py::error_already_set();
    // The position goes into the message: a bad room in the fifth pair is reported at
    // assignment[4][1].
    placements.push_back(
        {int32Item(period.ptr(), where + "[0]"), int32Item(room.ptr(), where + "[1]")});
  }
  return placements;
}

// The result has exactly count entries. With count = 4 and two placements, entries 2 and 3 are
// (-1, -1), the default Placement; placements beyond count are left out.
py::object placementsList(std::span<const itc::Placement> placements, std::size_t count) {
  py::list out(count);
  for (std::size_t e = 0; e < count; ++e) {
    const itc::Placement at = e < placements.size() ? placements[e] : itc::Placement{};
    out[e] = py::make_tuple(at.period, at.room);
  }
  return out;
}

py::object placementsArrays(std::span<const itc::Placement> placements, std::size_t count) {
  OutArray<std::int32_t> periods(count);
  OutArray<std::int32_t> rooms(count);
  for (std::size_t e = 0; e < count; ++e) {
    // The same filling as in placementsList, so both forms agree exam by exam.
    const itc::Placement at = e < placements.size() ? placements[e] : itc::Placement{};
    periods.data()[e] = at.period;
    rooms.data()[e] = at.room;
  }
  return py::make_tuple(periods.release(), rooms.release());
}

}  // namespace exameval::python
