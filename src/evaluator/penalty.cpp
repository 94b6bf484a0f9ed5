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

int gapWeight(std::int64_t period, std::int64_t other, std::int64_t periodCount) {
  static constexpr int kWeightByDistance[kProximityWindow + 2] = {0, 16, 8, 4, 2, 1, 0};
  const std::int64_t delta = other - period;
  const std::int64_t distance =
      std::min<std::int64_t>(delta < 0 ? -delta : delta, kProximityWindow + 1);
  // The other exam must lie in the timetable on its side; combined as bits, as
  // the side of a random pair defeats branch prediction.
  const bool inside = ((delta < 0) & (other >= 0)) | ((delta >= 0) & (other <= periodCount - 1));
  return kWeightByDistance[distance] & -static_cast<int>(inside);
}

namespace {

Period periodIn(std::span<const Period> periods, ExamNumber exam) {
  const auto index = static_cast<std::size_t>(exam);
  return index < periods.size() ? periods[index] : kUnassignedPeriod;
}

// An exam's share over its conflict list. The gap rule only ever counts the
// other exam's period q when it lies within five periods of the exam's own
// period p, so it becomes a row of eleven weights by q - p + 5 (zero for a
// clash and for a side outside the timetable), and every entry takes its
// weight from the row with no data-dependent branch, which the random periods
// of a list would mispredict. An entry outside the window then adds 0 /
// students, +0.0, which leaves the sum unchanged; a clash anywhere voids the
// sum, as stopping at it would. Divisions would dominate otherwise, so the
// quotients of small count * weight products come from a table of the very
// same divisions. `periods` must cover every exam number of the list.
double shareOf(const ExamCountList& list, Period period, std::span<const Period> periods,
               std::int32_t periodCount, double students, std::span<const double> quotients) {
  std::int64_t row[2 * kProximityWindow + 2] = {};
  for (int k = 0; k <= 2 * kProximityWindow; ++k) {
    row[k] = gapWeight(period, std::int64_t{period} + k - kProximityWindow, periodCount);
  }
  const std::span<const ExamNumber> exams = list.exams();
  const std::span<const std::uint32_t> counts = list.narrowCounts();
  const Period* table = periods.data();
  double sum = 0.0;
  bool clash = false;
  for (std::size_t i = 0; i < exams.size(); ++i) {
    const std::int64_t delta = std::int64_t{table[exams[i]]} - period;
    clash |= delta == 0;
    const auto slot = static_cast<std::uint64_t>(delta + kProximityWindow);
    constexpr std::uint64_t kOutside = std::uint64_t{2} * kProximityWindow + 1;
    const std::int64_t weight = row[slot < kOutside ? slot : kOutside];
    // count * weight is exact in a double: counts stay far below 2^49.
    std::int64_t count = counts[i];
    if (count == ExamCountList::kWideCount) [[unlikely]]
      count = list.countAt(i);
    const std::int64_t product = count * weight;
    const double term = static_cast<std::size_t>(product) < quotients.size()
                            ? quotients[static_cast<std::size_t>(product)]
                            : static_cast<double>(product) / students;
    sum = term + sum;
  }
  return clash ? kClashPenalty : sum;
}

// periods, or a copy of it long enough for every exam number of the graph.
std::span<const Period> covering(const TimetableEvaluator& evaluator,
                                 std::span<const Period> periods, std::vector<Period>& padded) {
  if (periods.size() >= evaluator.tableSize()) return periods;
  padded.assign(periods.begin(), periods.end());
  padded.resize(evaluator.tableSize(), kUnassignedPeriod);
  return padded;
}

}  // namespace

double penaltyFor(const TimetableEvaluator& evaluator, std::span<const Period> given) {
  std::vector<Period> padded;
  const std::span<const Period> periods = covering(evaluator, given, padded);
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
  std::vector<Period> padded;
  return shareOf(conflictList(exam), period, covering(*this, periodTable_, padded), periodCount_,
                 static_cast<double>(studentCount_), quotients_);
}

double TimetableEvaluator::periodGap(Period period, ExamNumber other) const {
  return gapBetween(period, periodOf(other), periodCount_);
}

}  // namespace exameval
