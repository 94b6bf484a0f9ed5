// exameval._core: the C++ library as the Python module exameval (whose
// __init__ re-exports these names with the classes of exameval._types).
#include <pybind11/pybind11.h>

#include "python/bindings.h"
#include "python/errors.h"

PYBIND11_MODULE(_core, module) {
  module.doc() = "The C++ core of exameval; import exameval instead.";
  module.attr("__version__") = EXAMEVAL_VERSION;
  exameval::python::registerErrors();
  exameval::python::bindInstance(module);
  exameval::python::bindTimetable(module);
  exameval::python::bindFunctions(module);
  exameval::python::bindSolve(module);
  exameval::python::bindItc(module);
}
