/*
 * Counts enrolments per exam in one pass over the roster, then adds the placed exams up by period.
 */
#include "explain/period_loads.h"

#include <map>

#include "explain/solution_analysis.h"

namespace exameval::report {

std::vector<PeriodLoad> periodLoads(const TimetableEvaluator& evaluator,
                                    const std::vector<Period>& periods) {
  std::vector<std::int64_t> enrolments(evaluator.tableSize(), 0);
  for (const ExamNumber exam : evaluator.roster().allExams()) {
    ++enrolments[static_cast<std::size_t>(exam)];
  }
  // Keyed by period: a timetable may have billions of periods and few exams.
  std::map<Period, PeriodLoad> loads;
  for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
    const Period period = periodIn(periods, exam);
    if (period == kUnassignedPeriod) continue;
    // Creates the period's entry on its first exam and finds the existing one afterwards.
    PeriodLoad& load = loads.try_emplace(period, PeriodLoad{period}).first->second;
    ++load.exams;
    load.enrolments += enrolments[static_cast<std::size_t>(exam)];
  }
  std::vector<PeriodLoad> sorted;
  sorted.reserve(loads.size());
  // The map iterates in key order, so the result is ascending by period without a sort.
  for (const auto& [period, load] : loads) sorted.push_back(load);
  return sorted;
}

}  // namespace exameval::report
