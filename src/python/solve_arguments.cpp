/*
 * Turns the loosely typed Python arguments of a solve call into C++ values, or throws an error
 * that names the argument. Integers pass two stages: integerOf settles the type, then a range
 * check settles the value. Pins are split the same way: pinItems checks only their shape and keeps
 * the numbers as Python ints, which the caller passes through numberAmong and then PinnedOnce.
 * These checks use the Python C API, so the GIL must be held.
 */
#include "python/solve_arguments.h"

#include <cmath>

namespace exameval::python {

namespace {

// An int argument (bool and float refused, objects with __index__ taken) as a
// Python int.
py::int_ integerOf(py::handle value, const std::string& name, const std::string& expected) {
  // bool is a subclass of int, so without this test True would pass as 1.
  if (!PyBool_Check(value.ptr()) && !PyFloat_Check(value.ptr())) {
    PyObject* number = PyNumber_Index(value.ptr());
    // PyNumber_Index returns a new reference, which the int_ takes over.
    if (number != nullptr) return py::reinterpret_steal<py::int_>(number);
    // The failed call left a Python error pending; it is dropped in favour of the TypeError below,
    // even if the object's own __index__ raised it.
    PyErr_Clear();
  }
  throw py::type_error(name + ": expected " + expected + ", found " + typeName(value));
}

[[noreturn]] void outOfRange(const char* name, const std::string& expected, py::handle number) {
  // A failed conversion may have left an error pending, and str() must not run with one set.
  PyErr_Clear();
  throw py::value_error(std::string(name) + ": expected " + expected + ", found " +
                        std::string(py::str(number)));
}

std::int64_t signedIn(py::handle value, const char* name, std::int64_t low) {
  const std::string expected = "an int from " + std::to_string(low) + " to 2**63 - 1";
  const py::int_ number = integerOf(value, name, expected);
  int overflow = 0;
  const long long wide = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  // An int beyond 64 bits raises nothing here: it sets overflow and returns -1, so the flag has to
  // be tested as well as the value.
  if (overflow != 0 || wide < low) outOfRange(name, expected, number);
  return wide;
}

// From 0 to 2**bits - 1.
std::uint64_t unsignedIn(py::handle value, const char* name, int bits) {
  const std::string expected = "an int from 0 to 2**" + std::to_string(bits) + " - 1";
  const py::int_ number = integerOf(value, name, expected);
  const unsigned long long wide = PyLong_AsUnsignedLongLong(number.ptr());  // negative: an error
  // On failure the conversion returns the largest unsigned value, which is also a legal seed, so
  // only the pending error tells them apart. The bits < 64 test keeps the shift defined. With 32
  // bits, 2**32 - 1 shifts to 0 and passes, while 2**32 shifts to 1 and is refused.
  if (PyErr_Occurred() != nullptr || (bits < 64 && wide >> bits != 0)) {
    outOfRange(name, expected, number);
  }
  return wide;
}

double secondsOf(py::handle value) {
  if (value.is_none()) return 0;  // the library's "no limit"
  // Objects that offer only __float__, such as decimal.Decimal, are refused here.
  if (PyBool_Check(value.ptr()) || !(PyFloat_Check(value.ptr()) || PyIndex_Check(value.ptr()))) {
    throw py::type_error("seconds: expected a number or None, found " + typeName(value));
  }
  const double seconds = PyFloat_AsDouble(value.ptr());
  // Written as a negation so that NaN fails too. An int too large for a double leaves an error
  // pending.
  if (PyErr_Occurred() != nullptr || !(seconds > 0)) {
    outOfRange("seconds", "a number above 0 or None", value);
  }
  // Infinity means the same as None. A 0 from the caller was refused above, so a 0 returned here
  // stands for no limit.
  return std::isinf(seconds) ? 0 : seconds;
}

bool isSequence(py::handle value) {
  // str and bytes also count as sequences in the C API; without these tests a two-character string
  // would be split like a pair.
  return PySequence_Check(value.ptr()) != 0 && !PyUnicode_Check(value.ptr()) &&
         !PyBytes_Check(value.ptr());
}

}  // namespace

std::string typeName(py::handle object) {
  return py::str(py::type::handle_of(object).attr("__name__"));
}

Limits limitsOf(const Loose<SecondsTag>& seconds, const Loose<StepsTag>& steps,
                const Loose<CountTag>& threads, const Loose<CountTag>& seed) {
  Limits limits;
  limits.seconds = secondsOf(seconds.object);
  if (!steps.object.is_none()) limits.steps = signedIn(steps.object, "steps", 1);
  // The check against 32 bits comes first, so the cast to unsigned drops nothing.
  limits.threads = static_cast<unsigned>(unsignedIn(threads.object, "threads", 32));
  limits.seed = unsignedIn(seed.object, "seed", 64);
  return limits;
}

bool flagOf(py::handle value, const char* name) {
  if (!PyBool_Check(value.ptr())) {
    throw py::type_error(std::string(name) + ": expected a bool, found " + typeName(value));
  }
  return value.ptr() == Py_True;
}

void requireCallable(py::handle progress) {
  if (!progress.is_none() && PyCallable_Check(progress.ptr()) == 0) {
    throw py::type_error("progress: expected a callable or None, found " + typeName(progress));
  }
}

// With arity 2, the item 7 gives exam 7 and an empty at, while (7, 3) gives exam 7 and at = {3}.
// Ranges are left to the caller.
std::vector<PinItem> pinItems(py::handle fixed, std::size_t arity, const char* form) {
  std::vector<PinItem> items;
  if (fixed.is_none()) return items;
  const std::string expected = std::string("an exam number or an ") + form;
  py::object iterator;
  if (!PyUnicode_Check(fixed.ptr()) && !PyBytes_Check(fixed.ptr())) {
    iterator = py::reinterpret_steal<py::object>(PyObject_GetIter(fixed.ptr()));
    if (!iterator) PyErr_Clear();
  }
  if (!iterator) {
    throw py::type_error("fixed: expected an iterable of exam numbers or of " + std::string(form) +
                         "s, found " + typeName(fixed));
  }
  while (true) {
    const py::object item = py::reinterpret_steal<py::object>(PyIter_Next(iterator.ptr()));
    if (!item) {
      // PyIter_Next returns null both at the end and on failure. An exception raised by the
      // caller's iterator goes on unchanged.
      if (PyErr_Occurred() != nullptr) throw py::error_already_set();
      break;
    }
    PinItem pin;
    pin.where = "fixed[" + std::to_string(items.size()) + "]";
    if (!isSequence(item)) {
      pin.exam = integerOf(item, pin.where, expected);
    } else {
      const auto values = py::reinterpret_borrow<py::sequence>(item);
      if (values.size() != arity) {
        throw py::type_error(pin.where + ": expected " + expected + ", found a sequence of " +
                             std::to_string(values.size()) + " items");
      }
      pin.exam = integerOf(values[0], pin.where + "[0]", "an int");
      for (std::size_t i = 1; i < arity; ++i) {
        pin.at.push_back(integerOf(values[i], pin.where + "[" + std::to_string(i) + "]", "an int"));
      }
    }
    items.push_back(std::move(pin));
  }
  return items;
}

std::int32_t numberAmong(const py::int_& value, std::int32_t first, std::int32_t count,
                         const std::string& where, const char* what) {
  int overflow = 0;
  const long long wide = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  // Comparing wide - first with count avoids first + count, which could overflow 32 bits. With
  // first 1 and count 5, the value 5 gives 4 and passes, 6 gives 5 and fails; a count of 0 refuses
  // every value.
  if (overflow == 0 && wide >= first && wide - first < count) {
    return static_cast<std::int32_t>(wide);
  }
  const std::string among = count <= 0 ? "(there are none)"
                                       : "among " + std::to_string(first) + " to " +
                                             std::to_string(std::int64_t{first} + count - 1);
  throw py::index_error(where + ": " + what + " " + std::string(py::str(py::handle(value))) +
                        " is not " + among);
}

// The index is not checked, so exam must already be known to lie below the size given to the
// constructor.
void PinnedOnce::mark(std::int32_t exam, const std::string& where) {
  const auto slot = static_cast<std::size_t>(exam);
  if (seen_[slot]) {
    throw py::value_error(where + ": exam " + std::to_string(exam) + " is pinned twice");
  }
  seen_[slot] = true;
}

}  // namespace exameval::python
