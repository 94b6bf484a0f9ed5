#pragma once

#include <cstdint>

namespace exameval {

// The gap rule for an exam in `period` and another in `other`: kClashPenalty for
// the same period; otherwise the gap index (distance - 1, as 0.0 to 4.0) when
// the distance is 1 to 5 and `other` lies in the timetable on its side (below
// and at 0 or more, or above and at periodCount - 1 or less); otherwise
// kOutsideWindow. The arguments are widened so that no comparison overflows.
double gapBetween(std::int64_t period, std::int64_t other, std::int64_t periodCount);

// 2 raised to (4 - gapIndex): 16, 8, 4, 2, 1.
double proximityWeight(double gapIndex);

// The gap rule as one weight: 16 to 1 for a gap index 0 to 4, and 0 for a
// clash or kOutsideWindow. Without branches, for passes over whole graphs.
int gapWeight(std::int64_t period, std::int64_t other, std::int64_t periodCount);

}  // namespace exameval
