#include "python/errors.h"

#include <cstdint>

#include "exameval/errors.hpp"

namespace exameval::python {

namespace py = pybind11;

namespace {

// The classes of exameval._types, imported once and kept for the module's life.
struct Types {
  PyObject* cost;
  PyObject* error;
  PyObject* openError;
  PyObject* inputError;
};

const Types& types() {
  static const Types loaded = [] {
    const py::module_ module = py::module_::import("exameval._types");
    return Types{py::object(module.attr("Cost")).release().ptr(),
                 py::object(module.attr("Error")).release().ptr(),
                 py::object(module.attr("OpenError")).release().ptr(),
                 py::object(module.attr("InputError")).release().ptr()};
  }();
  return loaded;
}

// Sets the Python error to type(message, **fields); when building it fails,
// that failure is the error set.
void raise(PyObject* type, const char* message, const py::dict& fields) {
  const py::tuple args = py::make_tuple(py::str(message));
  PyObject* error = PyObject_Call(type, args.ptr(), fields.ptr());
  if (error == nullptr) return;
  PyErr_SetObject(type, error);
  Py_DECREF(error);
}

py::object orNone(bool known, py::object value) {
  return known ? std::move(value) : py::none();
}

}  // namespace

void registerErrors() {
  (void)types();
  // pybind11's translator is a function pointer that takes the pointer by value.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const OpenError& error) {
      raise(types().openError, error.what(),
            py::dict(py::arg("path") = error.path(), py::arg("status") = error.status()));
    } catch (const InputError& error) {
      raise(types().inputError, error.what(),
            py::dict(py::arg("status") = error.status(),
                     py::arg("file") = orNone(!error.file().empty(), py::str(error.file())),
                     py::arg("line") = orNone(error.line() != 0, py::int_(error.line()))));
    } catch (const Error& error) {
      raise(types().error, error.what(), py::dict(py::arg("status") = error.status()));
    }
  });
}

py::object costTuple(std::int64_t clashingExams, std::int64_t weightedSum) {
  // As tuple.__new__ builds a tuple subclass, without the named tuple's
  // Python-level __new__: a delta's result costs two small ints and one alloc.
  // A type object is a PyObject: CPython's own cast.
  auto* type = reinterpret_cast<PyTypeObject*>(types().cost);  // NOLINT(*-reinterpret-cast)
  py::object first = py::reinterpret_steal<py::object>(PyLong_FromLongLong(clashingExams));
  py::object second = py::reinterpret_steal<py::object>(PyLong_FromLongLong(weightedSum));
  py::object cost = py::reinterpret_steal<py::object>(type->tp_alloc(type, 2));
  if (!first || !second || !cost) throw py::error_already_set();
  PyTuple_SET_ITEM(cost.ptr(), 0, first.release().ptr());
  PyTuple_SET_ITEM(cost.ptr(), 1, second.release().ptr());
  return cost;
}

}  // namespace exameval::python
