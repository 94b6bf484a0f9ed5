// The proximity penalty: a clash costs kClashPenalty for the whole exam,
// exams 1 to 5 periods apart cost 16 to 1 per shared student record, divided
// by the number of records. The double operations and their order are fixed:
// one division per conflict entry, entries in list order, exams ascending,
// then the halving that counts every pair once.
#include "evaluator/penalty.h"

#include <algorithm>
#include <span>
#include <vector>

#include "evaluator/constants.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval {

double gapBetween(std::int64_t period, std::int64_t other, std::int64_t periodCount) {
  if (other == period) return kClashPenalty;
  const std::int64_t distance = other > period ? other - period : period - other;
  if (distance > kProximityWindow) return kOutsideWindow;
  const bool inside = other < period ? other >= 0 : other <= periodCount - 1;
  return inside ? static_cast<double>(distance - 1) : kOutsideWindow;
}

double proximityWeight(double gapIndex) {
  static constexpr double kWeights[kProximityWindow] = {16.0, 8.0, 4.0, 2.0, 1.0};
  return kWeights[static_cast<int>(gapIndex)];
}

namespace {

Period periodIn(const std::vector<Period>& periods, ExamNumber exam) {
  const auto index = static_cast<std::size_t>(exam);
  return index < periods.size() ? periods[index] : kUnassignedPeriod;
}

// An exam's share over its conflict list. Written without data-dependent
// branches, which the random periods of a list would mispredict: an entry
// outside the window adds 0 / students, which is +0.0 and leaves the sum
// unchanged, and a clash anywhere voids the sum, as stopping at it would.
// Divisions dominate otherwise, so the quotients of small count * weight
// products come from a table of the very same divisions.
double shareOf(const ExamCountList& list, Period period, const std::vector<Period>& periods,
               std::int32_t periodCount, double students, std::span<const double> quotients) {
  static constexpr std::int64_t kWeightByDistance[kProximityWindow + 2] = {0, 16, 8, 4, 2, 1, 0};
  const std::span<const ExamNumber> exams = list.exams();
  const std::span<const std::uint32_t> counts = list.narrowCounts();
  const std::int64_t lastPeriod = std::int64_t{periodCount} - 1;
  double sum = 0.0;
  bool clash = false;
  for (std::size_t i = 0; i < exams.size(); ++i) {
    const std::int64_t other = periodIn(periods, exams[i]);
    const std::int64_t delta = other - period;
    clash |= delta == 0;
    const std::int64_t distance = std::min<std::int64_t>(delta < 0 ? -delta : delta, 6);
    // The other exam must lie in the timetable on its side; as a mask, since the
    // side is as good as random.
    const std::int64_t below = delta >> 63;  // all ones when the other lies below
    const std::int64_t inside = (below & -static_cast<std::int64_t>(other >= 0)) |
                                (~below & -static_cast<std::int64_t>(other <= lastPeriod));
    // count * weight is exact in a double: counts stay far below 2^49.
    std::int64_t count = counts[i];
    if (count == ExamCountList::kWideCount) [[unlikely]]
      count = list.countAt(i);
    const std::int64_t product = count * (kWeightByDistance[distance] & inside);
    const double term = static_cast<std::size_t>(product) < quotients.size()
                            ? quotients[static_cast<std::size_t>(product)]
                            : static_cast<double>(product) / students;
    sum = term + sum;
  }
  return clash ? kClashPenalty : sum;
}

}  // namespace

double penaltyFor(const TimetableEvaluator& evaluator, const std::vector<Period>& periods) {
  const double students = static_cast<double>(evaluator.studentCount());
  double sum = 0.0;
  for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
    const Period period = periodIn(periods, exam);
    if (period == kUnassignedPeriod) return kClashPenalty;
    sum = shareOf(evaluator.conflictList(exam), period, periods, evaluator.periodCount(), students,
                  evaluator.quotients()) +
          sum;
  }
  return sum * 0.5;
}

double TimetableEvaluator::computePenalty() const {
  return penaltyFor(*this, periodTable_);
}

double TimetableEvaluator::examPenalty(Period period, ExamNumber exam) const {
  return shareOf(conflictList(exam), period, periodTable_, periodCount_,
                 static_cast<double>(studentCount_), quotients_);
}

double TimetableEvaluator::periodGap(Period period, ExamNumber other) const {
  return gapBetween(period, periodOf(other), periodCount_);
}

}  // namespace exameval
