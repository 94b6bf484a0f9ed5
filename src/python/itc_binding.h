#pragma once

// The pieces that exameval.itc's bindings share: its Cost and Weights as the
// Python classes of exameval.itc, and placements in both directions.
#include <pybind11/pybind11.h>

#include <span>
#include <string>
#include <vector>

#include "exameval/itc.hpp"

namespace exameval::python {

// exameval.itc.Cost: the named tuple (distance, soft) carrying all components.
pybind11::object itcCost(const itc::Cost& cost);
// exameval.itc.Weights.
pybind11::object itcWeights(const itc::Weights& weights);
// The names of costTerms(), in order, and whether each is hard or soft.
pybind11::tuple itcCostTerms();

// An assignment indexed by exam: a sequence of (period, room) pairs, or a
// tuple of two int32 buffers (periods, rooms) of one length. TypeError or
// ValueError for another shape, naming the argument (or, in the array form,
// its two buffers); the values are the Timetable's to check.
std::vector<itc::Placement> placementsOf(pybind11::handle assignment,
                                         const std::string& name = "assignment",
                                         const std::string& periodsName = "periods",
                                         const std::string& roomsName = "rooms");
// Placements as a list of (period, room) tuples, or as the pair of int32
// arrays (periods, rooms), padded with unplaced exams up to count.
pybind11::object placementsList(std::span<const itc::Placement> placements, std::size_t count);
pybind11::object placementsArrays(std::span<const itc::Placement> placements, std::size_t count);

void bindItcTimetable(pybind11::module_& itc);
void bindItcSolve(pybind11::module_& itc);

}  // namespace exameval::python
