#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace exameval::python {

void bindInstance(pybind11::module_& module);
void bindTimetable(pybind11::module_& module);
void bindFunctions(pybind11::module_& module);

// A path given as str or os.PathLike.
std::string pathArgument(pybind11::handle path);

}  // namespace exameval::python
