#pragma once

#include <cstdint>

#include "lists/exam_count_list.h"

namespace exameval {

using Period = std::int32_t;

// Value of a clash, and of an exam's whole share when it has one.
inline constexpr double kClashPenalty = 400000000.0;
// periodGap's answer for two exams too far apart to cost anything.
inline constexpr double kOutsideWindow = -1.0;
// Distances of 1 to kProximityWindow periods cost something.
inline constexpr int kProximityWindow = 5;
// Period of an exam that the solution did not place.
inline constexpr Period kUnassignedPeriod = -1;
// Largest exam number (and number of exams) accepted. Per-exam tables are sized
// to what an instance uses, so this only bounds what a hostile file can demand.
inline constexpr ExamNumber kMaxExamNumber = 1000000;

}  // namespace exameval
