#pragma once

#include "evaluator/timetable_evaluator.h"
#include "exameval/exameval.hpp"

namespace exameval {

// What an Instance shares among its copies: the evaluator after its instance
// steps (period count, exams, students, conflict graph). Never changed after
// loading, so every reader may use it from any thread.
struct Instance::Data {
  TimetableEvaluator evaluator;
};

}  // namespace exameval
