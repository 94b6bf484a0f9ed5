#pragma once

#include <cstdint>
#include <vector>

#include "evaluator/timetable_evaluator.h"

namespace exameval::report {

// Shared records between the exams of every two periods of the timetable: the
// pairs the penalty looks at (from either exam), counted as the by-distance
// table counts them. Cells on the diagonal hold pairs within one cell, so for
// one period a cell they are the clashes; cells 1 to 5 periods off it carry
// the cost. A timetable wider than the cells allowed groups consecutive
// periods into one cell.
struct PeriodGrid {
  std::int32_t periods = 0;  // the timetable's periods, 0 to periods - 1
  std::int32_t periodsPerCell = 1;
  std::int32_t cells = 0;            // per side
  std::vector<std::int64_t> shared;  // cells x cells, symmetric, row by row
  // Shared records of the pairs with an exam outside the timetable (or
  // without a period) that the penalty looks at from the other: not in a cell.
  std::int64_t sharedOutside = 0;

  std::int64_t at(std::int32_t row, std::int32_t column) const {
    return shared[static_cast<std::size_t>(row) * static_cast<std::size_t>(cells) +
                  static_cast<std::size_t>(column)];
  }
};

// maxCells (at least 1) bounds the cells per side.
PeriodGrid sharedByPeriod(const TimetableEvaluator& evaluator, const std::vector<Period>& periods,
                          std::int32_t maxCells);

}  // namespace exameval::report
