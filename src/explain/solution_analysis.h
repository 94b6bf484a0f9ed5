#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "evaluator/constants.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval::report {

// The shared count of a pair of exams: the pairs of enrolments, one of each
// exam, within one record, summed over the records; so the number of records
// that take both unless a record lists one of them twice. For an exam paired
// with itself, the pairs of its own enrolments within one record: a record
// that lists it twice adds 1, three times 3. Costs are this count times the
// weight.
struct ClashingPair {
  ExamNumber first;  // first <= second; equal for an exam a record lists twice
  ExamNumber second;
  Period period;
  std::int64_t shared;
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
//
// The exams of the timetable are 1 to examCount. An exam number outside them
// that the solution gives a period is no exam of the timetable: it is never
// unplaced, out of range, clashing or costed itself. Its period counts only as
// the exams 1 to examCount that share a record with it see it, as the penalty
// sees it: such a pair is seen from one side, and in one period it is a
// clashing pair, the clash of the exam 1 to examCount. An exam without a
// period sees nothing; the exams that do see it take it for period -1, as the
// penalty does (only an exam placed below -1 is near enough to pay for it).
struct SolutionAnalysis {
  std::vector<ExamNumber> unplaced;   // exams 1 to examCount without a period
  std::vector<ClashingPair> clashes;  // ascending by (first, second)
  std::int64_t clashingExams = 0;     // exams 1 to examCount in a clashing pair
  // Exams 1 to examCount placed outside 0 to periods - 1 (every period, for a
  // period count of 0 or less), ascending.
  std::vector<ExamPlacement> outOfRange;
  std::uint64_t softSides = 0;
  std::uint64_t penaltySides = 0;
  std::array<DistanceRow, kProximityWindow> byDistance{};  // distance 1 at index 0
  std::vector<ExamShare> topExams;  // largest share first, then by exam number
  std::vector<PairCost> topPairs;   // largest cost first, then by exam numbers

  // A timetable: every exam placed, in a period of the timetable, no clash.
  bool feasible() const { return unplaced.empty() && clashes.empty() && outOfRange.empty(); }
  // The hard violations, as a batch ranks them first.
  std::int64_t hardViolations() const {
    return static_cast<std::int64_t>(unplaced.size() + clashes.size() + outOfRange.size());
  }
};

// The period of exam in a table from readPeriods (which covers only the exam
// numbers read): kUnassignedPeriod beyond its end.
inline Period periodIn(const std::vector<Period>& periods, ExamNumber exam) {
  const auto index = static_cast<std::size_t>(exam);
  return exam >= 0 && index < periods.size() ? periods[index] : kUnassignedPeriod;
}

// Whether period is one of the timetable's 0 to periodCount - 1.
inline bool inTimetable(Period period, std::int64_t periodCount) {
  return period >= 0 && period < periodCount;
}

// top limits the two top lists; with top 0 they stay empty.
SolutionAnalysis analyseSolution(const TimetableEvaluator& evaluator,
                                 const std::vector<Period>& periods, std::size_t top);

}  // namespace exameval::report
