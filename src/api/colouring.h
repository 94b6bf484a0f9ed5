#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "evaluator/timetable_evaluator.h"
#include "search/random.h"

namespace exameval {

struct Colouring {
  // Exams 1 to examCount in periods 0 to periodCount - 1 (at least one period),
  // all others unplaced.
  std::vector<Period> periods;
  // The exams that clash with another there (both ends of each pair).
  std::vector<std::uint8_t> clashing;
  std::int64_t clashingExams = 0;
  std::int64_t iterations = 0;  // of the tabu search
};

// A timetable with as few clashes as the budget finds: the exams that start
// gives a period of the timetable start there (the pinned ones, flagged by
// exam number, stay there), the others are placed in
// saturation-degree order (each in its cheapest free period), and while
// pairs still clash a tabu search moves clashing exams that are not pinned.
// The search ends at no clash, when only pinned exams clash, after maxIterations, at `until` or
// when halt is set; it keeps the timetable with the fewest clashing exams it met. Publishes its
// iterations and the clashing exams of its current timetable as it goes.
struct ColouringProgress {
  std::atomic<std::int64_t> iterations{0};
  std::atomic<std::int64_t> clashingExams{0};
};
Colouring colour(const TimetableEvaluator& evaluator, const std::vector<Period>& start,
                 const std::vector<std::uint8_t>& pinned, Random& random,
                 std::int64_t maxIterations, std::chrono::steady_clock::time_point until,
                 const std::atomic<bool>& halt, ColouringProgress& progress);

}  // namespace exameval
