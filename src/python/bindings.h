/*
 * Declares the functions that each take a pybind11 module and add one group of bindings to it.
 */
#pragma once

#include <pybind11/pybind11.h>

namespace exameval::python {

void bindInstance(pybind11::module_& module);
void bindTimetable(pybind11::module_& module);
void bindFunctions(pybind11::module_& module);
void bindSolve(pybind11::module_& module);
void bindItc(pybind11::module_& module);  // the submodule itc

}  // namespace exameval::python
