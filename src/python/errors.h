#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

namespace exameval::python {

// Turns exameval::OpenError, InputError and Error into the exceptions of
// exameval._types, with their fields; std::out_of_range stays pybind11's
// IndexError.
void registerErrors();

// A Cost as the named tuple exameval.Cost.
pybind11::object costTuple(std::int64_t clashingExams, std::int64_t weightedSum);

}  // namespace exameval::python
