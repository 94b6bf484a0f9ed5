#pragma once

#include <ostream>
#include <string>

#include "exameval/itc.hpp"
#include "itc/explanation.h"

namespace exameval::itc {

// The label of a costTerms() name in the text output: "two_in_a_row" is "two
// in a row", conflict_students "students in conflict", excess_seats "seats
// over capacity".
std::string termLabel(const std::string& name);

// "distance to feasibility: D", "soft cost: S", then every component of
// costTerms() one a line as "LABEL: N".
void writeCostText(const Cost& cost, std::ostream& out);

// Every finding, by kind: the hard violations, then the soft costs, each kind
// under a heading with its count and total, costliest first, with exams,
// periods (and their dates and times), rooms and students.
void writeViolationsText(const Timetable& timetable, const Explanation& explanation,
                         std::ostream& out);

}  // namespace exameval::itc
