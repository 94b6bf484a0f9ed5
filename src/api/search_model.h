#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "api/period_costs.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval {

// A timetable as the search holds it: exams 1 to examCount in periods 0 to
// periodCount - 1, all others unplaced, and no clash but among the frozen
// exams (which never move) and of exams with themselves (a record that lists
// an exam twice). Its weighted sum is exact, kept by the exam-period table.
class SearchState {
 public:
  // periods: indexed by exam number, covering the evaluator's table size;
  // frozen: the exams that clash with others there (both ends of each pair).
  SearchState(const TimetableEvaluator& evaluator, std::vector<Period> periods,
              const std::vector<std::uint8_t>& frozen);

  const TimetableEvaluator& evaluator() const { return *evaluator_; }
  std::int32_t periodCount() const { return costs_.periodCount(); }
  Period period(ExamNumber exam) const { return periods_[static_cast<std::size_t>(exam)]; }
  const std::vector<Period>& periods() const { return periods_; }
  std::int64_t sum() const { return sum_; }
  const PeriodCosts& costs() const { return costs_; }
  // The exams a move may take: with a neighbour, and not frozen.
  std::span<const ExamNumber> movable() const { return movable_; }

  // A single move, where costs().conflicts(exam, to) is 0.
  std::int64_t moveDelta(ExamNumber exam, Period to) const {
    const std::int64_t* row = costs_.costRow(exam);
    return row[to] - row[period(exam)];
  }
  void move(ExamNumber exam, Period to, std::int64_t delta) {
    costs_.move(exam, period(exam), to);
    periods_[static_cast<std::size_t>(exam)] = to;
    sum_ += delta;
  }

  // The Kempe chain of exam towards period `to` (another period), into
  // chain(); false when a frozen exam belongs to it (it cannot move).
  bool kempeDelta(ExamNumber exam, Period to, std::int64_t& delta);
  // Applies the chain that the last kempeDelta found.
  void applyKempe(Period from, Period to, std::int64_t delta);
  std::span<const ExamNumber> chain() const { return members_; }

 private:
  const TimetableEvaluator* evaluator_;
  std::vector<Period> periods_;
  PeriodCosts costs_;
  std::vector<std::uint8_t> frozen_;
  std::vector<ExamNumber> movable_;
  std::int64_t sum_ = 0;
  // Kempe scratch: marks by epoch, and the members in the order found.
  std::vector<std::uint32_t> mark_;
  std::uint32_t epoch_ = 0;
  std::vector<ExamNumber> members_;
};

// Whether the exam's conflict list names itself: a record lists it twice, so
// it clashes wherever it is.
bool listsItself(const TimetableEvaluator& evaluator, ExamNumber exam);

}  // namespace exameval
