#pragma once
// Every component of a Cost on failure. Each test file that compares Costs
// includes this, so that all of them print alike.

#include <ostream>

#include "exameval/itc.hpp"

namespace exameval::itc {

inline void PrintTo(const Cost& cost, std::ostream* out) {
  for (const CostTerm& term : costTerms()) {
    if (cost.*term.field != 0) *out << term.name << '=' << cost.*term.field << ' ';
  }
  *out << "(distance " << cost.distance() << ", soft " << cost.soft() << ')';
}

}  // namespace exameval::itc
