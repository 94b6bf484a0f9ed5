#pragma once

#include <cstdint>
#include <string>

namespace exameval::report {

// Costs are kept exactly as integer sums of count times weight. A pair of exams
// is seen from each of its exams that the penalty evaluates, so one seen from
// both adds its weight twice: these sums count half units, and a cost is the
// sum divided by twice the number of records.

// numerator / denominator rounded to 6 decimals, a halfway case up; "0.000000"
// when the denominator is 0 (no records, so nothing to divide).
std::string formatRatio(std::uint64_t numerator, std::uint64_t denominator);

// A count of half units as a decimal: 5 gives "2.5", 4 gives "2".
std::string formatHalves(std::uint64_t halves);
double halvesValue(std::uint64_t halves);

// Arithmetic on the exact sums; throws std::overflow_error beyond 64 bits.
std::uint64_t addExact(std::uint64_t a, std::uint64_t b);
std::uint64_t multiplyExact(std::uint64_t a, std::uint64_t b);

}  // namespace exameval::report
