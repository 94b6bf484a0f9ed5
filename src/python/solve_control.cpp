#include "python/solve_control.h"

#include <utility>

namespace exameval::python {

// A pending signal's exception, taken over: a KeyboardInterrupt is a stop,
// any other is kept to be raised once solve returns.
void SolveControl::takeSignals() {
  if (PyErr_CheckSignals() == 0) return;
  ended_ = true;
  if (PyErr_ExceptionMatches(PyExc_KeyboardInterrupt) != 0) {
    PyErr_Clear();
    return;
  }
  pythonError_.emplace();
}

bool SolveControl::operator()(const std::function<py::object()>& make) {
  const py::gil_scoped_acquire gil;
  if (ended_) return false;
  try {
    takeSignals();
    if (ended_ || progress_.is_none()) return !ended_;
    const py::object result = progress_(make());
    if (result.is_none()) return true;
    const int go = PyObject_IsTrue(result.ptr());
    if (go < 0) throw py::error_already_set();
    ended_ = go == 0;
  } catch (py::error_already_set& error) {
    ended_ = true;
    // Ctrl-C while the callback ran is a stop as any other.
    if (!error.matches(PyExc_KeyboardInterrupt)) pythonError_.emplace(std::move(error));
  } catch (...) {
    ended_ = true;
    otherError_ = std::current_exception();
  }
  return !ended_;
}

void SolveControl::finish() {
  if (otherError_) std::rethrow_exception(otherError_);
  if (pythonError_) throw std::move(*pythonError_);
  takeSignals();
  if (pythonError_) throw std::move(*pythonError_);
}

}  // namespace exameval::python
