/*
 * Gives the Python timetable class its cost-delta methods through CPython's fast call convention
 * instead of pybind11's dispatcher. addFastDeltas turns each row of kMethods into a method
 * descriptor on the class. A call enters callDelta with its row's index, has both arguments
 * converted, takes the timetable's lock, runs the C++ member function and returns a Cost tuple. As
 * pybind11's dispatcher is not in between, callDelta translates exceptions into Python errors
 * itself.
 */
#include "python/fast_calls.h"

#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

#include "python/errors.h"
#include "python/py_timetable.h"

namespace exameval::python {

namespace py = pybind11;

namespace {

using Delta = Cost (Timetable::*)(std::int32_t, std::int32_t) const;

// CPython reads the part of doc before the "--" line as the signature, so it must name the same
// arguments in the same order as arguments does.
struct Method {
  const char* name;
  std::array<const char*, 2> arguments;
  Delta delta;
  const char* doc;
};

// A row's position is the index given to callDelta, so a new row also needs an entry in methodDefs
// and larger array sizes there and in addFastDeltas.
constexpr std::array<Method, 3> kMethods{{
    {"move_delta",
     {"exam", "period"},
     &Timetable::moveDelta,
     "move_delta($self, /, exam, period)\n--\n\n"
     "The change of cost (a Cost) that move(exam, period) makes."},
    {"swap_delta",
     {"first", "second"},
     &Timetable::swapDelta,
     "swap_delta($self, /, first, second)\n--\n\n"
     "The change of cost (a Cost) that swap(first, second) makes."},
    {"kempe_delta",
     {"exam", "period"},
     &Timetable::kempeDelta,
     "kempe_delta($self, /, exam, period)\n--\n\n"
     "The change of cost (a Cost) that kempe(exam, period) makes."},
}};

// One argument as 32 bits: any int or object with __index__, as pybind11
// takes them; else TypeError.
bool readInt32(const Method& method, int position, PyObject* value, std::int32_t& out) {
  py::object number = py::reinterpret_borrow<py::object>(value);
  // An int is used as it is; only other objects pay for the __index__ call, which leaves number
  // null when it fails.
  if (!PyLong_Check(value)) number = py::reinterpret_steal<py::object>(PyNumber_Index(value));
  if (number) {
    int overflow = 0;
    const long long wide = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow == 0 && wide >= std::numeric_limits<std::int32_t>::min() &&
        wide <= std::numeric_limits<std::int32_t>::max()) {
      out = static_cast<std::int32_t>(wide);
      return true;
    }
  }
  // Drops the error PyNumber_Index may have set. Both a wrong type and a value such as 2**31 end
  // in the same TypeError.
  PyErr_Clear();
  PyErr_Format(PyExc_TypeError, "%s(): %s must be an int of 32 bits, not %R", method.name,
               method.arguments.at(static_cast<std::size_t>(position)), value);
  return false;
}

// The two arguments, by position or by name, as Python matches them.
bool readArguments(const Method& method, PyObject* const* args, Py_ssize_t count, PyObject* names,
                   std::array<std::int32_t, 2>& out) {
  const Py_ssize_t named = names != nullptr ? PyTuple_GET_SIZE(names) : 0;
  std::array<PyObject*, 2> values{};
  // args holds the positional values and then the named ones, so this total also keeps the loops
  // below within two slots.
  if (count > 2 || count + named != 2) {
    PyErr_Format(PyExc_TypeError, "%s() takes 2 arguments (%zd given)", method.name, count + named);
    return false;
  }
  for (Py_ssize_t i = 0; i < count; ++i) values.at(static_cast<std::size_t>(i)) = args[i];
  for (Py_ssize_t k = 0; k < named; ++k) {
    PyObject* name = PyTuple_GET_ITEM(names, k);
    std::size_t slot = 0;
    while (slot < 2 && PyUnicode_CompareWithASCIIString(name, method.arguments.at(slot)) != 0) {
      ++slot;
    }
    // A filled slot means a repeat: move_delta(3, exam=5) is refused because 3 already took slot
    // 0, while move_delta(3, period=5) fills slot 1.
    if (slot == 2 || values.at(slot) != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected or repeated argument %R", method.name,
                   name);
      return false;
    }
    values.at(slot) = args[count + k];
  }
  // Two values went into two different slots, so neither is null here.
  return readInt32(method, 0, values[0], out[0]) && readInt32(method, 1, values[1], out[1]);
}

template <std::size_t index>
PyObject* callDelta(PyObject* self, PyObject* const* args, Py_ssize_t count,
                    PyObject* names) noexcept {
  const Method& method = kMethods.at(index);
  std::array<std::int32_t, 2> values{};
  // Done before the lock is taken, because an __index__ method can run arbitrary Python code.
  if (!readArguments(method, args, count, names, values)) return nullptr;
  try {
    auto& timetable = py::handle(self).cast<PyTimetable&>();
    const Lock lock(timetable.busy);
    const Cost delta = (timetable.timetable.*method.delta)(values[0], values[1]);
    return costTuple(delta.clashingExams, delta.weightedSum).release().ptr();
  } catch (py::error_already_set& error) {
    error.restore();
  } catch (const std::out_of_range& error) {
    // This handler and the next must precede std::exception, their base class, or both errors
    // would surface as RuntimeError.
    PyErr_SetString(PyExc_IndexError, error.what());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_RuntimeError, error.what());
  }
  return nullptr;
}

// CPython keeps pointers to these for the module's life.
std::array<PyMethodDef, 3> methodDefs() {
  std::array<PyMethodDef, 3> defs{};
  const std::array<_PyCFunctionFastWithKeywords, 3> calls{&callDelta<0>, &callDelta<1>,
                                                          &callDelta<2>};
  for (std::size_t i = 0; i < defs.size(); ++i) {
    // CPython's own convention: the flags say which signature the pointer has
    // (through void (*)(), which casts to any function type without a warning).
    // NOLINTNEXTLINE(*-reinterpret-cast)
    const auto call = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(calls.at(i)));
    defs.at(i) = {kMethods.at(i).name, call, METH_FASTCALL | METH_KEYWORDS, kMethods.at(i).doc};
  }
  return defs;
}

}  // namespace

void addFastDeltas(py::handle timetableClass) {
  static std::array<PyMethodDef, 3> defs = methodDefs();
  for (PyMethodDef& def : defs) {
    // NOLINTNEXTLINE(*-reinterpret-cast): a type object is a PyObject
    auto* type = reinterpret_cast<PyTypeObject*>(timetableClass.ptr());
    // The descriptor binds self as a built-in type's method does, and refuses an object of another
    // type before callDelta runs.
    const py::object method = py::reinterpret_steal<py::object>(PyDescr_NewMethod(type, &def));
    if (!method) throw py::error_already_set();
    // Set as an attribute rather than in the type's dictionary, so that CPython drops its cached
    // lookups for the class.
    timetableClass.attr(def.ml_name) = method;
  }
}

}  // namespace exameval::python
