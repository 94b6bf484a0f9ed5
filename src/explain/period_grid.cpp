/*
 * Builds a symmetric matrix of shared records between periods from the evaluator's conflict lists.
 * The cell size is fixed first, because the indexes depend on it; then every pair is visited once
 * and added to its cell, or to sharedOutside when either period lies off the timetable.
 */
#include "explain/period_grid.h"

#include <algorithm>

#include "explain/pair_rule.h"
#include "explain/solution_analysis.h"

namespace exameval::report {

PeriodGrid sharedByPeriod(const TimetableEvaluator& evaluator, const std::vector<Period>& periods,
                          std::int32_t maxCells) {
  PeriodGrid grid;
  grid.periods = std::max(evaluator.periodCount(), 0);
  // In 64 bits: a timetable may have up to 2^31 - 1 periods.
  const std::int64_t periodCount = grid.periods;
  // Rounds up: 100 periods with maxCells 40 give 139 / 40 = 3 periods a cell and 102 / 3 = 34
  // cells. The minimum of 1 keeps the next division valid when there are no periods.
  const std::int64_t perCell = std::max<std::int64_t>((periodCount + maxCells - 1) / maxCells, 1);
  grid.periodsPerCell = static_cast<std::int32_t>(perCell);
  grid.cells = static_cast<std::int32_t>((periodCount + perCell - 1) / perCell);
  const auto side = static_cast<std::size_t>(grid.cells);
  grid.shared.assign(side * side, 0);
  const PairRule rule(evaluator.examCount(), evaluator.periodCount());
  const auto inside = [&](Period period) { return period >= 0 && period < grid.periods; };
  for (std::size_t a = 0; a < evaluator.tableSize(); ++a) {
    const auto first = static_cast<ExamNumber>(a);
    const Period firstPeriod = periodIn(periods, first);
    const ExamCountList& list = evaluator.conflictList(first);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const ExamNumber second = list.examAt(i);
      if (second < first) continue;  // each pair once, from its smaller exam
      const Period secondPeriod = periodIn(periods, second);
      if (!rule.evaluates(first, firstPeriod) && !rule.evaluates(second, secondPeriod)) continue;
      // A record listing an exam twice puts the pair of its two enrolments in
      // the exam's own list from both sides.
      const std::int64_t count = list.countAt(i);
      const std::int64_t shared = second == first ? count / 2 : count;
      // Must come before the cell indexes, which a negative or too large period would push out of
      // the matrix.
      if (!inside(firstPeriod) || !inside(secondPeriod)) {
        grid.sharedOutside += shared;
        continue;
      }
      const auto row = static_cast<std::size_t>(firstPeriod / grid.periodsPerCell);
      const auto column = static_cast<std::size_t>(secondPeriod / grid.periodsPerCell);
      grid.shared[row * side + column] += shared;
      // Mirrors the count to keep the matrix symmetric; a diagonal cell is its own mirror and
      // would be counted twice.
      if (row != column) grid.shared[column * side + row] += shared;
    }
  }
  return grid;
}

}  // namespace exameval::report
