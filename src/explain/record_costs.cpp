/*
 * Prices each student record by comparing all its exams pairwise through PairRule, and gathers
 * totals and percentiles over the roster. The visitor sees each cost as soon as it is known.
 */
#include "explain/record_costs.h"

#include <algorithm>

#include "explain/exact_number.h"
#include "explain/pair_rule.h"
#include "explain/solution_analysis.h"

namespace exameval::report {

namespace {

// Needs a non-empty list, since rank 0 would step before its start, and reorders it. For 7 costs
// and 50 percent the rank is 449 / 100 = 4, the fourth smallest.
std::uint64_t nearestRank(std::vector<std::uint64_t>& costs, std::size_t percent) {
  // Rank ceil(percent * n / 100), 1-based.
  const std::size_t rank = (percent * costs.size() + 99) / 100;
  const auto nth = costs.begin() + static_cast<std::ptrdiff_t>(rank - 1);
  std::nth_element(costs.begin(), nth, costs.end());
  return *nth;
}

}  // namespace

RecordFigures costRecords(const TimetableEvaluator& evaluator, const std::vector<Period>& periods,
                          const RecordVisitor& visit) {
  const PairRule rule(evaluator.examCount(), evaluator.periodCount());
  const StudentRoster& roster = evaluator.roster();
  RecordFigures figures;
  figures.records = static_cast<std::int64_t>(roster.size());
  std::vector<std::uint64_t> costs(roster.size());
  std::vector<Period> recordPeriods;
  for (std::size_t r = 0; r < roster.size(); ++r) {
    const std::span<const ExamNumber> exams = roster.examsAt(r);
    recordPeriods.clear();
    for (const ExamNumber exam : exams) recordPeriods.push_back(periodIn(periods, exam));
    RecordCost cost;
    for (std::size_t i = 0; i < exams.size(); ++i) {
      for (std::size_t j = i + 1; j < exams.size(); ++j) {
        const PairView view = rule.view(exams[i], recordPeriods[i], exams[j], recordPeriods[j]);
        // A clash carries no weight, so it adds to the count only and leaves the cost unchanged.
        if (view.clash) {
          ++cost.clashes;
        } else {
          cost.halves = addExact(cost.halves, static_cast<std::uint64_t>(view.sides()));
        }
      }
    }
    costs[r] = cost.halves;
    figures.totalHalves = addExact(figures.totalHalves, cost.halves);
    if (cost.halves > 0) ++figures.withCost;
    if (cost.clashes > 0) ++figures.withClashes;
    figures.largestHalves = std::max(figures.largestHalves, cost.halves);
    if (visit) visit(r, cost);
  }
  if (!costs.empty()) {
    // Reordering is harmless from here on: the costs no longer need to match their records.
    figures.medianHalves = nearestRank(costs, 50);
    figures.percentile90Halves = nearestRank(costs, 90);
  }
  return figures;
}

}  // namespace exameval::report
