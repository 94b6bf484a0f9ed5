#pragma once

#include <pybind11/pybind11.h>

namespace exameval::python {

// Replaces the methods that a Python search calls most (move_delta,
// swap_delta, kempe_delta) by CPython vectorcall methods that read their two
// ints directly: pybind11's general dispatch costs more than the delta itself
// on small conflict lists.
void addFastDeltas(pybind11::handle timetableClass);

}  // namespace exameval::python
