#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "evaluator/constants.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval::report {

struct ClashingPair {
  ExamNumber first;  // first <= second; equal for an exam a record lists twice
  ExamNumber second;
  Period period;
  std::int64_t shared;  // pairs of enrolments in one record (records, as a rule)
};

struct ExamPlacement {
  ExamNumber exam;
  Period period;
};

// Pairs of exams at one distance, with the exact sum of count times weight over
// the sides that see them (half units: see exact_number.h).
struct DistanceRow {
  std::int64_t pairs = 0;
  std::int64_t shared = 0;
  std::uint64_t sides = 0;
};

struct ExamShare {
  ExamNumber exam;
  Period period;
  std::uint64_t sides;  // count times weight over the exam's own side of its pairs
};

struct PairCost {
  ExamNumber first;
  ExamNumber second;
  Period firstPeriod;
  Period secondPeriod;
  std::int64_t shared;
  int seenFrom;  // 2 when both exams see the pair, 1 when one does
  std::uint64_t sides;
};

// Feasibility and cost of one period table on the evaluator's instance, from
// its conflict graph. Soft figures leave clashes out; the penalty replaces the
// share of an exam with a clash by kClashPenalty, so
//   penalty = (clashingExams * kClashPenalty + penaltySides / records) / 2,
//   soft cost = softSides / records / 2.
struct SolutionAnalysis {
  std::vector<ExamNumber> unplaced;       // exams 1 to examCount without a period
  std::vector<ClashingPair> clashes;      // ascending by (first, second)
  std::int64_t clashingExams = 0;         // exams 1 to examCount with a clash
  std::vector<ExamPlacement> outOfRange;  // placed outside 0 to periods - 1, ascending
  std::uint64_t softSides = 0;
  std::uint64_t penaltySides = 0;
  std::array<DistanceRow, kProximityWindow> byDistance{};  // distance 1 at index 0
  std::vector<ExamShare> topExams;  // largest share first, then by exam number
  std::vector<PairCost> topPairs;   // largest cost first, then by exam numbers
};

// The period of exam in a table from readPeriods (which covers only the exam
// numbers read): kUnassignedPeriod beyond its end.
inline Period periodIn(const std::vector<Period>& periods, ExamNumber exam) {
  const auto index = static_cast<std::size_t>(exam);
  return exam >= 0 && index < periods.size() ? periods[index] : kUnassignedPeriod;
}

// top limits the two top lists; with top 0 they stay empty.
SolutionAnalysis analyseSolution(const TimetableEvaluator& evaluator,
                                 const std::vector<Period>& periods, std::size_t top);

}  // namespace exameval::report
