#pragma once

#include <cstdint>

#include "evaluator/constants.h"
#include "evaluator/penalty.h"

namespace exameval::report {

// How the penalty sees two exams of one record (or of one conflict entry).
struct PairView {
  bool clash = false;  // the same period, seen from at least one of the exams
  // The weight (16 to 1) with which each exam sees the other, 0 outside the
  // window or when that exam is not evaluated.
  int weightFromFirst = 0;
  int weightFromSecond = 0;

  int sides() const { return weightFromFirst + weightFromSecond; }
};

// The penalty's view of exam pairs: an exam among 1 to examCount that has a
// period looks at the other exam through the gap rule. So a pair is seen from
// both exams, or from one (an exam beyond 1 to examCount, a period outside the
// timetable on one side), or from neither (an unplaced exam sees nothing).
class PairRule {
 public:
  PairRule(std::int32_t examCount, std::int32_t periodCount)
      : examCount_(examCount), periodCount_(periodCount) {}

  bool evaluates(ExamNumber exam, Period period) const {
    return exam >= 1 && exam <= examCount_ && period != kUnassignedPeriod;
  }

  PairView view(ExamNumber first, Period firstPeriod, ExamNumber second,
                Period secondPeriod) const {
    PairView pair;
    const bool fromFirst = evaluates(first, firstPeriod);
    const bool fromSecond = evaluates(second, secondPeriod);
    if (!fromFirst && !fromSecond) return pair;
    if (firstPeriod == secondPeriod) {
      pair.clash = true;
      return pair;
    }
    if (fromFirst) pair.weightFromFirst = weightOf(firstPeriod, secondPeriod);
    if (fromSecond) pair.weightFromSecond = weightOf(secondPeriod, firstPeriod);
    return pair;
  }

  std::int32_t periodCount() const { return periodCount_; }

 private:
  int weightOf(Period period, Period other) const { return gapWeight(period, other, periodCount_); }

  std::int32_t examCount_;
  std::int32_t periodCount_;
};

}  // namespace exameval::report
