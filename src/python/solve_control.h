#pragma once

// Between a search that runs without the GIL and Python: the progress
// callback, which is also the only point where the search sees Ctrl-C, and
// what it leaves to raise once the search returns.
#include <pybind11/pybind11.h>

#include <exception>
#include <functional>
#include <optional>

namespace exameval::python {

namespace py = pybind11;

// Touched with the GIL held only.
class SolveControl {
 public:
  // progress: None or a callable (see requireCallable).
  explicit SolveControl(py::handle progress) : progress_(progress) {}

  // The library's progress callback, to be called without the GIL: it takes
  // the GIL, turns a pending Ctrl-C into a stop, and calls progress with the
  // object that make builds, unless an earlier call ended the search. A false
  // value other than None, an exception or KeyboardInterrupt end it; what
  // progress raises is kept for finish(), never thrown through the search.
  bool operator()(const std::function<py::object()>& make);

  // Once the search has returned, with the GIL: raises what progress raised
  // (or another pending signal's exception). Ctrl-C after the last call ends
  // nothing more: the caller still returns the timetable.
  void finish();

 private:
  void takeSignals();

  py::handle progress_;
  bool ended_ = false;  // Ctrl-C, False from progress, or an error: no more calls
  std::optional<py::error_already_set> pythonError_;
  std::exception_ptr otherError_;
};

}  // namespace exameval::python
