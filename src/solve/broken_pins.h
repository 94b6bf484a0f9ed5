#pragma once

#include <string>

#include "exameval/exameval.hpp"
#include "exameval/itc.hpp"
#include "itc/explanation.h"

namespace exameval {

// What a pinned exam breaks in the timetable, after "the pin of exam 7":
// " (period 4) clashes with exam 12" for the first family.
std::string describeBrokenPin(const Timetable& timetable, Exam exam);

// " (period 1, room 0) breaks a hard constraint: a conflict with exam 12 (1
// student)" for the exam track: every hard finding of the explanation that
// names the exam, "; " between them.
std::string describeBrokenPin(const itc::Timetable& timetable, const itc::Explanation& explanation,
                              itc::Exam exam);

}  // namespace exameval
