/*
 * Keeps a table row per exam: for each period, the weighted cost and the number of conflicting
 * neighbours the exam would meet there. The constructor fills the rows from the conflict lists and
 * the given periods; move then corrects just the rows of the moved exam's neighbours, so each
 * change of period must be passed to it. The evaluator is held by pointer and must outlive the
 * tables.
 */
#include "api/period_costs.h"

#include <algorithm>
#include <cstdlib>

namespace exameval {

namespace {

// The weights around one end of a move, laid out over its window of
// periods, so that every neighbour's row takes them in one plain loop.
struct Window {
  Period low = 0;
  Period count = 0;  // 0 when the end lies outside the timetable
  std::int64_t weights[2 * kProximityWindow + 1] = {};

  // The window is clipped at both ends of the timetable. If it reaches at least 2 periods, period
  // 2 of 4 gives low 0 and count 4, with the weights for distances 2, 1, 0, 1.
  Window(Period period, Period periodCount) {
    if (period < 0 || period >= periodCount) return;
    low = std::max(period - kProximityWindow, 0);
    const Period high = std::min(period + kProximityWindow, periodCount - 1);
    count = high - low + 1;
    for (Period p = low; p <= high; ++p) weights[p - low] = kWeightAt[std::abs(p - period)];
  }
};

}  // namespace

PeriodCosts::PeriodCosts(const TimetableEvaluator& evaluator, std::span<const Period> periods,
                         std::vector<std::uint8_t> counted)
    : evaluator_(&evaluator),
      periodCount_(std::max(evaluator.periodCount(), 0)),
      examCount_(evaluator.examCount()),
      counted_(std::move(counted)) {
  const std::size_t cells =
      static_cast<std::size_t>(examCount_) * static_cast<std::size_t>(periodCount_);
  costs_.assign(cells, 0);
  conflicts_.assign(cells, 0);
  if (periodCount_ == 0) return;
  for (ExamNumber exam = 1; exam <= examCount_; ++exam) {
    const ExamCountList& list = evaluator.conflictList(exam);
    const auto exams = list.exams();
    const auto narrow = list.narrowCounts();
    for (std::size_t i = 0; i < exams.size(); ++i) {
      const ExamNumber other = exams[i];
      // A row describes where the exam could go, so its own present period must not add to it.
      if (other == exam) continue;
      const auto slot = static_cast<std::size_t>(other);
      const Period period = slot < periods.size() ? periods[slot] : kUnassignedPeriod;
      if (period < 0 || period >= periodCount_) continue;
      ++conflicts_[offset(exam) + static_cast<std::size_t>(period)];
      // The count is scaled by both exams' counted_ values: a count of 3 weighs 6 when both are 1,
      // 3 when one is 0, and nothing when both are 0.
      const std::int64_t weight =
          entryCount(list, i, narrow) * (counted_[static_cast<std::size_t>(exam)] + counted_[slot]);
      const Window window(period, periodCount_);
      std::int64_t* cells = costs_.data() + offset(exam) + window.low;
      for (Period k = 0; k < window.count; ++k) cells[k] += weight * window.weights[k];
    }
  }
}

// The exam's own row stays as it is, since it depends on its neighbours' periods alone. from must
// be the period the tables now hold for the exam, or the subtraction removes a contribution that
// was never added.
void PeriodCosts::move(ExamNumber exam, Period from, Period to) {
  if (from == to || periodCount_ == 0) return;
  const Window leaving(from, periodCount_);
  const Window arriving(to, periodCount_);
  if (leaving.count == 0 && arriving.count == 0) return;
  const ExamCountList& list = evaluator_->conflictList(exam);
  const auto exams = list.exams();
  const auto narrow = list.narrowCounts();
  const std::int64_t own = counted_[static_cast<std::size_t>(exam)];
  for (std::size_t i = 0; i < exams.size(); ++i) {
    const ExamNumber other = exams[i];
    if (other == exam || other < 1 || other > examCount_) continue;
    const std::int64_t weight =
        entryCount(list, i, narrow) * (own + counted_[static_cast<std::size_t>(other)]);
    std::int32_t* conflicts = conflicts_.data() + offset(other);
    std::int64_t* row = costs_.data() + offset(other);
    // A nonzero count also proves that from is a valid index. Coming from outside the timetable,
    // the exam has nothing to subtract.
    if (leaving.count != 0) {
      --conflicts[from];
      std::int64_t* cells = row + leaving.low;
      for (Period k = 0; k < leaving.count; ++k) cells[k] -= weight * leaving.weights[k];
    }
    if (arriving.count != 0) {
      ++conflicts[to];
      std::int64_t* cells = row + arriving.low;
      for (Period k = 0; k < arriving.count; ++k) cells[k] += weight * arriving.weights[k];
    }
  }
}

}  // namespace exameval
