// The first family's solver without its search: the colouring that solve()
// starts from, for callers that want a timetable at once (a fresh session of
// exameval-serve, a baseline).
#include <atomic>
#include <chrono>
#include <vector>

#include "api/colouring.h"
#include "api/instance_data.h"
#include "exameval/solve.hpp"
#include "search/engine.h"

namespace exameval {

Timetable construct(const Instance& instance, std::uint64_t seed, std::int64_t steps) {
  const TimetableEvaluator& evaluator = instance.data().evaluator;
  const ExamNumber examCount = evaluator.examCount();
  std::vector<Period> periods(evaluator.tableSize(), kUnassignedPeriod);
  if (evaluator.periodCount() < 1) {
    // No period to use: every exam in period 0, outside the timetable, as solve() does.
    for (ExamNumber exam = 1; exam <= examCount; ++exam)
      periods[static_cast<std::size_t>(exam)] = 0;
    return {instance, std::move(periods)};
  }
  const std::vector<std::uint8_t> pinned(evaluator.tableSize(), 0);
  // The seed of solve()'s colouring, so that both start from the same timetable.
  Random random(search::chainSeed(seed, 0xffffffffU));
  const std::atomic<bool> halt{false};
  ColouringProgress progress;
  Colouring colouring = colour(evaluator, periods, pinned, random, steps,
                               std::chrono::steady_clock::time_point::max(), halt, progress);
  return {instance, std::move(colouring.periods)};
}

}  // namespace exameval
