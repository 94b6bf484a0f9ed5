#pragma once

#include <cstdint>
#include <vector>

#include "evaluator/timetable_evaluator.h"

namespace exameval::report {

// What sits in one period: the exams among 1 to examCount placed there and
// their enrolments (pairs of the enrolment file; a repeated pair counts again).
struct PeriodLoad {
  Period period = 0;
  std::int64_t exams = 0;
  std::int64_t enrolments = 0;
};

// The periods that hold an exam, ascending, those outside the timetable
// included; the exams add up to those placed.
std::vector<PeriodLoad> periodLoads(const TimetableEvaluator& evaluator,
                                    const std::vector<Period>& periods);

}  // namespace exameval::report
