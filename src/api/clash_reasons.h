#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "evaluator/timetable_evaluator.h"

namespace exameval {

// What is known of why exams still clash in a timetable of the instance:
// exams that a record lists twice, and a set of exams that all share records
// and outnumber the periods. Empty when neither explains it.
std::string clashReasons(const TimetableEvaluator& evaluator);

// A large set of exams among 1 to examCount that all share records with
// each other (greedy, from the exams of most neighbours): a timetable needs at
// least as many periods as it has exams.
std::vector<ExamNumber> largeClique(const TimetableEvaluator& evaluator);

}  // namespace exameval
