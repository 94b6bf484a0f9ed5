// Placeholder until the search lands: every exam in period 0.
#include "exameval/solve.hpp"

namespace exameval {

Timetable solve(const Instance& instance, const SolveOptions& options, SolveSummary* summary) {
  (void)options;
  std::vector<Period> periods(static_cast<std::size_t>(instance.examLimit()), kUnplaced);
  for (Exam exam = 1; exam <= instance.examCount(); ++exam)
    periods[static_cast<std::size_t>(exam)] = 0;
  Timetable timetable(instance, std::move(periods));
  if (summary != nullptr) *summary = SolveSummary{};
  return timetable;
}

}  // namespace exameval
