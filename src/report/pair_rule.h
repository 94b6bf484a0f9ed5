#pragma once

#include <algorithm>
#include <cstdint>

#include "evaluator/constants.h"

namespace exameval::report {

// The weight (16 to 1) with which an exam in `period` sees one in `other`, or 0
// for a clash or outside the window: the gap rule of gapBetween and
// proximityWeight, written without branches for the passes over whole graphs.
inline int sideWeight(std::int64_t period, std::int64_t other, std::int64_t periodCount) {
  static constexpr int kWeightByDistance[kProximityWindow + 2] = {0, 16, 8, 4, 2, 1, 0};
  const std::int64_t delta = other - period;
  const std::int64_t distance =
      std::min<std::int64_t>(delta < 0 ? -delta : delta, kProximityWindow + 1);
  // The other exam must lie in the timetable on its side; combined as bits, as
  // the side of a random pair defeats branch prediction.
  const bool inside = ((delta < 0) & (other >= 0)) | ((delta >= 0) & (other <= periodCount - 1));
  return kWeightByDistance[distance] & -static_cast<int>(inside);
}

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
  int weightOf(Period period, Period other) const {
    return sideWeight(period, other, periodCount_);
  }

  std::int32_t examCount_;
  std::int32_t periodCount_;
};

}  // namespace exameval::report
